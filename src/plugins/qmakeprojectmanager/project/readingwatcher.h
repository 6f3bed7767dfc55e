#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class QFileSystemWatcher;

namespace QmakeProjectManager {

// Watches paths a reading asked about, present or absent: each file, the folder
// it is in (a file made, removed or renamed over), for a symbolic link the folders
// of the link and of each target it leads to (a link retargeted), and for a path
// whose folder is missing the nearest folder there is (the folder and the file
// made later). Once writers have settled it watches what is there then and says
// that something changed; what changed is the owner's to compare.
class ReadingWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ReadingWatcher(QObject *parent = nullptr);

    void watch(const QStringList &paths);
    QStringList paths() const { return m_paths; }
    // What is watched for the paths now.
    static QStringList watchedFor(const QStringList &paths);
    // A change is reported once this timer, restarted by each event, runs out.
    QTimer *settleTimer() { return &m_settle; }

signals:
    void changed();

private:
    void rearm();

    QFileSystemWatcher *m_watcher;
    QStringList m_paths;
    QTimer m_settle;
};

} // namespace QmakeProjectManager
