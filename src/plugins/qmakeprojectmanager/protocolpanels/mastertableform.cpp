/*
 * Shows a protocol master as three linked tables, connections, slaves and data objects, where
 * choosing a row in one filters the next. The base form holds the widgets, selection, sorting and
 * guards, while the IEC103 and DNP3 forms supply the table set through tablesOf() and the dialogs
 * that add or edit rows. Binding happens in setProject(), called at the end of each derived
 * constructor, and every later slot works on the table set found there. A new child row takes its
 * parent id from the current selection, and a cell changed in a view reaches the table set through
 * the model's itemChanged signal. The IEC103 form can also write its tables to a workbook and
 * replace them from one.
 */
#include "protocolpanels/mastertableform.h"

#include "databasepanels/celledit.h"
#include "ui_mastertableform.h"

#include "protocolpanels/workbookexport.h"

#include "databasepanels/importiec103fromexcell.h"
#include "databasepanels/workbookcells.h"

#include "database/datafiltermodel.h"
#include "masters/dnp3mastertabledata.h"
#include "masters/iec103mastertabledata.h"
#include "masters/masterrowdialogs.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "userprompt/userprompt.h"

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>

namespace {

// One list per sort box, in the order connections, slaves, data objects. The position of an entry
// is passed to sortView() as the model column, so entries may not be reordered on their own: "IP
// Address" at position 1 sorts connections by column 1, the same column itemSelected() reads for
// the dock title.
const QStringList SortEntries[] = {
    {"cId", "IP Address", "Port No", "MediaType", "Master Address", "Slave Address"},
    {"Id", "cId", "Object Address", "Object Type", "Result Block", "Status Block", "Trig Block"},
    {"Id", "cId", "Object Address", "Object Type", "Result Block", "Status Block", "Trig Block"},
};

// Stands in the dock titles until a row is chosen for the first time.
const QString NoneChosen = QStringLiteral("---");

} // namespace

// Builds only what needs no project. Binding is left to the derived constructors because
// tablesOf() is virtual, and a call from here would not reach their overrides.
MasterTableForm::MasterTableForm(const Descriptor &descriptor, QWidget *parent)
    : ProtocolTablePanel(parent)
    , ui(new Ui::MasterTableForm)
    , m_descriptor(descriptor)
{
    ui->setupUi(this);
    // Renaming comes after setupUi(), so the object name differs per master while the ui member
    // keeps its name. Slots matched by object name were already connected inside setupUi(), which
    // is why this view's signals are connected by hand below.
    ui->treeView_IEC103Master->setObjectName(QLatin1String(descriptor.connectionsView));
    ui->dockWidget_connections->setWindowTitle(tr(descriptor.connectionsTitle));
    ui->dockWidget_slaves->setWindowTitle(tr("Slaves for IP :  %1").arg(NoneChosen));
    ui->dockWidget_dataobjects->setWindowTitle(tr("Data Objects for Slave Address:  %1").arg(NoneChosen));
    ui->pushButton_addSlave->setText(tr(descriptor.addSlaveText));
    ui->pushButton_removeSlave->setText(tr(descriptor.removeSlaveText));
    const QString colour = QLatin1String(descriptor.connectionsColour);
    ui->widget->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour));
    ui->widget_2->setStyleSheet(QStringLiteral("background-color: rgb(255, 213, 44);"));
    ui->widget_5->setStyleSheet(QStringLiteral("background-color: rgb(46, 204, 113);"));
    styleDock(ui->dockWidget_connections, colour);
    styleDock(ui->dockWidget_slaves, QStringLiteral("rgb(255, 213, 44)"));
    styleDock(ui->dockWidget_dataobjects, QStringLiteral("rgb(46, 204, 113)"));
    styleView(ui->treeView_IEC103Master, QStringLiteral("#e4f7ff"));
    styleView(ui->treeView_slaves, QStringLiteral("rgb(255, 214, 164)"));
    styleView(ui->treeView_dataObjects, QStringLiteral("rgb(255, 214, 164)"));
    QComboBox *const boxes[] = {ui->comboBox_sortType, ui->comboBox_sortType_slaves, ui->comboBox_sortType_dataobjects};
    for (int i = 0; i < 3; ++i) {
        // Filling an empty combo box moves its current index from -1 to 0 and emits
        // currentIndexChanged. The blocker keeps that from starting a sort before any table is
        // bound.
        const QSignalBlocker blocker(boxes[i]);
        boxes[i]->addItems(SortEntries[i]);
    }
    const QIcon plus = resourceIcon(QStringLiteral(":/core/images/plus.png"));
    const QIcon remove = resourceIcon(QStringLiteral(":/ico/16x16/edit-delete.png"));
    for (QPushButton *button : {ui->pushButton_addconnection, ui->pushButton_addSlave, ui->pushButton_adddataobject})
        button->setIcon(plus);
    for (QPushButton *button : {ui->pushButton_remove, ui->pushButton_removeSlave, ui->pushButton_removedataobject})
        button->setIcon(remove);
    // Only masters with a workbook show the exchange row.
    for (QWidget *exchange : std::initializer_list<QWidget *>{ui->toolButton_browseFolder, ui->loadingBar,
                                                              ui->toolButton_import, ui->label})
        exchange->hide();
    // The add and remove buttons for data objects are left out of this list, since
    // updateObjectButtons() sets their state from the chosen slave.
    setFillLockedButtons({ui->pushButton_addconnection, ui->pushButton_remove, ui->pushButton_addSlave,
                          ui->pushButton_removeSlave, ui->toolButton_browseFolder, ui->toolButton_import});

    m_contextMenu = new QMenu(ui->treeView_IEC103Master);
    m_contextMenu->addAction(resourceIcon(QStringLiteral(":/codemodel/images/func.png")), tr("Add DataObject"), this,
                             &MasterTableForm::onNewDataObject);
    ui->treeView_IEC103Master->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->treeView_IEC103Master, &QTreeView::customContextMenuRequested, this,
            &MasterTableForm::onCustomContextMenu);
    // These connections are to the views themselves, so they outlast a change of model and are
    // made once, unlike the ones setProject() keeps in m_bindings.
    connect(ui->treeView_IEC103Master, &QTreeView::doubleClicked, this,
            [this](const QModelIndex &index) { editAt(Connections, index); });
    connect(ui->treeView_slaves, &QTreeView::doubleClicked, this,
            [this](const QModelIndex &index) { editAt(Slaves, index); });
    connect(ui->treeView_dataObjects, &QTreeView::doubleClicked, this,
            [this](const QModelIndex &index) { editAt(DataObjects, index); });
}

