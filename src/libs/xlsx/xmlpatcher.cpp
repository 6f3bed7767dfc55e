#include "xlsx/xmlpatcher.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace QXlsx {

XmlPatcher::XmlPatcher(const QByteArray &xml)
    : m_source(xml)
{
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

QByteArray XmlPatcher::result() const
{
    QVector<Edit> edits = m_edits;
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
