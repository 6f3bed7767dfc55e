/*
 * Shows the IEC61850 connections of a project in one tree and their data objects, reports, data
 * sets and data set objects in four more, and lets the user add, edit, remove, export and import
 * them. The tables belong to the project tree; setProject binds the form to them and has to run
 * again for another project. Choosing a connection or a data set narrows the child trees through
 * filter models, and a new child row takes its parent id from the current row. Cell edits come
 * back through itemChanged and are passed on to the table set. An import reads the whole workbook
 * into a reader first and touches the tables only afterwards.
 */
#include "protocolpanels/iec61850tableform.h"

#include "databasepanels/celledit.h"
#include "protocolpanels/workbookexport.h"

#include "ui_iec61850tableform.h"

#include "databasepanels/importiec61850fromexcell.h"
#include "databasepanels/workbookcells.h"
#include "database/datafiltermodel.h"
#include "iec61850/iec61850rowdialogs.h"
#include "iec61850/iec61850tabledata.h"
#include "iec61850/newiec61850connectiondialog.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "userprompt/userprompt.h"

#include <QAction>
#include <QDir>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>


namespace {

using Kind = Iec61850TableData::Table;

using Cell = WorkbookExport::Cell;

// The exchange workbook: every table in full, blocks by line label except the two
// block-number columns (connect command, report enable block).
const char TemplatePath[] = ":/templates/import_template_iec61850.xlsx";

// Built at the first call and shared by every form from then on, so the description must not
// depend on a project. Each entry ties a sheet name to a table kind and gives one cell type per
// column, in column order; a column added to a table needs its cell type added at the same place.
const WorkbookExport &exchangeWorkbook()
{
    // The lambda near the end divides whole numbers: 3 rows give 100 / 4 = 25, no rows give 100,
    // and 100 rows or more give 0. The + 1 keeps the divisor from being zero for an empty table.
    static const WorkbookExport workbook(
        QString::fromLatin1(TemplatePath),
        {{QStringLiteral("Connections"), Kind::Connections,
          {Cell::Number, Cell::Text, Cell::Text, Cell::Number, Cell::Number, Cell::Number}},
         {QStringLiteral("DataObjects"), Kind::DataObjects,
          {Cell::Number, Cell::Number, Cell::Text, Cell::Number, Cell::Number, Cell::Label, Cell::Label, Cell::Label}},
         {QStringLiteral("Reports"), Kind::Reports,
          {Cell::Number, Cell::Number, Cell::Text, Cell::Number, Cell::Number, Cell::Number, Cell::Number,
           Cell::Number}},
         {QStringLiteral("DataSets"), Kind::DataSets,
          {Cell::Number, Cell::Number, Cell::Text, Cell::Label, Cell::Label, Cell::Label, Cell::Label, Cell::Label}},
         {QStringLiteral("DataSetObjects"), Kind::DataSetObjects,
          {Cell::Number, Cell::Number, Cell::Number, Cell::Number, Cell::Number, Cell::Number, Cell::Number,
           Cell::Number, Cell::Number, Cell::Number, Cell::Label}}},
        [](int rows) { return 100 / (rows + 1); }, QStringLiteral("IEC61850: no block for the workbook"));
    return workbook;
}

} // namespace