MasterTableForm::~MasterTableForm()
{
    // Must come before the members go away: an open cell editor belongs to one of the views, and a
    // value it commits travels through itemChanged to the table set. Deleting ui frees only the
    // struct of pointers; the widgets are children of the form and go with it.
    commitCellInEdit(this);
    delete ui;
}

// Lets a derived form show and connect the widgets the constructor hid, without access to ui.
MasterTableForm::ExchangeWidgets MasterTableForm::exchangeWidgets() const
{
    return {ui->toolButton_browseFolder, ui->toolButton_import, ui->loadingBar, ui->label};
}

LumaflwProjectCore *MasterTableForm::project() const
{
    return m_project;
}

// Null as long as no project is bound, so the dialogs and the export get the tree of the current
// project or nothing.
const ProjectDataTree *MasterTableForm::projectTree() const
{
    return m_project ? m_project->projectTree() : nullptr;
}

// Can be called again for another project or with null. The old connections go first, so no signal
// from the previous models arrives while the members change; a null project, or one without this
// master's tables, leaves the form disabled with empty views.
void MasterTableForm::setProject(LumaflwProjectCore *project)
{
    for (const QMetaObject::Connection &binding : qAsConst(m_bindings))
        disconnect(binding);
    m_bindings.clear();
    m_project = project;
    // Resolves to the derived class's table set. All further work depends on this pointer, not on
    // the project, so a project whose tree has no such table is treated like no project.
    m_tables = project ? tablesOf(project->projectTree()) : nullptr;
    setTableSet(m_tables);
    setEnabled(m_tables != nullptr);
    if (!m_tables) {
        for (QTreeView *view : {ui->treeView_IEC103Master, ui->treeView_slaves, ui->treeView_dataObjects})
            view->setModel(nullptr);
        return;
    }
    // The third argument names the parent table, which gives the chain connections, slaves, data
    // objects. The selection handlers rely on it when they filter a child table by the id of the
    // chosen parent row.
    addTable(Connections, ui->treeView_IEC103Master);
    addTable(Slaves, ui->treeView_slaves, Connections);
    addTable(DataObjects, ui->treeView_dataObjects, Slaves);
    refreshTables(0);
    using Slot = void (MasterTableForm::*)(QStandardItem *);
    // Indexed by table kind in the loop below, so the order must stay Connections, Slaves,
    // DataObjects.
    const Slot changed[] = {&MasterTableForm::onConnectionsModelChanged, &MasterTableForm::onSlaveModelChanged,
                            &MasterTableForm::onDataObjectModelChanged};
    for (int kind = 0; kind < 3; ++kind)
        m_bindings << connect(m_tables->model(kind), &QStandardItemModel::itemChanged, this, changed[kind]);
    // A view gets a new selection model whenever a model is set on it, so this has to follow
    // addTable() and be repeated on each binding.
    m_bindings << connect(ui->treeView_IEC103Master->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                          &MasterTableForm::itemSelected);
    m_bindings << connect(ui->treeView_slaves->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                          &MasterTableForm::itemSlaveSelected);
    // Removing the chosen slave can leave no current slave, and the buttons for data objects must
    // follow that as well as a change of selection.
    m_bindings << connect(m_tables->model(Slaves), &QAbstractItemModel::rowsRemoved, this,
                          &MasterTableForm::updateObjectButtons);
    updateObjectButtons();
}

