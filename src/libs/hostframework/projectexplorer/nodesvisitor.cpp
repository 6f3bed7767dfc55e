/*
 * Gathers paths for project and plain folder nodes alike: the node's own path first, then those of
 * its direct files.
 */
#include "projectexplorer/nodesvisitor.h"

#include "projectexplorer/projectnodes.h"

namespace ProjectExplorer {

void FindAllFilesVisitor::visitProjectNode(ProjectNode *projectNode)
{
    visitFolderNode(projectNode);
}

void FindAllFilesVisitor::visitFolderNode(FolderNode *folderNode)
{
    m_filePaths.append(folderNode->path());
    for (FileNode *file : folderNode->fileNodes())
        m_filePaths.append(file->path());
}

} // namespace ProjectExplorer
