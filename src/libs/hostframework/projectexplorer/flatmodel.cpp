/*
 * Serves the project tree to views from m_children, a cache of sorted child lists that is filled
 * when a folder's rows are first asked for. The cache mirrors what the views have been told, so a
 * list that is already cached changes only between the begin and end calls of a row change.
 * Additions take two steps: aboutToAdd() remembers the folder, then added() compares the cached
 * list with a freshly sorted one. Removals are done in one step, while the stale nodes still
 * exist. An index carries its node as a raw pointer, from which parent() and data() work.
 */
#include "projectexplorer/flatmodel.h"

#include "coreplugin/fileiconprovider.h"
#include "projectexplorer/nodeswatcher.h"
#include "projectexplorer/project.h"
#include "projectexplorer/projectnodes.h"
#include "projectexplorer/session.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QSet>
#include <QStyle>

#include <algorithm>

namespace ProjectExplorer {
namespace Internal {

namespace {
// Folders first (virtual ones by descending priority), then by name, then by path.
bool sortsBefore(Node *a, Node *b)
{
    const bool aFolder = a->nodeType() != FileNodeType;
    const bool bFolder = b->nodeType() != FileNodeType;
    if (aFolder != bFolder)
        return aFolder;
    // Anything but a virtual folder counts as -1. Virtual folders of priority 100 and 50 thus come
    // in that order, and both stand ahead of plain folders.
    const int aPriority = a->nodeType() == VirtualFolderNodeType ? static_cast<VirtualFolderNode *>(a)->priority() : -1;
    const int bPriority = b->nodeType() == VirtualFolderNodeType ? static_cast<VirtualFolderNode *>(b)->priority() : -1;
    if (aPriority != bPriority)
        return aPriority > bPriority;
    const int byName = QString::compare(a->displayName(), b->displayName(), Qt::CaseInsensitive);
    if (byName != 0)
        return byName < 0;
    if (a->path() != b->path())
        return a->path() < b->path();
    // The address settles a full tie. std::sort does not keep equal elements in place, and added()
    // needs two sorts of the same nodes to agree.
    return a < b;
}
} // namespace

FlatModel::FlatModel(SessionNode *root, QObject *parent)
    : QAbstractItemModel(parent), m_root(root)
{
    NodesWatcher *watcher = root->watcher();
    connect(watcher, &NodesWatcher::foldersAboutToBeAdded, this,
            [this](FolderNode *folder, const QList<FolderNode *> &) { aboutToAdd(folder); });
    // This signal has no arguments; the folder comes from the about-to-be-added signal before it.
    connect(watcher, &NodesWatcher::foldersAdded, this, &FlatModel::added);
    connect(watcher, &NodesWatcher::filesAboutToBeAdded, this,
            [this](FolderNode *folder, const QList<FileNode *> &) { aboutToAdd(folder); });
    connect(watcher, &NodesWatcher::filesAdded, this, &FlatModel::added);
    connect(watcher, &NodesWatcher::foldersAboutToBeRemoved, this,
            [this](FolderNode *folder, const QList<FolderNode *> &stale) {
                // A list of folder pointers does not convert to a list of Node pointers, so it is
                // copied element by element.
                aboutToRemove(folder, QList<Node *>(stale.cbegin(), stale.cend()));
            });
    connect(watcher, &NodesWatcher::filesAboutToBeRemoved, this,
            [this](FolderNode *folder, const QList<FileNode *> &stale) {
                aboutToRemove(folder, QList<Node *>(stale.cbegin(), stale.cend()));
            });
    connect(SessionManager::instance(), &SessionManager::startupProjectChanged, this, [this] {
        // If the root has not been looked into yet, value() gives an empty list and nothing is
        // sent.
        const int rows = m_children.value(m_root).size();
        if (rows > 0)
            emit dataChanged(index(0, 0), index(rows - 1, 0), {Qt::FontRole});
    });
    connect(watcher, &NodesWatcher::nodeUpdated, this, [this](Node *node) {
        const QModelIndex index = indexForNode(node);
        if (index.isValid())
            emit dataChanged(index, index);
    });
}

QList<Node *> FlatModel::sortedChildren(FolderNode *folder) const
{
    QList<Node *> nodes;
    for (FolderNode *sub : folder->subFolderNodes())
        nodes.append(sub);
    for (FileNode *file : folder->fileNodes())
        nodes.append(file);
    std::sort(nodes.begin(), nodes.end(), sortsBefore);
    return nodes;
}

const QList<Node *> &FlatModel::childNodes(FolderNode *folder) const
{
    auto it = m_children.find(folder);
    // The first request fixes the list; after that only added() and aboutToRemove() change it,
    // even when the folder itself already holds other nodes. The returned reference points into
    // the hash, so finish with it before another folder gets cached.
    if (it == m_children.end())
        it = m_children.insert(folder, sortedChildren(folder));
    return it.value();
}

Node *FlatModel::nodeForIndex(const QModelIndex &index) const
{
    // An invalid index stands for the root, as item models use it for the parent of the top-level
    // rows.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root;
}

QModelIndex FlatModel::index(int row, int column, const QModelIndex &parent) const
{
    // A file node fails this cast and so has no child indexes.
    auto *folder = qobject_cast<FolderNode *>(nodeForIndex(parent));
    if (!folder || column != 0 || row < 0)
        return QModelIndex();
    const QList<Node *> &children = childNodes(folder);
    if (row >= children.size())
        return QModelIndex();
    return createIndex(row, 0, children.at(row));
}

QModelIndex FlatModel::indexForNode(const Node *node) const
{
    // The root has no row of its own. Unlike parent(), this method does not fill the cache, so
    // asking for the index of a hidden node loads nothing.
    if (!node || node == m_root)
        return QModelIndex();
    FolderNode *parent = node->parentFolderNode();
    if (!parent || !m_children.contains(parent))
        return QModelIndex(); // not shown yet
    const int row = m_children.value(parent).indexOf(const_cast<Node *>(node));
    // A node that is in the tree but not yet in the cached list gives -1, and so an invalid index.
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<Node *>(node));
}

QModelIndex FlatModel::parent(const QModelIndex &index) const
{
    Node *node = nodeForIndex(index);
    if (!index.isValid() || !node)
        return QModelIndex();
    FolderNode *parentFolder = node->parentFolderNode();
    // Top-level nodes report an invalid parent, which matches nodeForIndex() mapping an invalid
    // index to the root.
    if (!parentFolder || parentFolder == m_root)
        return QModelIndex();
    FolderNode *grandParent = parentFolder->parentFolderNode();
    if (!grandParent)
        return QModelIndex();
    // The row wanted is that of the parent folder among its own siblings, not the row of the index
    // passed in.
    const int row = childNodes(grandParent).indexOf(parentFolder);
    return createIndex(row, 0, parentFolder);
}

int FlatModel::rowCount(const QModelIndex &parent) const
{
    // By the convention of item models, only column 0 has children.
    if (parent.column() > 0)
        return 0;
    auto *folder = qobject_cast<FolderNode *>(nodeForIndex(parent));
    return folder ? childNodes(folder).size() : 0;
}

int FlatModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool FlatModel::hasChildren(const QModelIndex &parent) const
{
    auto *folder = qobject_cast<FolderNode *>(nodeForIndex(parent));
    // Cached, so that nodes added later reach the view as row inserts: a view that
    // was told "no children" never asks for the rows again.
    return folder && !childNodes(folder).isEmpty();
}

QVariant FlatModel::data(const QModelIndex &index, int role) const
{
    Node *node = nodeForIndex(index);
    if (!index.isValid() || !node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->displayName();
    case Qt::ToolTipRole:
        return node->tooltip();
    case Qt::DecorationRole:
        if (auto *folder = qobject_cast<FolderNode *>(node)) {
            if (!folder->icon().isNull())
                return folder->icon();
            return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        }
        return Core::FileIconProvider::icon(QFileInfo(node->path()));
    case Qt::FontRole: {
        // The startup project stands out.
        Project *startup = SessionManager::startupProject();
        if (!startup || node != startup->rootProjectNode())
            return QVariant();
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::UserRole:
        return node->path();
    default:
        return QVariant();
    }
}

// Drops the cached lists of a folder and of the folders below it. The keys are raw pointers: a
// list left behind would be found again if a later node got the same address.
void FlatModel::forgetSubtree(FolderNode *folder)
{
    QList<FolderNode *> pending{folder};
    while (!pending.isEmpty()) {
        FolderNode *current = pending.takeFirst();
        const auto it = m_children.find(current);
        // An uncached folder ends its branch, as there is no list to find its subfolders in.
        if (it == m_children.end())
            continue;
        for (Node *child : it.value())
            if (auto *sub = qobject_cast<FolderNode *>(child))
                pending.append(sub);
        m_children.erase(it);
    }
}

void FlatModel::aboutToAdd(FolderNode *folder)
{
    // Kept for added(), because the signal sent after the change does not name the folder.
    m_pendingParent = folder;
}

void FlatModel::added()
{
    FolderNode *folder = m_pendingParent;
    // Cleared before any return, so a later signal cannot use an old folder.
    m_pendingParent = nullptr;
    if (!folder)
        return;
    const auto it = m_children.find(folder);
    if (it == m_children.end())
        return; // nobody has looked into this folder yet
    // The tree already holds the new nodes, while the cached list still shows the state before
    // them.
    const QList<Node *> fresh = sortedChildren(folder);
    const QSet<Node *> known(it.value().cbegin(), it.value().cend());
    const QModelIndex parentIndex = indexForNode(folder);
    // Insert each run of new nodes where it belongs in the sorted list.
    int row = 0;
    // With A, C cached and A, B, C, D fresh, B goes in as row 1 and D as row 3. Going upwards
    // keeps the numbers right, since everything before row is already in the cached list. This
    // relies on the known nodes standing in the same order in both lists.
    while (row < fresh.size()) {
        if (known.contains(fresh.at(row))) {
            ++row;
            continue;
        }
        int end = row;
        while (end + 1 < fresh.size() && !known.contains(fresh.at(end + 1)))
            ++end;
        beginInsertRows(parentIndex, row, end);
        // Looked up again after beginInsertRows(), since a view that reacts to it may make the
        // model cache other folders.
        QList<Node *> &cached = m_children[folder];
        for (int i = row; i <= end; ++i)
            cached.insert(i, fresh.at(i));
        endInsertRows();
        row = end + 1;
    }
}

void FlatModel::aboutToRemove(FolderNode *folder, const QList<Node *> &stale)
{
    const auto it = m_children.find(folder);
    // A folder without a cached list has had no rows reported, so there are none to take away.
    if (it == m_children.end())
        return;
    QList<int> rows;
    for (Node *node : stale) {
        const int row = it.value().indexOf(node);
        // Nodes that are not in the cached list are passed over.
        if (row >= 0)
            rows.append(row);
    }
    // Sorting brings neighbouring rows together, whatever the order of the stale nodes.
    std::sort(rows.begin(), rows.end());
    const QModelIndex parentIndex = indexForNode(folder);
    // Remove contiguous runs from the end, so earlier rows keep their numbers.
    int i = rows.size() - 1;
    // For rows 1, 2 and 5, row 5 is removed first, then 1 to 2 as one run.
    while (i >= 0) {
        int first = i;
        while (first > 0 && rows.at(first - 1) == rows.at(first) - 1)
            --first;
        beginRemoveRows(parentIndex, rows.at(first), rows.at(i));
        QList<Node *> &cached = m_children[folder];
        for (int r = rows.at(i); r >= rows.at(first); --r) {
            // The subtree is forgotten while the node can still be cast and its cached children
            // followed.
            if (auto *sub = qobject_cast<FolderNode *>(cached.at(r)))
                forgetSubtree(sub);
            cached.removeAt(r);
        }
        endRemoveRows();
        i = first - 1;
    }
}

} // namespace Internal
} // namespace ProjectExplorer
