/*
 * Presents the variable-address table for editing in place, through a row dialog, and by workbook
 * import and export. One source model feeds two proxies: a sorted one for the view, and an
 * identity one whose rows the export reads in source order. Row numbers taken from the view must
 * therefore be mapped before they are used on the source model. In-place edits come back through
 * the source model's change signal, are checked by column, and are either written to the register
 * table or reverted. Added, imported and edited rows first have their block and variable type
 * derived from the line label.
 */
#include "databasepanels/varaddresstableform.h"

#include "records/fieldrule.h"
#include "records/wholenumbertext.h"

#include "databasepanels/celledit.h"
#include "databasepanels/workbookcells.h"

#include "ui_varaddresstableform.h"

#include "database/comboboxdelegate.h"
#include "database/newvaraddressdialog.h"
#include "database/numericsortproxymodel.h"
#include "database/objecttypes.h"
#include "database/registervartabledata.h"
#include "database/varaddresstableidentitymodel.h"
#include "databasepanels/exportprogress.h"
#include "databasepanels/importtagsfromcsv.h"
#include "model/blockloaddata.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "records/floattext.h"
#include "userprompt/userprompt.h"
#include "xlsx/document.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSet>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cstring>

// Kept at global scope because Q_INIT_RESOURCE cannot be used inside a namespace. It makes sure
// the embedded template is registered before its path is opened.
static void initTemplateResources()
{
    Q_INIT_RESOURCE(templates);
}

namespace {

const char TemplatePath[] = ":/templates/import_template.xlsx";
// Stored as the block number of a row whose line label names no block.
constexpr quint16 NoBlock = 0xFFFF;
constexpr int ColumnCount = 19;
// Columns shown with a list delegate, and the delegate's list kind.
const QList<QPair<int, int>> DelegateColumns{{5, 0}, {7, 5}, {8, 1}, {9, 2}, {10, 3}, {11, 4}};

// Breaks and tabs are removed, not replaced by a space, so "a", a line break and "b" become "ab".
QString withoutBreaks(QString text)
{
    return text.remove(QLatin1Char('\n')).remove(QLatin1Char('\t')).remove(QLatin1Char('\r'));
}

// A missing cell and a text that is no number both read as 0, so the caller cannot tell them from
// a real 0.
int cellInt(const QStandardItemModel *model, int row, int column)
{
    const QStandardItem *item = model->item(row, column);
    return item ? item->text().toInt() : 0;
}

// Whether a combined object-type position belongs to the protocol.
bool positionFitsProtocol(int protocol, int position)
{
    // One list holds the types of all protocols one after another, so a position alone tells which
    // protocol it suits: 16 fits protocol 0, 20 fits protocol 1, and 29 fits protocols 2 and 3.
    // Any other protocol fits no position, and an object type edit in such a row is reverted.
    switch (protocol) {
    case 0:
        return position <= 16;
    case 1:
        return position >= 17 && position <= 28;
    case 2:
    case 3:
        return position >= 29;
    default:
        return false;
    }
}

} // namespace

// The comma expression in the initializer registers the template resource before the form object
// is created. Both proxies exist before setProject runs, which hands them their source model.
VarAddressTableForm::VarAddressTableForm(LumaflwProjectCore *project, QWidget *parent)
    : QWidget(parent)
    , m_form((initTemplateResources(), new Ui::VarAddressTableForm))
    , m_sorted(new NumericSortProxyModel(this))
    , m_exportModel(new VarAddressTableIdentityModel(this))
{
    m_form->setupUi(this);
    m_exportModel->setParent(this);
    // The view keeps the sorted proxy for its whole life; a change of project only swaps the
    // source underneath, so the view and its column delegates need no new setup.
    m_form->treeView_vars->setModel(m_sorted);
    for (const auto &delegate : DelegateColumns)
        m_form->treeView_vars->setItemDelegateForColumn(
            delegate.first, new ComboBoxDelegate(delegate.second, m_form->treeView_vars));
    setProject(project);
    m_form->treeView_vars->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_form->treeView_vars, &QAbstractItemView::doubleClicked, this,
            &VarAddressTableForm::onTreeView_varsDoubleCliecked);
    m_form->dockWidgetContents->resize(width(), height());
}

VarAddressTableForm::~VarAddressTableForm()
{
    // Committing may still run onDataChanged, which needs the model, the proxies and the view, so
    // it comes before the form is deleted.
    commitCellInEdit(this);
    delete m_form;
}

