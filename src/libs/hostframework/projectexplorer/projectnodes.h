#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace ProjectExplorer {

class FileNode;
class FolderNode;
class NodesVisitor;
class NodesWatcher;
class Project;
class ProjectNode;
class RunConfiguration;

enum NodeType {
    FileNodeType = 1,
    FolderNodeType,
    VirtualFolderNodeType,
    ProjectNodeType,
    SessionNodeType
};

// 7 marks diagram files; 8 is the count.
enum FileType {
    UnknownFileType = 0,
    HeaderType,
    SourceType,
    FormType,
    ResourceType,
    QMLType,
    ProjectFileType,
    KvoFileType,
    FileTypeSize
};

enum ProjectAction {
    InheritedFromParent = 0,
    AddSubProject,
    RemoveSubProject,
    AddNewFile,
    AddExistingFile,
    AddExistingDirectory,
    RemoveFile,
    EraseFile,
    Rename
};

// How a project node ranks itself as the target of "Add New...".
class AddNewInformation
{
public:
    AddNewInformation(const QString &name = QString(), int p = 0) : displayName(name), priority(p) {}
    QString displayName;
    int priority;
};

// One entry of the project tree.
class Node : public QObject
{
    Q_OBJECT
public:
    NodeType nodeType() const { return m_nodeType; }
    QString path() const { return m_path; }
    void setPath(const QString &path);
    virtual QString displayName() const;
    virtual QString tooltip() const;
    virtual bool isEnabled() const { return true; }
    int line() const { return m_line; }
    // The project node whose tree holds this node (itself for a project node).
    ProjectNode *projectNode() const { return m_projectNode; }
    FolderNode *parentFolderNode() const { return m_folderNode; }

protected:
    Node(NodeType nodeType, const QString &path, int line = -1);

private:
    friend class FolderNode;
    friend class ProjectNode;
    friend class SessionNode;
    void setProjectNode(ProjectNode *project) { m_projectNode = project; }
    void setParentFolderNode(FolderNode *parent) { m_folderNode = parent; }

    NodeType m_nodeType;
    QString m_path;
    int m_line;
    ProjectNode *m_projectNode = nullptr;
    FolderNode *m_folderNode = nullptr;
};

class FileNode : public Node
{
    Q_OBJECT
public:
    FileNode(const QString &filePath, FileType fileType, bool generated, int line = -1);
    FileType fileType() const { return m_fileType; }
    bool isGenerated() const { return m_generated; }

private:
    FileType m_fileType;
    bool m_generated;
};

// A folder of the tree; its file and sub-folder nodes are changed only through the
// add/remove operations, which tell the project's watchers.
class FolderNode : public Node
{
    Q_OBJECT
public:
    explicit FolderNode(const QString &folderPath, NodeType nodeType = FolderNodeType);
    ~FolderNode() override;

    QString displayName() const override;
    void setDisplayName(const QString &name);
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon) { m_icon = icon; }

    QList<FileNode *> fileNodes() const { return m_fileNodes; }
    QList<FolderNode *> subFolderNodes() const { return m_subFolderNodes; }
    virtual void accept(NodesVisitor *visitor);

    void addFileNodes(const QList<FileNode *> &files);
    void removeFileNodes(const QList<FileNode *> &files);
    void addFolderNodes(const QList<FolderNode *> &subFolders);
    void removeFolderNodes(const QList<FolderNode *> &subFolders);

protected:
    QList<FolderNode *> m_subFolderNodes;
    QList<FileNode *> m_fileNodes;

private:
    static void setProjectRecursively(FolderNode *folder, ProjectNode *project);
    QString m_displayName;
    QIcon m_icon;
};

class VirtualFolderNode : public FolderNode
{
    Q_OBJECT
public:
    VirtualFolderNode(const QString &folderPath, int priority);
    int priority() const { return m_priority; }

private:
    int m_priority;
};

// The node of a project file: the root of its sub-tree, with the file operations the
// tree's context menu offers.
class ProjectNode : public FolderNode
{
    Q_OBJECT
public:
    QList<ProjectNode *> subProjectNodes() const { return m_subProjectNodes; }
    QList<NodesWatcher *> watchers() const;
    void registerWatcher(NodesWatcher *watcher);
    void unregisterWatcher(NodesWatcher *watcher);
    void accept(NodesVisitor *visitor) override;

    virtual QList<ProjectAction> supportedActions(Node *node) const;
    virtual bool canAddSubProject(const QString &proFilePath) const;
    virtual bool addSubProjects(const QStringList &proFilePaths);
    virtual bool removeSubProjects(const QStringList &proFilePaths);
    // Asked before a tree action changes anything on disk or in the project file: what
    // the project's own edit needs first (an unsaved editor of its file saved, the file
    // made writable) is done now, asking where it must. False leaves everything as it was.
    virtual bool prepareFileChange() { return true; }
    virtual bool addFiles(const QStringList &filePaths, QStringList *notAdded = nullptr);
    // Files the user chose with "Add Existing Files...", as chosen (a project may take
    // copies of files kept elsewhere); notAdded names them as chosen.
    virtual bool addExistingFiles(const QStringList &filePaths, QStringList *notAdded = nullptr)
    {
        return addFiles(filePaths, notAdded);
    }
    virtual bool removeFiles(const QStringList &filePaths, QStringList *notRemoved = nullptr);
    virtual bool deleteFiles(const QStringList &filePaths);
    virtual bool renameFile(const QString &filePath, const QString &newFilePath);
    virtual AddNewInformation addNewInformation(const QStringList &files, Node *context) const;
    virtual bool showInSimpleTree() const { return true; }
    virtual bool deploysFolder(const QString &folder) const;
    virtual QList<RunConfiguration *> runConfigurationsFor(Node *node);

    void addProjectNodes(const QList<ProjectNode *> &subProjects);
    void removeProjectNodes(const QList<ProjectNode *> &subProjects);

protected:
    explicit ProjectNode(const QString &projectFilePath);

private:
    friend class FolderNode;
    QList<ProjectNode *> m_subProjectNodes;
    QList<NodesWatcher *> m_watchers;
};

// The root of the tree: one project node per open project.
class SessionNode : public FolderNode
{
    Q_OBJECT
public:
    SessionNode();
    QList<ProjectNode *> projectNodes() const { return m_projectNodes; }
    void addProjectNode(ProjectNode *project);
    void removeProjectNode(ProjectNode *project);
    NodesWatcher *watcher() const { return m_watcher; }

private:
    QList<ProjectNode *> m_projectNodes;
    NodesWatcher *m_watcher;
};

} // namespace ProjectExplorer
