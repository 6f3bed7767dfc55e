#pragma once

#include <QByteArray>
#include <QVector>

class QXmlStreamReader;

namespace QXlsx {

// Changes an XML part in place: everything outside the edited byte ranges is
// kept exactly as it was. Positions come from QXmlStreamReader, which counts
// UTF-16 characters after a byte-order mark; they are mapped back to bytes here.
class XmlPatcher
{
public:
    explicit XmlPatcher(const QByteArray &xml);

    const QByteArray &source() const { return m_source; }

    // Byte offset just after the current start or end tag of the reader;
    // -1 when the text is not valid UTF-8 or the mapping does not land on a tag.
    qint64 tagEnd(const QXmlStreamReader &reader);
    // Byte offset of the '<' that opens the tag ending at end (exclusive).
    qint64 tagStart(qint64 end) const;

    void replace(qint64 from, qint64 to, const QByteArray &text);
    void insert(qint64 at, const QByteArray &text) { replace(at, at, text); }
    // Gives attribute name of the start tag opening at from the value (escaped
    // already): a value it has, even an empty one, is replaced; else the
    // attribute is added after the element name.
    void setAttribute(qint64 from, const QByteArray &name, const QByteArray &value);
    // The start tag tag (from '<' to '>') with the attribute set as above.
    static QByteArray withAttribute(const QByteArray &tag, const QByteArray &name, const QByteArray &value);
    bool hasEdits() const { return !m_edits.isEmpty(); }
    QByteArray result() const;

private:
    struct Edit {
        qint64 from;
        qint64 to;
        QByteArray text;
    };

    QByteArray m_source;
    QVector<Edit> m_edits;
    qint64 m_charPos = 0;
    qint64 m_bytePos = 0;
    bool m_valid = true;
};

} // namespace QXlsx
