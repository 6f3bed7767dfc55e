#pragma once

#include <QStringList>

namespace ProjectExplorer {

class FolderNode;
class ProjectNode;
class SessionNode;

// Walks a project tree: each folder and project node is visited once.
class NodesVisitor
{
public:
    virtual ~NodesVisitor() = default;
    virtual void visitSessionNode(SessionNode *) {}
    virtual void visitProjectNode(ProjectNode *) {}
    virtual void visitFolderNode(FolderNode *) {}
};

// Collects the paths of every file node and folder of the visited tree.
class FindAllFilesVisitor : public NodesVisitor
{
public:
    QStringList filePaths() const { return m_filePaths; }
    void visitProjectNode(ProjectNode *projectNode) override;
    void visitFolderNode(FolderNode *folderNode) override;

private:
    QStringList m_filePaths;
};

} // namespace ProjectExplorer
