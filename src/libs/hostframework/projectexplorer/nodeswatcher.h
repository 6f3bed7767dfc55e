/*
 * Declares signals that come in pairs around a change of the tree. The first of a pair names the
 * parent folder and the nodes; the second has no arguments, so a listener that needs them must
 * remember them in between.
 */
#pragma once

#include <QList>
#include <QObject>

namespace ProjectExplorer {

class FileNode;
class FolderNode;
class Node;
class ProjectNode;

// Reports every change of a project node's sub-tree, before and after it happens.
class NodesWatcher : public QObject
{
    Q_OBJECT
public:
    explicit NodesWatcher(QObject *parent = nullptr) : QObject(parent) {}

signals:
    void nodeUpdated(ProjectExplorer::Node *node);

    void foldersAboutToBeAdded(ProjectExplorer::FolderNode *parentFolder,
                               const QList<ProjectExplorer::FolderNode *> &newFolders);
    void foldersAdded();
    // Listeners should let go of the stale nodes here, as foldersRemoved() does not name them.
    void foldersAboutToBeRemoved(ProjectExplorer::FolderNode *parentFolder,
                                 const QList<ProjectExplorer::FolderNode *> &staleFolders);
    void foldersRemoved();

    void filesAboutToBeAdded(ProjectExplorer::FolderNode *folder, const QList<ProjectExplorer::FileNode *> &newFiles);
    void filesAdded();
    void filesAboutToBeRemoved(ProjectExplorer::FolderNode *folder,
                               const QList<ProjectExplorer::FileNode *> &staleFiles);
    void filesRemoved();
};

} // namespace ProjectExplorer