Iec61850TableForm::Iec61850TableForm(LumaflwProjectCore *project, QWidget *parent)
    : ProtocolTablePanel(parent)
    , ui(new Ui::Iec61850TableForm)
{
    // Resources linked in from a static library are not registered by themselves. This makes the
    // files under :/templates, and with them TemplatePath, available before the link or an export
    // asks for them.
    Q_INIT_RESOURCE(templates);
    // setupUi also connects slots by name, such as on_pushButton_remove_clicked. Renaming a widget
    // in the form without renaming its slot still compiles, but the button then does nothing.
    ui->setupUi(this);
    ui->pushButton_addconnection->setIcon(resourceIcon(QStringLiteral(":/core/images/plus.png")));
    ui->pushButton_remove->setIcon(resourceIcon(QStringLiteral(":/ico/16x16/edit-delete.png")));
    styleDock(ui->dockWidget_connections, QStringLiteral("rgb(155, 89, 182)"));
    styleDock(ui->dockWidget_dataobjects, QStringLiteral("rgb(46, 204, 113)"));
    styleDock(ui->dockWidget_reports, QStringLiteral("rgb(241, 196, 15)"));
    styleDock(ui->dockWidget_datasets, QStringLiteral("rgb(243, 156, 18)"));
    styleView(ui->treeView_iec61850, QStringLiteral("#e4f7ff"));
    styleView(ui->treeView_dataObjects, QStringLiteral("rgb(255, 214, 164)"));
    styleView(ui->treeView_reports, QStringLiteral("rgb(196, 200, 255)"));
    styleView(ui->treeView_dataSets, QStringLiteral("rgb(170, 255, 127)"));
    styleView(ui->treeView_datasetObjects, QStringLiteral("rgb(215, 255, 203)"));
    // The link opens a copy of the template this program carries.
    connect(ui->label, &QLabel::linkActivated, this,
            [] { WorkbookCells::openTemplateCopy(QString::fromLatin1(TemplatePath)); });

    connectionMenu = new QMenu(ui->treeView_iec61850);
    newDataObjectAction = connectionMenu->addAction(resourceIcon(QStringLiteral(":/codemodel/images/func.png")),
                                                    tr("Add DataObject"), this, &Iec61850TableForm::onNewDataObject);
    newDataSetAction = connectionMenu->addAction(resourceIcon(QStringLiteral(":/codemodel/images/enum.png")),
                                                 tr("Add Dataset"), this, &Iec61850TableForm::onNewDataSet);
    newReportAction = connectionMenu->addAction(resourceIcon(QStringLiteral(":/codemodel/images/var.png")),
                                                tr("Add Report"), this, &Iec61850TableForm::onNewReport);
    dataSetMenu = new QMenu(ui->treeView_dataSets);
    newDataSetObjectAction = dataSetMenu->addAction(resourceIcon(QStringLiteral(":/codemodel/images/class.png")),
                                                    tr("Add Dataset Object"), this,
                                                    &Iec61850TableForm::onNewDataSetObject);
    // Without this policy the views do not emit customContextMenuRequested, and the two menus
    // would not open.
    for (QTreeView *tree : {ui->treeView_iec61850, ui->treeView_dataSets})
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->treeView_iec61850, &QTreeView::customContextMenuRequested, this,
            &Iec61850TableForm::onCustomContextMenu);
    connect(ui->treeView_dataSets, &QTreeView::customContextMenuRequested, this,
            &Iec61850TableForm::onDataSetContextMenu);
    // The slots behind these five buttons also test isFilling(), directly or through readWorkbook,
    // so a click that still gets through during a fill changes nothing.
    setFillLockedButtons({ui->pushButton_addconnection, ui->pushButton_remove, ui->toolButton_browseFolder,
                          ui->toolButton_import, ui->toolButton_importConnection});
    // Has to come last: setProject calls updateAddActions, which uses the menu actions created
    // above, and it gives the views of the finished form their models.
    setProject(project);
}

Iec61850TableForm::~Iec61850TableForm()
{
    // An open cell editor is committed while this object is still a complete Iec61850TableForm.
    // The child widgets are destroyed later, by the base class, when the slots that store an edit
    // can no longer run. Deleting ui frees only the structure of pointers, not the widgets.
    commitCellInEdit(this);
    delete ui;
}

