/*
 * Keeps the tree of session, projects, folders and files and tells watchers about its changes.
 * Each add or remove method emits an "about to" signal, alters the lists, then emits the closing
 * signal, so a watcher can look at the tree before and after. Folders own their children and
 * delete them when removed, but the session only unlinks a project. Signals go through the watcher
 * list of the folder's project node, or through the session's own watcher. The editing methods of
 * ProjectNode just refuse, as defaults for subclasses.
 */
#include "projectexplorer/projectnodes.h"

#include "projectexplorer/nodesvisitor.h"
#include "projectexplorer/nodeswatcher.h"

#include <QDir>
#include <QFileInfo>

namespace ProjectExplorer {

namespace {
QList<NodesWatcher *> watchersOf(FolderNode *folder)
{
    // A folder without a project node yields no watchers, so a subtree can be filled silently
    // before it is attached.
    ProjectNode *project = folder->projectNode();
    return project ? project->watchers() : QList<NodesWatcher *>();
}

} // namespace

// Paths are held with forward slashes and turned back only for display. On Windows C:\src\a.cpp is
// stored as C:/src/a.cpp, and displayName gives a.cpp.
Node::Node(NodeType nodeType, const QString &path, int line)
    : m_nodeType(nodeType), m_path(QDir::fromNativeSeparators(path)), m_line(line)
{
}

void Node::setPath(const QString &path)
{
    m_path = QDir::fromNativeSeparators(path);
}

QString Node::displayName() const
{
    return QFileInfo(m_path).fileName();
}

QString Node::tooltip() const
{
    return QDir::toNativeSeparators(m_path);
}

FileNode::FileNode(const QString &filePath, FileType fileType, bool generated, int line)
    : Node(FileNodeType, filePath, line), m_fileType(fileType), m_generated(generated)
{
}

// The whole path serves as the name until setDisplayName replaces it.
FolderNode::FolderNode(const QString &folderPath, NodeType nodeType)
    : Node(nodeType, folderPath), m_displayName(QDir::toNativeSeparators(folderPath))
{
}

FolderNode::~FolderNode()
{
    // Sub-projects go here as well, since they are also in m_subFolderNodes; m_subProjectNodes
    // must not be deleted on top of that.
    qDeleteAll(m_subFolderNodes);
    qDeleteAll(m_fileNodes);
}

QString FolderNode::displayName() const
{
    return m_displayName;
}

void FolderNode::setDisplayName(const QString &name)
{
    m_displayName = name;
}

void FolderNode::accept(NodesVisitor *visitor)
{
    // Parents are visited before children. Files get no call of their own.
    visitor->visitFolderNode(this);
    for (FolderNode *sub : qAsConst(m_subFolderNodes))
        sub->accept(visitor);
}

// The folder takes ownership. Duplicates are not filtered, so a node must not be passed twice or
// while it is still in a folder: the destructor deletes each entry.
void FolderNode::addFileNodes(const QList<FileNode *> &files)
{
    if (files.isEmpty())
        return;
    const QList<NodesWatcher *> watchers = watchersOf(this);
    for (NodesWatcher *watcher : watchers)
        emit watcher->filesAboutToBeAdded(this, files);
    for (FileNode *file : files) {
        file->setParentFolderNode(this);
        file->setProjectNode(projectNode());
        m_fileNodes.append(file);
    }
    for (NodesWatcher *watcher : watchers)
        emit watcher->filesAdded();
}

void FolderNode::removeFileNodes(const QList<FileNode *> &files)
{
    // Nodes that are not in this folder are ignored, and if none remain no signal is sent.
    QList<FileNode *> stale;
    for (FileNode *file : files)
        if (m_fileNodes.contains(file))
            stale.append(file);
    if (stale.isEmpty())
        return;
    const QList<NodesWatcher *> watchers = watchersOf(this);
    for (NodesWatcher *watcher : watchers)
        emit watcher->filesAboutToBeRemoved(this, stale);
    for (FileNode *file : qAsConst(stale))
        m_fileNodes.removeOne(file);
    for (NodesWatcher *watcher : watchers)
        emit watcher->filesRemoved();
    // Deleted last, so pointers that a watcher kept from the first signal are still valid while it
    // handles filesRemoved.
    qDeleteAll(stale);
}

void FolderNode::addFolderNodes(const QList<FolderNode *> &subFolders)
{
    if (subFolders.isEmpty())
        return;
    const QList<NodesWatcher *> watchers = watchersOf(this);
    for (NodesWatcher *watcher : watchers)
        emit watcher->foldersAboutToBeAdded(this, subFolders);
    for (FolderNode *folder : subFolders) {
        folder->setParentFolderNode(this);
        // The whole subtree gets the project, because its folders may have been filled before they
        // had one.
        setProjectRecursively(folder, projectNode());
        m_subFolderNodes.append(folder);
    }
    for (NodesWatcher *watcher : watchers)
        emit watcher->foldersAdded();
}

void FolderNode::removeFolderNodes(const QList<FolderNode *> &subFolders)
{
    QList<FolderNode *> stale;
    for (FolderNode *folder : subFolders)
        if (m_subFolderNodes.contains(folder))
            stale.append(folder);
    if (stale.isEmpty())
        return;
    const QList<NodesWatcher *> watchers = watchersOf(this);
    for (NodesWatcher *watcher : watchers)
        emit watcher->foldersAboutToBeRemoved(this, stale);
    for (FolderNode *folder : qAsConst(stale))
        m_subFolderNodes.removeOne(folder);
    for (NodesWatcher *watcher : watchers)
        emit watcher->foldersRemoved();
    // Takes everything below along through the destructor; only the top folders were announced.
    qDeleteAll(stale);
}

void FolderNode::setProjectRecursively(FolderNode *folder, ProjectNode *project)
{
    if (folder->nodeType() == ProjectNodeType)
        return; // a sub-project is its own project node
    // Walks the subtree with a queue and stops at sub-projects, whose contents keep pointing at
    // their own project node.
    QList<FolderNode *> pending{folder};
    while (!pending.isEmpty()) {
        FolderNode *current = pending.takeFirst();
        current->m_projectNode = project;
        for (FileNode *file : current->fileNodes())
            file->m_projectNode = project;
        for (FolderNode *sub : current->subFolderNodes())
            if (sub->nodeType() != ProjectNodeType)
                pending.append(sub);
    }
}

VirtualFolderNode::VirtualFolderNode(const QString &folderPath, int priority)
    : FolderNode(folderPath, VirtualFolderNodeType), m_priority(priority)
{
}

ProjectNode::ProjectNode(const QString &projectFilePath)
    : FolderNode(projectFilePath, ProjectNodeType)
{
    // Being its own project node lets watchersOf work on a project as on the folders inside it.
    setProjectNode(this);
    setDisplayName(QFileInfo(projectFilePath).fileName());
}

QList<NodesWatcher *> ProjectNode::watchers() const
{
    return m_watchers;
}

void ProjectNode::registerWatcher(NodesWatcher *watcher)
{
    if (!watcher || m_watchers.contains(watcher))
        return;
    m_watchers.append(watcher);
    // The lambda only compares the pointer, as the watcher is already down to its QObject part
    // when destroyed is emitted. With this as context, the connection ends with the node.
    connect(watcher, &QObject::destroyed, this, [this, watcher] { m_watchers.removeAll(watcher); });
    // Each project signals from its own list, so sub-projects need the watcher too.
    for (ProjectNode *sub : qAsConst(m_subProjectNodes))
        sub->registerWatcher(watcher);
}

void ProjectNode::unregisterWatcher(NodesWatcher *watcher)
{
    if (!m_watchers.removeOne(watcher))
        return;
    // Cuts only this node's connection; other nodes watched by the same object keep theirs.
    disconnect(watcher, &QObject::destroyed, this, nullptr);
    for (ProjectNode *sub : qAsConst(m_subProjectNodes))
        sub->unregisterWatcher(watcher);
}

void ProjectNode::accept(NodesVisitor *visitor)
{
    visitor->visitProjectNode(this);
    for (FolderNode *folder : qAsConst(m_subFolderNodes))
        folder->accept(visitor);
}

QList<ProjectAction> ProjectNode::supportedActions(Node *) const
{
    return {};
}

bool ProjectNode::canAddSubProject(const QString &) const
{
    return false;
}

bool ProjectNode::addSubProjects(const QStringList &)
{
    return false;
}

bool ProjectNode::removeSubProjects(const QStringList &)
{
    return false;
}

bool ProjectNode::addFiles(const QStringList &filePaths, QStringList *notAdded)
{
    // Every path is handed back as refused, so a caller that lists failures can name them all.
    if (notAdded)
        *notAdded = filePaths;
    return false;
}

bool ProjectNode::removeFiles(const QStringList &filePaths, QStringList *notRemoved)
{
    if (notRemoved)
        *notRemoved = filePaths;
    return false;
}

bool ProjectNode::deleteFiles(const QStringList &)
{
    return false;
}

bool ProjectNode::renameFile(const QString &, const QString &)
{
    return false;
}

AddNewInformation ProjectNode::addNewInformation(const QStringList &, Node *context) const
{
    // 120 only when asked on the project node itself; a file or folder inside it gets 100. The
    // wizard looks at this number last, after folder and context rank.
    return AddNewInformation(displayName(), context == this ? 120 : 100);
}

bool ProjectNode::deploysFolder(const QString &) const
{
    return false;
}

QList<RunConfiguration *> ProjectNode::runConfigurationsFor(Node *)
{
    return {};
}

void ProjectNode::addProjectNodes(const QList<ProjectNode *> &subProjects)
{
    if (subProjects.isEmpty())
        return;
    QList<FolderNode *> folders;
    for (ProjectNode *project : subProjects)
        folders.append(project);
    for (NodesWatcher *watcher : qAsConst(m_watchers))
        emit watcher->foldersAboutToBeAdded(this, folders);
    // The project node is left alone here, unlike in addFolderNodes, because a sub-project is its
    // own. Both lists need the entry: one serves the folder tree and ownership, the other passes
    // watchers down.
    for (ProjectNode *project : subProjects) {
        project->setParentFolderNode(this);
        m_subFolderNodes.append(project);
        m_subProjectNodes.append(project);
        // Hands on the parent's watchers, so that later changes inside the sub-project reach them.
        for (NodesWatcher *watcher : qAsConst(m_watchers))
            project->registerWatcher(watcher);
    }
    for (NodesWatcher *watcher : qAsConst(m_watchers))
        emit watcher->foldersAdded();
}

void ProjectNode::removeProjectNodes(const QList<ProjectNode *> &subProjects)
{
    QList<FolderNode *> stale;
    for (ProjectNode *project : subProjects)
        if (m_subProjectNodes.contains(project))
            stale.append(project);
    if (stale.isEmpty())
        return;
    for (NodesWatcher *watcher : qAsConst(m_watchers))
        emit watcher->foldersAboutToBeRemoved(this, stale);
    for (FolderNode *folder : qAsConst(stale)) {
        m_subFolderNodes.removeOne(folder);
        // The cast holds because stale was filled from ProjectNode pointers alone.
        m_subProjectNodes.removeOne(static_cast<ProjectNode *>(folder));
    }
    for (NodesWatcher *watcher : qAsConst(m_watchers))
        emit watcher->foldersRemoved();
    qDeleteAll(stale);
}

// The session sends its signals through a watcher of its own instead of a project's list.
SessionNode::SessionNode()
    : FolderNode(QStringLiteral("session"), SessionNodeType), m_watcher(new NodesWatcher(this))
{
}

void SessionNode::addProjectNode(ProjectNode *project)
{
    if (!project || m_projectNodes.contains(project))
        return;
    emit m_watcher->foldersAboutToBeAdded(this, {project});
    project->m_folderNode = this;
    m_projectNodes.append(project);
    m_subFolderNodes.append(project);
    // From here on, changes inside the project and its sub-projects arrive at the session's
    // watcher too.
    project->registerWatcher(m_watcher);
    emit m_watcher->foldersAdded();
}

// The project node is not deleted, so it must be disposed of elsewhere. Its parent link is already
// null when foldersRemoved is emitted.
void SessionNode::removeProjectNode(ProjectNode *project)
{
    if (!m_projectNodes.contains(project))
        return;
    emit m_watcher->foldersAboutToBeRemoved(this, {project});
    m_projectNodes.removeOne(project);
    m_subFolderNodes.removeOne(project);
    project->unregisterWatcher(m_watcher);
    project->m_folderNode = nullptr;
    emit m_watcher->foldersRemoved();
}

} // namespace ProjectExplorer
