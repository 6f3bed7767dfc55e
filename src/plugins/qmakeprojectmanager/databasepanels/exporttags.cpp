/*
 * Fills a table with one row per block of the project's diagrams, lets the user edit labels and
 * option bits in place, and writes the ticked rows to a CSV or Excel file. The project's records
 * hold the data: updateTable() rebuilds m_model from them, and onDataChanged() writes an edited
 * cell back to the record blockOfRow() finds. The view sees the model through a filter that each
 * refill replaces, while the exports walk m_model itself, so a ticked row is exported even when
 * the filter hides it. Diagram changes are gathered into one queued refill.
 */
#include "databasepanels/exporttags.h"
#include "databasepanels/celledit.h"
#include "ui_exporttags.h"

#include "database/blockpropertyfiltermodel.h"
#include "database/checkboxdelegateate.h"
#include "databasepanels/exportprogress.h"
#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/category.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "records/fieldrule.h"
#include "userprompt/userprompt.h"
#include "xlsx/document.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMessageBox>
#include <QSaveFile>
#include <QSet>
#include <QStandardItemModel>

#include <algorithm>

// Q_INIT_RESOURCE must not be used inside a namespace, so this stands at file scope, outside the
// anonymous one below.
static void initTemplateResources()
{
    Q_INIT_RESOURCE(templates);
}

namespace {

// Option bits of the flag columns.
constexpr int LoggingBit = 12;
constexpr int RetentiveBit = 11;
constexpr int SyncBit = 10;
constexpr int OnlineViewBit = 9;

// The -1 for a column without an option bit is what makes onDataChanged() ignore a changed tick.
int bitOfColumn(int column)
{
    switch (column) {
    case ExportTags::Logging:
        return LoggingBit;
    case ExportTags::Retentivity:
        return RetentiveBit;
    case ExportTags::SyncTaslink:
        return SyncBit;
    case ExportTags::OnlineView:
        return OnlineViewBit;
    default:
        return -1;
    }
}

// Leading zeros make the text sort like the number up to 9999: 7 becomes "0007" and comes before
// "0012". Reading it back with toInt() gives 7 again, as the base is 10.
QString padded(int number)
{
    return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

// Block 7 gets "auto.tag_0007". The tag is only shown in the cell; the record's lineDescription
// stays empty.
QString automaticTag(int blockNo)
{
    return QStringLiteral("auto.tag_%1").arg(padded(blockNo));
}

// Register gates keep their value over a restart when asked to.
bool retentivityEditable(const GenericGateData *gate)
{
    if (!gate)
        return false;
    // Both tests must pass: the category admits a gate, and the two fbdType values are exceptions
    // within those categories.
    const bool registerGate = gate->category == 11 || gate->category == 33 || gate->category == 66;
    return registerGate && gate->fbdType != 114 && gate->fbdType != 79;
}

// A field of the line-label file: its separators and line breaks would end the record.
QString csvField(QString text)
{
    // The characters are dropped, not quoted: "a;b" is written as "ab".
    return text.remove(QLatin1Char(';')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
}

// Indexed by column, so the order must match the column enum and the cells makeBlockRow() returns.
// The texts are only marked for translation here; tr() looks them up when they are shown.
const char *const Headers[ExportTags::ColumnCount] = {
    QT_TRANSLATE_NOOP("ExportTags", "Select"),
    QT_TRANSLATE_NOOP("ExportTags", "Block No"),
    QT_TRANSLATE_NOOP("ExportTags", "Reg Address"),
    QT_TRANSLATE_NOOP("ExportTags", "Line\nDescription"),
    QT_TRANSLATE_NOOP("ExportTags", "Variable\nType"),
    QT_TRANSLATE_NOOP("ExportTags", "Block\nType"),
    QT_TRANSLATE_NOOP("ExportTags", "Logging\nActive"),
    QT_TRANSLATE_NOOP("ExportTags", "Retentivity\nActive"),
    QT_TRANSLATE_NOOP("ExportTags", "Sync with\nTaslink"),
    QT_TRANSLATE_NOOP("ExportTags", "Online View\nActive"),
    QT_TRANSLATE_NOOP("ExportTags", "Block\nLocation"),
};

} // namespace

// The comma expression registers the template resources before the form is created. setupUi()
// connects the on_... slots by widget name, so renaming a widget in the form cuts off its slot.
// setProject() comes last because it fills the table, which needs both the form and the model.
ExportTags::ExportTags(LumaflwProjectCore *project, QWidget *parent)
    : QWidget(parent)
    , m_form((initTemplateResources(), new Ui::ExportTags))
    , m_model(new QStandardItemModel(0, 8, this))
{
    m_form->setupUi(this);
    connect(m_model, &QStandardItemModel::itemChanged, this, &ExportTags::onDataChanged);
    setProject(project);
}

// Links to the old project and tree are cut before the members change, or their signals would go
// on refilling this table. A null project is allowed and leaves an empty table.
void ExportTags::setProject(LumaflwProjectCore *project)
{
    if (m_project) {
        disconnect(this, &ExportTags::updateLineLabelList, m_project, nullptr);
        disconnect(m_project, &LumaflwProjectCore::modified, this, nullptr);
    }
    if (m_tree)
        disconnect(m_tree, nullptr, this, nullptr);
    m_project = project;
    m_tree = m_project ? m_project->projectTree() : nullptr;
    if (m_project) {
        connect(this, &ExportTags::updateLineLabelList, m_project, &LumaflwProjectCore::updateLineLabelList);
        connect(m_project, &LumaflwProjectCore::modified, this, QOverload<>::of(&ExportTags::updateTable));
    }
    if (m_tree) {
        connect(m_tree, &ProjectDataTree::diagramsChanged, this, &ExportTags::scheduleRefresh);
        connect(m_tree, &ProjectDataTree::blockUpdatedOnProject, this, &ExportTags::scheduleRefresh);
    }
    // Sorts by the tick column at first; later refills through updateTable() sort by line
    // description.
    updateTable(0);
}

// Several diagram changes in one turn of the event loop lead to a single refill. The flag is
// cleared before updateTable() runs, so a change signalled during the refill queues another one.
void ExportTags::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshPending = false;
            updateTable();
        },
        Qt::QueuedConnection);
}

