#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;
class QDomNode;
class QTextCodec;
class QXmlStreamWriter;

// Writes a DOM document through QXmlStreamWriter, so that every text and
// attribute is escaped, indented by 4 spaces per level. Text inside an element
// that holds text of its own is written as it is; XML white space (space, tab,
// CR, LF) between elements only is replaced by the indentation. A CR in a text
// is written as "&#13;", as the diagram writer does.
class DomXmlWriter
{
public:
    struct Declaration
    {
        bool present = false;
        QString version;
        QString standalone;
        QTextCodec *codec = nullptr; // the encoding to write in
    };

    // The document's bytes. With a declaration: a version that is no XML version
    // number is written as "1.0", a standalone value other than "yes" or "no" is
    // left out, and a text the encoding cannot hold is written in UTF-8 (and so
    // declared). Without one: UTF-8 and no declaration.
    static QByteArray toBytes(const QDomDocument &document, const Declaration &declaration);

private:
    static void writeChildren(QXmlStreamWriter &writer, const QDomNode &parent);
    static void writeNode(QXmlStreamWriter &writer, const QDomNode &node);
};
