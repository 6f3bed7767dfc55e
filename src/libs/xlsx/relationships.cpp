/*
 * Reads the relationship list of a package part and turns its targets into part names. A caller
 * parses the XML, finds an item by id or by kind, and passes its target to resolve with the folder
 * of the source part. The find methods return pointers into the item list, so these must not be
 * used after another parse.
 */
#include "xlsx/relationships.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace QXlsx {

bool Relationships::parse(const QByteArray &xml)
{
    m_items.clear();
    QXmlStreamReader reader(xml);
    bool sawRoot = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            return false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The root is entered and not skipped, so that its children are reached.
        if (!sawRoot) {
            if (reader.name() != QLatin1String("Relationships"))
                return false;
            sawRoot = true;
            continue;
        }
        if (reader.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = reader.attributes();
            Item item;
            item.id = a.value(QLatin1String("Id")).toString();
            item.type = a.value(QLatin1String("Type")).toString();
            item.target = a.value(QLatin1String("Target")).toString();
            item.external = a.value(QLatin1String("TargetMode")) == QLatin1String("External");
            m_items.append(item);
        }
        // Leaves out anything nested in the child, so only direct children of the root become
        // items.
        reader.skipCurrentElement();
    }
    return sawRoot && !reader.hasError();
}

const Relationships::Item *Relationships::findById(const QString &id) const
{
    for (const Item &item : m_items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

const Relationships::Item *Relationships::findByKind(const QString &kind) const
{
    // Comparing just the last segment accepts types that differ in their base address. External
    // items are passed over because they do not name a part of the package.
    const QString suffix = QLatin1Char('/') + kind;
    for (const Item &item : m_items) {
        if (!item.external && item.type.endsWith(suffix))
            return &item;
    }
    return nullptr;
}

QString Relationships::unusedId() const
{
    // Starts past the item count, so 3 items try rId4 first; the loop goes on if that id is taken.
    for (int n = m_items.size() + 1;; ++n) {
        const QString id = QStringLiteral("rId%1").arg(n);
        if (!findById(id))
            return id;
    }
}

QString Relationships::resolve(const QString &sourceFolder, const QString &target)
{
    QString path = QUrl::fromPercentEncoding(target.toUtf8());
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    // A leading slash means the package root, so the source folder is ignored.
    if (!path.startsWith(QLatin1Char('/')) && !sourceFolder.isEmpty())
        parts = sourceFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            // Going above the root gives an empty name, which callers treat as unresolved. From
            // xl, ../docProps/app.xml still resolves to docProps/app.xml.
            if (parts.isEmpty())
                return QString();
            parts.removeLast();
            continue;
        }
        parts.append(piece);
    }
    return parts.join(QLatin1Char('/'));
}

QString Relationships::folderOf(const QString &partName)
{
    const int slash = partName.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : partName.left(slash);
}

QString Relationships::relsPathOf(const QString &partName)
{
    const QString folder = folderOf(partName);
    const QString file = partName.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    // xl/workbook.xml gives xl/_rels/workbook.xml.rels; a part in the root gives a path starting
    // with _rels.
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

} // namespace QXlsx
