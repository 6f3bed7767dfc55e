#pragma once

#include <QHash>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QTimer>

class QFileSystemWatcher;
class LumaflwProject;

namespace QmakeProjectManager {

class QmakePriFileNode;

// Watches folders (and their sub-folders) for nodes that list files by folder, and
// hands the nodes the folders' new contents 200 ms after the last change.
class CentralizedFolderWatcher : public QObject
{
    Q_OBJECT
public:
    explicit CentralizedFolderWatcher(LumaflwProject *project);

    void watchFolders(const QStringList &folders, QmakePriFileNode *node);
    void unwatchFolders(const QStringList &folders, QmakePriFileNode *node);

private:
    void folderChanged(const QString &folder);
    void delayedFolderChanged();
    static QSet<QString> recursiveDirs(const QString &folder);

    LumaflwProject *m_project;
    QFileSystemWatcher *m_watcher;
    QMultiHash<QString, QmakePriFileNode *> m_map;
    QSet<QString> m_recursiveWatchedFolders;
    QSet<QString> m_changedFolders;
    QTimer m_timer;
};

} // namespace QmakeProjectManager
