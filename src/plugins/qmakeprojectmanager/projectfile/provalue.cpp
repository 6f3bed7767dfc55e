/*
 * Implements a text value that is a slice (offset and length) of a shared QString, with a cached
 * hash. Reading works on the slice in place through constData() or toRef(), and mid() makes a new
 * slice without copying characters. Growing goes through prepareExtend(), which makes room and
 * returns a pointer that append() and appendList() then fill. Code that changes the characters or
 * the bounds must set m_hash back to its negative start value, or look-ups would use the hash of
 * the old text.
 */
#include "provalue.h"

#include "protoken.h"
#include "provaluelist.h"

#include <cstring>

ProValue::ProValue() = default;

ProValue::ProValue(const QString &text)
    : m_text(text), m_offset(0), m_length(text.size())
{
}

ProValue::ProValue(const QString &text, int offset, int length)
    : m_text(text), m_offset(offset), m_length(length)
{
}

// A hash with the top bit set turns negative here and counts as not computed, so hashValue() works
// it out again.
ProValue::ProValue(const QString &text, int offset, int length, uint hash)
    : m_text(text), m_offset(offset), m_length(length), m_hash(int(hash))
{
}

ProValue::ProValue(const char *latin1)
    : m_text(QString::fromLatin1(latin1))
{
    m_length = m_text.size();
}

ProValue ProValue::key(const QString &text)
{
    ProValue v(text);
    v.hashValue();
    return v;
}

ProValue ProValue::key(const char *latin1)
{
    ProValue v(latin1);
    v.hashValue();
    return v;
}

uint ProValue::hashValue() const
{
    // Negative means not computed yet; the result is kept in the mutable member, so later calls on
    // an unchanged value cost nothing.
    if (m_hash < 0)
        m_hash = int(valueHash(constData(), m_length));
    return uint(m_hash);
}

QString ProValue::toText() const
{
    // A slice covering the whole text hands out the shared QString itself; a narrower one has to
    // be copied.
    if (m_offset == 0 && m_length == m_text.size())
        return m_text;
    return QString(constData(), m_length);
}

QString &ProValue::rawText(QString &out) const
{
    out.setRawData(constData(), m_length);
    return out;
}

ProValue &ProValue::setValue(const QString &text)
{
    m_text = text;
    m_offset = 0;
    m_length = text.size();
    // The old hash belongs to the old text. The source file is kept as it was.
    m_hash = int(0x80000000);
    return *this;
}

// The existing characters end up at index thisTarget and the caller writes the new ones from
// extraTarget on. That room is uninitialized, so it must be filled before the value is read.
QChar *ProValue::prepareExtend(qint64 extraLength, int thisTarget, int extraTarget)
{
    // The sum is formed in 64 bits, so it cannot overflow before it is compared.
    if (extraLength < 0 || m_length + extraLength > MaxLength)
        return nullptr;
    const int newLength = m_length + int(extraLength);
    // An unshared text with enough capacity is reused, which keeps repeated appends from
    // reallocating each time.
    if (m_text.isDetached() && m_text.capacity() >= newLength && m_text.size() > 0) {
        QChar *data = m_text.data();
        // The slice moves before the resize, because the new length can lie before the slice's old
        // end: offset 90 and length 5 growing by 3 resizes to 8. Source and target may overlap,
        // hence memmove.
        if (m_offset != thisTarget)
            std::memmove(static_cast<void *>(data + thisTarget), data + m_offset, size_t(m_length) * sizeof(QChar));
        m_text.resize(newLength);
        data = m_text.data();
        m_offset = 0;
        m_length = newLength;
        m_hash = int(0x80000000);
        return data + extraTarget;
    }
    QString grown(newLength, Qt::Uninitialized);
    std::memcpy(static_cast<void *>(grown.data() + thisTarget), constData(), size_t(m_length) * sizeof(QChar));
    // Moved: a copy would leave the text shared, and data() would copy it again.
    m_text = std::move(grown);
    m_offset = 0;
    m_length = newLength;
    m_hash = int(0x80000000);
    return m_text.data() + extraTarget;
}

