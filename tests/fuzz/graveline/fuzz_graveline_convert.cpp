// An older diagram converted by Graveline: when the conversion succeeds, the
// result loads as the diagram reader loads it and holds every text of the
// source, elements in the same order with the same texts and attributes, except
// in the elements the conversion renumbers.

#include "domreader/domreader.h"
#include "graveline/kvofileprocessor.h"
#include "graveline/xmlsourcetext.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Characters an XML document cannot carry are not text the conversion can keep,
// except lone surrogates: they are written back as the references they came from.
// (Code unit by code unit: a regular expression refuses a text with a lone surrogate.)
QString carriable(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x20 && u < 0xFFFE) || u == 0x9 || u == 0xA || u == 0xD)
            kept += c;
    }
    return kept;
}

bool renumbered(const QString &name)
{
    static const QStringList names{"DiagramVersion", "FunctionNo", "ParentBitemFuncNo", "StartItemBlockNo",
                                   "EndItemBlockNo"};
    return names.contains(name);
}

// An element's own text: its text and CDATA children, and what its entity
// references stand for, white space collapsed (white space alone between
// elements is layout to the diagram reader's parser).
QString ownText(const QDomNode &parent)
{
    QString text;
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText())
            text += carriable(child.nodeValue()) + QLatin1Char(' ');
        else if (child.isEntityReference())
            text += ownText(child) + QLatin1Char(' ');
    }
    return text.simplified();
}

// Every element in document order: its name, attributes and own text.
void describe(const QDomNode &parent, QStringList *out)
{
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isEntityReference()) {
            describe(child, out);
            continue;
        }
        if (!child.isElement())
            continue;
        const QDomElement element = child.toElement();
        if (renumbered(element.tagName())) {
            out->append(element.tagName());
            continue;
        }
        QStringList attributes;
        const QDomNamedNodeMap map = element.attributes();
        for (int i = 0; i < map.count(); ++i)
            attributes.append(map.item(i).nodeName() + QLatin1Char('=') + carriable(map.item(i).nodeValue()));
        attributes.sort();
        out->append(element.tagName() + QLatin1Char(' ') + attributes.join(QLatin1Char(' ')) + QLatin1Char('|')
                    + ownText(element));
        describe(element, out);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;

    const QByteArray source(reinterpret_cast<const char *>(data), int(size));
    const QString target = dir.filePath(QStringLiteral("converted.kvo"));
    QFile::remove(target);
    if (!KvoFileProcessor::convertFile(source, target))
        return 0;
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly))
        abort();
    const QByteArray converted = file.readAll();

    // Both read as the diagram reader's DOM path reads them.
    QDomDocument result;
    QString error;
    int line = 0;
    const XmlSourceText convertedText(converted);
    if (!convertedText.isValid() || !DomReader::parse(convertedText.text(), &result, &error, &line)) {
        fprintf(stderr, "the converted diagram does not load: %s (line %d)\n", qPrintable(error), line);
        abort();
    }
    QDomDocument original;
    if (!DomReader::parse(XmlSourceText(source).text(), &original))
        abort();
    QStringList before;
    QStringList after;
    describe(original, &before);
    describe(result, &after);
    if (before != after) {
        for (int i = 0; i < qMax(before.size(), after.size()); ++i) {
            if (before.value(i) != after.value(i)) {
                fprintf(stderr, "the converted diagram changed a text:\n  %s\n  %s\n", qPrintable(before.value(i)),
                        qPrintable(after.value(i)));
                break;
            }
        }
        abort();
    }
    return 0;
}