// Renews the captions and column widths of all three tables but sorts only the connections; slaves
// and data objects keep the order chosen in their own boxes. Does nothing while no table set is
// bound.
void MasterTableForm::refreshTables(int sortColumn)
{
    if (!m_tables)
        return;
    for (int kind = 0; kind < 3; ++kind) {
        QStringList labels;
        for (int column = 0; column < m_tables->spec(kind).modelColumns.size(); ++column)
            labels << m_tables->columnCaption(kind, column);
        m_tables->model(kind)->setHorizontalHeaderLabels(labels);
    }
    for (QTreeView *view : {ui->treeView_IEC103Master, ui->treeView_slaves, ui->treeView_dataObjects})
        fitColumnWidths(view);
    sortView(Connections, sortColumn);
}

// A column outside the model, such as the -1 of a combo box without a current entry, is ignored.
void MasterTableForm::sortView(int kind, int column)
{
    QStandardItemModel *model = m_tables ? m_tables->model(kind) : nullptr;
    if (!model || column < 0 || column >= model->columnCount())
        return;
    // Numbers sort as numbers, texts as texts.
    const ModelTableSet::TableSpec &spec = m_tables->spec(kind);
    // The column's name, not its position, decides the role. Sorted by display text, "10" would
    // come before "9"; with NumberRole 9 comes first.
    const int role = spec.textColumns.contains(spec.modelColumns.value(column)) ? int(Qt::DisplayRole)
                                                                                 : ModelTableSet::NumberRole;
    // A filtered view shows the proxy, and the proxy does the sorting, so the role must be set
    // there; an unfiltered view sorts the model directly. Either way the role is set before
    // sortByColumn() so that the sort uses it.
    if (DataFilterModel *tableFilter = filter(kind))
        tableFilter->setSortRole(role);
    else
        model->setSortRole(role);
    view(kind)->sortByColumn(column, Qt::AscendingOrder);
}

void MasterTableForm::on_comboBox_sortType_currentIndexChanged(int index)
{
    // The box index is the column: choosing the third entry, "Port No", sorts by column 2.
    sortView(Connections, index);
}

void MasterTableForm::on_comboBox_sortType_slaves_currentIndexChanged(int index)
{
    sortView(Slaves, index);
}

void MasterTableForm::on_comboBox_sortType_dataobjects_currentIndexChanged(int index)
{
    sortView(DataObjects, index);
}

// ---- selection ----

void MasterTableForm::itemSelected(const QItemSelection &, const QItemSelection &)
{
    // Without a current connection the handler leaves the slaves, the filter and the title as they
    // were.
    const int row = currentSourceRow(Connections);
    if (row < 0)
        return;
    // Narrows the slaves to this connection. The data objects are then emptied too, because those
    // on show belong to a slave of the connection chosen before.
    showChildrenOf(Connections, currentConnectionId());
    // No slave is chosen: an id no slave has.
    filter(DataObjects)->setParentId(0xFFFA);
    filter(DataObjects)->refilter();
    // Comes after the filters, since a slave that was current may no longer be on show under the
    // new connection.
    updateObjectButtons();
    ui->dockWidget_slaves->setWindowTitle(tr("Slaves for IP :  %1").arg(m_tables->cellText(Connections, row, 1)));
}

