#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QFileSystemWatcher;

// Watches files and folders as QFileSystemWatcher does, at a cost that grows with the
// number of paths, not with its square: Qt's watcher searches its whole path list for
// every path added or removed, so the paths are spread over a few watchers of at most
// PathsPerWatcher paths each. Each watcher is an inotify instance, a scarce resource of
// the user: their number is bounded by MaxWatchers (past that the lists grow instead).
// A watcher left without paths stays open for the next paths: closing one waits for the
// kernel to let go of its watches.
class PathWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int PathsPerWatcher = 512;
    static constexpr int MaxWatchers = 16;

    explicit PathWatcher(QObject *parent = nullptr);
    ~PathWatcher() override;

    // Paths already watched, empty or not there are left as they are. Whether the path
    // is watched afterwards.
    bool addPath(const QString &path);
    void addPaths(const QStringList &paths);
    void removePath(const QString &path);
    // Watched again from the start: a file renamed over the path or a folder made again
    // is another file than the one the watch was put on.
    void rewatch(const QString &path);
    // Every path dropped at once (not from a slot of this watcher's signals): cheaper
    // than removing them one by one, but its watchers close.
    void clear();
    bool isWatched(const QString &path) const { return m_watcherOf.contains(path); }
    QStringList paths() const { return m_watcherOf.keys(); }

signals:
    void fileChanged(const QString &path);
    void directoryChanged(const QString &path);

private:
    struct Shard
    {
        QFileSystemWatcher *watcher = nullptr;
        int paths = 0;
    };
    Shard &shardWithRoom();
    Shard &shardOf(const QFileSystemWatcher *watcher);

    QVector<Shard> m_shards;
    QHash<QString, QFileSystemWatcher *> m_watcherOf;
};