void VarAddressTableForm::setProject(LumaflwProjectCore *project)
{
    // Without this, edits in the former project's model would still be handled here and written to
    // the new project's table, and setting the same project twice would store each edit twice.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_project = project;
    RegisterVarTableData *data = table();
    m_model = data ? data->getAdrVarTableModel() : nullptr;
    m_sorted->setSourceModel(m_model);
    m_exportModel->setSourceModel(m_model);
    // The position in the sort box is used directly as the column number, so the entries of the
    // box must keep the order of the table's columns.
    setupTableView(m_form->comboBox_sortType->currentIndex());
    if (m_model)
        connect(m_model, &QStandardItemModel::itemChanged, this, &VarAddressTableForm::onDataChanged);
}

RegisterVarTableData *VarAddressTableForm::table() const
{
    return m_project && m_project->projectTree() ? m_project->projectTree()->registerTable : nullptr;
}

// Rows of this model follow the current sorting and are not row numbers of the source model.
QAbstractItemModel *VarAddressTableForm::viewModel() const
{
    return m_sorted;
}

void VarAddressTableForm::setupTableView(int sortColumn)
{
    if (!m_model)
        return;
    for (int column = 0; column < ColumnCount; ++column)
        m_model->setHeaderData(column, Qt::Horizontal, RegisterVarTableData::columnCaption(column), Qt::EditRole);
    // Columns 16 and 17 keep their width; the others are fitted to their contents.
    for (int column = 0; column < ColumnCount; ++column)
        if (column != 16 && column != 17)
            m_form->treeView_vars->resizeColumnToContents(column);
    // Only the proxy is sorted. The source rows stay where they are, so sorting the view does not
    // change the order of an export.
    m_sorted->sort(sortColumn, Qt::AscendingOrder);
}

void VarAddressTableForm::on_comboBox_sortType_currentIndexChanged(int position)
{
    m_sorted->sort(position, Qt::AscendingOrder);
}

const BlockLoadData_t *VarAddressTableForm::labelledBlock(const QString &lineLabel) const
{
    ProjectDataTree *tree = m_project ? m_project->projectTree() : nullptr;
    return tree ? tree->getBlock(LINE_LABEL, lineLabel, Qt::MatchExactly) : nullptr;
}

// Derives the block number and variable type from the label, overwriting what the row carried.
// With markMissing, a label that names no block is replaced by dashes and NoBlock, as for added
// and imported rows. Without it, as for an edited row, the label and block number stay as given
// and only the variable type falls to 0.
void VarAddressTableForm::resolveLineLabel(pVarAddressTableRow_t &row, bool markMissing) const
{
    const BlockLoadData_t *block = labelledBlock(row.line_label_name);
    if (block) {
        row.line_label = quint16(block->blockNo());
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(block->blockType());
        // An unknown gate and a negative output type both give 0; an output type of -1, for
        // example, is stored as 0.
        row.variable_type = gate ? qMax(0, gate->outputType) : 0;
        return;
    }
    row.variable_type = 0;
    if (markMissing) {
        row.line_label_name = QStringLiteral("-----");
        row.line_label = NoBlock;
    }
}

void VarAddressTableForm::warnAliasInUse()
{
    warn(QStringLiteral("Lumaflow"), tr("Cannot use this alias.\nPlease select another one"));
}

void VarAddressTableForm::warn(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    UserPrompt::exec(box);
}

// The row is taken by value, so resolving its label changes only this copy. The alias is checked
// before anything is stored, and a refused row leaves the table unchanged.
void VarAddressTableForm::insertRow(pVarAddressTableRow_t row)
{
    RegisterVarTableData *data = table();
    if (!data)
        return;
    resolveLineLabel(row, true);
    if (data->checkAdrAlias(row.alias)) {
        warnAliasInUse();
        return;
    }
    data->addAdrRow(row);
    setupTableView(m_form->comboBox_sortType->currentIndex());
}

