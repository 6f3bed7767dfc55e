#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

class QDomDocument;

// Parses XML text into a DOM with QXmlSimpleReader, which accepts what older
// files hold (control characters, undeclared entities), after mending what that
// reader gets wrong: line ends (CR LF, a lone CR) read as line feeds, and
// references to characters beyond 16 bits, which it cuts to 16 bits, are read
// as those characters. Texts of white space only are kept (a name of one blank
// is a name); no namespace processing. An element that gives an attribute twice
// is not well-formed, as the XML rules say (QXmlSimpleReader would keep the last).
class DomReader
{
public:
    // The text as it was decoded from the file's bytes. False when it is not
    // well-formed; message, line and column then tell why and where.
    static bool parse(QString text, QDomDocument *document, QString *message = nullptr, int *line = nullptr,
                      int *column = nullptr);

    // The names of the attributes of each element that has two or more, in the order
    // the text gives them (a DOM's attribute map loses it), by where the element's
    // start tag ends: its QDomNode::lineNumber and columnNumber. Empty when the text is
    // not well-formed.
    static QHash<QPair<int, int>, QStringList> attributeOrders(QString text);

    // The mending on its own, in place (nothing grows). Comments, processing
    // instructions, CDATA sections and the external identifiers of the document
    // type keep what looks like a reference; markup inside a quoted literal of
    // the document type is text of that literal.
    static void prepare(QString *text);
};
