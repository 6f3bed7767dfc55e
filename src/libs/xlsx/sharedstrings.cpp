/*
 * Keeps a workbook's shared strings as a list addressed by index and writes them back without
 * rebuilding the items already in the part. parse() fills the list and keeps the source bytes;
 * add() looks a text up through a hash index built on its first call and appends the text when it
 * is new; patchedXml() exchanges the root tag and puts the strings past the parsed size before the
 * root's end tag. Indexes handed out stay valid because strings are only appended, until the next
 * parse() starts over.
 */
#include "xlsx/sharedstrings.h"

#include "xlsx/xmlpatcher.h"
#include "xlsx/xmltext.h"

#include <QXmlStreamReader>

namespace QXlsx {

namespace {

const char mainNamespace[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

} // namespace

QString SharedStrings::readItem(QXmlStreamReader &reader)
{
    // Depth counts the open elements, starting at 1 for the item itself, so the loop leaves on the
    // item's own end tag. readElementText() and skipCurrentElement() consume the end tags of their
    // elements, which therefore must not be counted. Escapes are decoded once, after the runs are
    // joined.
    QString text;
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (reader.name() == QLatin1String("t")) {
                text += reader.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (reader.name() == QLatin1String("rPh") || reader.name() == QLatin1String("phoneticPr")) {
                reader.skipCurrentElement();
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return XmlText::decodeEscapes(text);
}

bool SharedStrings::parse(const QByteArray &xml)
{
    m_source = xml;
    // The hash index and the counters describe the previous part and go with its strings; slots
    // left behind would point into the wrong list.
    m_strings.clear();
    m_slots.clear();
    m_indexed = 0;
    m_indexBuilt = false;
    m_referenceDelta = 0;
    m_originalCount = -1;
    QXmlStreamReader reader(xml);
    bool sawRoot = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            return false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (!sawRoot) {
            if (reader.name() != QLatin1String("sst"))
                return false;
            sawRoot = true;
            bool ok = false;
            // A missing, unreadable or negative count leaves -1, which later tells patchedXml()
            // not to add the attribute.
            const qint64 count = reader.attributes().value(QLatin1String("count")).toLongLong(&ok);
            if (ok && count >= 0)
                m_originalCount = count;
        } else if (reader.name() == QLatin1String("si")) {
            // An empty item still takes its place in the list, since cells refer to strings by
            // position.
            m_strings.append(readItem(reader));
        } else {
            reader.skipCurrentElement();
        }
    }
    if (reader.hasError() || !sawRoot)
        return false;
    m_originalSize = m_strings.size();
    return true;
}

QString SharedStrings::at(int index) const
{
    return index >= 0 && index < m_strings.size() ? m_strings.at(index) : QString();
}

int SharedStrings::find(const QString &text, uint hash, int *slot) const
{
    // The mask keeps the low bits of the hash, which needs a non-empty table with a power-of-two
    // size: among 64 slots, hash 130 starts at slot 2. Probing steps to the next slot, wrapping at
    // the end, until it meets the text or a free slot. insertIndex() keeps at least half of the
    // slots free, so the search ends. On a miss, slot receives the place where the text belongs.
    const int mask = m_slots.size() - 1;
    for (int i = int(hash) & mask;; i = (i + 1) & mask) {
        const Slot &candidate = m_slots.at(i);
        if (candidate.index < 0) {
            *slot = i;
            return -1;
        }
        if (candidate.hash == hash && m_strings.at(candidate.index) == text)
            return candidate.index;
    }
}

void SharedStrings::insertIndex(int index, uint hash)
{
    // Grows before the table would be more than half full: the 33rd distinct string turns 64 slots
    // into 128. Entries are placed again because their slots depend on the mask, and m_indexed
    // restarts at 0 so that the nested calls count them anew without growing the table a second
    // time.
    if (2 * (m_indexed + 1) > m_slots.size()) {
        const QVector<Slot> old = m_slots;
        m_slots = QVector<Slot>(qMax(64, 2 * m_slots.size()));
        m_indexed = 0;
        for (const Slot &entry : old) {
            if (entry.index >= 0)
                insertIndex(entry.index, entry.hash);
        }
    }
    int slot = 0;
    if (find(m_strings.at(index), hash, &slot) < 0) {
        m_slots[slot] = {index, hash};
        ++m_indexed;
    }
}

int SharedStrings::add(const QString &text)
{
    if (!m_indexBuilt) {
        // The first of equal strings wins, as a spreadsheet program would look it up.
        for (int i = 0; i < m_strings.size(); ++i)
            insertIndex(i, qHash(m_strings.at(i)));
        m_indexBuilt = true;
    }
    const uint hash = qHash(text);
    int slot = 0;
    // With no strings indexed yet there are no slots, and find() cannot probe an empty table.
    if (!m_slots.isEmpty()) {
        const int found = find(text, hash, &slot);
        if (found >= 0)
            return found;
    }
    const int index = m_strings.size();
    m_strings.append(text);
    insertIndex(index, hash);
    return index;
}

void SharedStrings::appendItem(QByteArray &out, const QByteArray &prefix, const QString &text)
{
    out += '<';
    out += prefix;
    out += "si><";
    out += prefix;
    out += 't';
    if (XmlText::needsPreserve(text))
        out += " xml:space=\"preserve\"";
    out += '>';
    XmlText::appendEscaped(out, text);
    out += "</";
    out += prefix;
    out += "t></";
    out += prefix;
    out += "si>";
}

QByteArray SharedStrings::patchedXml() const
{
    // uniqueCount is the length of the list, while count follows the cells: a part with count 10
    // and a delta of -3 gets 7. The result does not go below 0.
    const qint64 uniqueCount = m_strings.size();
    const qint64 baseCount = m_originalCount >= 0 ? m_originalCount : 0;
    const qint64 count = qMax<qint64>(0, baseCount + m_referenceDelta);

    if (m_source.isEmpty()) {
        QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"");
        out += mainNamespace;
        out += "\" count=\"" + QByteArray::number(count) + "\" uniqueCount=\"" + QByteArray::number(uniqueCount) + "\">";
        for (const QString &s : m_strings)
            appendItem(out, QByteArray(), s);
        out += "</sst>";
        return out;
    }

    XmlPatcher patcher(m_source);
    QXmlStreamReader reader(m_source);
    int depth = 0;
    QString prefix;
    bool selfClosing = false;
    qint64 rootStart = -1;
    qint64 rootEnd = -1;
    QByteArray rootTag;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth != 1)
                continue;
            const qint64 end = patcher.tagEnd(reader);
            if (end < 0)
                return QByteArray();
            rootStart = patcher.tagStart(end);
            rootEnd = end;
            // The end offset lies just past the closing bracket, so a slash two bytes back marks a
            // self-closing root.
            selfClosing = patcher.source().at(int(end - 2)) == '/';
            prefix = reader.prefix().toString();
            if (!prefix.isEmpty())
                prefix += QLatin1Char(':');
            rootTag = '<' + reader.qualifiedName().toUtf8();
            // The stream reader reports namespace declarations apart from the attributes; without
            // copying them, prefixes used by the kept items would lose their binding. Values
            // arrive unescaped and are escaped again.
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
                rootTag += ns.prefix().isEmpty() ? QByteArray(" xmlns=\"") : " xmlns:" + ns.prefix().toUtf8() + "=\"";
                XmlText::appendEscaped(rootTag, ns.namespaceUri(), true);
                rootTag += '"';
            }
            for (const QXmlStreamAttribute &a : reader.attributes()) {
                if (a.qualifiedName() == QLatin1String("count") || a.qualifiedName() == QLatin1String("uniqueCount"))
                    continue;
                rootTag += ' ' + a.qualifiedName().toUtf8() + "=\"";
                XmlText::appendEscaped(rootTag, a.value(), true);
                rootTag += '"';
            }
            // "count" is optional: kept up to date only where the part had it.
            if (m_originalCount >= 0)
                rootTag += " count=\"" + QByteArray::number(count) + '"';
            rootTag += " uniqueCount=\"" + QByteArray::number(uniqueCount) + "\">";
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 1) {
                const qint64 end = patcher.tagEnd(reader);
                if (end < 0)
                    return QByteArray();
                QByteArray added;
                const QByteArray prefixBytes = prefix.toUtf8();
                // Starts at the parsed size: the earlier items remain in the source bytes with
                // their formatting.
                for (int i = m_originalSize; i < m_strings.size(); ++i)
                    appendItem(added, prefixBytes, m_strings.at(i));
                // A self-closing root has no end tag to insert before, so the whole tag gives way
                // to an open tag, the items and an end tag.
                if (selfClosing) {
                    patcher.replace(rootStart, rootEnd, rootTag + added + "</" + reader.qualifiedName().toUtf8() + '>');
                } else {
                    patcher.replace(rootStart, rootEnd, rootTag);
                    patcher.insert(patcher.tagStart(end), added);
                }
            }
            --depth;
        }
    }
    if (reader.hasError() || rootStart < 0)
        return QByteArray();
    return patcher.result();
}

} // namespace QXlsx
