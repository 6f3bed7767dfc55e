#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

class QXmlStreamReader;

namespace QXlsx {

// The shared-string table. Strings read from the part keep their XML (rich
// text runs included); strings added by writes are appended to it on save.
class SharedStrings
{
public:
    // Text of the <si> or <is> element the reader stands on (rich-text runs
    // joined, phonetic runs left out); the reader ends on its end tag.
    static QString readItem(QXmlStreamReader &reader);

    // Reads the part; false for XML that is not a string table.
    bool parse(const QByteArray &xml);

    int size() const { return m_strings.size(); }
    QString at(int index) const;
    // Index of the text, appending it when it is new.
    int add(const QString &text);
    // Tracks the number of cells that refer to the table (the "count" attribute).
    void adjustReferences(int delta) { m_referenceDelta += delta; }

    bool isModified() const { return m_strings.size() > m_originalSize || m_referenceDelta != 0; }
    bool hasPart() const { return !m_source.isEmpty(); }
    // The part with the added strings (a new part when there was none); empty on failure.
    QByteArray patchedXml() const;

private:
    static void appendItem(QByteArray &out, const QByteArray &prefix, const QString &text);

    QByteArray m_source;
    QVector<QString> m_strings;
    // Index of the strings by text, built on the first add: open addressing
    // over a power-of-two table, no allocation per string.
    struct Slot {
        int index = -1; // -1: free
        uint hash = 0;
    };
    int find(const QString &text, uint hash, int *slot) const;
    void insertIndex(int index, uint hash);
    QVector<Slot> m_slots;
    int m_indexed = 0;
    bool m_indexBuilt = false;
    int m_originalSize = 0;
    qint64 m_originalCount = -1;
    int m_referenceDelta = 0;
};

} // namespace QXlsx