void Iec61850TableForm::setProject(LumaflwProjectCore *newProject)
{
    // The slots write to whatever table is current, so a binding left on the previous project's
    // models would send its edits to the wrong project. Setting the same project twice would also
    // run each slot twice per change.
    for (const QMetaObject::Connection &binding : qAsConst(bindings))
        disconnect(binding);
    bindings.clear();
    project = newProject;
    ProjectDataTree *tree = newProject ? newProject->projectTree() : nullptr;
    table = tree ? tree->iec61850Table : nullptr;
    setTableSet(table);
    setEnabled(table != nullptr);
    if (!table) {
        // Without a table the form stays visible but disabled, and its views let go of the models
        // of the project that was shown before.
        for (QTreeView *tree : findChildren<QTreeView *>())
            tree->setModel(nullptr);
        updateAddActions();
        return;
    }

    addTable(Kind::Connections, ui->treeView_iec61850);
    addTable(Kind::DataObjects, ui->treeView_dataObjects, Kind::Connections);
    addTable(Kind::DataSets, ui->treeView_dataSets, Kind::Connections);
    addTable(Kind::DataSetObjects, ui->treeView_datasetObjects, Kind::DataSets);
    addTable(Kind::Reports, ui->treeView_reports, Kind::Connections);
    // Nothing is chosen yet: no child rows.
    for (int kind : {Kind::DataObjects, Kind::DataSets, Kind::DataSetObjects, Kind::Reports}) {
        filter(kind)->setParentId(-1);
        filter(kind)->refilter();
    }
    // The first display is sorted by column 0, the connection id, whatever the sort box says;
    // later refreshes after an insertion use the box.
    refreshTables(0);

    using Slot = void (Iec61850TableForm::*)(QStandardItem *);
    // Indexed by table kind: the loop connects model(kind) to changed[kind], so the order here
    // must follow the values of the Table enumeration. If two entries were swapped, an edit in one
    // table would be stored as an edit of the other.
    const Slot changed[] = {&Iec61850TableForm::onConnectionsModelChanged, &Iec61850TableForm::onDataObjectModelChanged,
                            &Iec61850TableForm::onDataSetModelChanged, &Iec61850TableForm::onDataSetObjectModelChanged,
                            &Iec61850TableForm::onReportsModelChanged};
    for (int kind = 0; kind < 5; ++kind)
        bindings << connect(table->model(kind), &QStandardItemModel::itemChanged, this, changed[kind]);
    // A view gets a new selection model whenever its model is set, so these connections can only
    // be made after the tables were added, and they must be made again for each project.
    bindings << connect(ui->treeView_iec61850->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                        &Iec61850TableForm::itemSelected);
    bindings << connect(ui->treeView_iec61850->selectionModel(), &QItemSelectionModel::currentChanged, this,
                        &Iec61850TableForm::updateAddActions);
    // The selection model picks another current row while the removed rows still exist. Asking
    // once more when they are gone makes the menu actions match what is left, for example nothing
    // after the last connection was removed.
    bindings << connect(table->connectionsModel(), &QAbstractItemModel::rowsRemoved, this,
                        &Iec61850TableForm::updateAddActions);
    bindings << connect(ui->treeView_dataSets->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                        &Iec61850TableForm::dataSetSelected);
    updateAddActions();
}

void Iec61850TableForm::updateAddActions()
{
    // A negative id means that no connection is current. The three actions need one because their
    // rows are stored under it; the data set object action is left out here, as its parent is a
    // data set.
    const bool connectionChosen = table && currentId(Kind::Connections) >= 0;
    for (QAction *action : {newDataObjectAction, newDataSetAction, newReportAction})
        action->setEnabled(connectionChosen);
}

int Iec61850TableForm::sortIndex() const
{
    // The position in the sort box is used directly as a column number of the connections model,
    // so the entries of the box must stay in the order of the columns.
    return ui->comboBox_sortType->currentIndex();
}

// Brings headers, hidden columns, widths and sort order up to date after rows came in. The child
// tables get no sorting here; sortColumn concerns the connections alone.
void Iec61850TableForm::refreshTables(int sortColumn)
{
    if (!table)
        return;
    // Headers come with the first row: an empty model keeps no columns.
    for (int kind = 0; kind < 5; ++kind)
        if (table->model(kind)->columnCount() > 0) {
            QStringList labels;
            for (int column = 0; column < table->spec(kind).modelColumns.size(); ++column)
                labels << table->columnCaption(kind, column);
            table->model(kind)->setHorizontalHeaderLabels(labels);
        }
    // Columns 0 and 1 hold ids, for a report its own and that of its connection. Hiding has no
    // effect on a column that does not exist yet, so it is repeated at each refresh: a table that
    // was empty gets its columns only with its first row.
    for (int kind : {Kind::DataObjects, Kind::DataSets, Kind::DataSetObjects, Kind::Reports}) {
        view(kind)->hideColumn(0);
        view(kind)->hideColumn(1);
    }
    for (int kind : {Kind::Connections, Kind::DataObjects, Kind::DataSets, Kind::DataSetObjects, Kind::Reports})
        fitColumnWidths(view(kind));
    QStandardItemModel *connections = table->connectionsModel();
    // The sort box gives -1 when nothing is chosen, and a model without rows may have no columns
    // at all. Both cases end here, with the order left as it is.
    if (sortColumn < 0 || sortColumn >= connections->columnCount())
        return;
    // Numbers sort as numbers, texts as texts.
    const ModelTableSet::TableSpec &spec = table->spec(Kind::Connections);
    // The sort column counts the columns of the model, while textColumns lists columns of the
    // table, so the number is translated through modelColumns first. The role matters because as
    // text a port of 10000 would come before 502.
    const bool text = spec.textColumns.contains(spec.modelColumns.value(sortColumn));
    connections->setSortRole(text ? int(Qt::DisplayRole) : ModelTableSet::NumberRole);
    ui->treeView_iec61850->sortByColumn(sortColumn, Qt::AscendingOrder);
}

