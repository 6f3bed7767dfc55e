#pragma once

#include "coreplugin/inavigationwidgetfactory.h"

#include <QWidget>

class QMenu;
class QTreeView;

namespace ProjectExplorer {

class Node;

namespace Internal {

class FlatModel;

// The sidebar view of the open projects: double-click opens a file, the context
// menu offers what the node's project supports, the selection is the current node.
class ProjectTreeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectTreeWidget(QWidget *parent = nullptr);

    QTreeView *view() const { return m_view; }
    FlatModel *model() const { return m_model; }
    // The context menu for a node, as shown on right click (the caller owns it).
    QMenu *contextMenuFor(Node *node);

private:
    void selectionChanged();
    void openNode(const QModelIndex &index);
    void showContextMenu(const QPoint &pos);

    QTreeView *m_view;
    FlatModel *m_model;
};

class ProjectTreeWidgetFactory : public Core::INavigationWidgetFactory
{
    Q_OBJECT
public:
    QString displayName() const override { return tr("Projects"); }
    int priority() const override { return 100; }
    Core::Id id() const override { return Core::Id("Projects"); }
    Core::NavigationView createWidget() override;
};

} // namespace Internal
} // namespace ProjectExplorer
