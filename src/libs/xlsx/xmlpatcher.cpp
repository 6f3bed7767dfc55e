/*
 * Edits an XML document in place as bytes, so that text no edit touches comes out exactly as it
 * went in. The caller walks the same document with a QXmlStreamReader, and tagEnd() and tagStart()
 * turn the reader's position into byte offsets. Edits are only recorded, with offsets into the
 * unchanged source, and result() splices them in one pass. The position moves forward only, so
 * tags have to be looked up in document order, while edits may be recorded in any order unless
 * they touch the same spot.
 */
#include "xlsx/xmlpatcher.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace QXlsx {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the value of attribute name lies in the well-formed start tag at
// tag[0]: [*valueStart, *valueEnd) inside its quotes, and true; or, when
// the tag has no such attribute, false with *valueStart just after the
// element name.
bool findAttribute(const char *tag, qint64 size, const QByteArray &name, qint64 *valueStart, qint64 *valueEnd)
{
    qint64 i = 1;
    while (i < size && !isSpace(tag[i]) && tag[i] != '/' && tag[i] != '>')
        ++i;
    *valueStart = *valueEnd = i;
    while (i < size) {
        while (i < size && isSpace(tag[i]))
            ++i;
        if (i >= size || tag[i] == '/' || tag[i] == '>')
            break;
        const qint64 nameStart = i;
        while (i < size && !isSpace(tag[i]) && tag[i] != '=')
            ++i;
        // The lengths must match too, so a search for r does not stop at ref. In <c r="A1"> it
        // yields 6 and 8; a search for s yields 2, the place to insert.
        const bool match = i - nameStart == name.size() && qstrncmp(tag + nameStart, name.constData(), uint(name.size())) == 0;
        while (i < size && tag[i] != '\'' && tag[i] != '"')
            ++i;
        if (i >= size)
            break;
        const char quote = tag[i++];
        const qint64 start = i;
        // Only the quote that opened the value closes it, so a '>', '=' or other quote inside is
        // passed over.
        while (i < size && tag[i] != quote)
            ++i;
        if (match) {
            *valueStart = start;
            *valueEnd = i;
            return true;
        }
        ++i;
    }
    return false;
}

} // namespace

XmlPatcher::XmlPatcher(const QByteArray &xml)
    : m_source(xml)
{
    // The byte order mark takes three bytes but advances no character count, so the reader's
    // offsets must not include it.
    if (xml.startsWith("\xEF\xBB\xBF"))
        m_bytePos = 3;
}

qint64 XmlPatcher::tagEnd(const QXmlStreamReader &reader)
{
    const qint64 target = reader.characterOffset();
    if (!m_valid || target < m_charPos)
        return -1;
    const uchar *data = reinterpret_cast<const uchar *>(m_source.constData());
    const qint64 size = m_source.size();
    // The reader counts UTF-16 units, the source is UTF-8: for <a>é<b> the target 7 is byte 8.
    while (m_charPos < target) {
        if (m_bytePos >= size) {
            m_valid = false;
            return -1;
        }
        const uchar lead = data[m_bytePos];
        int length;
        int chars = 1;
        if (lead < 0x80)
            length = 1;
        else if ((lead & 0xE0) == 0xC0 && lead >= 0xC2)
            length = 2;
        else if ((lead & 0xF0) == 0xE0)
            length = 3;
        else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) {
            length = 4;
            // Characters beyond the basic plane are a surrogate pair in UTF-16.
            chars = 2;
        } else {
            m_valid = false;
            return -1;
        }
        if (m_bytePos + length > size) {
            m_valid = false;
            return -1;
        }
        for (int i = 1; i < length; ++i) {
            if ((data[m_bytePos + i] & 0xC0) != 0x80) {
                m_valid = false;
                return -1;
            }
        }
        m_bytePos += length;
        m_charPos += chars;
    }
    // Stepping over a pair can overshoot the target, and a reader not standing just behind a tag
    // has no '>' here. Either way the positions no longer agree, and later calls fail as well.
    if (m_charPos != target || m_bytePos == 0 || data[m_bytePos - 1] != '>') {
        m_valid = false;
        return -1;
    }
    return m_bytePos;
}

qint64 XmlPatcher::tagStart(qint64 end) const
{
    // '<' cannot occur inside a tag, not even in attribute values.
    const int pos = m_source.lastIndexOf('<', int(end - 1));
    return pos;
}

void XmlPatcher::replace(qint64 from, qint64 to, const QByteArray &text)
{
    m_edits.append({from, to, text});
}

void XmlPatcher::setAttribute(qint64 from, const QByteArray &name, const QByteArray &value)
{
    qint64 start, end;
    const char *tag = m_source.constData() + from;
    if (findAttribute(tag, m_source.size() - from, name, &start, &end))
        replace(from + start, from + end, value);
    else
        insert(from + start, ' ' + name + "=\"" + value + '"');
}

QByteArray XmlPatcher::withAttribute(const QByteArray &tag, const QByteArray &name, const QByteArray &value)
{
    qint64 start, end;
    QByteArray out = tag;
    if (findAttribute(tag.constData(), tag.size(), name, &start, &end))
        out.replace(int(start), int(end - start), value);
    else
        out.insert(int(start), ' ' + name + "=\"" + value + '"');
    return out;
}

QByteArray XmlPatcher::result() const
{
    QVector<Edit> edits = m_edits;
    // Stability keeps insertions at one offset in the order recorded. An insertion at 4 must be
    // recorded before a replacement of 4 to 7; after it, 4 lies before pos 7 and the result is
    // empty.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.from < b.from; });
    qint64 total = m_source.size();
    for (const Edit &e : edits)
        total += e.text.size() - (e.to - e.from);
    QByteArray out;
    out.reserve(int(qMin<qint64>(total, INT_MAX / 2)));
    qint64 pos = 0;
    for (const Edit &e : edits) {
        if (e.from < pos || e.to < e.from)
            return QByteArray(); // overlapping edits: a fault in the caller
        out.append(m_source.constData() + pos, int(e.from - pos));
        out.append(e.text);
        pos = e.to;
    }
    out.append(m_source.constData() + pos, int(m_source.size() - pos));
    return out;
}

} // namespace QXlsx