QStringList Iec61850TableForm::dataSetReferences() const
{
    QStringList references;
    // Reading through the filter instead of the model limits the list to the data sets of the
    // chosen connection. Column 2 holds the reference, after the two id columns.
    const DataFilterModel *sets = table ? filter(Kind::DataSets) : nullptr;
    if (!sets || currentId(Kind::Connections) < 0)
        return references;
    for (int row = 0; row < sets->rowCount(); ++row)
        references.append(sets->index(row, 2).data().toString());
    return references;
}

// ---- selection ----

void Iec61850TableForm::itemSelected(const QItemSelection &, const QItemSelection &)
{
    const int connection = currentId(Kind::Connections);
    // Done before the early return below, so that the actions are also switched off when no
    // connection is current any more.
    updateAddActions();
    if (connection < 0)
        return;
    showChildrenOf(Kind::Connections, connection);
    ui->treeView_datasetObjects->viewport()->update();
    ui->treeView_dataObjects->viewport()->update();
}

void Iec61850TableForm::dataSetSelected(const QItemSelection &, const QItemSelection &)
{
    const int dataSet = currentId(Kind::DataSets);
    if (dataSet < 0)
        return;
    showChildrenOf(Kind::DataSets, dataSet);
    ui->treeView_datasetObjects->viewport()->update();
}

// ---- adding ----

void Iec61850TableForm::on_pushButton_addconnection_clicked()
{
    if (!table || isFilling())
        return;
    NewIEC61850ConnectionDialog dialog(project->projectTree(), this);
    // A row sent by addRow is inserted while the dialog is still open, so one dialog can add
    // several connections. Accepting it inserts the row it holds at that moment.
    connect(&dialog, &NewIEC61850ConnectionDialog::addRow, this, &Iec61850TableForm::insertRow);
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        insertRow(dialog.getRow());
}

void Iec61850TableForm::onNewDataObject()
{
    if (!table || currentId(Kind::Connections) < 0)
        return;
    NewDataObjectDialog dialog(project->projectTree(), this);
    connect(&dialog, &NewDataObjectDialog::addRow, this, &Iec61850TableForm::insertDataObjectRow);
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        insertDataObjectRow(dialog.getRow());
}

void Iec61850TableForm::onNewDataSet()
{
    if (!table || currentId(Kind::Connections) < 0)
        return;
    NewDataSetDialog dialog(project->projectTree(), this);
    connect(&dialog, &NewDataSetDialog::addRow, this, &Iec61850TableForm::insertDataSetRow);
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        insertDataSetRow(dialog.getRow());
}

void Iec61850TableForm::onNewReport()
{
    if (!table || currentId(Kind::Connections) < 0)
        return;
    // Read now: the datasets may have changed since the connection was chosen.
    NewReportDialog dialog(project->projectTree(), dataSetReferences(), this);
    connect(&dialog, &NewReportDialog::addRow, this, &Iec61850TableForm::insertReportRow);
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        insertReportRow(dialog.getRow());
}

void Iec61850TableForm::onNewDataSetObject()
{
    if (!table)
        return;
    NewDatasetObjectDialog dialog(project->projectTree(), this);
    connect(&dialog, &NewDatasetObjectDialog::addRow, this, &Iec61850TableForm::insertDataSetObjectRow);
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        insertDataSetObjectRow(dialog.getRow());
}

