/*
 * Lets the user pick data attributes, datasets and reports of an IEC 61850 device from three
 * trees, gather them in four tables and export these as a workbook. The trees are filled from an
 * SCL file through m_scl or from a live server through m_browser; m_sclMode records which, and
 * decides whether a double-click also asks the device. Each new row stores an index into
 * m_devices, which the export turns into a connection. Labels reach a cell in two steps: a
 * double-click marks the pending cell, and the picker's later signal fills it.
 */
#include "mainwindow.h"

#include "iec61850workbook.h"
#include "periodselectdialog.h"
#include "tablewidgetadapter.h"
#include "treeitemkind.h"

#include "database/namedwidget.h"
#include "database/tablefieldcheck.h"
#include "iec61850/trigtypedialog.h"
#include "mmsclient/functionalconstraint.h"
#include "mmsclient/iedconnection.h"
#include "pickers/tagselectbox.h"
#include "project/dialogs/wholenumbervalidator.h"
#include "records/wholenumbertext.h"
#include "userprompt/userprompt.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextStream>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An item without a kind counts as 0, the same number IedBrowser gives to attributes below a
// structure, so callers cannot tell the two apart.
int kindOf(const QModelIndex &index)
{
    const QVariant kind = index.data(TreeItemKind::Role);
    return kind.isValid() ? kind.toInt() : 0;
}

QTableWidget *makeTable(const char *name)
{
    auto *table = named(new QTableWidget, name);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Cells are typed into; a double-click belongs to the label, trigger and period
    // dialogs and opens no editor after them.
    table->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                           | QAbstractItemView::SelectedClicked);
    return table;
}

struct Column
{
    const char *header;
    int width;
};

// The columns are created first, since headers and widths can only be set on columns that exist. A
// column's place in the list becomes the index used in every setCellText call and in the export.
void setUpTable(TableWidgetAdapter *adapter, std::initializer_list<Column> columns)
{
    adapter->setColumnCount(int(columns.size()));
    int column = 0;
    for (const Column &c : columns) {
        adapter->setHeaderText(column, QString::fromLatin1(c.header));
        adapter->table()->setColumnWidth(column, c.width);
        ++column;
    }
}

