#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <QXmlStreamAttributes>

// A fast pull reader for plain XML as programs write it: an optional XML
// declaration (version 1.0, UTF-8), elements with ASCII names and attributes,
// text with the five predefined entities and character references, CDATA
// sections and comments. Whatever lies outside that (a document type,
// processing instructions, namespaces prefixes, control characters, raw
// carriage returns, ...) or is not well-formed makes it refuse the document,
// so that the caller can hand it to a full parser instead.
class PlainXmlReader
{
public:
    explicit PlainXmlReader(const QString &document);

    // Reads up to the next start element inside the current element, as
    // QXmlStreamReader does: false at the end of the current element or when the
    // document was refused.
    bool readNextStartElement();
    // The current start element's name and attributes.
    QStringView name() const { return m_name; }
    const QXmlStreamAttributes &attributes() const { return m_attributes; }
    // The whole text of the current element (the texts of all its descendants),
    // reading up to its end tag: a piece of the document where it stands there as
    // it is, else put together in *assembled, which the view then shows.
    QStringView readElementText(QString *assembled);
    void skipCurrentElement();
    // Where the reader stands in the document: after the start tag just read (its
    // name is name()), or after the end tag of the element whose text or skip ended.
    const QChar *position() const { return m_at; }
    // Reads what follows the root element; true when the whole document was taken.
    bool finish();

    bool refused() const { return m_refused; }

private:
    enum class Content { Start, End, Done };
    class Text;
    Content readContent(Text *text);
    bool readStartTag();
    bool readEndTag();
    bool readName(QStringView *name);
    bool readAttributeValue(QString *value);
    bool readReference(uint *code);
    bool readComment();
    bool readCData(Text *text);
    bool readDeclaration();
    bool skipMisc();
    bool skipSpace();
    bool refuse();

    const QString m_document;
    const QChar *m_begin;
    const QChar *m_at;
    const QChar *m_end;
    QStringView m_name;
    QXmlStreamAttributes m_attributes;
    QVarLengthArray<QStringView, 16> m_open; // names of the open elements
    bool m_emptyElement = false;
    bool m_refused = false;
};
