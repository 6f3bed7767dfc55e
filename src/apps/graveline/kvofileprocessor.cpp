#include "graveline/kvofileprocessor.h"

#include "domreader/domreader.h"
#include "graveline/domxmlwriter.h"
#include "graveline/xmlsourcetext.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSaveFile>

#include <limits>

namespace {

const char kVersion[] = "3.0.1";

// Puts a new element of the same name holding only text in place of the
// element's first child of that name; nothing when there is no such child.
void replaceChild(QDomElement *parent, QDomDocument *document, const QString &name, const QString &text)
{
    const QDomElement old = parent->firstChildElement(name);
    if (old.isNull())
        return;
    QDomElement fresh = document->createElement(name);
    fresh.appendChild(document->createTextNode(text));
    parent->replaceChild(fresh, old);
}

void renumberChild(QDomElement *item, QDomDocument *document, const QString &name)
{
    const QDomElement old = item->firstChildElement(name);
    if (old.isNull())
        return;
    // Text that is no number reads as 0.
    const int number = old.text().toInt();
    replaceChild(item, document, name, QString::number(KvoFileProcessor::convertBlockNo(number)));
}

} // namespace

KvoFileProcessor::KvoFileProcessor(QObject *parent)
    : QObject(parent)
{
}

KvoFileProcessor::~KvoFileProcessor() = default;

int KvoFileProcessor::convertBlockNo(int number)
{
    if (number < 1056)
        return number;
    if (number <= 1343)
        return number + 1944;
    if (number <= 1503)
        return number + 3656;
    // Numbers near the top of int cannot move further up.
    return number <= std::numeric_limits<int>::max() - 4496 ? number + 4496 : number;
}

void KvoFileProcessor::updateDiagramVersion(QDomElement *root, QDomDocument *document)
{
    replaceChild(root, document, QStringLiteral("DiagramVersion"), QLatin1String(kVersion));
}

void KvoFileProcessor::processBaseItem(QDomElement *item, QDomDocument *document)
{
    renumberChild(item, document, QStringLiteral("FunctionNo"));
}

void KvoFileProcessor::processLineLabel(QDomElement *item, QDomDocument *document)
{
    renumberChild(item, document, QStringLiteral("ParentBitemFuncNo"));
}

void KvoFileProcessor::processArrowItem(QDomElement *item, QDomDocument *document)
{
    renumberChild(item, document, QStringLiteral("StartItemBlockNo"));
    renumberChild(item, document, QStringLiteral("EndItemBlockNo"));
}

bool KvoFileProcessor::convertFile(const QByteArray &data, const QString &targetPath)
{
    // Decoded once, by the encoding the file declares or shows.
    const XmlSourceText source(data);
    // Parsed as the diagram reader's DOM path parses: line ends, references to
    // characters beyond 16 bits and texts of white space only come out as the IDE reads them.
    QDomDocument document;
    if (!source.isValid() || !DomReader::parse(source.text(), &document))
        return false;
    QDomElement root = document.documentElement();
    updateDiagramVersion(&root, &document);

    const QString itemTag = QStringLiteral("Item");
    const QDomElement itemList = root.firstChildElement(QStringLiteral("ItemList"));
    for (QDomElement item = itemList.firstChildElement(itemTag); !item.isNull();
         item = item.nextSiblingElement(itemTag)) {
        const QString kind = item.firstChildElement(QStringLiteral("ItemType")).text().simplified();
        if (kind == QLatin1String("BaseItem"))
            processBaseItem(&item, &document);
        else if (kind == QLatin1String("LineLabelWidget"))
            processLineLabel(&item, &document);
        else if (kind == QLatin1String("Arrow"))
            processArrowItem(&item, &document);
    }

    DomXmlWriter::Declaration declaration;
    declaration.present = source.hasDeclaration();
    declaration.version = source.version();
    declaration.standalone = source.standalone();
    declaration.codec = source.codec();
    const QByteArray bytes = DomXmlWriter::toBytes(document, declaration);
    // The old file stays in place until the new one is complete.
    QSaveFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
