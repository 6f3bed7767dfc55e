#include "shell/gatetypessidebar.h"

#include "ui_gatetypessidebar.h"

#include "shell/gatetypessidebarwidgetfactory.h"

#include <QSet>
#include <QTreeWidgetItemIterator>

GateTypesSidebar::GateTypesSidebar(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::GateTypesSidebar>())
{
    m_ui->setupUi(this);
    connect(m_ui->FilterLineEdit, &QLineEdit::textChanged, this, &GateTypesSidebar::filterLineTextChanged);
}

GateTypesSidebar::~GateTypesSidebar()
{
    GateTypesSidebarWidgetFactory::sidebars.removeAll(this);
}

QTreeWidget *GateTypesSidebar::treeWidget()
{
    m_isNew = false;
    return m_ui->treeWidget;
}

void GateTypesSidebar::filterLineTextChanged(const QString &text)
{
    QTreeWidget *tree = m_ui->treeWidget;
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchContains | Qt::MatchRecursive);
    const QSet<QTreeWidgetItem *> matches(found.begin(), found.end());
    QSet<QTreeWidgetItem *> shownParents;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem *item = *it;
        if (!matches.contains(item) && item->parent()) {
            item->setHidden(true);
            continue;
        }
        item->setHidden(false);
        if (item->parent())
            shownParents.insert(item->parent());
    }
    // A category stays only while one of its gates matches.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (!shownParents.contains(tree->topLevelItem(i)))
            tree->topLevelItem(i)->setHidden(true);
}