QList<int> VarAddressTableForm::importRows(const QList<pVarAddressTableRow_t> &rows, const QList<int> &sheetRows)
{
    RegisterVarTableData *data = table();
    if (!data)
        return {};
    // Each row is checked as one added by hand, against the table and the rows before it.
    QList<pVarAddressTableRow_t> accepted;
    QList<int> taken;
    // Accepted rows reach the table only after the loop, so checkAdrAlias cannot see them yet.
    // This set catches an alias that occurs twice within the workbook.
    QSet<QString> aliases;
    QStringList refusedRows;
    for (int i = 0; i < rows.size(); ++i) {
        pVarAddressTableRow_t row = rows.at(i);
        resolveLineLabel(row, true);
        const bool earlier = aliases.contains(row.alias);
        if (earlier || data->checkAdrAlias(row.alias)) {
            // With sheet rows 2, 3 and 5, a refusal at i = 2 is reported as row 5; without sheet
            // rows it is reported as row 3, its place in the list.
            const QString where = i < sheetRows.size() ? tr("Row %1").arg(sheetRows.at(i)) : tr("Row %1").arg(i + 1);
            refusedRows.append(earlier ? tr("%1: the alias \"%2\" is an earlier row's").arg(where, row.alias)
                                       : tr("%1: the alias \"%2\" is in the table already").arg(where, row.alias));
            continue;
        }
        aliases.insert(row.alias);
        accepted.append(row);
        // Positions refer to the list passed in, not to the accepted rows. If the second of three
        // rows is refused, the result is 0 and 2, which lets the import dialog match its notes to
        // the rows that were stored.
        taken.append(i);
    }
    if (!accepted.isEmpty())
        data->addAdrRows(accepted);
    setupTableView(m_form->comboBox_sortType->currentIndex());
    if (!refusedRows.isEmpty())
        warnRefusedRows(refusedRows);
    return taken;
}

void VarAddressTableForm::warnRefusedRows(const QStringList &lines)
{
    WorkbookCells::sayList(QStringLiteral("Lumaflow"),
                           tr("%n row(s) of the workbook were not imported: an alias names one row only.", nullptr,
                              lines.size()),
                           lines, this, m_project);
}

void VarAddressTableForm::updateRow(pVarAddressTableRow_t row, const QString &oldAlias)
{
    RegisterVarTableData *data = table();
    if (!data)
        return;
    resolveLineLabel(row, false);
    // An unchanged alias is not checked, because the table still holds it for this very row and
    // would report it as in use.
    if (row.alias != oldAlias && data->checkAdrAlias(row.alias)) {
        warnAliasInUse();
        return;
    }
    data->updateAdrRow(row);
    setupTableView(m_form->comboBox_sortType->currentIndex());
}

void VarAddressTableForm::on_pushButton_addrow_clicked()
{
    NewVarAddressDialog dialog(m_project ? m_project->projectTree() : nullptr, this);
    // The dialog can hand over rows while it is still open; each one goes through insertRow. The
    // row present when it is accepted is added separately below.
    connect(&dialog, &NewVarAddressDialog::addRow, this, &VarAddressTableForm::insertRow);
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        insertRow(dialog.row());
}

void VarAddressTableForm::onTreeView_varsDoubleCliecked(const QModelIndex &index)
{
    if (!index.isValid() || index.row() < 0)
        return;
    // The index belongs to the sorted proxy, so the cells are read through its own model. Reading
    // the source model with this row number could pick another row.
    const QAbstractItemModel *model = index.model();
    const int row = index.row();
    const auto cell = [&](int column, int role = Qt::DisplayRole) { return model->index(row, column).data(role); };
    NewVarAddressDialog dialog(m_project ? m_project->projectTree() : nullptr, this);
    dialog.setEditRow(cell(0).toInt(), cell(1).toString(), cell(6).toString(), cell(2).toString(), cell(5).toInt(),
                      cell(7).toInt(), cell(8).toInt(), cell(9).toInt(), cell(10).toInt(), cell(11).toInt(),
                      cell(12, RegisterVarTableData::ChangeValueRole).toUInt(), cell(14).toString(),
                      cell(13).toInt(), cell(15).toInt(), cell(18).toInt());
    // The edit lives only in the dialog until now, so the alias cell still gives the old alias
    // that updateRow compares with.
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        updateRow(dialog.row(), cell(1).toString());
}

void VarAddressTableForm::on_pushButton_remove_clicked()
{
    RegisterVarTableData *data = table();
    if (!data || !m_model)
        return;
    QList<int> rows;
    // The selection is in sorted order and has to be mapped to source rows, since both the id
    // lookup and the removal work on the source model.
    for (const QModelIndex &index : m_form->treeView_vars->selectionModel()->selectedRows(0))
        rows.append(m_sorted->mapToSource(index).row());
    // From the bottom up, so that each removal leaves the rows still to go in place.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        // The id is read before the model row goes; afterwards the same row number would belong to
        // the next row.
        data->removeAdrDatabaseRow(cellInt(m_model, row, 0));
        m_model->removeRow(row);
    }
}

