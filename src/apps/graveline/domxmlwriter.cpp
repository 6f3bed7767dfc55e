#include "graveline/domxmlwriter.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QTextCodec>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// Text of XML white space only (space, tab, CR, LF); other blanks are text.
bool isBlank(const QDomNode &node)
{
    if (!node.isText() || node.isCDATASection())
        return false;
    const QString text = node.nodeValue();
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
}

// An element whose children are elements and white space only: that white space
// is layout, not text.
bool holdsElementsOnly(const QDomNode &parent)
{
    bool elements = false;
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            elements = true;
        else if (child.isText() && !isBlank(child))
            return false;
    }
    return elements;
}

QString quoted(const QString &literal)
{
    const QChar quote = literal.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
    return quote + literal + quote;
}

QString doctypeText(const QDomDocumentType &type)
{
    QString text = QStringLiteral("<!DOCTYPE ") + type.name();
    if (!type.publicId().isEmpty())
        text += QStringLiteral(" PUBLIC ") + quoted(type.publicId()) + QLatin1Char(' ') + quoted(type.systemId());
    else if (!type.systemId().isEmpty())
        text += QStringLiteral(" SYSTEM ") + quoted(type.systemId());
    if (!type.internalSubset().isEmpty())
        text += QStringLiteral(" [") + type.internalSubset() + QLatin1Char(']');
    return text + QLatin1Char('>');
}

bool isUnicode(const QTextCodec *codec)
{
    const int mib = codec->mibEnum();
    return mib == 106 || (mib >= 1013 && mib <= 1019); // UTF-8, UTF-16, UTF-32
}

bool isUnicodeWithMark(const QTextCodec *codec)
{
    const int mib = codec->mibEnum();
    return mib == 1015 || mib == 1017; // UTF-16, UTF-32
}

// A lone surrogate is no character XML allows, and no encoding of the file can
// carry it; nor can U+FFFE and U+FFFF stand in a file (the IDE's reader takes
// them for its end). The source text holds none, so each came from a
// reference: it is written back as that reference, so that the converted file
// reads as the original did.
bool isNoCharacter(const QString &text, int i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return c.unicode() >= 0xFFFE;
}

QString referenceName(QChar c)
{
    return QStringLiteral("#x") + QString::number(c.unicode(), 16).toUpper();
}

// The text in runs of characters, each written by writeRun, and what is no
// character, written as its reference between them.
template<typename WriteRun>
void writeAsReferences(QXmlStreamWriter &writer, const QString &text, WriteRun writeRun)
{
    int from = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (!isNoCharacter(text, i))
            continue;
        if (i > from)
            writeRun(text.mid(from, i - from));
        writer.writeEntityReference(referenceName(text.at(i)));
        from = i + 1;
    }
    if (from < text.size() || text.isEmpty())
        writeRun(from ? text.mid(from) : text);
}

// A CR written raw would be read as a line feed: it is written as a reference.
// (CDATA holds none: line ends are read as line feeds and it holds no references.)
void writeCharacters(QXmlStreamWriter &writer, const QString &text)
{
    writeAsReferences(writer, text, [&writer](const QString &run) {
        int from = 0;
        for (int cr = run.indexOf(QLatin1Char('\r')); cr >= 0; cr = run.indexOf(QLatin1Char('\r'), from)) {
            if (cr > from)
                writer.writeCharacters(run.mid(from, cr - from));
            writer.writeEntityReference(QStringLiteral("#13"));
            from = cr + 1;
        }
        if (from < run.size() || run.isEmpty())
            writer.writeCharacters(run.mid(from));
    });
}

// A CDATA section holds no references: one that held what is no character is
// closed before it and opened again after the reference, which reads as the
// section did (as "]]>" is written across two sections).
void writeCdata(QXmlStreamWriter &writer, const QString &text)
{
    writeAsReferences(writer, text, [&writer](const QString &run) { writer.writeCDATA(run); });
}

// What is left (attribute values, the document type) the same way.
void referNoCharacters(QString *body)
{
    int i = 0;
    while (i < body->size() && !isNoCharacter(*body, i))
        ++i;
    if (i == body->size())
        return;
    QString out = body->left(i);
    for (; i < body->size(); ++i) {
        if (isNoCharacter(*body, i))
            out += QLatin1Char('&') + referenceName(body->at(i)) + QLatin1Char(';');
        else
            out += body->at(i);
    }
    *body = out;
}

} // namespace

