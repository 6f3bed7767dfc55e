#include "project/readingwatcher.h"

#include "platform/pathwatcher.h"
#include "platform/watchedpaths.h"

namespace QmakeProjectManager {

ReadingWatcher::ReadingWatcher(QObject *parent)
    : QObject(parent)
{
    // Writers often touch a file several times in a row: look once they are done.
    m_settle.setSingleShot(true);
    m_settle.setInterval(200);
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
    // file than the one the watch was put on. The old watcher goes whole.
    delete m_watcher;
    m_watcher = nullptr;
    const QStringList wanted = pathsToWatch(m_paths);
    if (wanted.isEmpty())
        return;
    m_watcher = new PathWatcher(this);
    connect(m_watcher, &PathWatcher::fileChanged, &m_settle, QOverload<>::of(&QTimer::start));
    connect(m_watcher, &PathWatcher::directoryChanged, &m_settle, QOverload<>::of(&QTimer::start));
    m_watcher->addPaths(wanted);
}

} // namespace QmakeProjectManager
