/*
 * Conversions, joining, searching and filtering for an ordered list of values. Joining first sums
 * the exact length in 64 bits and then fills one allocation. The removals share one compacting
 * pass, which leaves a list without matches untouched, so its storage stays shared with its
 * copies.
 */
#include "provaluelist.h"

#include <cstring>

ProValueList::ProValueList(const QStringList &texts)
{
    reserve(texts.size());
    for (const QString &t : texts)
        append(ProValue(t));
}

QStringList ProValueList::toTextList() const
{
    QStringList out;
    out.reserve(size());
    for (const ProValue &v : *this)
        out.append(v.toText());
    return out;
}

qint64 ProValueList::joinedLength(int separatorLength) const
{
    // Without this the separator count would be -1 and the length negative.
    if (isEmpty())
        return 0;
    // Three values "a", "bc" and "d" with a separator of 2 give 2 * 2 + 4 = 8.
    qint64 total = qint64(separatorLength) * (size() - 1);
    for (const ProValue &v : *this)
        total += v.size();
    return total;
}

QString ProValueList::join(const QString &separator) const
{
    const int count = size();
    if (!count)
        return QString();
    const qint64 total = joinedLength(separator.size());
    // Must come before the narrowing to int below.
    if (total > ProValue::MaxLength)
        return QString();
    // The loop writes exactly total characters, so none stays uninitialized.
    QString out(int(total), Qt::Uninitialized);
    QChar *ptr = out.data();
    for (int i = 0; i < count; ++i) {
        if (i) {
            std::memcpy(static_cast<void *>(ptr), separator.constData(), size_t(separator.size()) * sizeof(QChar));
            ptr += separator.size();
        }
        const ProValue &v = at(i);
        std::memcpy(static_cast<void *>(ptr), v.constData(), size_t(v.size()) * sizeof(QChar));
        ptr += v.size();
    }
    return out;
}

QString ProValueList::join(QChar separator) const
{
    return join(QString(separator));
}

bool ProValueList::contains(const ProValue &value, Qt::CaseSensitivity cs) const
{
    for (const ProValue &v : *this)
        if (v.equals(value, cs))
            return true;
    return false;
}

bool ProValueList::contains(const QString &text, Qt::CaseSensitivity cs) const
{
    for (const ProValue &v : *this)
        if (v.compare(text, cs) == 0)
            return true;
    return false;
}

void ProValueList::removeDuplicates()
{
    // The distinct values go into a new list: one whose storage is shared would
    // otherwise be copied whole first.
    QSet<ProValue> seen;
    ProValueList distinct;
    for (const ProValue &v : qAsConst(*this)) {
        // A grown set tells that the value is new; the first occurrence is the one kept.
        const int before = seen.size();
        seen.insert(v);
        if (seen.size() != before)
            distinct.append(v);
    }
    // A list without duplicates keeps its own storage.
    if (distinct.size() != size())
        *this = distinct;
}

namespace {

// Drops the elements the predicate holds for in one pass, keeping the order of
// the others; returns how many were dropped.
template<typename Predicate>
int removeWhere(ProValueList &list, Predicate drop)
{
    const int count = list.size();
    int out = 0;
    // Reads through at(), which does not copy shared storage; data() below does, so it is called
    // once a drop is certain.
    while (out < count && !drop(list.at(out)))
        ++out;
    if (out == count)
        return 0;
    // Kept elements slide down over dropped ones. Dropping "a" from a, b, a, c writes b to 0 and c
    // to 1, then cuts the list to 2 and returns 2.
    ProValue *data = list.data();
    for (int i = out + 1; i < count; ++i) {
        if (!drop(data[i]))
            data[out++] = data[i];
    }
    list.resize(out);
    return count - out;
}

} // namespace

void ProValueList::removeAll(const ProValue &value)
{
    removeWhere(*this, [&value](const ProValue &v) { return v == value; });
}

int ProValueList::removeAll(const QSet<ProValue> &values)
{
    if (values.isEmpty())
        return 0;
    return removeWhere(*this, [&values](const ProValue &v) { return values.contains(v); });
}

void ProValueList::removeEmpty()
{
    removeWhere(*this, [](const ProValue &v) { return v.isEmpty(); });
}
