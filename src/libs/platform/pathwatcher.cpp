#include "pathwatcher.h"

#include <QFileSystemWatcher>

PathWatcher::PathWatcher(QObject *parent)
    : QObject(parent)
{
}

PathWatcher::~PathWatcher() = default;

PathWatcher::Shard &PathWatcher::shardWithRoom()
{
    for (Shard &shard : m_shards)
        if (shard.paths < PathsPerWatcher)
            return shard;
    if (m_shards.size() < MaxWatchers) {
        Shard shard;
        shard.watcher = new QFileSystemWatcher(this);
        connect(shard.watcher, &QFileSystemWatcher::fileChanged, this, &PathWatcher::fileChanged);
        connect(shard.watcher, &QFileSystemWatcher::directoryChanged, this, &PathWatcher::directoryChanged);
        m_shards.append(shard);
        return m_shards.last();
    }
    Shard *least = &m_shards.first();
    for (Shard &shard : m_shards)
        if (shard.paths < least->paths)
            least = &shard;
    return *least;
}

int PathWatcher::indexOf(const QFileSystemWatcher *watcher) const
{
    for (int i = 0; i < m_shards.size(); ++i)
        if (m_shards.at(i).watcher == watcher)
            return i;
    return -1;
}

void PathWatcher::dropIfEmpty(int index)
{
    if (index < 0 || m_shards.at(index).paths > 0)
        return;
    // Its signal may be what led here: it goes once the event loop has it.
    QFileSystemWatcher *watcher = m_shards.at(index).watcher;
    disconnect(watcher, nullptr, this, nullptr);
    watcher->deleteLater();
    m_shards.remove(index);
}

bool PathWatcher::addPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (m_watcherOf.contains(path))
        return true;
    Shard &shard = shardWithRoom();
    // Qt refuses a path that is not there.
    const bool added = shard.watcher->addPath(path);
    if (added) {
        ++shard.paths;
        m_watcherOf.insert(path, shard.watcher);
    } else {
        dropIfEmpty(indexOf(shard.watcher));
    }
    return added;
}

void PathWatcher::addPaths(const QStringList &paths)
{
    for (const QString &path : paths)
        addPath(path);
}

void PathWatcher::removePath(const QString &path)
{
    QFileSystemWatcher *watcher = m_watcherOf.take(path);
    if (!watcher)
        return;
    watcher->removePath(path);
    const int index = indexOf(watcher);
    --m_shards[index].paths;
    dropIfEmpty(index);
}

void PathWatcher::rewatch(const QString &path)
{
    QFileSystemWatcher *watcher = m_watcherOf.value(path);
    if (!watcher) {
        addPath(path);
        return;
    }
    watcher->removePath(path);
    if (!watcher->addPath(path))
        removePath(path);
}