QTreeView *makeTree(const char *name)
{
    auto *tree = named(new QTreeView, name);
    tree->header()->setDefaultSectionSize(500);
    tree->header()->setStretchLastSection(true);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return tree;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    // The form loads its icons from the embedded resources, so these have to be registered before
    // buildForm runs.
    initVellocResources();
    buildForm();
    setWindowTitle(QStringLiteral("Corvanta Velloc v%1").arg(QLatin1String(Version)));
    buildTables();
    // Setting the boxes in code emits no clicked signal, so the slots that keep the two opposite
    // do not run; both states are therefore set here by hand.
    m_online->setChecked(false);
    m_sclGroup->setChecked(true);
    showTreeModels(newTreeModels());
    // Loader and browser know nothing of the window; whatever they report arrives in the Info
    // Screen through these signals.
    connect(&m_scl, &SclLoader::message, this, &MainWindow::appendInfo);
    connect(&m_browser, &IedBrowser::message, this, &MainWindow::appendInfo);
    connect(&m_scl, &SclLoader::statusMessage, this, [this](const QString &text) { statusBar()->showMessage(text); });
    // Shows the address found in the SCL file in the online fields, so that a following Connect
    // starts from it.
    connect(&m_scl, &SclLoader::accessPointRead, this, [this] {
        m_ip->setText(m_scl.sclIpAddress);
        m_port->setText(m_scl.sclPort);
    });
    // Binds every slot named on_<object name>_<signal> to the child with that name, so the widgets
    // must already exist. on_currentIndexChanged does not follow the pattern and is connected when
    // labels are imported.
    QMetaObject::connectSlotsByName(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildForm()
{
    resize(1368, 892);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    auto *top = new QHBoxLayout;
    m_online = named(new QGroupBox(tr("Connect To IED")), "groupBox");
    m_online->setCheckable(true);
    auto *onlineLayout = new QHBoxLayout(m_online);
    m_ip = named(new QLineEdit(QStringLiteral("192.168.0.10")), "lineEdit_IP");
    m_port = named(new QLineEdit(QStringLiteral("102")), "lineEdit_Port");
    // The validator guards typing only; readPort checks the field again before the number is used.
    m_port->setValidator(new WholeNumberValidator(0, 65535, m_port));
    m_reference = named(new QLineEdit, "lineEdit");
    onlineLayout->addWidget(m_ip);
    onlineLayout->addWidget(m_port);
    onlineLayout->addWidget(m_reference, 1);
    // The object name ties the button to on_pushButton_3_clicked. Changing one without the other
    // breaks the link, and the compiler does not notice.
    onlineLayout->addWidget(named(new QPushButton(tr("Connect ")), "pushButton_3"));
    onlineLayout->addWidget(named(new QPushButton(tr("Read Object")), "pushButton_ReadObject"));
    onlineLayout->addWidget(named(new QPushButton(tr("Read Rapor")), "pushButton_ReadRaport"));
    m_sclGroup = named(new QGroupBox(tr("Load From SCL File")), "groupBox_2");
    m_sclGroup->setCheckable(true);
    auto *sclLayout = new QHBoxLayout(m_sclGroup);
    m_sclFile = named(new QLineEdit, "lineEdit_SclFile");
    m_ieds = named(new QComboBox, "comboBox_IED");
    m_ieds->setMinimumWidth(80);
    sclLayout->addWidget(m_sclFile, 1);
    sclLayout->addWidget(named(new QPushButton(tr("SCL Select")), "pushButton_SCLSelect"));
    sclLayout->addWidget(m_ieds);
    sclLayout->addWidget(named(new QPushButton(tr("Load")), "pushButton_SCLLoad"));
    top->addWidget(m_online, 1);
    top->addWidget(m_sclGroup, 1);
    layout->addLayout(top);

    auto *splitter = named(new QSplitter(Qt::Horizontal), "splitter");
    splitter->addWidget(buildTreesColumn());
    splitter->addWidget(buildTablesColumn());
    splitter->addWidget(buildLabelsColumn());
    // Spare width is shared 2 to 3 between trees and tables; the labels column has a fixed width
    // and takes none.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 0);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
    setMenuBar(new QMenuBar(this));
    addToolBar(new QToolBar(this));
    setStatusBar(new QStatusBar(this));
}

QWidget *MainWindow::buildTreesColumn()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    m_progress = named(new QProgressBar, "progressBar");
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    auto *trees = named(new QSplitter(Qt::Vertical), "splitter_trees");
    m_dataTree = makeTree("treeView");
    m_datasetTree = makeTree("treeView_2");
    m_reportTree = makeTree("treeView_3");
    trees->addWidget(m_dataTree);
    trees->addWidget(m_datasetTree);
    trees->addWidget(m_reportTree);
    layout->addWidget(trees, 1);
    return column;
}

QWidget *MainWindow::buildTablesColumn()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    // The names given here are also part of the slot names for double-clicked cells, such as
    // on_tableWidget_DO_cellDoubleClicked.
    m_doWidget = makeTable("tableWidget_DO");
    m_datasetsWidget = makeTable("tableWidget_Datasets");
    m_datasetObjectsWidget = makeTable("tableWidget_DatasetObjects");
    m_reportsWidget = makeTable("tableWidget_Reports");
    const QList<QPair<QString, QTableWidget *>> tables{{tr("Data Objects Table"), m_doWidget},
                                                      {tr("Datasets"), m_datasetsWidget},
                                                      {tr("Dataset Member Object Indexes Table"), m_datasetObjectsWidget},
                                                      {tr("Reports"), m_reportsWidget}};
    for (const auto &table : tables) {
        layout->addWidget(new QLabel(table.first));
        layout->addWidget(table.second, 1);
    }
    m_export = named(new QPushButton(tr("EXPORT")), "pushButton");
    layout->addWidget(m_export);
    return column;
}

QWidget *MainWindow::buildLabelsColumn()
{
    auto *column = new QWidget;
    column->setFixedWidth(400);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("PLC/RTU Labels")));
    m_labelsFile = named(new QLineEdit, "lineEdit_Labels");
    layout->addWidget(m_labelsFile);
    m_importLabels = named(new QPushButton(tr("Import Line Labels")), "pushButton_ImportPLC");
    layout->addWidget(m_importLabels);
    m_labelPicker = named(new TagSelectBox, "widget_6");
    m_labelPicker->setIcons(QIcon(QStringLiteral(":/images/find.png")),
                            QIcon(QStringLiteral(":/images/clean_pane_small.png")),
                            QIcon(QStringLiteral(":/images/clean.png")));
    m_labelPicker->setOpensWholeList(true);
    layout->addWidget(m_labelPicker);
    layout->addWidget(new QLabel(tr("Info Screen")));
    m_info = named(new QPlainTextEdit, "plainTextEdit_2");
    layout->addWidget(m_info, 1);
    layout->addWidget(named(new QPushButton(tr("Clear")), "pushButton_2"));
    return column;
}

