#pragma once

#include <QByteArray>
#include <QString>
#include <QStringRef>
#include <QVector>

#include <functional>

namespace QXlsx {

// Reads the rows and cells of a worksheet's sheetData element straight from its
// UTF-8 bytes, for the plain XML spreadsheet programs write. It gives up
// (scan() is false) on anything else: comments, CDATA, processing instructions,
// non-ASCII bytes, entities in attributes, undeclared or
// redeclared namespace prefixes, and on any XML error; QXmlStreamReader then
// reads the part as before.
class SheetDataScanner
{
public:
    // A cell as read: its position, its "t" attribute, its <v> text and its
    // inline string (the text of its <is>, as SharedStrings::readItem gives it).
    struct CellText {
        int row;
        int column;
        QStringRef type;
        const QString *value; // null when the cell has no <v>
        const QString *inlineText; // null when the cell has no <is>
    };
    using CellHandler = std::function<void(const CellText &)>;

    // prefixes: the namespace prefixes declared around sheetData.
    SheetDataScanner(const QByteArray &xml, const QVector<QByteArray> &prefixes);

    // Scans from the byte after the sheetData start tag (whose qualified name is
    // given) to its end tag, calling onCell for each cell of a readable row.
    bool scan(qint64 from, const QByteArray &sheetDataName, const CellHandler &onCell);

private:
    struct Name {
        const char *data;
        int size;
        bool operator==(const char *latin1) const;
        bool sameAs(const Name &other) const;
        Name localName() const;
    };
    struct Attribute {
        Name name;
        const char *value;
        int valueSize;
    };

    // Skips white space; true when there was some.
    bool skipSpace();
    bool readName(Name *name);
    bool nameIsDeclared(const Name &name) const;
    bool readStartTag(Name *name, bool *selfClosing);
    bool readEndTag(const Name &expected);
    // Character data up to the next '<'; appended to text when text is not null.
    bool readText(QString *text, bool *any);
    const Attribute *attribute(const char *qualifiedName) const;
    void setScratch(QString *scratch, const Attribute *value) const;

    const char *m_data;
    qint64 m_size;
    qint64 m_pos = 0;
    QVector<QByteArray> m_prefixes;
    QVector<Attribute> m_attributes; // of the start tag read last
};

} // namespace QXlsx