void MasterTableForm::itemSlaveSelected(const QItemSelection &, const QItemSelection &)
{
    // Runs before the early return, so that losing the current slave also switches the buttons
    // off.
    updateObjectButtons();
    const int row = currentSourceRow(Slaves);
    if (row < 0)
        return;
    showChildrenOf(Slaves, currentSlaveId());
    ui->dockWidget_dataobjects->setWindowTitle(
        tr("Data Objects for Slave Address :  %1").arg(m_tables->cellText(Slaves, row, 2)));
}

void MasterTableForm::updateObjectButtons()
{
    // A negative id means no slave is chosen. Both buttons depend on it, because data objects are
    // shown and added only under a slave.
    const bool slaveChosen = m_tables && currentSlaveId() >= 0;
    ui->pushButton_adddataobject->setEnabled(slaveChosen);
    ui->pushButton_removedataobject->setEnabled(slaveChosen);
}

// ---- adding, editing, removing ----

void MasterTableForm::on_pushButton_addconnection_clicked()
{
    // No rows are added by hand while the tables are being filled; the other add and remove slots
    // keep the same rule.
    if (m_tables && !isFilling())
        addConnection();
}

void MasterTableForm::on_pushButton_addSlave_clicked()
{
    // The chosen connection is not tested here: insertSlaveRow() looks it up when the row arrives
    // and drops the row if there is none.
    if (m_tables && !isFilling())
        addSlave();
}

void MasterTableForm::on_pushButton_adddataobject_clicked()
{
    if (m_tables && !isFilling() && currentConnectionId() >= 0)
        addDataObject();
}

void MasterTableForm::onNewDataObject()
{
    // The menu opens on the connections view, yet the new object goes under the current slave.
    // insertDataObjectRow() checks that one is chosen.
    if (m_tables && !isFilling())
        addDataObject();
}

// Run after each row added by hand, so the new connection takes its place in the order the sort
// box shows.
void MasterTableForm::afterAdd()
{
    refreshTables(ui->comboBox_sortType->currentIndex());
}

// Turns a position in a view into a row of the source model, which is what the edit methods read
// their cells from. If the filter shows only source rows 4 and 7, a double-click on the second
// line arrives as row 1 and must be edited as row 7; without the mapping another record would be
// changed.
void MasterTableForm::editAt(int kind, const QModelIndex &index)
{
    if (!m_tables || !index.isValid())
        return;
    DataFilterModel *tableFilter = filter(kind);
    const int row = tableFilter ? tableFilter->mapToSource(index).row() : index.row();
    if (kind == Connections)
        editConnection(row);
    else if (kind == Slaves)
        editSlave(row);
    else
        editDataObject(row);
}

void MasterTableForm::removeRows(int kind)
{
    if (m_tables && !isFilling())
        removeSelectedRows(kind);
}

void MasterTableForm::on_pushButton_remove_clicked()
{
    removeRows(Connections);
}

void MasterTableForm::on_pushButton_removeSlave_clicked()
{
    removeRows(Slaves);
}

void MasterTableForm::on_pushButton_removedataobject_clicked()
{
    removeRows(DataObjects);
}

void MasterTableForm::onCustomContextMenu(const QPoint &point)
{
    // Holds back the view's own signals, such as doubleClicked, while the menu runs its event
    // loop. The menu's action and the selection model are separate objects and still emit.
    const QSignalBlocker blocker(ui->treeView_IEC103Master);
    // For a scroll area the requested point is in viewport coordinates, so mapping it through the
    // view itself would shift the menu by the header and frame.
    m_contextMenu->exec(ui->treeView_IEC103Master->viewport()->mapToGlobal(point));
}

void MasterTableForm::onConnectionsModelChanged(QStandardItem *item)
{
    // Needs no test for null: this slot is connected only while a table set is bound, and
    // setProject() disconnects it before replacing m_tables. The same holds for the two slots
    // below.
    m_tables->updateDatabaseTableModelitem(Connections, item);
}