void MainWindow::buildTables()
{
    // The column order is a contract with writeIec61850Workbook, which picks columns by number.
    // From this table it takes 0 and 3 to 7, leaving out "Type" and "Func Text", so a column
    // inserted here shifts what lands in the workbook.
    m_doTable = std::make_unique<TableWidgetAdapter>(m_doWidget, QStringLiteral("green"));
    setUpTable(m_doTable.get(), {{"Attirubte Reference", 350},
                                 {"Type", 80},
                                 {"Func Text", 80},
                                 {"Object Type", 80},
                                 {"Function", 80},
                                 {"REsultBlock", 90},
                                 {"StatusBlock", 90},
                                 {"TrigBlock", 90}});
    m_datasetObjectsTable = std::make_unique<TableWidgetAdapter>(m_datasetObjectsWidget, QStringLiteral("blue"));
    // Columns 4 to 10 hold the seven places of the path from the dataset down to the element;
    // on_treeView_2_doubleClicked fills them.
    setUpTable(m_datasetObjectsTable.get(), {{"Dataset Element", 300},
                                             {"Ds ID", 40},
                                             {"DataSet Ref", 300},
                                             {"object_type", 40},
                                             {"index0", 40},
                                             {"index1", 40},
                                             {"index2", 40},
                                             {"index3", 40},
                                             {"index4", 40},
                                             {"index5", 40},
                                             {"index6", 40},
                                             {"result_block", 90}});
    m_reportsTable = std::make_unique<TableWidgetAdapter>(m_reportsWidget, QStringLiteral("grey"));
    setUpTable(m_reportsTable.get(),
               {{"Reference", 300}, {"Ds ID", 80}, {"Dataset Ref", 300}, {"Trig Type", 80}, {"Period", 80}});
    m_datasetsTable = std::make_unique<TableWidgetAdapter>(m_datasetsWidget, QStringLiteral("blue"));
    setUpTable(m_datasetsTable.get(), {{"Dataset Reference", 300},
                                       {"Status", 80},
                                       {"Trig Block", 80},
                                       {"Rx Time", 80},
                                       {"Rx Count", 80},
                                       {"DatasetFromReportFlag", 80}});
}

QList<QStandardItemModel *> MainWindow::newTreeModels()
{
    // The order is fixed as data, datasets, reports; callers and showTreeModels address the models
    // by position. The window is their parent, but showTreeModels deletes them earlier, when the
    // next set replaces them.
    QList<QStandardItemModel *> models;
    for (const QString &header : {tr("IED All Data"), tr("DataSet Objects"), tr("Reports")}) {
        auto *model = new QStandardItemModel(this);
        model->setHorizontalHeaderLabels({header});
        models << model;
    }
    return models;
}

void MainWindow::showTreeModels(const QList<QStandardItemModel *> &models)
{
    // The views are switched to the new models before the old ones are deleted, so no view is left
    // on a deleted model. Indexes and items of the old models are invalid after this call.
    const QList<QStandardItemModel *> old{m_dataModel, m_datasetModel, m_reportModel};
    m_dataModel = models.at(0);
    m_datasetModel = models.at(1);
    m_reportModel = models.at(2);
    m_dataTree->setModel(m_dataModel);
    m_datasetTree->setModel(m_datasetModel);
    m_reportTree->setModel(m_reportModel);
    qDeleteAll(old);
}

void MainWindow::appendInfo(const QString &line)
{
    m_info->appendPlainText(line);
}

void MainWindow::on_pushButton_2_clicked()
{
    m_info->clear();
}

void MainWindow::on_groupBox_clicked()
{
    // By the time clicked arrives the box has already changed, so the other one just takes the
    // opposite state. setChecked emits no clicked, which keeps the two slots from calling each
    // other in a circle.
    m_sclGroup->setChecked(!m_online->isChecked());
}

void MainWindow::on_groupBox_2_clicked()
{
    m_online->setChecked(!m_sclGroup->isChecked());
}

// --- SCL file ---------------------------------------------------------------------------

void MainWindow::on_pushButton_SCLSelect_clicked()
{
    const QString path = UserPrompt::getOpenFileName(tr("Scl"), QDir::currentPath(),
                                                     QStringLiteral("All files (*.*) ;; Document files (*.scl *.cid);;"));
    // A null path leaves the file name as it was. The IED list is refilled only after the file was
    // opened, so a failure keeps the names shown before.
    if (!path.isNull())
        m_sclFile->setText(path);
    if (path.isEmpty() || !m_scl.open(path))
        return;
    m_ieds->clear();
    m_ieds->addItems(m_scl.iedNames());
}

