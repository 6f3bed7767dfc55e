#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class PathWatcher;

namespace QmakeProjectManager {

// Watches paths a reading asked about, present or absent, as pathsToWatch says.
// Once writers have settled it watches what is there then and says that something
// changed; what changed is the owner's to compare.
class ReadingWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ReadingWatcher(QObject *parent = nullptr);

    void watch(const QStringList &paths);
    QStringList paths() const { return m_paths; }
    // A change is reported once this timer, restarted by each event, runs out.
    QTimer *settleTimer() { return &m_settle; }

signals:
    void changed();

private:
    void rearm();

    PathWatcher *m_watcher;
    QStringList m_paths;
    QTimer m_settle;
};

} // namespace QmakeProjectManager