QString ExportTags::headerText(int column)
{
    return column >= 0 && column < ColumnCount ? tr(Headers[column]) : QString();
}

ExportTags::~ExportTags()
{
    // Must come first: the commit can run onDataChanged(), which needs the project, the model and
    // the form still in place.
    commitCellInEdit(this);
    if (m_project)
        disconnect(m_project, &LumaflwProjectCore::modified, this, nullptr);
    delete m_form;
}

// Builds the cells in column order; the caller owns them until it appends them to the model. It
// also reports through automatic whether the block has no label of its own.
QList<QStandardItem *> ExportTags::makeBlockRow(const BlockLoadData_t *block, bool *automatic, const QString &fileName)
{
    const int number = block->blockNo();
    QString kind;
    // This call also fills kind, the text of the variable type column, so it has to run before the
    // cells are built.
    const int address = BlockNoManager::blocknoToRegAddress(quint16(number), kind);
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(block->blockType());
    *automatic = block->lineDescription.isEmpty();

    const auto cell = [](const QString &text, bool editable) {
        auto *item = new QStandardItem(text);
        item->setEditable(editable);
        return item;
    };
    auto *select = cell(QString(), false);
    select->setCheckable(true);
    // By default only blocks with a label of their own are ticked for export; updateTable() may
    // then put the user's earlier choice in its place.
    select->setCheckState(*automatic ? Qt::Unchecked : Qt::Checked);
    // Flags are kept as the texts "1" and "0", which onDataChanged() reads back as numbers.
    const auto flag = [&](int bit, bool editable) {
        return cell(block->getBit(bit) ? QStringLiteral("1") : QStringLiteral("0"), editable);
    };
    return {select,
            cell(padded(number), false),
            cell(padded(address), false),
            cell(*automatic ? automaticTag(number) : block->lineDescription, true),
            cell(kind, false),
            cell(gate ? gate->blockName : QString(), false),
            flag(LoggingBit, true),
            flag(RetentiveBit, retentivityEditable(gate)),
            flag(SyncBit, true),
            flag(OnlineViewBit, true),
            cell(QFileInfo(fileName).fileName(), false)};
}

void ExportTags::updateTable()
{
    updateTable(LineDescription);
}