void Iec61850TableForm::insertRow(pIEC61850_ConnectionRow_t row)
{
    table->addConnectionRow(row);
    // The refresh labels the columns that a first row brings with it and sorts the new connection
    // into its place.
    refreshTables(sortIndex());
}

void Iec61850TableForm::editRow(pIEC61850_ConnectionRow_t row)
{
    table->updateConnectionRow(row);
}

void Iec61850TableForm::insertDataObjectRow(pIEC61850_DataObjectRow_t row)
{
    // The parent is read when the row arrives, not when the dialog opened, and replaces whatever
    // con_id the dialog filled in. The test is repeated for the same reason: onNewDataObject
    // checked an earlier moment.
    row.con_id = currentId(Kind::Connections);
    if (row.con_id < 0)
        return;
    table->addDataObjectRow(row);
    refreshTables(sortIndex());
}

void Iec61850TableForm::insertDataSetRow(pIEC61850_DataSetRow_t row)
{
    row.con_id = currentId(Kind::Connections);
    if (row.con_id < 0)
        return;
    table->addDataSetRow(row);
    refreshTables(sortIndex());
}

void Iec61850TableForm::insertDataSetObjectRow(pIEC61850_DataSetObjectRow_t row)
{
    row.ds_id = currentId(Kind::DataSets);
    // onNewDataSetObject opens its dialog without looking for a data set, so this is where a
    // missing one is noticed. The row is dropped and the user is told why.
    if (row.ds_id < 0) {
        warn(tr("No Datasets"), tr("There are no datasets.\nAdd a dataset to be able to add a dataset object."));
        return;
    }
    table->addDataSetObjectRow(row);
    refreshTables(sortIndex());
}

void Iec61850TableForm::insertReportRow(pIEC61850_ReportRow_t row)
{
    row.con_id = currentId(Kind::Connections);
    if (row.con_id < 0)
        return;
    table->addReportRow(row);
    refreshTables(sortIndex());
}

void Iec61850TableForm::editReportRow(pIEC61850_ReportRow_t row)
{
    table->updateReportRow(row);
}

// ---- editing ----

pIEC61850_ConnectionRow_t Iec61850TableForm::connectionRowAt(const QModelIndex &index) const
{
    pIEC61850_ConnectionRow_t row;
    // The row of the view is taken as the row of the model, without the mapping that reportRowAt
    // needs. This holds only as long as the connections view shows the model itself and not a
    // filter over it.
    const int r = index.row();
    row.con_id = int(table->cell(Kind::Connections, r, 0));
    row.con_name = table->cellText(Kind::Connections, r, 1);
    row.ip_address = table->cellText(Kind::Connections, r, 2);
    // The casts to the narrower fields check nothing, so the cells must already hold fitting
    // values: a port below 65536, an interface type below 256.
    row.port_number = quint16(table->cell(Kind::Connections, r, 3));
    row.interface_type = quint8(table->cell(Kind::Connections, r, 4));
    row.connect_command = quint32(table->cell(Kind::Connections, r, 5));
    return row;
}

pIEC61850_ReportRow_t Iec61850TableForm::reportRowAt(const QModelIndex &index) const
{
    // The view counts only the rows its filter lets through. If the chosen connection owns source
    // rows 4 and 7, the second visible report is view row 1 but source row 7; using 1 directly
    // would edit another connection's report.
    const int r = filter(Kind::Reports)->mapToSource(index).row();
    pIEC61850_ReportRow_t row;
    row.rep_id = int(table->cell(Kind::Reports, r, 0));
    row.con_id = int(table->cell(Kind::Reports, r, 1));
    row.report_reference = table->cellText(Kind::Reports, r, 2);
    row.dataset = quint8(table->cell(Kind::Reports, r, 3));
    row.trigger_type = quint8(table->cell(Kind::Reports, r, 4));
    row.period = quint16(table->cell(Kind::Reports, r, 5));
    row.reportendis_block = quint16(table->cell(Kind::Reports, r, 6));
    row.options = quint32(table->cell(Kind::Reports, r, 7));
    return row;
}