void MainWindow::on_pushButton_SCLLoad_clicked()
{
    if (m_sclFile->text().isEmpty())
        return;
    // From here on a double-click in the trees uses what the file says and no longer contacts a
    // device.
    m_sclMode = true;
    const QString ied = m_ieds->currentText();
    // The loader lets the window repaint between data objects: nothing may start
    // another file choice, load, import or export meanwhile.
    const QList<QWidget *> paused{m_online, m_sclGroup, m_export, m_importLabels};
    for (QWidget *widget : paused)
        widget->setEnabled(false);
    statusBar()->clearMessage();
    // The new models are filled while the views still show the old ones; they are swapped in when
    // loading is over.
    const QList<QStandardItemModel *> models = newTreeModels();
    m_scl.load(ied, models.at(0), models.at(1), models.at(2), m_progress);
    // Asked for after the load, because sclDevice reads the name and address from m_scl, which the
    // load may change. Rows added from these trees carry this index.
    m_treeDevice = deviceIndex(sclDevice());
    showTreeModels(models);
    for (QWidget *widget : paused)
        widget->setEnabled(true);
}

// --- Online ----------------------------------------------------------------------------

bool MainWindow::readPort(quint16 *port, bool quiet)
{
    QStringList reasons;
    // With quiet set, the reasons for a refusal are dropped and the caller sees only false; *port
    // is then left untouched.
    if (!TableFieldCheck::requiredNumber(m_port, tr("Port"), 0, 65535, &reasons)) {
        if (!quiet)
            TableFieldCheck::accepted(this, reasons);
        return false;
    }
    // The check above has limited the text to 0 to 65535, so the result needs no second test and
    // the cast to quint16 loses nothing.
    qint64 value = 0;
    readWholeNumber(m_port->text(), &value);
    *port = quint16(value);
    return true;
}

