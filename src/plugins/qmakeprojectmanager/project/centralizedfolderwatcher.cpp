/*
 * Turns change signals from the file system into calls on the nodes that registered for a folder.
 * folderChanged only collects paths and restarts a timer; delayedFolderChanged works through the
 * batch and looks for a node at the changed folder, then at its parents. m_map holds the
 * registered folders, while sub-folders are merely watched and noted in m_recursiveWatchedFolders.
 */
#include "project/centralizedfolderwatcher.h"

#include "project/lumaflwproject.h"
#include "project/qmakeprifilenode.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace QmakeProjectManager {

namespace {
// The keys of m_map and the watched sub-folders end in "/", so a lookup must use the same form.
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

CentralizedFolderWatcher::CentralizedFolderWatcher(LumaflwProject *project)
    : QObject(project), m_project(project), m_watcher(new QFileSystemWatcher(this))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &CentralizedFolderWatcher::delayedFolderChanged);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &CentralizedFolderWatcher::folderChanged);
}

// Does not include the folder itself. Links are skipped, which also keeps a link to a parent
// folder from recursing without end.
QSet<QString> CentralizedFolderWatcher::recursiveDirs(const QString &folder)
{
    QSet<QString> result;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        const QString path = withSlash(entry.absoluteFilePath());
        result.insert(path);
        result += recursiveDirs(path);
    }
    return result;
}

void CentralizedFolderWatcher::watchFolders(const QStringList &folders, QmakePriFileNode *node)
{
    for (const QString &f : folders) {
        const QString folder = withSlash(f);
        // Several nodes may register the same folder, so this is a multi-hash.
        m_map.insert(folder, node);
        m_watcher->addPath(folder);
        for (const QString &sub : recursiveDirs(folder))
            if (!m_recursiveWatchedFolders.contains(sub)) {
                m_recursiveWatchedFolders.insert(sub);
                m_watcher->addPath(sub);
            }
    }
}

void CentralizedFolderWatcher::unwatchFolders(const QStringList &folders, QmakePriFileNode *node)
{
    for (const QString &f : folders) {
        const QString folder = withSlash(f);
        m_map.remove(folder, node);
        // Another node may still need the folder; the watch ends with the last one.
        if (!m_map.contains(folder))
            m_watcher->removePath(folder);
    }
}

void CentralizedFolderWatcher::folderChanged(const QString &folder)
{
    m_changedFolders.insert(folder);
    // Starting again resets the 200 ms, so a burst of changes is handled as one batch.
    m_timer.start();
}

void CentralizedFolderWatcher::delayedFolderChanged()
{
    bool changed = false;
    for (const QString &changedFolder : qAsConst(m_changedFolders)) {
        // From the folder up through its parents, until a node takes the change.
        QString dir = withSlash(changedFolder);
        bool handled = false;
        while (!handled && !dir.isEmpty()) {
            // Each node registered at this level is asked, even after one has taken the change;
            // the parents are tried only when none did.
            for (QmakePriFileNode *node : m_map.values(dir)) {
                const QSet<QString> files = QmakePriFileNode::recursiveEnumerate(changedFolder);
                if (node->folderChanged(changedFolder, files)) {
                    handled = true;
                    changed = true;
                }
            }
            const int slash = dir.lastIndexOf(QLatin1Char('/'), dir.size() - 2);
            dir = slash < 0 ? QString() : dir.left(slash + 1);
        }
        // QFileSystemWatcher does not watch sub-folders by itself, so folders that have just
        // appeared are added here.
        for (const QString &sub : recursiveDirs(changedFolder))
            if (!m_recursiveWatchedFolders.contains(sub)) {
                m_recursiveWatchedFolders.insert(sub);
                m_watcher->addPath(sub);
            }
    }
    m_changedFolders.clear();
    // Once for the whole batch, and only when a node reported a change.
    if (changed)
        m_project->updateFileList();
}

} // namespace QmakeProjectManager
