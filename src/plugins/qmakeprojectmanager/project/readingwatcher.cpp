#include "project/readingwatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>

namespace QmakeProjectManager {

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

ReadingWatcher::ReadingWatcher(QObject *parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this))
{
    // Writers often touch a file several times in a row: look once they are done.
    m_settle.setSingleShot(true);
    m_settle.setInterval(200);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        rearm();
        emit changed();
    });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, QOverload<>::of(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, QOverload<>::of(&QTimer::start));
}

void ReadingWatcher::watch(const QStringList &paths)
{
    m_paths = paths;
    rearm();
}

QStringList ReadingWatcher::watchedFor(const QStringList &paths)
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

void ReadingWatcher::rearm()
{
    // Watched anew each time: a file renamed over or a folder made again is another
    // file than the one the watch was put on.
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    const QStringList wanted = watchedFor(m_paths);
    if (!wanted.isEmpty())
        m_watcher->addPaths(wanted);
}

} // namespace QmakeProjectManager