void MasterTableForm::onSlaveModelChanged(QStandardItem *item)
{
    m_tables->updateDatabaseTableModelitem(Slaves, item);
}

void MasterTableForm::onDataObjectModelChanged(QStandardItem *item)
{
    m_tables->updateDatabaseTableModelitem(DataObjects, item);
}

// ---- the two masters ----

namespace {

// The marked texts are only collected for translation here, under the context "MasterTableForm";
// the base constructor translates them with tr(). The object name and the colour are used as they
// are.
const MasterTableForm::Descriptor Iec103 = {
    "treeView_IEC103Master",
    QT_TRANSLATE_NOOP("MasterTableForm", "IEC103 Master Connections"),
    "rgb(200, 135, 200)",
    QT_TRANSLATE_NOOP("MasterTableForm", "Add Slave"),
    QT_TRANSLATE_NOOP("MasterTableForm", "Remove Slave"),
};

// The two button texts go on the slave buttons, so in this form "Add Object" runs addSlave() and
// "Remove Object" removes slave rows.
const MasterTableForm::Descriptor Dnp3 = {
    "treeView_dnp3Master",
    QT_TRANSLATE_NOOP("MasterTableForm", "DNP3 Master Connections"),
    "rgb(155, 89, 182)",
    QT_TRANSLATE_NOOP("MasterTableForm", "Add Object"),
    QT_TRANSLATE_NOOP("MasterTableForm", "Remove Object"),
};

} // namespace

namespace {
// Path inside the program's resources, used both for the copy the link opens and for the workbook
// the export writes.
const char Iec103TemplatePath[] = ":/templates/import_template_iec103.xlsx";
} // namespace

IEC103MasterTableForm::IEC103MasterTableForm(LumaflwProjectCore *project, QWidget *parent)
    : MasterTableForm(Iec103, parent)
{
    // Resources linked in from a static library are not registered by themselves, and the template
    // path could then not be opened.
    Q_INIT_RESOURCE(templates);
    const ExchangeWidgets exchange = exchangeWidgets();
    for (QWidget *widget : std::initializer_list<QWidget *>{exchange.exportButton, exchange.importButton,
                                                            exchange.bar, exchange.link})
        widget->show();
    exchange.link->setTextFormat(Qt::RichText);
    // The href is only a marker, not an address. QLabel reports the click through linkActivated,
    // and the handler below ignores the link's text.
    exchange.link->setText(tr("<html><head/><body><p>Use <a href=\"template\"><span style=\" text-decoration: "
                              "underline; color:#0000ff;\">this</span></a> template to import data</p></body></html>"));
    // The link opens a copy of the template this program carries.
    connect(exchange.link, &QLabel::linkActivated, this,
            [] { WorkbookCells::openTemplateCopy(QString::fromLatin1(Iec103TemplatePath)); });
    // The base's form is bound before this class exists: its slots are connected here.
    connect(exchange.exportButton, &QAbstractButton::clicked, this,
            &IEC103MasterTableForm::on_toolButton_browseFolder_clicked);
    connect(exchange.importButton, &QAbstractButton::clicked, this, &IEC103MasterTableForm::on_toolButton_import_clicked);
    // Last, when the object is already an IEC103MasterTableForm and tablesOf() returns its table
    // set.
    setProject(project);
}

namespace {

using Cell = WorkbookExport::Cell;

// Blocks travel as line labels; parity stays out (the template has no column for it);
// function_type goes under the header "object_type".
const WorkbookExport &iec103Workbook()
{
    // Built once, on the first export. Each cell list describes the columns of its sheet by
    // position, starting at column 0: in Slaves, columns 5 to 7 are labels and the rest numbers,
    // while DataObjects has two more numbers after its labels. A changed column order in the
    // tables must be matched here. The function turns a row count into a whole share of 100, so 4
    // rows give 25 and an empty table gives 100.
    static const WorkbookExport workbook(
        QString::fromLatin1(Iec103TemplatePath),
        {{QStringLiteral("Connections"), MasterTableForm::Connections,
          {Cell::Number, Cell::Text, Cell::Number, Cell::Number, Cell::Number, Cell::Number}},
         {QStringLiteral("Slaves"), MasterTableForm::Slaves,
          {Cell::Number, Cell::Number, Cell::Number, Cell::Number, Cell::Number, Cell::Label, Cell::Label,
           Cell::Label}},
         {QStringLiteral("DataObjects"), MasterTableForm::DataObjects,
          {Cell::Number, Cell::Number, Cell::Number, Cell::Number, Cell::Number, Cell::Label, Cell::Label,
           Cell::Label, Cell::Number, Cell::Number}}},
        // An empty table would divide by zero.
        [](int rows) { return rows ? 100 / rows : 100; }, QStringLiteral("IEC103MasterTableForm:>export error"));
    return workbook;
}

} // namespace