// Opens a connection to the address in the online fields, or returns null. Unless quiet is set,
// the window is disabled first and stays so on success: the caller has to close the connection and
// call setEnabled(true). On failure the window is enabled again here. With quiet set, neither the
// window nor the Info Screen is touched by this method.
std::unique_ptr<IedConnection> MainWindow::openConnection(bool quiet)
{
    quint16 port = 0;
    if (!readPort(&port, quiet))
        return nullptr;
    const QString host = m_ip->text();
    if (host.size() > IedBrowser::MaxHost || m_reference->text().size() > IedBrowser::MaxReferenceField) {
        if (!quiet)
            appendInfo(QStringLiteral("Input too long!\n"));
        return nullptr;
    }
    if (!quiet) {
        setEnabled(false);
        appendInfo(QStringLiteral("Please Wait ..."));
        // Connecting blocks this thread, so pending events are handled once now to get the "Please
        // Wait" line painted. User input stays queued.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    std::unique_ptr<IedConnection> connection = m_browser.open(host, port);
    if (!connection) {
        if (!quiet) {
            appendInfo(QStringLiteral("Connection failed!\n"));
            setEnabled(true);
        }
        return nullptr;
    }
    return connection;
}

// A server browsed online has no IED name, so the host serves as both name and address. A port
// that reads as a number is written back from its value, so that two spellings of it give the same
// device in deviceIndex.
Iec61850Device MainWindow::onlineDevice() const
{
    const QString host = m_ip->text();
    qint64 port = 0;
    return {host, host, readWholeNumber(m_port->text(), &port) ? QString::number(port) : m_port->text()};
}

// The name comes from the first SCL node and stays empty when no nodes are loaded.
Iec61850Device MainWindow::sclDevice() const
{
    return {m_scl.sclNodes.isEmpty() ? QString() : m_scl.sclNodes.first().iedName, m_scl.sclIpAddress, m_scl.sclPort};
}

// Devices are equal when name, address and port all match; an unknown one is appended. Table rows
// and m_treeDevice hold these indexes, so entries of m_devices must not be removed or reordered.
int MainWindow::deviceIndex(const Iec61850Device &device)
{
    const int known = m_devices.indexOf(device);
    if (known >= 0)
        return known;
    m_devices.append(device);
    return m_devices.size() - 1;
}

void MainWindow::on_pushButton_3_clicked()
{
    quint16 port = 0;
    // Checked before anything changes: with a bad port, the trees, the mode and the current device
    // stay as they are.
    if (!readPort(&port))
        return;
    m_sclMode = false;
    m_treeDevice = deviceIndex(onlineDevice());
    const QList<QStandardItemModel *> models = newTreeModels();
    // When the connection fails, the models stay empty and are shown all the same, so the trees do
    // not go on showing another device.
    if (std::unique_ptr<IedConnection> connection = openConnection()) {
        m_browser.browseIed(*connection, models.at(0), models.at(1), models.at(2));
        connection->close();
        // Undoes the disabling that openConnection leaves in place on success.
        setEnabled(true);
    }
    showTreeModels(models);
}

void MainWindow::on_pushButton_ReadObject_clicked()
{
    if (std::unique_ptr<IedConnection> connection = openConnection()) {
        // The result goes straight into the reports tree on screen, at row 0, and no new models
        // are made.
        m_browser.readObjectSpec(*connection, m_reference->text(), m_reportModel);
        connection->close();
        setEnabled(true);
    }
}

void MainWindow::on_pushButton_ReadRaport_clicked()
{
    readRapor(m_reference->text());
}

void MainWindow::readRapor(const QString &reference)
{
    quint16 port = 0;
    if (!readPort(&port))
        return;
    const Iec61850Device device = onlineDevice();
    std::unique_ptr<IedConnection> connection = openConnection();
    if (!connection)
        return;
    IedClientError error = IED_ERROR_OK;
    const std::unique_ptr<ClientReportControlBlock> block = connection->getRCBValues(&error, reference);
    // The connection is closed and the window enabled before the result is looked at, so each
    // return below leaves the window usable.
    connection->close();
    setEnabled(true);
    if (error != IED_ERROR_OK || !block)
        return;
    const QString datasetReference = block->dataSetReference();
    appendInfo(datasetReference);
    // The reference in column 0 identifies a report; one that is already listed is selected, not
    // added twice.
    const int existing = m_reportsTable->findRow(0, reference);
    if (existing >= 0) {
        m_reportsTable->selectRow(existing);
        return;
    }
    // The block names its dataset the MMS way ("LD/LN$ds"); the Datasets table holds
    // "LD/LN.ds".
    QString asListed = datasetReference;
    // Only the last '$' is replaced: "LD/LLN0$ds1" becomes "LD/LLN0.ds1". A name without '$' is
    // looked up unchanged.
    const int dollar = asListed.lastIndexOf(QLatin1Char('$'));
    if (dollar >= 0)
        asListed[dollar] = QLatin1Char('.');
    // addRow is used as giving the new number of rows, so one less is the index of the row just
    // added.
    const int row = m_reportsTable->addRow() - 1;
    m_reportsTable->setCellText(row, 0, reference);
    m_reportsTable->setRowDevice(row, deviceIndex(device));
    // The dataset's id is its row in the Datasets table counted from 1, the same number the export
    // writes in front of that row. Row 0 gives 1, and a search result of -1 gives 0. It is worked
    // out now, so the dataset has to be in the table first.
    m_reportsTable->setCellText(row, 1, QString::number(m_datasetsTable->findRow(0, asListed) + 1));
    m_reportsTable->setCellText(row, 2, datasetReference);
}

int MainWindow::readOnlineType(const QString &reference, int fc, const QString &fcText, bool quiet, bool *failed)
{
    *failed = true;
    std::unique_ptr<IedConnection> connection = openConnection(quiet);
    // 15 is returned whenever no type was read, the same number IedBrowser::Value starts with.
    // *failed tells that case from a value that really has this type.
    if (!connection)
        return 15;
    IedBrowser::Value value;
    const bool read = m_browser.readValue(*connection, reference, fc, &value);
    if (read) {
        // With quiet set, only the type line is left out; the printed value is shown either way.
        if (!quiet)
            appendInfo(value.typeString + QLatin1Char(' ') + fcText);
        appendInfo(value.printed);
    }
    connection->close();
    // Enables the window only where openConnection disabled it, that is, when not quiet.
    if (!quiet)
        setEnabled(true);
    *failed = !read;
    return read ? value.type : 15;
}

// --- Trees -----------------------------------------------------------------------------

void MainWindow::describe(const QModelIndex &index)
{
    const QVariant kind = index.data(TreeItemKind::Role);
    appendInfo(index.data().toString() + QStringLiteral(": ") + (kind.isValid() ? kind.toString() : QString()));
}

void MainWindow::on_treeView_clicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    describe(index);
    // Puts the clicked item's text in the field that Read Object and Read Rapor take their
    // reference from.
    m_reference->setText(index.data().toString());
}

void MainWindow::on_treeView_2_clicked(const QModelIndex &index)
{
    if (index.isValid())
        describe(index);
}

void MainWindow::on_treeView_3_clicked(const QModelIndex &index)
{
    if (index.isValid())
        describe(index);
}

