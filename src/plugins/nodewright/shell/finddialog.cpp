/*
 * Searches a project's data tree for blocks or line labels and takes the user to a hit in its
 * diagram. The radio buttons set the kind of search and the input filter, and Find All fills the
 * result model with one of two table layouts. Double click, Next and Previous all end in
 * showResult, which reads the layout back from the column count, so the tables and that method
 * must change together. One dialog is current at a time, held in a file-wide pointer that closing
 * resets.
 */
#include "shell/finddialog.h"

#include "ui_finddialog.h"

#include "shell/nodewright.h"

#include "model/blocknomanager.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/projectdatatree.h"
#include "project/lumaflowmanager.h"
#include "project/lumaflwproject.h"
#include "records/wholenumbertext.h"

#include <extensionsystem/pluginmanager.h>

#include <QCloseEvent>
#include <QIntValidator>
#include <QStandardItemModel>

#include <climits>

namespace {

FindDialog *s_dialog = nullptr;

QStandardItem *cell(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

// Stores the number itself, not its text, so that sorting a column is numeric: 9 comes before 10,
// while as text "10" would come before "9".
QStandardItem *cell(int number)
{
    auto *item = new QStandardItem;
    item->setData(number, Qt::DisplayRole);
    item->setEditable(false);
    return item;
}

} // namespace

// The project counts only when a dialog is created; while one is open, it is returned with the
// project it already has.
FindDialog *FindDialog::instance(LumaflwProject *project)
{
    if (!s_dialog)
        s_dialog = new FindDialog(project);
    return s_dialog;
}

FindDialog *FindDialog::current()
{
    return s_dialog;
}

FindDialog::FindDialog(LumaflwProject *searched)
    : ui(std::make_unique<Ui::FindDialog>())
    , project(searched)
    , tree(searched ? searched->projectTree() : nullptr)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowStaysOnTopHint);
    setFocusPolicy(Qt::WheelFocus);
    resultModel = new QStandardItemModel(ui->treeView);
    ui->treeView->setModel(resultModel);
    ui->treeView->setSortingEnabled(true);
    connect(ui->treeView, &QTreeView::doubleClicked, this, &FindDialog::onTreeDblClicked);
    ui->lineEdit_findWord->setValidator(new QIntValidator(ui->lineEdit_findWord));
    setWindowOpacity(0.9);
    // A closed project takes its model with it: the dialog goes too.
    if (auto *manager = ExtensionSystem::PluginManager::getObject<LumaflowManager>())
        connect(manager, &LumaflowManager::projectUnregistered, this, [this](LumaflwProject *closed) {
            // The signal reports every project that is unregistered, so only the one searched here
            // closes the dialog.
            if (closed == project)
                close();
        });
}

FindDialog::~FindDialog()
{
    // By the time a closed dialog is deleted, a newer one may be current; the test keeps this
    // destructor from clearing the newer one's pointer.
    if (s_dialog == this)
        s_dialog = nullptr;
}

void FindDialog::closeEvent(QCloseEvent *event)
{
    // Reset at once because deleteLater waits for the event loop: a call to instance in between
    // must build a new dialog, not return the one about to go.
    if (s_dialog == this)
        s_dialog = nullptr;
    deleteLater();
    QDialog::closeEvent(event);
}

void FindDialog::on_pushButton_2_clicked()
{
    close();
}

// Each radio button has two handlers: the one with the flag records what to search, the one
// without it sets the input filter.
void FindDialog::on_radioButton_bno_clicked(bool checked)
{
    if (checked)
        searchType = BlockNumber;
}

void FindDialog::on_radioButton__mbusAdr_clicked(bool checked)
{
    if (checked)
        searchType = ModbusAddress;
}

void FindDialog::on_radioButton_bname_clicked(bool checked)
{
    if (checked)
        searchType = BlockName;
}

void FindDialog::on_radioButton_lineDefinition_clicked(bool checked)
{
    if (checked)
        searchType = LineDefinition;
}

void FindDialog::on_radioButton_labelName_clicked(bool checked)
{
    if (checked)
        searchType = LineLabelName;
}

void FindDialog::on_radioButton_bno_clicked()
{
    setNumberInput(true);
}

void FindDialog::on_radioButton__mbusAdr_clicked()
{
    setNumberInput(true);
}

void FindDialog::on_radioButton_bname_clicked()
{
    setNumberInput(false);
}

void FindDialog::on_radioButton_lineDefinition_clicked()
{
    setNumberInput(false);
}

void FindDialog::on_radioButton_labelName_clicked()
{
    setNumberInput(false);
}

void FindDialog::setNumberInput(bool numbers)
{
    // A null validator lets the field take any text, which names and labels need.
    ui->lineEdit_findWord->setValidator(numbers ? new QIntValidator(ui->lineEdit_findWord) : nullptr);
}

