#include "model/blockpackpath.h"

#include <QDir>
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
