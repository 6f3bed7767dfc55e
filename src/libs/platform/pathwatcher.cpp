/*
 * Spreads the watched paths over several QFileSystemWatcher objects and passes their signals on as
 * its own. m_watcherOf tells which watcher has a path and each shard counts its paths; adding and
 * removing must change both together, because the counts decide where the next path goes.
 */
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
    // Every watcher is full, so the one with the fewest paths grows past its limit. This begins
    // once 16 * 512 = 8192 paths are watched.
    Shard *least = &m_shards.first();
    for (Shard &shard : m_shards)
        if (shard.paths < least->paths)
            least = &shard;
    return *least;
}

// The watcher must come from m_watcherOf: shards are dropped only in clear, which empties that map
// too, so the search finds it.
PathWatcher::Shard &PathWatcher::shardOf(const QFileSystemWatcher *watcher)
{
    for (Shard &shard : m_shards)
        if (shard.watcher == watcher)
            return shard;
    Q_UNREACHABLE();
}

bool PathWatcher::addPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (m_watcherOf.contains(path))
        return true;
    Shard &shard = shardWithRoom();
    // Qt refuses a path that is not there.
    if (!shard.watcher->addPath(path))
        return false;
    ++shard.paths;
    m_watcherOf.insert(path, shard.watcher);
    return true;
}

void PathWatcher::addPaths(const QStringList &paths)
{
    for (const QString &path : paths)
        addPath(path);
}

void PathWatcher::removePath(const QString &path)
{
    // take gives null for a path that is not watched, so removing it again changes nothing.
    QFileSystemWatcher *watcher = m_watcherOf.take(path);
    if (!watcher)
        return;
    watcher->removePath(path);
    --shardOf(watcher).paths;
}

void PathWatcher::clear()
{
    for (const Shard &shard : qAsConst(m_shards))
        delete shard.watcher;
    m_shards.clear();
    m_watcherOf.clear();
}

void PathWatcher::rewatch(const QString &path)
{
    QFileSystemWatcher *watcher = m_watcherOf.value(path);
    if (!watcher) {
        addPath(path);
        return;
    }
    // The path goes back to the same watcher, so the count and the map stay right as they are.
    // Only when the path is gone does removePath drop its entry and lower the count.
    watcher->removePath(path);
    if (!watcher->addPath(path))
        removePath(path);
}
