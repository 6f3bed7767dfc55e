/*
 * Shows the session's node tree in a tree view and turns what the user does there into calls on
 * the rest of the host. The model maps a view index to a node. From there a selection goes to
 * ProjectExplorerPlugin as the current node, an activated or double-clicked file goes to the
 * editor manager, and a right click asks the plugin for a menu.
 */
#include "projectexplorer/projecttreewidget.h"

#include "coreplugin/editormanager.h"
#include "projectexplorer/flatmodel.h"
#include "projectexplorer/projectexplorer.h"
#include "projectexplorer/projectnodes.h"
#include "projectexplorer/session.h"

#include <QHeaderView>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

namespace ProjectExplorer {
namespace Internal {

ProjectTreeWidget::ProjectTreeWidget(QWidget *parent)
    : QWidget(parent), m_view(new QTreeView), m_model(new FlatModel(SessionManager::sessionNode(), this))
{
    setObjectName(QStringLiteral("ProjectTreeWidget"));
    m_view->setObjectName(QStringLiteral("ProjectTreeView"));
    m_view->setModel(m_model);
    m_view->setHeaderHidden(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setUniformRowHeights(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ProjectTreeWidget::selectionChanged);
    connect(m_view, &QTreeView::activated, this, &ProjectTreeWidget::openNode);
    connect(m_view, &QTreeView::doubleClicked, this, &ProjectTreeWidget::openNode);
    connect(m_view, &QWidget::customContextMenuRequested, this, &ProjectTreeWidget::showContextMenu);
    // An invalid parent means the row came in at the top level. The last top-level row is then
    // expanded, so a project appended at the end opens by itself, while rows added deeper down
    // leave the folding alone.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
        if (!parent.isValid())
            m_view->expand(m_model->index(m_model->rowCount() - 1, 0));
    });
}

void ProjectTreeWidget::selectionChanged()
{
    Node *node = m_model->nodeForIndex(m_view->currentIndex());
    // Without a valid index nothing is selected, so the plugin's current node is cleared whatever
    // the model answers for such an index.
    if (!m_view->currentIndex().isValid())
        node = nullptr;
    if (ProjectExplorerPlugin *explorer = ProjectExplorerPlugin::instance())
        explorer->setCurrentNode(node);
}

void ProjectTreeWidget::openNode(const QModelIndex &index)
{
    Node *node = m_model->nodeForIndex(index);
    if (index.isValid() && node && node->nodeType() == FileNodeType)
        Core::EditorManager::openEditor(node->path());
}

QMenu *ProjectTreeWidget::contextMenuFor(Node *node)
{
    ProjectExplorerPlugin *explorer = ProjectExplorerPlugin::instance();
    return explorer ? explorer->createContextMenu(node, this) : nullptr;
}

void ProjectTreeWidget::showContextMenu(const QPoint &pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    if (!index.isValid())
        return;
    // Selecting the row first runs selectionChanged, so the plugin's current node is already the
    // clicked one when the menu is built.
    m_view->setCurrentIndex(index);
    QMenu *menu = contextMenuFor(m_model->nodeForIndex(index));
    if (!menu || menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->exec(m_view->viewport()->mapToGlobal(pos));
    // exec returns only after the menu has closed, and contextMenuFor left the ownership here.
    delete menu;
}

Core::NavigationView ProjectTreeWidgetFactory::createWidget()
{
    Core::NavigationView view;
    view.widget = new ProjectTreeWidget;
    return view;
}

} // namespace Internal
} // namespace ProjectExplorer
