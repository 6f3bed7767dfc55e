/*
 * Lists the adjustable blocks of a project's diagrams and connects each row to a dialog item.
 * fillTable builds the table rows and m_items together from the project tree; a double-click finds
 * the item by block number, and accepted values lead back through that item to the diagram that
 * must be saved. The items refer to blocks inside the tree, so both lists have to be rebuilt
 * whenever the project or its diagrams are replaced.
 */
#include "adjustableblocksform.h"

#include "lumaflwproject.h"

#include "blockdialogs/childitem.h"
#include "database/namedwidget.h"
#include "databasepanels/exporttags.h"
#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "protocolpanels/protocoltablepanel.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

AdjustableBlocksForm::AdjustableBlocksForm(QWidget *parent)
    : QWidget(parent)
    , m_view(named(new QTreeView(this), "treeView_tags"))
{
    resize(1057, 428);
    setWindowTitle(tr("Form"));
    auto *layout = named(new QGridLayout(this), "gridLayout");
    layout->addWidget(m_view, 0, 0);
    m_view->setRootIsDecorated(false);
    ProtocolTablePanel::styleView(m_view, QStringLiteral("#e4f7ff"));
    connect(m_view, &QTreeView::doubleClicked, this, &AdjustableBlocksForm::itemSelected);
}

AdjustableBlocksForm::~AdjustableBlocksForm() = default;

void AdjustableBlocksForm::setProject(Orbisk::LumaflwProject *project)
{
    // Drops both connections made below, including the lambda, so that a later call does not leave
    // the form reacting to the former project.
    if (m_project)
        disconnect(m_project, nullptr, this, nullptr);
    m_project = project;
    // The old model is deleted only after fillTable has given the view the new one; the view does
    // not own its model.
    QStandardItemModel *old = m_model;
    m_model = new QStandardItemModel(0, 8, this);
    fillTable();
    delete old;
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(ExportTags::Select, Qt::AscendingOrder);
    // Without a project the form keeps an empty table with its headers.
    if (!m_project)
        return;
    connect(m_project, &LumaflwProjectCore::modified, this, QOverload<>::of(&AdjustableBlocksForm::updateTable));
    // A build's sync may replace the diagrams the rows point into.
    connect(m_project, &Orbisk::LumaflwProject::projectSynched, this, [this] {
        fillTable();
        updateTable();
    });
}

void AdjustableBlocksForm::fillTable()
{
    m_model->removeRows(0, m_model->rowCount());
    // Destroys the former dialog items, and with them their connections to this form.
    m_items.clear();
    ProjectDataTree *tree = m_project ? m_project->projectTree() : nullptr;
    if (tree) {
        for (auto it = tree->getData()->cbegin(); it != tree->getData()->cend(); ++it) {
            if (!it.value())
                continue;
            for (BlockLoadData_t *block : qAsConst(it.value()->blocks)) {
                if (!block->adjustable)
                    continue;
                bool automatic = false;
                m_model->appendRow(ExportTags::makeBlockRow(block, &automatic, it.key()));
                DialogItem entry;
                entry.item.reset(new ChildItem(block, tree, m_project->blockNumberManager()));
                // The diagram keeps its record: the item only shows it.
                entry.item->releaseRecord();
                // Number and diagram name are kept beside the item so that lookup and saving need
                // not go through the block again.
                entry.blockNo = block->blockNo();
                entry.diagram = it.key();
                connect(entry.item.get(), &ChildItem::valuesAccepted, this, &AdjustableBlocksForm::onBlockValuesUpdated);
                m_items.push_back(std::move(entry));
            }
        }
    }
    // Set after the rows, so the table has its full set of columns and headers even when no block
    // is adjustable.
    m_model->setColumnCount(ExportTags::ColumnCount);
    for (int column = 0; column < ExportTags::ColumnCount; ++column)
        m_model->setHeaderData(column, Qt::Horizontal, ExportTags::headerText(column), Qt::EditRole);
    // Switches the view over when setProject has made a new model; after a sync the view already
    // has this one.
    m_view->setModel(m_model);
}

ChildItem *AdjustableBlocksForm::itemOfBlock(int blockNo) const
{
    for (const DialogItem &entry : m_items)
        if (entry.blockNo == blockNo)
            return entry.item.get();
    return nullptr;
}

void AdjustableBlocksForm::updateTable()
{
    updateTable(ExportTags::LineDescription);
}

void AdjustableBlocksForm::updateTable(int column)
{
    m_view->sortByColumn(column, Qt::AscendingOrder);
}

void AdjustableBlocksForm::itemSelected(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Sorting moves the rows, so a row's position says nothing about its place in m_items; the
    // number is read from the row itself.
    const int blockNo = index.sibling(index.row(), ExportTags::BlockNo).data().toString().toInt();
    if (ChildItem *item = itemOfBlock(blockNo))
        emit item->shown();
}

void AdjustableBlocksForm::onBlockValuesUpdated()
{
    if (!m_project)
        return;
    // The block's own diagram is stored, whichever one holds it.
    for (const DialogItem &entry : m_items)
        if (entry.item.get() == sender()) {
            // sender() tells which item accepted its values, so this slot has to be called through
            // the signal; a direct call would match no entry and save nothing.
            m_project->saveFileWithName(entry.diagram);
            return;
        }
}