void Iec61850TableForm::on_treeView_iec61850_doubleClicked(const QModelIndex &index)
{
    if (!table || index.row() < 0)
        return;
    NewIEC61850ConnectionDialog dialog(project->projectTree(), this);
    dialog.setButtonPage(1);
    // The dialog starts from the stored row, id included, and nothing is written unless it is
    // accepted. Unlike when adding, addRow is not connected.
    dialog.setRow(connectionRowAt(index));
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        table->updateConnectionRow(dialog.getRow());
}

void Iec61850TableForm::on_treeView_reports_doubleClicked(const QModelIndex &index)
{
    if (!table || index.row() < 0)
        return;
    NewReportDialog dialog(project->projectTree(), dataSetReferences(), this);
    dialog.setButtonPage(1);
    dialog.setRow(reportRowAt(index));
    if (UserPrompt::exec(dialog) == QDialog::Accepted)
        table->updateReportRow(dialog.getRow());
}

void Iec61850TableForm::onConnectionsModelChanged(QStandardItem *item)
{
    // Needs no test for a missing table: this binding is made only when there is one, and
    // setProject removes it before it changes the pointer. The same goes for the four slots that
    // follow.
    table->updateDatabaseTableModelitem(Kind::Connections, item);
}

void Iec61850TableForm::onDataObjectModelChanged(QStandardItem *item)
{
    table->updateDatabaseTableModelitem(Kind::DataObjects, item);
}

void Iec61850TableForm::onDataSetModelChanged(QStandardItem *item)
{
    table->updateDatabaseTableModelitem(Kind::DataSets, item);
}

void Iec61850TableForm::onDataSetObjectModelChanged(QStandardItem *item)
{
    table->updateDatabaseTableModelitem(Kind::DataSetObjects, item);
}

void Iec61850TableForm::onReportsModelChanged(QStandardItem *item)
{
    table->updateDatabaseTableModelitem(Kind::Reports, item);
}

// ---- menus, view, removal ----

void Iec61850TableForm::onCustomContextMenu(const QPoint &point)
{
    // exec returns only after the menu has closed, and the slot of the chosen action, its dialog
    // included, runs inside it. Until then the tree's own signals are held back; those of its
    // selection model are a different object's and still arrive.
    const QSignalBlocker blocker(ui->treeView_iec61850);
    // The signal gives the position relative to the viewport, not to the whole tree with its
    // header, so the viewport has to do the conversion.
    connectionMenu->exec(ui->treeView_iec61850->viewport()->mapToGlobal(point));
}

void Iec61850TableForm::onDataSetContextMenu(const QPoint &point)
{
    const QSignalBlocker blocker(ui->treeView_dataSets);
    dataSetMenu->exec(ui->treeView_dataSets->viewport()->mapToGlobal(point));
}

void Iec61850TableForm::on_pushButton_resetView_clicked()
{
    resetDocks({ui->dockWidget_connections, ui->dockWidget_dataobjects, ui->dockWidget_datasets,
                ui->dockWidget_reports});
}

void Iec61850TableForm::on_pushButton_remove_clicked()
{
    if (table && !isFilling())
        removeSelectedRows(Kind::Connections);
}

// ---- workbook ----

void Iec61850TableForm::on_toolButton_browseFolder_clicked()
{
    if (!table || isFilling())
        return;
    const QString fileName = UserPrompt::getSaveFileName(
        tr("Export IEC61850 Data"), QDir::homePath() + QStringLiteral("/exportiec61850.xlsx"), tr("Excel File (*.xlsx)"));
    if (!fileName.isEmpty())
        exportTables(fileName);
}

bool Iec61850TableForm::exportTables(const QString &fileName)
{
    // Relies on the caller for the checks that a table exists and that no fill is running.
    return exchangeWorkbook().write(table, project ? project->projectTree() : nullptr, fileName, ui->loadingBar, this);
}

