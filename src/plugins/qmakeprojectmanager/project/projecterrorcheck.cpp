/*
 * Shows the results of a project's block checks in a single dialog that stays on top. instance()
 * makes the dialog or moves it to another project, startChecks runs the checks and fills the
 * table, and a double click asks the project to open the block of that row. Closing the dialog
 * destroys it, so a pointer to it must not be kept; current() returns null once it is closed.
 */
#include "project/projecterrorcheck.h"
#include "ui_projecterrorcheck.h"

#include "project/lumaflwproject.h"
#include "model/blockloaddata.h"
#include "model/projectdatatree.h"

#include <QCloseEvent>
#include <QStandardItemModel>

namespace {
ProjectErrorCheck *s_instance = nullptr;

// The custom name wins; the item name stands in when there is none.
QString blockNameOf(const BlockLoadData_t *block)
{
    return block->customBlockName.isEmpty() ? block->itemName : block->customBlockName;
}
} // namespace

// A null project leaves an existing dialog bound to the project it has. Rebinding does not refresh
// the rows; that takes a call of startChecks.
ProjectErrorCheck *ProjectErrorCheck::instance(LumaflwProject *project)
{
    if (!s_instance)
        s_instance = new ProjectErrorCheck(project);
    else if (project && s_instance->m_project != project)
        s_instance->bindTo(project);
    return s_instance;
}

ProjectErrorCheck *ProjectErrorCheck::current()
{
    return s_instance;
}

ProjectErrorCheck::ProjectErrorCheck(LumaflwProject *project)
    : m_form(new Ui::ProjectErrorCheck)
{
    m_form->setupUi(this);
    setWindowFlags(Qt::WindowStaysOnTopHint);
    setFocusPolicy(Qt::WheelFocus);
    m_model = new QStandardItemModel(m_form->treeView);
    m_form->treeView->setModel(m_model);
    m_form->treeView->setSortingEnabled(true);
    m_form->treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_form->treeView, &QTreeView::doubleClicked, this, &ProjectErrorCheck::onTreeDblClicked);
    setWindowOpacity(0.9);
    bindTo(project);
}

ProjectErrorCheck::~ProjectErrorCheck()
{
    // Deletion is deferred after closing, so a newer dialog may already be the instance and must
    // stay registered.
    if (s_instance == this)
        s_instance = nullptr;
    delete m_form;
}

void ProjectErrorCheck::bindTo(LumaflwProject *project)
{
    // Without this, the end of the project shown earlier would close the dialog although it now
    // belongs to another one.
    disconnect(m_projectGone);
    m_project = project;
    m_tree = project ? project->projectTree() : nullptr;
    if (!project)
        return;
    // The list belongs to its project: close it with the project.
    m_projectGone = connect(project, &LumaflwProject::projectKilled, this, [this] {
        // The dialog lives on until its deferred deletion, so the pointers are cleared first and a
        // late double click finds no project.
        m_project = nullptr;
        m_tree = nullptr;
        close();
    });
}

void ProjectErrorCheck::on_pushButton_close_clicked()
{
    close();
}

void ProjectErrorCheck::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    // Unregistered at once and not in the destructor alone: a call of instance() before the
    // deferred deletion then makes a new dialog and does not return the dying one.
    if (s_instance == this)
        s_instance = nullptr;
    deleteLater();
}

void ProjectErrorCheck::onTreeDblClicked(const QModelIndex &index)
{
    const int row = index.row();
    if (!m_project || row < 0 || row > m_model->rowCount() - 1)
        return;
    // The view sits directly on the model and sorting reorders the model itself, so the view's row
    // is also the model's row. Column 0 holds the block number as text.
    const int blockNo = m_model->item(row, 0)->text().toInt();
    m_project->requestOpenEditorSelectItem(BLOCK_NO, blockNo);
}

void ProjectErrorCheck::appendRow(int blockNo, const QString &blockName, const QString &error)
{
    m_model->appendRow({new QStandardItem(QString::number(blockNo)), new QStandardItem(blockName),
                        new QStandardItem(error)});
}

void ProjectErrorCheck::startChecks()
{
    // clear() drops the columns and headers along with the rows, so both are set again for each
    // run.
    m_model->clear();
    m_model->setColumnCount(3);
    m_model->setHorizontalHeaderLabels({tr("Block No"), tr("Block Name"), tr("Error Type")});
    if (!m_project || !m_tree)
        return;

    // All three checks run before any row is made, so that every row shows the
    // number its block has after the repair.
    const QList<BlockLoadData_t *> labels = m_project->checkForDublicateLineLabels();
    QList<BlockLoadData_t *> renumbered;
    // This check also repairs: it changes block numbers in the project and lists the blocks
    // concerned. The labels are held as block pointers, so their rows read the new numbers below.
    m_project->fixBlockNoError(&renumbered);
    const QList<int> copied = m_project->checkForCopyPasteError();

    if (!labels.isEmpty()) {
        m_form->label_status->setText(tr("<font color='red'>Found duplicate line labels</font>"));
        for (const BlockLoadData_t *block : labels)
            appendRow(block->blockNo(), blockNameOf(block), tr("Duplicate Line Label"));
    }
    if (!renumbered.isEmpty()) {
        // Each kind of error overwrites the status text, so with several kinds the last one found
        // is shown, while the table keeps the rows of all.
        m_form->label_status->setText(tr("<font color='red'>Found block number errors</font>"));
        for (const BlockLoadData_t *block : qAsConst(renumbered))
            appendRow(block->blockNo(), blockNameOf(block), tr("Block Number Error fixed"));
    }
    if (!copied.isEmpty()) {
        m_form->label_status->setText(tr("<font color='red'>Found copy-paste errors</font>"));
        for (int number : copied) {
            // The copy-paste check returns only numbers, so the block is looked up for its name; a
            // number without a block gets no row.
            if (BlockLoadData_t *block = m_tree->getBlock(BLOCK_NO, number, Qt::MatchExactly))
                appendRow(number, blockNameOf(block), tr("Copy-Paste Error"));
        }
    }

    if (m_model->rowCount() == 0)
        m_form->label_status->setText(tr("<font color='green'>No errors found</font>"));
}

// Speaks of the last startChecks run: false before the first one, and also after a run without a
// project. Repaired block numbers count as errors, since they have rows too.
bool ProjectErrorCheck::hasErrors() const
{
    return m_model->rowCount() > 0;
}