void VarAddressTableForm::onDataChanged(QStandardItem *item)
{
    RegisterVarTableData *data = table();
    if (!data || !item)
        return;
    // The signal comes from the source model, so this is a source row and can be used on m_model
    // without mapping.
    const int row = item->row();
    const int id = cellInt(m_model, row, 0);
    const int protocol = cellInt(m_model, row, 5);
    const QString text = item->text();
    // Restores a cell after a refusal. With the model's signals blocked, the change does not call
    // this slot again, but the proxy does not hear of it either, so the proxy is invalidated by
    // hand.
    const auto revert = [this, item](const QString &value) {
        // Putting the stored value back is no new edit.
        const bool blocked = m_model->blockSignals(true);
        item->setData(value, Qt::DisplayRole);
        m_model->blockSignals(blocked);
        m_sorted->invalidate();
    };
    switch (item->column()) {
    case 1:
        if (data->checkAdrAlias(text)) {
            revert(data->getAdrDatabaseValue(1, id).toString());
            warnAliasInUse();
        } else {
            data->updateAdrDatabaseColumn(1, text, id);
        }
        break;
    case 7: {
        const int position = text.toInt();
        if (positionFitsProtocol(protocol, position)) {
            // The cell holds a position in the combined list while the table stores the type's own
            // id, so the value is converted here, and converted back with the row's protocol when
            // a refused edit is undone.
            data->updateAdrDatabaseColumn(7, indexToObjectType(position), id);
        } else {
            const int stored = data->getAdrDatabaseValue(7, id).toInt();
            revert(QString::number(objectTypeToIndex(protocol, stored)));
            warn(tr("Object Type Mismatch"), tr("This object type cannot be used with the selected protocol type !"));
        }
        break;
    }
    case 6: {
        // Start addresses take the whole unsigned 32-bit range, read as the row dialog
        // reads a number; anything else is refused.
        qint64 address = -1;
        // Text that cannot be read as a number is passed on as -1, which lies outside the unsigned
        // range, so one rule refuses both cases. The highest accepted address is 4294967295;
        // 4294967296 is refused.
        const QString rule = FieldRule::unsignedNumber(readWholeNumber(text, &address) ? address : -1, 32);
        if (rule.isEmpty()) {
            data->updateAdrDatabaseColumn(6, address, id);
        } else {
            revert(data->getAdrDatabaseValue(6, id).toString());
            const QString fault = numberTextFault(text);
            warn(QStringLiteral("Lumaflow"), tr("%1 \"%2\" is not stored: %3%4")
                                                 .arg(RegisterVarTableData::columnCaption(6), text,
                                                      fault.isEmpty() ? QString() : fault + QLatin1Char(' '),
                                                      rule.left(1).toUpper() + rule.mid(1)));
        }
        break;
    }
    case 3:
    case 5:
    case 8:
    case 10:
    case 11:
    case 13:
    case 15:
    case 18:
        data->updateAdrDatabaseColumn(item->column(), cellInt(m_model, row, item->column()), id);
        break;
    case 9:
        // Any number other than 0 is stored as 1, so this column only ever receives 0 or 1 from an
        // edit.
        data->updateAdrDatabaseColumn(9, cellInt(m_model, row, 9) != 0 ? 1 : 0, id);
        break;
    case 14:
        data->updateAdrDatabaseColumn(14, text, id);
        break;
    // A change in column 0, 2, 4, 12, 16 or 17 ends here and is not written to the table.
    default:
        break;
    }
}

void VarAddressTableForm::on_toolButton_import_clicked()
{
    ImportTagsFromCSV dialog;
    dialog.setLabelCheck([this](const QString &label) { return labelledBlock(label) != nullptr; });
    dialog.setVariableTypeOf([this](const QString &label) {
        // A scratch row is sent through resolveLineLabel, so the type the dialog compares with is
        // worked out by the same code that later sets it on the imported row.
        pVarAddressTableRow_t row;
        row.line_label_name = label;
        resolveLineLabel(row, true);
        return int(row.variable_type);
    });
    // The import runs first, as the argument, and its result limits the report to rows the table
    // took. A cancelled dialog changes nothing.
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        dialog.reportNumbers(importRows(dialog.getImportedRows(), dialog.sheetRows()), this, m_project);
}

void VarAddressTableForm::on_toolButton_browseFolder_clicked()
{
    const QString path = UserPrompt::getSaveFileName(tr("New Variable Addres File"),
                                                     QDir::homePath() + tr("/exporvars.xlsx"),
                                                     tr("Excel File (*.xlsx)"));
    if (!path.isEmpty())
        exportToWorkbook(path);
}