void IEC103MasterTableForm::on_toolButton_browseFolder_clicked()
{
    if (!tables() || isFilling())
        return;
    const QString fileName = UserPrompt::getSaveFileName(
        tr("Export IEC103 Data"), QDir::homePath() + QStringLiteral("/exportiec103.xlsx"), tr("Excel File (*.xlsx)"));
    // An empty name means the dialog was cancelled.
    if (!fileName.isEmpty())
        start_export(fileName);
}

// Separate from the slot so that an export can run with a given path and no file dialog; the
// result of the write is passed on to the caller.
bool IEC103MasterTableForm::start_export(const QString &fileName)
{
    return iec103Workbook().write(tables(), projectTree(), fileName, exchangeWidgets().bar, this);
}

void IEC103MasterTableForm::on_toolButton_import_clicked()
{
    if (!tables() || isFilling())
        return;
    const QString fileName = UserPrompt::getOpenFileName(
        tr("Open IEC103 Import Data"), QDir::homePath() + QStringLiteral("/importiec103.xlsx"), tr("Excel File (*.xlsx)"));
    if (fileName.isEmpty())
        return;
    ImportIEC103FromExcell reader(project(), nullptr);
    // The whole file is read before any table is touched, so a refused workbook leaves the current
    // rows in place.
    if (!reader.importFile(fileName)) {
        warn(QStringLiteral("Halvorix"),
             tr("%1 is not an IEC103 workbook (%2). The tables are kept.")
                 .arg(QDir::toNativeSeparators(fileName), reader.refusal()));
        return;
    }
    auto *master = static_cast<IEC103MasterTableData *>(tables());
    // The function borrows the reader, a local object, so it has to run before this slot returns.
    importRows([this, master, &reader] {
        // The import replaces the tables rather than adding to them. Parents go in before
        // children: slaves refer to connections by con_id and data objects to slaves by s_id. Each
        // row is passed with the id it has in the workbook, which keeps those references valid.
        clearAllTables();
        int rejected = 0;
        for (const pIEC103Master_ConnectionRow_t &row : reader.connections())
            rejected += refused(master->importConnectionRow(row, row.con_id));
        for (const pIEC103Master_SlaveRow_t &row : reader.slaves())
            rejected += refused(master->importSlaveRow(row, row.s_id));
        for (const pIEC103Master_DataObjectRow_t &row : reader.dataObjects())
            rejected += refused(master->importDataObjectRow(row, row.do_id));
        // Sum of the refusals over all three sheets; a refused row does not stop the rest of the
        // import.
        return rejected;
    });
}

// The casts to IEC103MasterTableData in this class rest on this being the only source of tables().
MasterTableData *IEC103MasterTableForm::tablesOf(ProjectDataTree *tree) const
{
    return tree ? tree->iec103Table : nullptr;
}

void IEC103MasterTableForm::insertRow(pIEC103Master_ConnectionRow_t row)
{
    static_cast<IEC103MasterTableData *>(tables())->addConnectionRow(row);
    afterAdd();
}

void IEC103MasterTableForm::insertSlaveRow(pIEC103Master_SlaveRow_t row)
{
    // Replaces whatever connection id the row came with, so a slave added by hand lands under the
    // connection on show. With none chosen the row is dropped and nothing is refreshed.
    row.con_id = currentConnectionId();
    if (row.con_id < 0)
        return;
    static_cast<IEC103MasterTableData *>(tables())->addSlaveRow(row);
    afterAdd();
}

void IEC103MasterTableForm::insertDataObjectRow(pIEC103Master_DataObjectRow_t row)
{
    // Same rule one level down: the current slave becomes the parent, and without one the row is
    // not added.
    row.s_id = currentSlaveId();
    if (row.s_id < 0)
        return;
    static_cast<IEC103MasterTableData *>(tables())->addDataObjectRow(row);
    afterAdd();
}