ProValue &ProValue::append(const ProValue &other, bool *pending)
{
    if (other.m_length) {
        // An empty value takes over the other one whole, sharing its text and taking its hash and
        // source; no blank is put in front.
        if (!m_length) {
            *this = other;
        } else {
            // A false *pending means a blank is still due: "a" and "b" give "a b", but "ab" when
            // pending is null or already true.
            const bool blank = pending && !*pending;
            QChar *ptr = prepareExtend(qint64(blank) + other.m_length, 0, m_length);
            if (!ptr)
                return *this;
            if (blank)
                *ptr++ = QLatin1Char(' ');
            std::memcpy(static_cast<void *>(ptr), other.constData(), size_t(other.m_length) * sizeof(QChar));
            if (other.m_source)
                m_source = other.m_source;
        }
        if (pending)
            *pending = true;
    }
    return *this;
}

ProValue &ProValue::appendList(const ProValueList &list, bool *pending, bool skipEmptyFirst)
{
    if (list.isEmpty())
        return *this;
    int start = 0;
    // Where a blank is due, an empty first element can be left out; if it was the sole one,
    // nothing changes, pending included.
    if (pending && !*pending && skipEmptyFirst && list.at(0).isEmpty()) {
        if (list.size() == 1)
            return *this;
        start = 1;
    }
    if (!m_length && start == list.size() - 1) {
        *this = list.at(start);
    } else {
        // One blank between neighbours plus all the sizes: "ab" and "c" need 1 + 2 + 1 = 4, and
        // one more for a leading blank.
        qint64 total = list.size() - start - 1;
        for (int i = start; i < list.size(); ++i)
            total += list.at(i).size();
        const bool leadingBlank = pending && !*pending && m_length;
        if (leadingBlank)
            ++total;
        QChar *ptr = prepareExtend(total, 0, m_length);
        if (!ptr)
            return *this;
        if (leadingBlank)
            *ptr++ = QLatin1Char(' ');
        // Empty elements keep their blanks, so "a", "" and "b" become "a" and "b" with two blanks
        // between them.
        for (int i = start; i < list.size(); ++i) {
            if (i != start)
                *ptr++ = QLatin1Char(' ');
            const ProValue &v = list.at(i);
            std::memcpy(static_cast<void *>(ptr), v.constData(), size_t(v.size()) * sizeof(QChar));
            ptr += v.size();
        }
        if (list.last().m_source)
            m_source = list.last().m_source;
    }
    if (pending)
        *pending = true;
    return *this;
}

QString ProValue::operator+(const ProValue &other) const
{
    if (m_length && other.m_length) {
        if (qint64(m_length) + other.m_length > MaxLength)
            return QString();
        QString out(m_length + other.m_length, Qt::Uninitialized);
        std::memcpy(static_cast<void *>(out.data()), constData(), size_t(m_length) * sizeof(QChar));
        std::memcpy(static_cast<void *>(out.data() + m_length), other.constData(), size_t(other.m_length) * sizeof(QChar));
        return out;
    }
    return m_length ? toText() : other.toText();
}

ProValue ProValue::mid(int offset, int length) const
{
    ProValue v(*this);
    if (offset < 0)
        offset = 0;
    if (offset > m_length)
        offset = m_length;
    // Comparing with the remaining length avoids adding offset and length, which could overflow.
    // For a value of 5 characters, mid(3, 10) gives the last 2.
    if (length < 0 || length > m_length - offset)
        length = m_length - offset;
    v.m_offset = m_offset + offset;
    v.m_length = length;
    // The copy brought along the hash of the whole value, which does not fit the slice.
    v.m_hash = int(0x80000000);
    return v;
}

bool ProValue::startsWith(const QString &text, Qt::CaseSensitivity cs) const
{
    return toRef().startsWith(text, cs);
}

bool ProValue::endsWith(const QString &text, Qt::CaseSensitivity cs) const
{
    return toRef().endsWith(text, cs);
}

bool ProValue::contains(QChar c) const
{
    return toRef().contains(c);
}

int ProValue::compare(const QString &text, Qt::CaseSensitivity cs) const
{
    return toRef().compare(text, cs);
}

bool ProValue::equals(const ProValue &other, Qt::CaseSensitivity cs) const
{
    return toRef().compare(other.toRef(), cs) == 0;
}

int ProValue::toInt(bool *ok, int base) const
{
    return toRef().toInt(ok, base);
}

bool ProValue::operator==(QLatin1String text) const
{
    return toRef() == text;
}