void MainWindow::on_treeView_doubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    m_info->clear();
    describe(index);
    // Only data attributes become rows of the Data Objects table; for other items the double-click
    // ends with the description.
    if (kindOf(index) != TreeItemKind::DataAttribute)
        return;
    const ItemText parts = splitItemText(index.data().toString());
    const int fc = FunctionalConstraint_fromString(parts.fc);
    int objectType = 15;
    if (!m_sclMode) {
        bool failed = false;
        // failed is not consulted here: an attribute that could not be read is still added, with
        // type 15.
        objectType = readOnlineType(parts.reference, fc, parts.fc, false, &failed);
    }
    // The search comes after the read, so a double-click on an attribute that is already listed
    // still prints its value when online.
    const int existing = m_doTable->findRow(0, parts.reference);
    if (existing >= 0) {
        m_doTable->selectRow(existing);
        return;
    }
    const int row = m_doTable->addRow() - 1;
    m_doTable->setCellText(row, 0, parts.reference);
    // m_treeDevice is the device the trees were last filled for, and so stays right when the
    // address fields are edited afterwards.
    m_doTable->setRowDevice(row, m_treeDevice);
    m_doTable->setCellText(row, 1, parts.type);
    m_doTable->setCellText(row, 2, parts.fc);
    m_doTable->setCellText(row, 3, QString::number(objectType));
    // The constraint is kept twice: as text in column 2 for the reader, and as a number here,
    // which is the one exported.
    m_doTable->setCellText(row, 4, QString::number(fc));
}

int MainWindow::memberConstraint(const QModelIndex &index) const
{
    // Value items carry no "[FC]"; the member item above them does.
    for (QModelIndex step = index; step.isValid() && kindOf(step) != TreeItemKind::Dataset; step = step.parent()) {
        // Climbs from the item towards its dataset until a text names a constraint. For
        // "LD/LN.Pos.stVal" below the member "LD/LN.Pos[ST]", the first step finds none and the
        // second finds ST.
        const int fc = FunctionalConstraint_fromString(splitItemText(step.data().toString()).fc);
        if (fc != IEC61850_FC_NONE)
            return fc;
    }
    // The last resort is the constraint of the browser's latest specification request, which need
    // not belong to this item.
    return m_browser.lastFc();
}

void MainWindow::on_treeView_2_doubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString text = index.data().toString();
    appendInfo(text);
    const int kind = kindOf(index);
    if (kind == TreeItemKind::Dataset) {
        // The dataset's full reference identifies it: a second double-click selects the existing
        // row.
        const int existing = m_datasetsTable->findRow(0, text);
        if (existing >= 0) {
            m_datasetsTable->selectRow(existing);
        } else {
            const int row = m_datasetsTable->addRow() - 1;
            m_datasetsTable->setCellText(row, 0, text);
            m_datasetsTable->setRowDevice(row, m_treeDevice);
        }
        return;
    }
    const ItemText parts = splitItemText(text);
    // Only value items and the attributes below a structure go further; a dataset member itself
    // adds no row, as it names a whole object.
    if (kind != TreeItemKind::MemberValue && kind != 0)
        return;
    const int fc = memberConstraint(index);
    int objectType = 15;
    if (!m_sclMode) {
        // The window stays enabled and a failed connection says nothing.
        bool failed = false;
        objectType = readOnlineType(parts.reference, fc, parts.fc, true, &failed);
        // Unlike in the Data Objects table, an element that could not be read gets no row.
        if (failed)
            return;
    }

    // Rows from the dataset down to the item; a deeper item names no attribute the
    // device can address.
    QList<int> path;
    // Collects row numbers upwards, stopping at the member directly below the dataset. For row 1
    // in a structure at row 0 of member 2, the loop collects 0 and 1, and the prepend after it
    // completes the path 2, 0, 1.
    QModelIndex step = index;
    while (step.isValid() && kindOf(step.parent()) != TreeItemKind::Dataset) {
        path.prepend(step.row());
        step = step.parent();
    }
    // No dataset was found above the item, so there is no path to store.
    if (!step.isValid())
        return;
    path.prepend(step.row());
    // The table has seven index columns, so a longer path would not fit; such an item is left out
    // without a message.
    if (path.size() > 7)
        return;
    const QString dataset = step.parent().data().toString();

    const int existing = m_datasetObjectsTable->findRow(0, parts.reference);
    if (existing >= 0) {
        m_datasetObjectsTable->selectRow(existing);
        return;
    }
    const int row = m_datasetObjectsTable->addRow() - 1;
    m_datasetObjectsTable->setCellText(row, 0, parts.reference);
    m_datasetObjectsTable->setRowDevice(row, m_treeDevice);
    m_datasetObjectsTable->setCellText(row, 1, QString::number(m_datasetsTable->findRow(0, dataset) + 1));
    m_datasetObjectsTable->setCellText(row, 2, dataset);
    m_datasetObjectsTable->setCellText(row, 3, QString::number(objectType));
    // Unused places are filled with 255: the path 2, 0, 1 is stored as 2, 0, 1, 255, 255, 255, 255
    // in columns 4 to 10.
    for (int place = 0; place < 7; ++place)
        m_datasetObjectsTable->setCellText(row, 4 + place, QString::number(place < path.size() ? path.at(place) : 255));
}