void DomXmlWriter::writeNode(QXmlStreamWriter &writer, const QDomNode &node)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode: {
        const QDomElement element = node.toElement();
        writer.writeStartElement(element.tagName());
        // In name order, so that the bytes do not depend on hashing.
        const QDomNamedNodeMap attributes = element.attributes();
        QList<QDomAttr> ordered;
        for (int i = 0; i < attributes.count(); ++i)
            ordered.append(attributes.item(i).toAttr());
        std::sort(ordered.begin(), ordered.end(),
                  [](const QDomAttr &a, const QDomAttr &b) { return a.name() < b.name(); });
        for (const QDomAttr &attribute : qAsConst(ordered))
            writer.writeAttribute(attribute.name(), attribute.value());
        // Text of its own is written as it stands: no indentation is added around its children.
        const bool formatting = writer.autoFormatting();
        if (formatting && node.hasChildNodes() && !holdsElementsOnly(node))
            writer.setAutoFormatting(false);
        writeChildren(writer, node);
        writer.writeEndElement();
        writer.setAutoFormatting(formatting);
        break;
    }
    case QDomNode::CDATASectionNode:
        writeCdata(writer, node.nodeValue());
        break;
    case QDomNode::TextNode:
        writeCharacters(writer, node.nodeValue());
        break;
    case QDomNode::CommentNode:
        writer.writeComment(node.nodeValue());
        break;
    case QDomNode::ProcessingInstructionNode: {
        const QDomProcessingInstruction instruction = node.toProcessingInstruction();
        // The declaration is written apart.
        if (instruction.target().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0)
            writer.writeProcessingInstruction(instruction.target(), instruction.data());
        break;
    }
    case QDomNode::EntityReferenceNode:
        // Written as the text it stands for; one the document does not define stays a reference.
        if (node.hasChildNodes())
            writeChildren(writer, node);
        else
            writer.writeEntityReference(node.nodeName());
        break;
    default:
        break;
    }
}

void DomXmlWriter::writeChildren(QXmlStreamWriter &writer, const QDomNode &parent)
{
    const bool document = parent.isDocument();
    const bool layoutOnly = document || holdsElementsOnly(parent);
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (layoutOnly && isBlank(child))
            continue;
        // Outside the root element a document holds markup only.
        if (document && !child.isElement() && !child.isComment() && !child.isProcessingInstruction())
            continue;
        writeNode(writer, child);
    }
}

QByteArray DomXmlWriter::toBytes(const QDomDocument &document, const Declaration &declaration)
{
    QString body;
    QXmlStreamWriter writer(&body);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    // The document type is no child of the document's.
    if (!document.doctype().name().isEmpty())
        writer.writeDTD(doctypeText(document.doctype()));
    writeChildren(writer, document);
    referNoCharacters(&body);
    // The writer starts with a line break of its own.
    const int start = body.startsWith(QLatin1Char('\n')) ? 1 : 0;

    QTextCodec *codec = QTextCodec::codecForMib(106);
    QString head;
    if (declaration.present) {
        if (declaration.codec && (isUnicode(declaration.codec) || declaration.codec->canEncode(body)))
            codec = declaration.codec;
        static const QRegularExpression versionNumber(QStringLiteral("\\A1\\.[0-9]+\\z"));
        const QString version = versionNumber.match(declaration.version).hasMatch() ? declaration.version
                                                                                   : QStringLiteral("1.0");
        head = QStringLiteral("<?xml version=\"%1\" encoding=\"%2\"").arg(version, QString::fromLatin1(codec->name()));
        if (declaration.standalone == QLatin1String("yes") || declaration.standalone == QLatin1String("no"))
            head += QStringLiteral(" standalone=\"%1\"").arg(declaration.standalone);
        head += QStringLiteral("?>\n");
    }
    // One conversion state for all pieces: UTF-16 and UTF-32 of either byte order
    // start with their mark, once.
    QTextCodec::ConverterState state(declaration.present && isUnicodeWithMark(codec) ? QTextCodec::DefaultConversion
                                                                                    : QTextCodec::IgnoreHeader);
    const QChar lineEnd = QLatin1Char('\n');
    return codec->fromUnicode(head.constData(), head.size(), &state)
           + codec->fromUnicode(body.constData() + start, body.size() - start, &state)
           + codec->fromUnicode(&lineEnd, 1, &state);
}
