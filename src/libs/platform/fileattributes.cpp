/*
 * Sorts a path into missing, directory or file; an empty path or a dangling link counts as
 * missing.
 */
#include "fileattributes.h"

#include <QFileInfo>

FileAttributes::Kind FileAttributes::query(const QString &path)
{
    if (path.isEmpty())
        return Missing;
    const QFileInfo info(path);
    if (!info.exists())
        return Missing;
    return info.isDir() ? Directory : File;
}
