#include "model/blockpackpath.h"

#include "model/kvofileprocessor.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

QString blockPackPath(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty() || fileName.isEmpty() || !fileName.endsWith(QLatin1String(".skvo"))
        || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        return QString();
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString resolved = QFileInfo(QDir(folder).filePath(fileName)).canonicalFilePath();
    if (root.isEmpty() || resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
        return QString();
    return QDir(folder).filePath(fileName);
}

QString nestedBlockPackReason(const QString &path)
{
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !KvoFileProcessor::parseDocument(file.readAll(), &document))
        return QString();
    const QDomElement items = document.documentElement().firstChildElement(QStringLiteral("ItemList"));
    for (QDomElement item = items.firstChildElement(QStringLiteral("Item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("Item"))) {
        if (item.firstChildElement(QStringLiteral("ItemType")).text().simplified() == QLatin1String("BlockPackBlock"))
            return QCoreApplication::translate("BlockPack",
                                               "%1 holds a block pack itself; a block pack cannot be placed inside "
                                               "another")
                .arg(QDir::toNativeSeparators(path));
    }
    return QString();
}