void FindDialog::on_pushButton_findAll_clicked()
{
    const QString text = ui->lineEdit_findWord->text();
    // Read as every whole-number field is: "1,000" is no number and finds nothing.
    qint64 wanted = -1;
    // Anything unreadable, negative or above INT_MAX becomes -1: "12" gives 12, while "3000000000"
    // exceeds 2147483647 and gives -1. The range test has to come before the cast to int. Only
    // this number uses trimmed text; the text searches keep leading and trailing spaces.
    const int number = readWholeNumber(text.trimmed(), &wanted) && wanted >= 0 && wanted <= INT_MAX ? int(wanted) : -1;
    QList<BlockLoadData_t *> blocks;
    QList<LLabelLoadData_t *> labels;
    // Without a tree or project both lists stay empty, and the search ends in the message for no
    // results.
    if (tree && project) {
        switch (searchType) {
        case BlockNumber:
            blocks = tree->getBlocks(OUTPUT_NO, number, Qt::MatchExactly);
            break;
        case ModbusAddress:
            // This lookup yields a single block, so an address search lists one row at most.
            if (BlockLoadData_t *block = tree->getBlock(MODBUS_ADDRESS, number, Qt::MatchExactly))
                blocks.append(block);
            break;
        case BlockName:
            blocks = tree->getBlocks(BLOCK_NAME, text, Qt::MatchContains);
            break;
        case LineDefinition:
            blocks = tree->getBlocks(LINE_LABEL, text, Qt::MatchContains);
            break;
        case LineLabelName:
            labels = tree->getLineLabels(text, Qt::MatchContains);
            break;
        }
    }
    // Needed for a search without hits, where neither fill method runs and the old rows would
    // stay. It also drops the selection, so Next and Previous do nothing until a row is selected.
    resultModel->clear();
    if (!blocks.isEmpty())
        fillBlockResults(blocks);
    else if (!labels.isEmpty())
        fillLabelResults(labels);
    ui->label_status->setText(resultModel->rowCount() == 0
                                  ? tr("<font color='red'>No more results found</font>")
                                  : tr("<font color='green'>%1 results found</font>").arg(resultModel->rowCount()));
}

void FindDialog::fillBlockResults(const QList<BlockLoadData_t *> &blocks)
{
    resultModel->clear();
    // showResult depends on this layout: five columns mark a block table, and column 2 holds the
    // block number.
    resultModel->setHorizontalHeaderLabels(
        {tr("Block Type"), tr("Block Name"), tr("Block No"), tr("Register Adr"), tr("Line Definition")});
    const GateConfigReader *catalogue = GateConfigReader::instance();
    for (const BlockLoadData_t *block : blocks) {
        const GenericGateData *type = catalogue->getGenericGateDataByFbdtype(block->blockType());
        // A block type missing from the catalogue is shown as "***" and keeps its row.
        resultModel->appendRow({cell(type ? type->blockName : QStringLiteral("***")), cell(block->shownName()),
                                cell(block->blockNo()), cell(BlockNoManager::blocknoToRegAddress(block->blockNo())),
                                cell(block->lineDescription)});
    }
}

void FindDialog::fillLabelResults(const QList<LLabelLoadData_t *> &labels)
{
    resultModel->clear();
    // The label id must stay in column 0, where showResult reads it, and the column count must
    // differ from five.
    resultModel->setHorizontalHeaderLabels({tr("Uid"), tr("Line Label Text"), tr("Parent Block Name")});
    for (const LLabelLoadData_t *label : labels) {
        // tree is used without a test because labels can be found only when it is set. A label
        // whose parent block is missing keeps its row with two empty cells.
        const BlockLoadData_t *block = tree->getBlock(label->parentBlockNo);
        resultModel->appendRow({cell(label->lineLabelId), cell(block ? block->lineDescription : QString()),
                                cell(block ? block->shownName() : QString())});
    }
}

void FindDialog::showResult(int row)
{
    // Stops steps past either end, since Next and Previous pass row + 1 or row - 1 unchecked: from
    // row 0, Previous gives -1 and nothing happens. There is no wrap-around.
    if (row < 0 || row >= resultModel->rowCount())
        return;
    const bool blockHit = resultModel->columnCount() == 5;
    const int value = resultModel->index(row, blockHit ? 2 : 0).data().toInt();
    Core::IEditor *editor = nullptr;
    if (project)
        editor = blockHit ? project->getEditorContainingBlock(value) : project->getEditorContainingLLabel(value);
    // qobject_cast of a null editor gives null, so a missing project, a vanished item and an
    // editor of another class all lead to the stale message.
    if (auto *diagram = qobject_cast<Nodewright *>(editor))
        diagram->selectItem(blockHit ? 0 : 3, value);
    else
        reportStaleHit();
    // Done for stale hits as well, so Next and Previous can step past them.
    ui->treeView->setCurrentIndex(resultModel->index(row, 0));
}

void FindDialog::reportStaleHit()
{
    ui->label_status->setText(tr("<font color='red'>This result is no longer in the project</font>"));
}

void FindDialog::showSelectedNeighbour(int step)
{
    // The model sorts its own rows and no proxy lies between, so adding the step follows the order
    // on screen.
    const QModelIndexList selected = ui->treeView->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        showResult(selected.first().row() + step);
}

void FindDialog::on_pushButton_findNext_clicked()
{
    showSelectedNeighbour(1);
}

void FindDialog::on_pushButton_findPrev_clicked()
{
    showSelectedNeighbour(-1);
}

void FindDialog::onTreeDblClicked(const QModelIndex &index)
{
    showResult(index.row());
}
