/*
 * Implements a project that lives in memory, so tests can check file operations without a build
 * system. The manager turns a file name into a project or an error, the project owns a root node
 * for that file, and the node's add, remove, delete and rename calls all end in addFiles() and
 * removeFiles(), which work on file nodes. Nodes are found by their exact path string. The disk is
 * not written; only files() looks at it.
 */
#include "testproject.h"

#include <projectexplorer/nodesvisitor.h>

#include <QDir>
#include <QFileInfo>

using namespace ProjectExplorer;

// Counted over all projects of the process, so a test can tell that one died when it no longer has
// a pointer to it.
int TestProject::destroyed = 0;

TestProjectNode::TestProjectNode(const QString &path, int addPriority)
    : ProjectNode(path), m_addPriority(addPriority)
{
    setDisplayName(QFileInfo(path).completeBaseName());
}

QList<ProjectAction> TestProjectNode::supportedActions(Node *node) const
{
    // A null node or a folder gets the three adding actions; those that need an existing file come
    // on top for file nodes.
    QList<ProjectAction> actions{AddNewFile, AddExistingFile, AddExistingDirectory};
    if (node && node->nodeType() == FileNodeType)
        actions << RemoveFile << EraseFile << Rename;
    return actions;
}

FileNode *TestProjectNode::fileNode(const QString &path) const
{
    // Breadth-first walk from the root: a folder's files are looked at before its subfolders are
    // queued. The cast is needed because the list holds non-const folders; the walk changes none
    // of them.
    QList<FolderNode *> pending{const_cast<TestProjectNode *>(this)};
    while (!pending.isEmpty()) {
        FolderNode *folder = pending.takeFirst();
        for (FileNode *file : folder->fileNodes())
            if (file->path() == path)
                return file;
        pending += folder->subFolderNodes();
    }
    return nullptr;
}

FolderNode *TestProjectNode::folder(const QString &name)
{
    for (FolderNode *sub : subFolderNodes())
        if (sub->displayName() == name)
            return sub;
    // Only direct children were searched. The new folder's path lies beside the project file:
    // "Sources" under /p/a.tpro becomes /p/Sources.
    auto *folder = new FolderNode(QFileInfo(path()).absolutePath() + QLatin1Char('/') + name);
    folder->setDisplayName(name);
    addFolderNodes({folder});
    return folder;
}

bool TestProjectNode::addFiles(const QStringList &filePaths, QStringList *notAdded)
{
    QList<FileNode *> nodes;
    // A path that is already in the tree is skipped and still counts as added, so notAdded comes
    // back empty.
    for (const QString &path : filePaths)
        if (!fileNode(path))
            nodes.append(new FileNode(path, KvoFileType, false));
    addFileNodes(nodes);
    if (notAdded)
        notAdded->clear();
    return true;
}

bool TestProjectNode::removeFiles(const QStringList &filePaths, QStringList *notRemoved)
{
    QStringList missing;
    for (const QString &path : filePaths) {
        FileNode *node = fileNode(path);
        if (!node) {
            // A missing path does not stop the others: asked for a and b with only b in the tree,
            // b is removed, a is reported and the result is false.
            missing.append(path);
            continue;
        }
        // The node may hang below a subfolder, so its own parent removes it and not the root.
        node->parentFolderNode()->removeFileNodes({node});
    }
    if (notRemoved)
        *notRemoved = missing;
    return missing.isEmpty();
}

bool TestProjectNode::deleteFiles(const QStringList &filePaths)
{
    // Recorded before the outcome is known, so a test sees the request even when a path was
    // missing.
    deleted += filePaths;
    return removeFiles(filePaths, nullptr);
}

bool TestProjectNode::renameFile(const QString &filePath, const QString &newFilePath)
{
    renamed.append({filePath, newFilePath});
    // The short circuit keeps a failed removal from adding the new path. The new node lands
    // directly below the root, whatever folder held the old one.
    return removeFiles({filePath}, nullptr) && addFiles({newFilePath}, nullptr);
}

AddNewInformation TestProjectNode::addNewInformation(const QStringList &, Node *context) const
{
    // As its own context the node answers a fixed 120, above the default of 100; any other
    // context, null included, gets the priority it was made with.
    return AddNewInformation(displayName(), context == this ? 120 : m_addPriority);
}

TestProject::TestProject(TestProjectManager *manager, const QString &fileName)
    : m_manager(manager), m_document(new TestProjectDocument(this)), m_root(new TestProjectNode(fileName))
{
    setId(Core::Id("Test.Project"));
    m_document->setFilePath(fileName);
}

TestProject::~TestProject()
{
    ++destroyed;
    // The root was made without a parent, so it has to be deleted here; the document is a child of
    // the project and goes with it.
    delete m_root;
}

QString TestProject::displayName() const
{
    return QFileInfo(projectFilePath()).completeBaseName();
}

IProjectManager *TestProject::projectManager() const
{
    return m_manager;
}

QStringList TestProject::files(FilesMode) const
{
    FindAllFilesVisitor visitor;
    m_root->accept(&visitor);
    QStringList result;
    // A path stays when it is a file on disk or a file node of the tree, so nodes without a real
    // file are listed too. The mode makes no difference.
    for (const QString &path : visitor.filePaths())
        if (QFileInfo(path).isFile() || m_root->fileNode(path))
            result.append(path);
    return result;
}

bool TestProject::buildProject()
{
    ++builds;
    return buildResult;
}

bool TestProject::sendProject()
{
    ++sends;
    return true;
}

bool TestProject::fromMap(const QVariantMap &map)
{
    if (!Project::fromMap(map))
        return false;
    // The base class reads the map first. The whole path is searched for the word, folders
    // included, not just the file name.
    return !projectFilePath().contains(QLatin1String("reject"));
}

Project *TestProjectManager::openProject(const QString &fileName, QString *errorString)
{
    // The whole path is searched here too. The error string is written without a check, so the
    // caller has to pass one.
    if (fileName.contains(QLatin1String("refuse"))) {
        *errorString = QStringLiteral("refused by the test manager");
        return nullptr;
    }
    return new TestProject(this, fileName);
}