// Gives back a reader holding the whole workbook, or null when a fill is running, the user
// cancelled or the file was refused. The caller has to release the reader; importTables and
// importConnections do so at their end.
ImportIEC61850FromExcell *Iec61850TableForm::readWorkbook()
{
    if (!table || isFilling())
        return nullptr;
    const QString fileName = UserPrompt::getOpenFileName(tr("Open IEC61850 Import Data"),
                                                         QDir::homePath() + QStringLiteral("/importIEC61850.xlsx"),
                                                         tr("Excel File (*.xlsx)"));
    if (fileName.isEmpty())
        return nullptr;
    auto *reader = new ImportIEC61850FromExcell(project, nullptr);
    // The file is read completely before any table is cleared or extended, which is why a refused
    // workbook leaves the project as it was.
    if (!reader->importFile(fileName)) {
        warn(QStringLiteral("Halvorix"),
             tr("%1 is not an IEC61850 workbook (%2). The tables are kept.")
                 .arg(QDir::toNativeSeparators(fileName), reader->refusal()));
        reader->deleteLater();
        return nullptr;
    }
    return reader;
}

void Iec61850TableForm::on_toolButton_import_clicked()
{
    if (ImportIEC61850FromExcell *reader = readWorkbook())
        importTables(reader);
}

// Replaces all tables with the content of the workbook and keeps its ids. Links between rows
// therefore need no translation: a report with con_id 3 still belongs to the connection stored as
// 3.
void Iec61850TableForm::importTables(ImportIEC61850FromExcell *reader)
{
    importRows([this, reader] {
        // Must come before the first row is added, since the workbook's ids could otherwise meet
        // rows that already use them.
        clearAllTables();
        int rejected = 0;
        for (const pIEC61850_ConnectionRow_t &row : reader->connections())
            rejected += refused(table->addConnectionRowWithId(row, row.con_id));
        for (const pIEC61850_ReportRow_t &row : reader->reports())
            rejected += refused(table->addReportRowWithId(row, row.rep_id));
        for (const pIEC61850_DataSetRow_t &row : reader->dataSets())
            rejected += refused(table->addDataSetRowWithId(row, row.ds_id));
        for (const pIEC61850_DataObjectRow_t &row : reader->dataObjects())
            rejected += refused(table->addDataObjectRowWithId(row, row.do_id));
        for (const pIEC61850_DataSetObjectRow_t &row : reader->dataSetObjects())
            rejected += refused(table->addDataSetObjectRowWithId(row, row.dso_id));
        return rejected;
    });
    // Released only after importRows has returned, because the function passed to it reads the
    // rows through this pointer.
    reader->deleteLater();
}

void Iec61850TableForm::on_toolButton_importConnection_clicked()
{
    if (ImportIEC61850FromExcell *reader = readWorkbook())
        importConnections(reader);
}

void Iec61850TableForm::importConnections(ImportIEC61850FromExcell *reader)
{
    // Fresh ids: a child follows its parent to wherever the parent was stored.
    importRows([this, reader] {
        // These map workbook ids to the ids the rows were stored under. If connection 3 of the
        // workbook is stored as 12, a report with con_id 3 is imported with con_id 12. Parents
        // must therefore be imported before their children.
        QHash<int, int> connections;
        QHash<int, int> dataSets;
        // When two connections in the workbook share an id, the later one replaces the earlier in
        // the map, and all children with that id go to the later one.
        for (const pIEC61850_ConnectionRow_t &row : reader->connections())
            connections.insert(row.con_id, table->importConnectionRow(row, row.con_id));
        // Taken by value, unlike in importTables, because the parent id is changed before the row
        // is stored.
        for (pIEC61850_ReportRow_t row : reader->reports()) {
            // A report whose connection is not in the workbook gets 0 as its parent id.
            row.con_id = connections.value(row.con_id, 0);
            table->importReportRow(row, row.rep_id);
        }
        for (pIEC61850_DataSetRow_t row : reader->dataSets()) {
            // The objects of a data set refer to it by its workbook id, so that id is the key, and
            // the stored id is the value looked up in the last loop.
            const int workbookId = row.ds_id;
            row.con_id = connections.value(row.con_id, 0);
            dataSets.insert(workbookId, table->importDataSetRow(row, row.ds_id));
        }
        for (pIEC61850_DataObjectRow_t row : reader->dataObjects()) {
            row.con_id = connections.value(row.con_id, 0);
            table->importDataObjectRow(row, row.do_id);
        }
        for (pIEC61850_DataSetObjectRow_t row : reader->dataSetObjects()) {
            row.ds_id = dataSets.value(row.ds_id, 0);
            table->importDataSetObjectRow(row, row.dso_id);
        }
        return 0;
    });
    reader->deleteLater();
}
