#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A file changed in place and given its old times back, as "touch -r", "cp -p" or
// "rsync -t" leave it: with contents of the same size only its status-change time
// tells. Written again until that time is another than before (the clock the file
// system stamps with may be coarse).
inline bool changeKeepingTime(const QString &path, const QByteArray &contents)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before;
    if (::stat(name.constData(), &before) != 0)
        return false;
    for (int tries = 0; tries < 1000; ++tries) {
        if (!changeOnDisk(path, contents, false))
            return false;
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        struct stat after;
        if (::utimensat(AT_FDCWD, name.constData(), times, 0) != 0 || ::stat(name.constData(), &after) != 0)
            return false;
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            return true;
        ::usleep(1000);
    }
    return false;
}

// A symbolic link pointed at another target as "ln -sfn" does it: a new link renamed
// over the old one.
inline bool retargetLink(const QString &link, const QString &target)
{
    const QByteArray made = QFile::encodeName(link + QStringLiteral(".new"));
    ::unlink(made.constData());
    return ::symlink(QFile::encodeName(target).constData(), made.constData()) == 0
        && std::rename(made.constData(), QFile::encodeName(link).constData()) == 0;
}

// The file changed the way how names: "written in place", "renamed over", "old time
// kept" (changeKeepingTime) or "link retargeted" (the link pointed at linkTarget).
inline bool changeAs(const QString &how, const QString &path, const QByteArray &contents,
                     const QString &linkTarget = QString())
{
    if (how == QLatin1String("old time kept"))
        return changeKeepingTime(path, contents);
    if (how == QLatin1String("link retargeted"))
        return retargetLink(path, linkTarget);
    return changeOnDisk(path, contents, how == QLatin1String("renamed over"));
}