// Rebuilds the table from the project in a fixed order: remember the ticks, drop the filter, clear
// and refill the model, then set up a new filter and sort. The ticks have to be read before
// clear(), as they exist only in the model.
void ExportTags::updateTable(int sortBy)
{
    // The user's ticks, by the block each row shows: its record where it still shows
    // that block's number, else, in a diagram read again (none of its rows' blocks
    // stayed), by its number there.
    QHash<QString, QHash<int, Qt::CheckState>> ticks;         // diagram -> number -> tick
    QHash<QString, QHash<quintptr, int>> numberShown;          // diagram -> record -> number
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem *select = m_model->item(row, Select);
        const QString diagram = select->data(DiagramRole).toString();
        const int number = m_model->item(row, BlockNo)->text().toInt();
        ticks[diagram].insert(number, select->checkState());
        // The record's address serves only as a key for comparison. It must not be dereferenced,
        // since the block may have been deleted since the last refill.
        numberShown[diagram].insert(select->data(BlockRole).value<quintptr>(), number);
    }
    // The old filter goes first, so the refill reaches no proxy or view.
    m_form->treeView_tags->setModel(nullptr);
    delete m_filter;
    m_filter = nullptr;
    m_model->clear();
    m_diagramOfBlock.clear();
    if (ProjectDataTree *tree = m_project ? m_project->projectTree() : nullptr) {
        for (auto it = tree->getData()->cbegin(); it != tree->getData()->cend(); ++it) {
            if (!it.value())
                continue;
            const QHash<int, Qt::CheckState> diagramTicks = ticks.value(it.key());
            const QHash<quintptr, int> shown = numberShown.value(it.key());
            // A block stayed if the same record still has the number its row showed. One
            // renumbered from 12 to 15 did not, so it cannot pick up a tick that belonged to
            // another block 15.
            const auto stayed = [&shown](const BlockLoadData_t *block) {
                return shown.value(quintptr(block), -1) == block->blockNo();
            };
            // If no record stayed, the whole diagram was loaded anew and numbers are the only link
            // left, so new block 12 takes the tick of old block 12. If even one stayed, an unknown
            // record is a new block and keeps the default tick.
            const bool readAgain = std::none_of(it.value()->blocks.cbegin(), it.value()->blocks.cend(), stayed);
            for (const BlockLoadData_t *block : qAsConst(it.value()->blocks)) {
                bool automatic = false;
                const QList<QStandardItem *> row = makeBlockRow(block, &automatic, it.key());
                // Role data and tick are set before appendRow(): an item outside a model emits no
                // itemChanged, so the refill does not pass for a user's edit.
                row.at(Select)->setData(QVariant::fromValue(quintptr(block)), BlockRole);
                row.at(Select)->setData(it.key(), DiagramRole);
                const auto tick = diagramTicks.constFind(block->blockNo());
                if (tick != diagramTicks.cend() && (readAgain || stayed(block)))
                    row.at(Select)->setCheckState(*tick);
                m_model->appendRow(row);
                // If a number occurs in two diagrams, the first one read is remembered.
                if (!m_diagramOfBlock.contains(block->blockNo()))
                    m_diagramOfBlock.insert(block->blockNo(), it.key());
            }
        }
    }
    // clear() also removed the columns and headers. The count is set again so that the headers
    // appear even when there are no blocks.
    m_model->setColumnCount(ColumnCount);
    for (int column = 0; column < ColumnCount; ++column)
        m_model->setHeaderData(column, Qt::Horizontal, tr(Headers[column]), Qt::EditRole);

    // The new filter knows nothing of the user's search, so the column and text are taken from the
    // widgets again.
    auto *filter = new BlockPropertyFilterModel(m_form->treeView_tags);
    filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    filter->setSourceModel(m_model);
    filter->setSearchColumn(m_form->comboBox_filterType->currentIndex());
    filter->setFilterRegExp(m_form->lineEdit_filter->text());
    m_form->treeView_tags->setModel(filter);
    m_filter = filter;
    m_form->treeView_tags->setSortingEnabled(true);
    for (int column : {Logging, Retentivity, SyncTaslink, OnlineView})
        m_form->treeView_tags->setItemDelegateForColumn(column, new CheckBoxDelegateate(m_form->treeView_tags));
    m_form->treeView_tags->sortByColumn(sortBy, Qt::AscendingOrder);
}

// Finds the record by the number in the row, not by the address stored with it, so a block deleted
// since the refill gives null or another block of that number, not a stale pointer.
BlockLoadData_t *ExportTags::blockOfRow(int row) const
{
    ProjectDataTree *tree = m_project ? m_project->projectTree() : nullptr;
    const QStandardItem *item = m_model->item(row, BlockNo);
    if (!tree || !item)
        return nullptr;
    // The diagram the table was read from answers first; the whole project after it.
    const int number = item->text().toInt();
    if (ProjectData *diagram = tree->getData(m_diagramOfBlock.value(number)))
        if (BlockLoadData_t *block = diagram->getBlock(number))
            return block;
    return tree->getBlock(number);
}

