#include "watchedpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// The folder, or its nearest ancestor that is there.
QString nearestFolder(QString folder)
{
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            return QString();
        folder = up;
    }
    return folder;
}

// Links that lead to links are followed this far.
const int MaxLinkHops = 16;

} // namespace

QStringList pathsToWatch(const QStringList &paths)
{
    QStringList result;
    QSet<QString> seen;
    const auto add = [&](const QString &path) {
        if (!path.isEmpty() && !seen.contains(path)) {
            seen.insert(path);
            result.append(path);
        }
    };
    for (const QString &path : paths) {
        if (path.isEmpty() || path.startsWith(QLatin1Char(':')))
            continue;
        QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        // Watching the file follows its links to what they lead to: a change of its
        // contents; a file renamed over it or a link retargeted changes a folder.
        if (QFileInfo::exists(at))
            add(at);
        add(nearestFolder(QFileInfo(at).absolutePath()));
        for (int hop = 0; hop < MaxLinkHops && QFileInfo(at).isSymLink(); ++hop) {
            at = QDir::cleanPath(QFileInfo(at).symLinkTarget());
            if (at.isEmpty())
                break;
            add(nearestFolder(QFileInfo(at).absolutePath()));
        }
    }
    return result;
}
