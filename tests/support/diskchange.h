#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>

// A file changed on disk as another program writes it: in place, as an editor saves,
// or as a new file renamed over it, as a checkout does (the file gets a new inode).
inline bool changeOnDisk(const QString &path, const QByteArray &contents, bool renameOver)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString written = renameOver ? path + QStringLiteral(".new") : path;
    QFile file(written);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    return !renameOver
        || std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) == 0;
}