bool VarAddressTableForm::acceptExecutionMethodLoss()
{
    // The workbook has no column for the execution method.
    QStringList aliases;
    // The value 1 in column 11 marks the rows whose execution method would be lost. When there are
    // none, the export goes on without a question.
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (cellInt(m_model, r, 11) == 1)
            aliases << m_model->item(r, 1)->text();
    if (aliases.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Lumaflow"),
                    tr("%n row(s) use \"Select Before Execute\": %1.\nThe workbook cannot carry the execution method; "
                       "imported back, these rows read \"Execute Only\".\nExport anyway?",
                       nullptr, aliases.size())
                        .arg(aliases.join(QStringLiteral(", "))),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Any answer but Yes stops the export before a file is written.
    return UserPrompt::exec(box) == QMessageBox::Yes;
}

bool VarAddressTableForm::exportToWorkbook(const QString &path)
{
    if (!acceptExecutionMethodLoss())
        return false;
    // The workbook starts as the embedded template and is saved under another path, so the
    // template supplies everything outside the written cells and stays unchanged.
    QXlsx::Document workbook{QString::fromLatin1(TemplatePath)};
    workbook.selectSheet(QStringLiteral("Sheet0"));
    const QAbstractItemModel *model = m_exportModel;
    ExportProgress progress(m_form->loadingBar, model->rowCount());
    // The same r is used on the export model for the texts to write and on m_model for the raw
    // protocol and type numbers. This holds only while the export model keeps the source's row
    // order, so the sorted proxy must not be used here.
    for (int r = 0; r < model->rowCount(); ++r) {
        const auto cell = [&](int column, int role = Qt::DisplayRole) { return model->index(r, column).data(role); };
        // Row 1 of the sheet is left to the heading, so table row 0 is written to sheet row 2.
        const int sheetRow = r + 2;
        const int protocol = m_model->item(r, 5) ? m_model->item(r, 5)->text().toInt() : 0;
        const int position = m_model->item(r, 7) ? m_model->item(r, 7)->text().toInt() : 0;
        const int typeId = indexToObjectType(position);
        const bool command = RegisterVarTableData::checkObjectTypeStartsWithC_(quint8(typeId), quint8(protocol));
        workbook.write(sheetRow, 1, cell(1).toString());
        workbook.write(sheetRow, 2, withoutBreaks(cell(2).toString()));
        workbook.write(sheetRow, 3, cell(3).toString().toInt());
        workbook.write(sheetRow, 4, cell(4).toString());
        workbook.write(sheetRow, 5, cell(5).toString());
        // Addresses go up to 4294967295, beyond a signed 32-bit integer, so this column is read as
        // a 64-bit number where others use toInt.
        workbook.write(sheetRow, 6, cell(6).toString().toLongLong());
        workbook.write(sheetRow, 7, cell(7).toString());
        workbook.write(sheetRow, 8, cell(8).toString().toInt());
        workbook.write(sheetRow, 9, cell(9).toString());
        workbook.write(sheetRow, 10, cell(10).toString());
        // Command types have no change value and get a dash here. In return, only they get real
        // values in sheet columns 14 and 15, where other types get -1.
        if (command) {
            workbook.write(sheetRow, 11, QStringLiteral("-"));
        } else {
            // The model keeps the change value as the bit pattern of a float. Copying the bytes
            // reinterprets the pattern without converting the number: 0x3F800000 becomes 1.0, not
            // 1065353216.
            const quint32 bits = cell(12, RegisterVarTableData::ChangeValueRole).toUInt();
            float value;
            std::memcpy(&value, &bits, sizeof value);
            workbook.write(sheetRow, 11, floatText(value));
        }
        // From here the sheet's columns no longer match the table's. Sheet columns 12 to 17 take
        // table columns 13, 14, 16, 17, 15 and 18, and the import relies on the sheet's order, so
        // a new column must not shift them.
        workbook.write(sheetRow, 12, cell(13).toString().toInt());
        workbook.write(sheetRow, 13, withoutBreaks(cell(14).toString()));
        workbook.write(sheetRow, 14, command ? cell(16).toString().toInt() : -1);
        workbook.write(sheetRow, 15, command ? cell(17).toString().toInt() : -1);
        workbook.write(sheetRow, 16, cell(15).toString().toInt());
        workbook.write(sheetRow, 17, cell(18).toString().toInt());
        progress.advance();
    }
    const bool saved = workbook.saveAs(path);
    // The progress display is closed on failure as well as success, and is told which of the two
    // it was.
    progress.finish(saved, path, this);
    return saved;
}

void VarAddressTableForm::on_label_linkActivated(const QString &)
{
    WorkbookCells::openTemplateCopy(QLatin1String(TemplatePath));
}