// The remembered diagram counts only while it still contains the block; otherwise the project is
// searched. Callers must have made sure that a project is set.
QString ExportTags::diagramOfBlock(int blockNo) const
{
    const QString known = m_diagramOfBlock.value(blockNo);
    ProjectDataTree *tree = m_project->projectTree();
    if (ProjectData *diagram = tree->getData(known))
        if (diagram->getBlock(blockNo))
            return known;
    return tree->getFileNameContainingBlock(blockNo);
}

// The block itself is skipped, so its label "Pump" can be changed to "PUMP". Automatic tags are
// not compared, because they are not in the records.
bool ExportTags::labelTaken(const QString &label, const BlockLoadData_t *block) const
{
    // Labels differing only in letter case count as the same label.
    for (const BlockLoadData_t *other : m_project->projectTree()->getAllBlocks())
        if (other != block && !other->lineDescription.isEmpty()
            && other->lineDescription.compare(label, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A block open in an editor only marks that editor as modified, leaving the saving to it; a block
// in a closed diagram has its file saved at once.
void ExportTags::keepEdit(int blockNo)
{
    if (QObject *editor = m_project->editorContainingBlock(blockNo))
        m_project->setEditorModified(editor);
    else
        m_project->saveFileWithName(diagramOfBlock(blockNo));
}

// Runs for each changed item, whether the user or the code changed it. A label is checked before
// it is stored, a flag goes straight to its bit, and other columns change nothing in the record.
void ExportTags::onDataChanged(QStandardItem *item)
{
    BlockLoadData_t *block = blockOfRow(item->row());
    if (!block)
        return;
    const int column = item->column();
    if (column == LineDescription) {
        const QString text = item->text();
        if (text == block->lineDescription)
            return;
        // A block shown on the LCD, the web view or as an MQTT line label keeps its label in
        // its line record: the rule Build asks.
        const QString recordRefusal = FieldRule::labelGoesToLineRecord(block->lcdMenuDurum)
                                          ? FieldRule::lineLabel(text)
                                          : QString();
        // An empty text is never taken, as any number of blocks may go without a label.
        const bool taken = !text.isEmpty() && labelTaken(text, block);
        if (taken || !recordRefusal.isEmpty()) {
            // Putting the old text back is no new edit.
            const bool blocked = m_model->blockSignals(true);
            item->setText(block->lineDescription.isEmpty() ? automaticTag(block->blockNo()) : block->lineDescription);
            m_model->blockSignals(blocked);
            // A duplicate label is reported first, even if the record rule refuses the text as
            // well.
            const QString why = taken ? tr("Cannot use this linelabel name.\nPlease select another one")
                                      : tr("%1 \"%2\" of block %3 is not stored: %4")
                                            .arg(headerText(LineDescription).simplified(), text)
                                            .arg(block->blockNo())
                                            .arg(recordRefusal.left(1).toUpper() + recordRefusal.mid(1));
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumaflow"), why, QMessageBox::Ok, this);
            UserPrompt::exec(box);
            return;
        }
        // The record changes before keepEdit(), which may save the diagram right away.
        block->lineDescription = text;
        keepEdit(block->blockNo());
        emit updateLineLabelList();
        return;
    }
    const int bit = bitOfColumn(column);
    if (bit < 0)
        return;
    block->setBit(bit, item->text().toInt() != 0);
    // During a bulk edit the bit is still set, but saving is left to the loop that changes the
    // rows.
    if (!m_bulkEdit)
        keepEdit(block->blockNo());
}

// Sets the bit for all rows, including those the filter hides. Editors and files are collected
// without duplicates, so 50 blocks of one closed diagram cost one save instead of 50.
void ExportTags::on_checkBox_online_clicked(bool checked)
{
    ProjectDataTree *tree = m_project ? m_project->projectTree() : nullptr;
    if (!tree)
        return;
    QList<QObject *> editors;
    QStringList files;
    m_bulkEdit = true;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        m_model->item(row, OnlineView)->setData(checked ? 1 : 0, Qt::DisplayRole);
        BlockLoadData_t *block = blockOfRow(row);
        if (!block)
            continue;
        // Set here as well, because a cell that already holds the value emits no itemChanged and
        // so never reaches onDataChanged().
        block->setBit(OnlineViewBit, checked);
        if (QObject *editor = m_project->editorContainingBlock(block->blockNo())) {
            if (!editors.contains(editor))
                editors.append(editor);
        } else {
            const QString file = diagramOfBlock(block->blockNo());
            if (!files.contains(file))
                files.append(file);
        }
    }
    m_bulkEdit = false;
    // Saving and marking wait until the loop is done with the rows, because the project's modified
    // signal refills the model immediately.
    for (const QString &file : qAsConst(files))
        m_project->saveFileWithName(file);
    for (QObject *editor : qAsConst(editors))
        m_project->setEditorModified(editor);
}

// Works on the whole model, not just the rows the filter lets through. Each change reaches
// onDataChanged(), which finds no option bit for the tick column and saves nothing.
void ExportTags::setAllChecks(const std::function<Qt::CheckState(Qt::CheckState)> &change)
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (QStandardItem *item = m_model->item(row, Select))
            item->setCheckState(change(item->checkState()));
}

void ExportTags::on_label_all_linkActivated(const QString &)
{
    setAllChecks([](Qt::CheckState) { return Qt::Checked; });
}

void ExportTags::on_label_none_linkActivated(const QString &)
{
    setAllChecks([](Qt::CheckState) { return Qt::Unchecked; });
}

void ExportTags::on_label_invert_linkActivated(const QString &)
{
    setAllChecks([](Qt::CheckState state) { return state == Qt::Checked ? Qt::Unchecked : Qt::Checked; });
}

void ExportTags::on_lineEdit_filter_textChanged(const QString &text)
{
    // Only the view narrows; the model's rows and their ticks stay as they are.
    if (m_filter)
        m_filter->setFilterRegExp(text);
}

void ExportTags::on_comboBox_filterType_currentIndexChanged(int index)
{
    if (!m_filter)
        return;
    m_filter->setSearchColumn(index);
    m_filter->setFilterRegExp(m_form->lineEdit_filter->text());
}

void ExportTags::on_toolButton_browseFolder_clicked()
{
    const QString name = UserPrompt::getSaveFileName(tr("New TableData File"), QDir::homePath(), tr("CSV File (*.csv)"));
    // An empty name means the dialog was cancelled, so nothing is written.
    if (!name.isEmpty())
        start_export(name);
}

void ExportTags::on_toolButton_browseFolderExcel_clicked()
{
    const QString name = UserPrompt::getSaveFileName(tr("New TableData File"),
                                                     QDir::homePath() + QStringLiteral("/tabledata.xlsx"),
                                                     tr("Excel File (*.xlsx)"));
    if (!name.isEmpty())
        start_export_excell(name);
}

// Collects the ticked rows in model order, whatever the view's sorting, and writes them in one go
// at the end.
bool ExportTags::start_export(const QString &fileName)
{
    // Steps are sized for all rows but taken only for ticked ones: with 3 of 10 ticked the bar
    // goes from 20 to 50, and finish() moves it to 100.
    ExportProgress progress(m_form->loadingBar, m_model->rowCount());
    QByteArray text;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row, Select)->checkState() != Qt::Checked)
            continue;
        QStringList fields;
        for (int column : {BlockNo, RegAddress, LineDescription, VariableType})
            fields.append(csvField(m_model->item(row, column)->text()));
        text += fields.join(QLatin1Char(';')).toLocal8Bit() + "\n ";
        progress.advance();
    }
    // QSaveFile replaces the target only on commit(), which is reached only after a complete
    // write, so a failed export leaves an existing file as it was.
    QSaveFile file(fileName);
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
    progress.finish(saved, fileName, this);
    return saved;
}

bool ExportTags::start_export_excell(const QString &fileName)
{
    QXlsx::Document workbook{QStringLiteral(":/templates/propertytable_template.xlsx")};
    ExportProgress progress(m_form->loadingBar, m_model->rowCount());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row, Select)->checkState() != Qt::Checked)
            continue;
        // Model row 0 goes to sheet row 2, leaving row 1 to the template. The sheet row follows
        // the model row, so with rows 0 and 2 ticked, sheet rows 2 and 4 are written. Numbers go
        // in as numbers, without their leading zeros.
        workbook.write(row + 2, 1, m_model->item(row, BlockNo)->text().toInt());
        workbook.write(row + 2, 2, m_model->item(row, RegAddress)->text().toInt());
        workbook.write(row + 2, 3, m_model->item(row, LineDescription)->text());
        workbook.write(row + 2, 4, m_model->item(row, VariableType)->text());
        progress.advance();
    }
    const bool saved = workbook.saveAs(fileName);
    progress.finish(saved, fileName, this);
    return saved;
}