void IEC103MasterTableForm::addConnection()
{
    NewIEC103MasterConnectionDialog dialog(this);
    // Rows from the dialog go through insertRow(), the same path as rows handed in by a caller, so
    // both are followed by afterAdd().
    runNewRowDialog<NewIEC103MasterConnectionDialog, pIEC103Master_ConnectionRow_t>(
        dialog, [this](const pIEC103Master_ConnectionRow_t &row) { insertRow(row); });
}

void IEC103MasterTableForm::addSlave()
{
    NewIEC103SlaveDialog dialog(projectTree(), this);
    runNewRowDialog<NewIEC103SlaveDialog, pIEC103Master_SlaveRow_t>(
        dialog, [this](const pIEC103Master_SlaveRow_t &row) { insertSlaveRow(row); });
}

void IEC103MasterTableForm::addDataObject()
{
    NewIEC103MasterDataObjectDialog dialog(projectTree(), this);
    runNewRowDialog<NewIEC103MasterDataObjectDialog, pIEC103Master_DataObjectRow_t>(
        dialog, [this](const pIEC103Master_DataObjectRow_t &row) { insertDataObjectRow(row); });
}

void IEC103MasterTableForm::editConnection(int row)
{
    const auto cell = [this, row](int column) { return int(tables()->cell(Connections, row, column)); };
    NewIEC103MasterConnectionDialog dialog(this);
    // The dialog's argument order is not the column order: columns 0, 3, 1, 5, 6, 4 and 2 are
    // passed, with column 1 read as text because it holds the IP address. A change on either side
    // must be matched in this call.
    dialog.setEditValues(cell(0), cell(3), tables()->cellText(Connections, row, 1), cell(5), cell(6), cell(4),
                         cell(2));
    if (UserPrompt::exec(dialog) != QDialog::Accepted)
        return;
    pIEC103Master_ConnectionRow_t edited = dialog.getRow();
    // The id comes from the table, not from the dialog, so the update reaches the record that was
    // opened. Cancelling returns earlier and changes nothing.
    edited.con_id = cell(0);
    static_cast<IEC103MasterTableData *>(tables())->updateConnectionRow(edited);
}

void IEC103MasterTableForm::editSlave(int row)
{
    const auto cell = [this, row](int column) { return int(tables()->cell(Slaves, row, column)); };
    NewIEC103SlaveDialog dialog(projectTree(), this);
    // Columns 5 to 7, the ones exported as labels, are passed back to front as 7, 6, 5. Column 1
    // is not handed to the dialog.
    dialog.setEditValues(cell(0), cell(2), cell(3), cell(4), cell(7), cell(6), cell(5));
    if (UserPrompt::exec(dialog) != QDialog::Accepted)
        return;
    pIEC103Master_SlaveRow_t edited = dialog.getRow();
    edited.s_id = cell(0);
    static_cast<IEC103MasterTableData *>(tables())->updateSlaveRow(edited);
}

void IEC103MasterTableForm::editDataObject(int row)
{
    const auto cell = [this, row](int column) { return int(tables()->cell(DataObjects, row, column)); };
    NewIEC103MasterDataObjectDialog dialog(projectTree(), this);
    // Columns 2 and 3 are swapped here, while 4 to 9 follow in table order.
    dialog.setEditValues(cell(0), cell(3), cell(2), cell(4), cell(5), cell(6), cell(7), cell(8), cell(9));
    if (UserPrompt::exec(dialog) != QDialog::Accepted)
        return;
    pIEC103Master_DataObjectRow_t edited = dialog.getRow();
    edited.do_id = cell(0);
    static_cast<IEC103MasterTableData *>(tables())->updateDataObjectRow(edited);
}

Dnp3MasterTableForm::Dnp3MasterTableForm(LumaflwProjectCore *project, QWidget *parent)
    : MasterTableForm(Dnp3, parent)
{
    // Leaves the workbook widgets hidden, as the base constructor set them, and only binds the
    // project.
    setProject(project);
}

// Every cast to Dnp3MasterTableData below relies on the table set coming from here.
MasterTableData *Dnp3MasterTableForm::tablesOf(ProjectDataTree *tree) const
{
    return tree ? tree->dnp3Table : nullptr;
}