void MainWindow::on_treeView_3_doubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString text = index.data().toString();
    m_reference->setText(text);
    if (!m_sclMode) {
        // Online, the dataset's name comes from the report control block on the device, and
        // readRapor adds the row itself.
        readRapor(text);
        return;
    }
    QString datasetReference;
    // The tree item holds only the report's reference, so its dataset is looked up among the
    // reports the loader collected.
    for (const SclReportRecord &report : qAsConst(m_scl.sclReports))
        if (report.reference == text) {
            datasetReference = report.datasetReference;
            break;
        }
    const int existing = m_reportsTable->findRow(0, text);
    if (existing >= 0) {
        m_reportsTable->selectRow(existing);
        return;
    }
    const int row = m_reportsTable->addRow() - 1;
    m_reportsTable->setCellText(row, 0, text);
    m_reportsTable->setRowDevice(row, m_treeDevice);
    m_reportsTable->setCellText(row, 1, QString::number(m_datasetsTable->findRow(0, datasetReference) + 1));
    m_reportsTable->setCellText(row, 2, datasetReference);
}

// --- Cells and labels ------------------------------------------------------------------

TableWidgetAdapter *MainWindow::adapterOf(QTableWidget *table) const
{
    // Compares widgets, so a null table or one that is not among these four gives null; callers
    // use that as "not ours".
    for (TableWidgetAdapter *adapter :
         {m_doTable.get(), m_datasetObjectsTable.get(), m_reportsTable.get(), m_datasetsTable.get()})
        if (adapter->table() == table)
            return adapter;
    return nullptr;
}

void MainWindow::setPending(QTableWidget *table, int row, int column)
{
    // The label arrives later through the picker's signal, which carries no cell, so the target is
    // kept here. A further double-click replaces it.
    m_pendingTable = table;
    m_pendingRow = row;
    m_pendingColumn = column;
}

void MainWindow::chooseLabel()
{
    // The slot is called by its name as text, so a renamed slot shows up only when the program
    // runs.
    QMetaObject::invokeMethod(m_labelPicker, "on_toolButton_tagSearch_clicked");
}

void MainWindow::on_tableWidget_DO_cellDoubleClicked(int row, int column)
{
    setPending(m_doWidget, row, column);
    chooseLabel();
}

void MainWindow::on_tableWidget_Datasets_cellDoubleClicked(int row, int column)
{
    setPending(m_datasetsWidget, row, column);
    chooseLabel();
}

void MainWindow::on_tableWidget_DatasetObjects_cellDoubleClicked(int row, int column)
{
    setPending(m_datasetObjectsWidget, row, column);
    chooseLabel();
}

void MainWindow::on_tableWidget_Reports_cellDoubleClicked(int row, int column)
{
    setPending(m_reportsWidget, row, column);
    // Trigger type and period are numbers with dialogs of their own; the other columns take a
    // label. The dialogs' results are written directly, and only when accepted.
    if (column == 3) {
        TrigTypeDialog dialog;
        bool isNumber = false;
        // Text that is no number, such as an empty cell, opens the dialog with no trigger set.
        const uint mask = m_reportsTable->cellText(row, column).toUInt(&isNumber);
        dialog.setTrigType(isNumber ? int(mask) : 0);
        if (UserPrompt::exec(dialog) == QDialog::Accepted)
            m_reportsTable->setCellText(row, column, QString::number(dialog.trigType()));
    } else if (column == 4) {
        PeriodSelectDialog dialog;
        dialog.setPeriod(m_reportsTable->cellText(row, column).toInt());
        if (UserPrompt::exec(dialog) == QDialog::Accepted)
            m_reportsTable->setCellText(row, column, QString::number(dialog.period()));
    } else {
        chooseLabel();
    }
}

void MainWindow::on_currentIndexChanged(int)
{
    const QString label = m_labelPicker->currentText();
    // Without a pending cell adapterOf returns null, and the choice is only written to the Info
    // Screen.
    if (TableWidgetAdapter *adapter = adapterOf(m_pendingTable))
        adapter->setCellText(m_pendingRow, m_pendingColumn, label);
    appendInfo(label);
    // The target is dropped after one use, so that the next choice in the picker does not
    // overwrite this cell.
    setPending(nullptr, -1, -1);
}

