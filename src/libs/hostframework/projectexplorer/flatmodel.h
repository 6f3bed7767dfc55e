#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>

namespace ProjectExplorer {

class FileNode;
class FolderNode;
class Node;
class SessionNode;

namespace Internal {

// The project tree as an item model. Rows follow the nodes watcher: each change of the
// tree becomes row inserts and removes, never a reset. Folders come before files;
// virtual folders by priority, the rest by name.
class FlatModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit FlatModel(SessionNode *root, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    Node *nodeForIndex(const QModelIndex &index) const;
    QModelIndex indexForNode(const Node *node) const;

private:
    const QList<Node *> &childNodes(FolderNode *folder) const;
    QList<Node *> sortedChildren(FolderNode *folder) const;
    void forgetSubtree(FolderNode *folder);
    void aboutToAdd(FolderNode *folder);
    void added();
    void aboutToRemove(FolderNode *folder, const QList<Node *> &stale);

    SessionNode *m_root;
    mutable QHash<FolderNode *, QList<Node *>> m_children;
    FolderNode *m_pendingParent = nullptr;
};

} // namespace Internal
} // namespace ProjectExplorer