void Dnp3MasterTableForm::insertRow(pDNP3Master_ConnectionRow_t row)
{
    static_cast<Dnp3MasterTableData *>(tables())->addConnectionRow(row);
    afterAdd();
}

void Dnp3MasterTableForm::insertSlaveRow(pDNP3Master_SlaveRow_t row)
{
    // The parent is taken from the selection when the row arrives, not when the dialog opened.
    row.con_id = currentConnectionId();
    if (row.con_id < 0)
        return;
    static_cast<Dnp3MasterTableData *>(tables())->addSlaveRow(row);
    afterAdd();
}

void Dnp3MasterTableForm::insertDataObjectRow(pDNP3Master_DataObjectRow_t row)
{
    row.s_id = currentSlaveId();
    if (row.s_id < 0)
        return;
    static_cast<Dnp3MasterTableData *>(tables())->addDataObjectRow(row);
    afterAdd();
}

void Dnp3MasterTableForm::addConnection()
{
    NewDN3MasterConnectionDialog dialog(this);
    runNewRowDialog<NewDN3MasterConnectionDialog, pDNP3Master_ConnectionRow_t>(
        dialog, [this](const pDNP3Master_ConnectionRow_t &row) { insertRow(row); });
}

void Dnp3MasterTableForm::addSlave()
{
    NewDnp3SlaveDialog dialog(projectTree(), this);
    runNewRowDialog<NewDnp3SlaveDialog, pDNP3Master_SlaveRow_t>(
        dialog, [this](const pDNP3Master_SlaveRow_t &row) { insertSlaveRow(row); });
}

void Dnp3MasterTableForm::addDataObject()
{
    NewDnp3MasterDataObjectDialog dialog(projectTree(), this);
    runNewRowDialog<NewDnp3MasterDataObjectDialog, pDNP3Master_DataObjectRow_t>(
        dialog, [this](const pDNP3Master_DataObjectRow_t &row) { insertDataObjectRow(row); });
}

void Dnp3MasterTableForm::editConnection(int row)
{
    const auto cell = [this, row](int column) { return int(tables()->cell(Connections, row, column)); };
    NewDN3MasterConnectionDialog dialog(this);
    // One value fewer than the IEC103 dialog takes: columns 0, 3, 1, 5, 4 and 2, again with column
    // 1 as text.
    dialog.setEditValues(cell(0), cell(3), tables()->cellText(Connections, row, 1), cell(5), cell(4), cell(2));
    if (UserPrompt::exec(dialog) != QDialog::Accepted)
        return;
    pDNP3Master_ConnectionRow_t edited = dialog.getRow();
    edited.con_id = cell(0);
    static_cast<Dnp3MasterTableData *>(tables())->updateConnectionRow(edited);
}

void Dnp3MasterTableForm::editSlave(int row)
{
    const auto cell = [this, row](int column) { return int(tables()->cell(Slaves, row, column)); };
    NewDnp3SlaveDialog dialog(projectTree(), this);
    // Columns 2 to 5 go in order and the last three back to front, as 8, 7, 6. The table has one
    // column more before them than the IEC103 slaves, so the positions cannot be copied from one
    // form to the other.
    dialog.setEditValues(cell(0), cell(2), cell(3), cell(4), cell(5), cell(8), cell(7), cell(6));
    if (UserPrompt::exec(dialog) != QDialog::Accepted)
        return;
    pDNP3Master_SlaveRow_t edited = dialog.getRow();
    edited.s_id = cell(0);
    static_cast<Dnp3MasterTableData *>(tables())->updateSlaveRow(edited);
}

void Dnp3MasterTableForm::editDataObject(int row)
{
    const auto cell = [this, row](int column) { return int(tables()->cell(DataObjects, row, column)); };
    NewDnp3MasterDataObjectDialog dialog(projectTree(), this);
    // Unlike in the IEC103 form, columns 2 to 6 are passed in table order.
    dialog.setEditValues(cell(0), cell(2), cell(3), cell(4), cell(5), cell(6));
    if (UserPrompt::exec(dialog) != QDialog::Accepted)
        return;
    pDNP3Master_DataObjectRow_t edited = dialog.getRow();
    // Keeps the edited object's own id, as the other edit methods do for their rows.
    edited.do_id = cell(0);
    static_cast<Dnp3MasterTableData *>(tables())->updateDataObjectRow(edited);
}