void MainWindow::on_pushButton_ImportPLC_clicked()
{
    const QString path = UserPrompt::getOpenFileName(tr("Scl"), QDir::currentPath(),
                                                     QStringLiteral("All files (*.*) ;;Line Labels (*.csv *.xls);;"));
    if (!path.isNull())
        m_labelsFile->setText(path);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    auto *model = new QStandardItemModel(0, 1, this);
    // The first entry is a fixed text placed before the labels from the file, and it can be chosen
    // like any of them.
    model->appendRow(new QStandardItem(QStringLiteral("No Reference")));
    int count = 0;
    while (!in.atEnd()) {
        // Fields are separated by ';', and the third is the label. The line "7;x;Pump1" adds
        // "Pump1" and prints "1:Pump1,7". value() gives an empty text for a missing field, so a
        // short line adds an empty label.
        const QStringList fields = in.readLine().split(QLatin1Char(';'));
        const QString label = fields.value(2);
        model->appendRow(new QStandardItem(label));
        appendInfo(QStringLiteral("%1:%2,%3").arg(++count).arg(label).arg(fields.value(0).trimmed().toInt()));
    }
    // The picker gets the new model before the old one is deleted, so it does not keep a pointer
    // to a deleted model.
    m_labelPicker->setModel(model);
    m_labelPicker->clearFilter();
    delete m_labelModel;
    m_labelModel = model;
    // This runs on each import; the unique connection keeps a second import from calling the slot
    // twice for one choice.
    connect(m_labelPicker, &TagSelectBox::currentIndexChanged, this, &MainWindow::on_currentIndexChanged,
            Qt::UniqueConnection);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Delete)
        return;
    // Delete removes rows only while one of the four tables has the focus, so pressing it
    // elsewhere leaves them alone.
    auto *table = qobject_cast<QTableWidget *>(focusWidget());
    if (table && adapterOf(table)) {
        qDebug() << table->objectName();
        removeSelectedRows(table);
    } else {
        qDebug() << "other widget";
    }
}

void MainWindow::removeSelectedRows(QTableView *table)
{
    const QModelIndexList selected = table->selectionModel()->selectedIndexes();
    qDebug() << "rowsTobeRemoved count: " << selected.size();
    // Selection is by cell, so several selected cells can share a row; the set makes sure each row
    // is removed once.
    QSet<int> rows;
    for (const QModelIndex &index : selected)
        rows.insert(index.row());
    QList<int> ordered = rows.values();
    // Rows go from the bottom up, because a removal moves the rows below it. With 1 and 3
    // selected, removing 1 first would put the old row 4 at index 3 and delete the wrong one.
    std::sort(ordered.begin(), ordered.end(), std::greater<int>());
    for (int row : qAsConst(ordered))
        table->model()->removeRow(row);
}

// --- Export ----------------------------------------------------------------------------

void MainWindow::on_pushButton_clicked()
{
    // The time to the second in the name keeps exports apart, since writeIec61850Workbook replaces
    // an existing file.
    exportIec61850Workbook(QStringLiteral("Kvo61850Export_%1.xlsx")
                               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"))));
}

void MainWindow::exportIec61850Workbook(const QString &fileName)
{
    const auto tell = [this](QMessageBox::Icon icon, const QString &text) {
        QMessageBox box(icon, QStringLiteral("Velloc"), text, QMessageBox::Ok, this);
        UserPrompt::exec(box);
    };
    // The workbook always lists the IED loaded last, so nothing is written until the loader holds
    // nodes, even when the tables have rows from an online device.
    if (m_scl.sclNodes.isEmpty()) {
        tell(QMessageBox::Warning, tr("No devices selected!!."));
        return;
    }
    const QString folder = QDir::homePath() + QStringLiteral("/KvoExports/");
    const QString path = folder + fileName;
    Iec61850WorkbookSources sources;
    sources.dataObjects = m_doTable.get();
    sources.reports = m_reportsTable.get();
    sources.datasets = m_datasetsTable.get();
    sources.datasetObjects = m_datasetObjectsTable.get();
    // deviceIndex may append to m_devices, so the list is copied only after this call; copied
    // earlier, it could lack the entry lastLoaded points to.
    sources.lastLoaded = deviceIndex(sclDevice());
    sources.devices = m_devices;
    // mkpath also succeeds when the folder is already there. If it fails, the workbook is not
    // attempted, and both failures end in the same message.
    if (!QDir().mkpath(folder) || !writeIec61850Workbook(sources, path)) {
        tell(QMessageBox::Warning, tr("Export failed: %1").arg(path));
        return;
    }
    tell(QMessageBox::Information, tr("Export complete: %1").arg(path));
}
