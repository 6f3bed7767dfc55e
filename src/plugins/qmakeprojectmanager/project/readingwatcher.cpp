#include "project/readingwatcher.h"

#include "platform/pathwatcher.h"
#include "platform/watchedpaths.h"

#include <QSet>

namespace QmakeProjectManager {

ReadingWatcher::ReadingWatcher(QObject *parent)
    : QObject(parent), m_watcher(new PathWatcher(this))
{
    // Writers often touch a file several times in a row: look once they are done.
    m_settle.setSingleShot(true);
    m_settle.setInterval(200);
    connect(m_watcher, &PathWatcher::fileChanged, &m_settle, QOverload<>::of(&QTimer::start));
    connect(m_watcher, &PathWatcher::directoryChanged, &m_settle, QOverload<>::of(&QTimer::start));
    connect(&m_settle, &QTimer::timeout, this, [this] {
        rearm();
        emit changed();
    });
}

void ReadingWatcher::watch(const QStringList &paths)
{
    m_paths = paths;
    rearm();
}

void ReadingWatcher::rearm()
{
    // Watched anew each time: a file renamed over or a folder made again is another
    // file than the one the watch was put on.
    const QStringList wanted = pathsToWatch(m_paths);
    if (wanted.isEmpty()) {
        m_watcher->clear();
        return;
    }
    const QSet<QString> kept(wanted.cbegin(), wanted.cend());
    for (const QString &path : m_watcher->paths())
        if (!kept.contains(path))
            m_watcher->removePath(path);
    for (const QString &path : wanted)
        m_watcher->rewatch(path);
}

} // namespace QmakeProjectManager
