/*
 * Runs the configuration window, with one page to choose the data file and the link and another
 * whose tabs edit the project. openDataFile is the hub: it hands the opened project and its
 * communicator to the window, the controller and the forms, or null when opening fails. From then
 * on the communicator's signals lead: connected turns to the tables, disconnected turns back and
 * shows the notes gathered on the way. The write button and the write itself both rely on
 * writeRefusal.
 */
#include "mainwindow.h"

#include "adjustableblocksform.h"
#include "coreapp.h"
#include "lumaflowmanager.h"
#include "lumaflwproject.h"

#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/myserialportinfo.h"
#include "comm/tcpcommunicator.h"
#include "database/namedwidget.h"
#include "database/tablefieldcheck.h"
#include "database/wholespinbox.h"
#include "databasepanels/exporttags.h"
#include "databasepanels/strtable.h"
#include "databasepanels/varaddresstableform.h"
#include "meteringpanels/inputconfigform.h"
#include "meteringpanels/modcsettingswidget.h"
#include "model/projectdatatree.h"
#include "project/dialogs/connectionprogressdialog.h"
#include "project/panels/connectionform.h"
#include "protocolpanels/iec61850tableform.h"
#include "protocolpanels/mastertableform.h"
#include "protocolpanels/mqtttableform.h"
#include "protocolpanels/resttableform.h"
#include "records/ipv4address.h"
#include "userprompt/userprompt.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSerialPortInfo>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QString title(const QString &dataFile = QString())
{
    const QString base = QStringLiteral("Corvanta Orbisk");
    // Both values go into one arg call, so a "%1" inside a file name is not taken for a place to
    // fill in. Only the file's name is shown, not its folder.
    return dataFile.isEmpty() ? base + QStringLiteral(" Version %1").arg(QLatin1String(MainWindow::Version))
                              : base + QStringLiteral(" Version %1 - %2").arg(QLatin1String(MainWindow::Version),
                                                                               QFileInfo(dataFile).fileName());
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : MainWindow(QCoreApplication::arguments(), parent)
{
}

MainWindow::MainWindow(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent)
{
    // The form comes first because the steps below use its widgets: serialportschanged fills the
    // port box and openDataFile binds the tabs. The controller and the manager must also exist
    // before openDataFile, which calls both.
    buildForm();
    setWindowTitle(title());
    m_controller = new CoreApp(this);
    connect(m_controller, &CoreApp::discoveryFinished, this, &MainWindow::onDiscoveryFinished);
    // Called once directly to fill the list at the start; later changes arrive through hasChanged.
    serialportschanged();
    connect(MySerialPortInfo::instance(), &MySerialPortInfo::hasChanged, this, &MainWindow::serialportschanged);
    m_manager = new Orbisk::LumaflowManager(this);
    const QString path = dataFileFromArguments(arguments);
    if (path.isEmpty()) {
        // Shown once the window is up, not while it is being built.
        QMetaObject::invokeMethod(
            this,
            [this] {
                QMessageBox box(QMessageBox::Warning, tr("Device Config Error"), tr("Data file is missing!"),
                                QMessageBox::Ok, this);
                UserPrompt::exec(box);
            },
            Qt::QueuedConnection);
    }
    m_dataFile->setText(path);
    // An empty path is passed on too: openProject refuses it, which disables the connection
    // controls, while the data file line stays usable for choosing another file.
    openDataFile(path);
}

MainWindow::~MainWindow()
{
    // The progress dialog is created without a parent, so it would not be deleted along with the
    // window's children.
    delete m_connectionProgress;
}

QString MainWindow::dataFileFromArguments(const QStringList &arguments)
{
    // The first entry is the program itself, so two entries mean one argument. With none or
    // several the path stays empty, and the constructor reports the data file as missing.
    if (arguments.size() != 2)
        return QString();
    const QFileInfo named(arguments.at(1));
    // A data file named on the command line is the one opened.
    if (named.isFile() && named.suffix() == QLatin1String("data"))
        return named.absoluteFilePath();
    // A folder argument is searched beside, not inside: /work/plant leads to /work. Another file,
    // such as /work/plant/main.txt, leads to its own folder /work/plant.
    const QDir folder = named.isDir() ? QFileInfo(named.absoluteFilePath()).dir() : named.absoluteDir();
    // The names are sorted, so with b.data and a.data in the folder a.data is the one taken.
    const QStringList found = folder.entryList({QStringLiteral("*.data")}, QDir::Files, QDir::Name);
    return found.isEmpty() ? QString() : folder.absoluteFilePath(found.first());
}

Orbisk::LumaflwProject *MainWindow::project() const
{
    return m_project;
}

// The object names given here are part of the behaviour. connectSlotsByName matches them to the
// on_..._clicked slots, and the TCP connect handler finds page_devManual and spinBox_devicePort by
// name, so a renamed widget loses its handler or makes the lookup return null.
void MainWindow::buildForm()
{
    resize(1013, 798);
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    m_pages = named(new QStackedWidget(central), "stackedWidget");
    outer->addWidget(m_pages);
    setCentralWidget(central);

    auto *connectionPage = named(new QWidget, "page_connection");
    auto *connectionLayout = new QVBoxLayout(connectionPage);
    auto *main = named(new QWidget, "widget_main");
    auto *mainLayout = new QHBoxLayout(main);
    m_dataFile = named(new QLineEdit, "lineEdit_dataFilePath");
    auto *select = named(new QToolButton, "toolButton_dataFileSelect");
    select->setText(QStringLiteral("..."));
    auto *apply = named(new QToolButton, "toolButton_applyDataFile");
    apply->setIcon(QIcon(QStringLiteral(":/ico/16x16/view-refresh.png")));
    apply->setToolTip(tr("Apply Data File"));
    mainLayout->addWidget(new QLabel(tr("Data File: ")));
    mainLayout->addWidget(m_dataFile);
    mainLayout->addWidget(select);
    mainLayout->addWidget(apply);
    connectionLayout->addWidget(main);

    m_linkSelection = named(new QWidget, "widget_tcpusbselection");
    auto *linkLayout = new QVBoxLayout(m_linkSelection);
    linkLayout->addWidget(new QLabel(tr("  Connect And Configure Your Device")));
    auto *tcp = named(new QRadioButton(tr("Connect Over TCP")), "radioButton_connectTCP");
    // Checked to agree with the settings stack, which starts on its first page, the TCP one.
    tcp->setChecked(true);
    linkLayout->addWidget(tcp);
    linkLayout->addWidget(named(new QRadioButton(tr("Connect Over USB")), "radioButton_connectUSB"));
    // The maker's web site, when a setting names one.
    const QUrl site(QSettings().value(QLatin1String(WebSiteSettingKey)).toString().trimmed());
    auto *offline = named(new QLabel, "label_offline");
    // Only web addresses become a link; an empty setting, a malformed address or another scheme
    // gives the plain label.
    if (site.isValid() && (site.scheme() == QLatin1String("https") || site.scheme() == QLatin1String("http"))) {
        // Percent-encoding keeps a quote or an angle bracket in the setting from ending the href
        // attribute early.
        offline->setText(QStringLiteral("<a href=\"%1\">Corvanta</a>").arg(site.toString(QUrl::FullyEncoded)));
        offline->setOpenExternalLinks(true);
    } else {
        offline->setTextFormat(Qt::PlainText);
        offline->setText(QStringLiteral("Corvanta"));
    }
    linkLayout->addWidget(offline);
    connectionLayout->addWidget(m_linkSelection);

    m_connectionSettings = named(new QStackedWidget, "stackedWidget_ConnectionSettings");
    auto *tcpPage = named(new QWidget, "page_TCP");
    auto *tcpLayout = new QVBoxLayout(tcpPage);
    // Radio buttons exclude one another among children of the same parent. This pair sits on the
    // TCP page and the TCP/USB pair in its own widget, so a choice in one does not clear the
    // other.
    auto *manual = named(new QRadioButton(tr("Manual")), "radioButton_manualTCP");
    manual->setChecked(true);
    tcpLayout->addWidget(manual);
    tcpLayout->addWidget(named(new QRadioButton(tr("Network Discovery")), "radioButton_discoverTCP"));
    auto *hint = named(new QLabel(tr("Select \"Network Discovery\" to search the network for %1 devices or enter the "
                                     "Ip address and port number of a device")
                                      .arg(QStringLiteral("Corvanta"))),
                       "label_netdisco");
    hint->setWordWrap(true);
    tcpLayout->addWidget(hint);
    m_tcpMode = named(new QStackedWidget, "stackedWidget_modeTCP");
    auto *manualPage = named(new QWidget, "page_devManual");
    auto *tcpGrid = new QGridLayout(manualPage);
    m_deviceIp = named(new QLineEdit(QStringLiteral("192.168.3.200")), "lineEdit_deviceIP");
    auto *port = named(new WholeSpinBox, "spinBox_devicePort");
    // The range is that of a 16-bit number, so the cast to quint16 in the connect handler loses
    // nothing.
    port->setRange(0, 65535);
    port->setValue(502);
    tcpGrid->addWidget(new QLabel(tr("   Manual Connection")), 0, 0, 1, 2);
    tcpGrid->addWidget(new QLabel(tr("Device IP")), 1, 0);
    tcpGrid->addWidget(m_deviceIp, 1, 1);
    tcpGrid->addWidget(new QLabel(tr("Port")), 2, 0);
    tcpGrid->addWidget(port, 2, 1);
    tcpGrid->addWidget(named(new QPushButton(tr("Connect")), "pushButton_tcpconnect"), 3, 1);
    tcpGrid->setRowStretch(4, 1);
    auto *discoveryPage = named(new QWidget, "page_devDiscovery");
    auto *discoveryGrid = new QGridLayout(discoveryPage);
    m_discover = named(new QPushButton(tr("Search Network for \n%1 Devices").arg(QStringLiteral("Corvanta"))),
                       "pushButton_discoverDevices");
    m_discoveryView = named(new QTreeView, "treeView");
    m_discoveryView->setRootIsDecorated(false);
    m_discovering = named(new QLabel, "label_discovering");
    discoveryGrid->addWidget(new QLabel(tr("   Device Discovery")), 0, 0, 1, 2);
    discoveryGrid->addWidget(m_discover, 1, 0);
    discoveryGrid->addWidget(m_discovering, 1, 1);
    discoveryGrid->addWidget(m_discoveryView, 2, 0, 1, 2);
    // The order of adding fixes the page numbers used by the radio button slots: 0 is manual entry
    // and 1 is discovery. The same holds for the outer stack, with TCP at 0 and USB at 1.
    m_tcpMode->addWidget(manualPage);
    m_tcpMode->addWidget(discoveryPage);
    tcpLayout->addWidget(m_tcpMode);
    m_connectionSettings->addWidget(tcpPage);
    auto *usbPage = named(new QWidget, "page_USB");
    auto *usbGrid = new QGridLayout(usbPage);
    m_ports = named(new QComboBox, "comboBox_ports");
    m_usbConnect = named(new QPushButton(tr("Connect")), "pushButton_usbconnect");
    usbGrid->addWidget(new QLabel(tr("  USB Port Settings")), 0, 0, 1, 2);
    usbGrid->addWidget(new QLabel(tr("Select USB Port")), 1, 0);
    usbGrid->addWidget(m_ports, 1, 1);
    usbGrid->addWidget(m_usbConnect, 2, 1);
    usbGrid->setRowStretch(3, 1);
    m_connectionSettings->addWidget(usbPage);
    connectionLayout->addWidget(m_connectionSettings);
    // Why the window came back here when the link went without being asked to.
    m_linkState = named(new QLabel, "label_linkState");
    // The label shows reasons delivered by the communicator, so they are displayed as they are and
    // not read as markup.
    m_linkState->setTextFormat(Qt::PlainText);
    m_linkState->setWordWrap(true);
    m_linkState->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_linkState->hide();
    connectionLayout->addWidget(m_linkState);

    connectionPage->setStyleSheet(QStringLiteral(
        "QLineEdit, QSpinBox { font: 12pt \"MS Shell Dlg 2\"; border: 1px solid #a0a0a0; border-radius: 5px; "
        "padding: 2px; }"
        "QPushButton { background-color: #0671a3; color: white; border-radius: 5px; padding: 6px 12px; }"
        "QPushButton:disabled { background-color: #9bbfd0; }"
        "QToolButton { color: #0671a3; }"
        "#widget_tcpusbselection { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #f7f7f7, "
        "stop: 1 #dedede); }"));
    // onConnected and onDisconnected switch by number, so the connection page must stay at 0 and
    // the tables at 1.
    m_pages->addWidget(connectionPage);
    m_pages->addWidget(buildTablesPage());
    m_pages->setCurrentIndex(0);
    // This looks only at widgets already in the window's tree, so it has to follow the building of
    // both pages; a widget added later would not get its slot connected.
    QMetaObject::connectSlotsByName(this);
}

QWidget *MainWindow::buildTablesPage()
{
    auto *page = named(new QWidget, "page_Tables");
    auto *layout = new QVBoxLayout(page);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(named(new QPushButton(tr("<- Back")), "pushButton_back"));
    buttons->addStretch(1);
    m_write = named(new QPushButton(tr("Write Project Data on The device")), "pushButton_writeOnDevice");
    // Stays disabled until updateWriteButton finds no reason against writing.
    m_write->setEnabled(false);
    buttons->addWidget(m_write);
    layout->addLayout(buttons);
    m_tables = named(new QTabWidget, "tabWidget_restTableForm");
    layout->addWidget(m_tables);

    // Each form is made on its own tab page without a project; openDataFile binds it.
    const auto addTab = [this](const QString &title, auto makeForm, const char *formName) {
        auto *tab = new QWidget;
        auto *tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        auto *form = makeForm(tab);
        form->setObjectName(QLatin1String(formName));
        tabLayout->addWidget(form);
        m_tables->addTab(tab, title);
        // The return type follows what makeForm creates, so each member receives its own form
        // class without a cast.
        return form;
    };
    m_connectionForm = addTab(tr("Device Properties"), [](QWidget *tab) { return new ConnectionForm(nullptr, tab); },
                              "widget_connectionForm");
    m_connectionForm->setWifiShown(false);
    m_registerValues = addTab(tr("Register Values"), [](QWidget *tab) { return new AdjustableBlocksForm(tab); },
                              "widget_registerValues");
    m_strTable = addTab(tr("String Table"), [](QWidget *tab) { return new StrTable(nullptr, tab); }, "widget_strTable");
    m_exportTags = addTab(tr("Block Properrties"), [](QWidget *tab) { return new ExportTags(nullptr, tab); },
                          "widget_exportTags");
    m_varAddress = addTab(tr("Variable Addresses"), [](QWidget *tab) { return new VarAddressTableForm(nullptr, tab); },
                          "widget_varAddress");
    m_iec61850 = addTab(tr("IEC61850"), [](QWidget *tab) { return new Iec61850TableForm(nullptr, tab); },
                        "widget_iec61850TableForm");
    m_dnp3Master = addTab(tr("Dnp3 Master"), [](QWidget *tab) { return new Dnp3MasterTableForm(nullptr, tab); },
                          "widget_dnp3MasterTableForm");
    m_iec103Master = addTab(tr("IEC103 Master"), [](QWidget *tab) { return new IEC103MasterTableForm(nullptr, tab); },
                            "widget_iec103MasterTableForm");
    m_mqtt = addTab(tr("MQTT Table"), [](QWidget *tab) { return new MqttTableForm(nullptr, tab); },
                    "widget_mqttTableForm");
    m_modc = addTab(tr("MOD-C"), [](QWidget *tab) { return new ModcSettingsWidget(tab); }, "widget_modcTableForm");
    m_rest = addTab(tr("REST Table"), [](QWidget *tab) { return new RestTableForm(nullptr, tab); },
                    "widget_restTableForm");
    m_ainConfig = addTab(tr("Ain Config"), [](QWidget *tab) { return new AinConfig(tab); }, "widget_ainConfigTableForm");
    m_rtdConfig = addTab(tr("Rtd Config"), [](QWidget *tab) { return new RtdConfig(tab); }, "widget_rtdConfigTableForm");
    m_tables->setCurrentIndex(0);
    return page;
}

// Null is passed on like a project: after a failed open it releases the forms from the earlier
// one. A form added in buildTablesPage needs a line here as well, or it stays without a project.
void MainWindow::bindForms(Orbisk::LumaflwProject *project)
{
    m_connectionForm->setProject(project);
    m_registerValues->setProject(project);
    m_exportTags->setProject(project);
    m_varAddress->setProject(project);
    m_iec61850->setProject(project);
    m_dnp3Master->setProject(project);
    m_iec103Master->setProject(project);
    m_mqtt->setProject(project);
    m_modc->setProject(project);
    m_rest->setProject(project);
    m_ainConfig->setProject(project);
    m_rtdConfig->setProject(project);
    m_strTable->setProject(project);
}

// Replaces the open project with the one at path and rewires the window to it. Returns false when
// none could be opened; the window is then left without a project or communicator, and the title
// keeps its earlier text.
bool MainWindow::openDataFile(const QString &path)
{
    QString error;
    Orbisk::LumaflwProject *opened = m_manager->openProject(path, &error);
    m_project = opened;
    m_linkSelection->setEnabled(opened != nullptr);
    m_connectionSettings->setEnabled(opened != nullptr);
    // Nothing stays bound to a project that is no longer the open one.
    if (m_communicator) {
        // Cuts all connections from the old communicator to this window at once. Otherwise events
        // on the old link would still turn the pages and add notes under the new project.
        disconnect(m_communicator, nullptr, this, nullptr);
        if (m_communicator->tcpcomm())
            disconnect(m_communicator->tcpcomm(), nullptr, this, nullptr);
    }
    // The communicator belongs to the project's tree, so it changes with each project opened and
    // is null without one.
    m_communicator = opened ? opened->projectTree()->communicator : nullptr;
    m_linkNotes.clear();
    if (m_communicator) {
        connect(m_communicator, &InterCommunicator::connected, this, &MainWindow::onConnected);
        connect(m_communicator, &InterCommunicator::disconnected, this, &MainWindow::onDisconnected);
        // The reason for a lost link goes to the front and failed transfers to the back. So a
        // transfer that fails just before the loss is reported still appears below the cause.
        connect(m_communicator, &InterCommunicator::linkLost, this,
                [this](const QString &reason) { m_linkNotes.prepend(reason); });
        connect(m_communicator, &InterCommunicator::transferFailed, this,
                [this](u8_t, const QString &text) { m_linkNotes.append(text); });
        connect(m_communicator, &InterCommunicator::stateChanged, this, &MainWindow::updateWriteButton);
        connect(m_communicator, &InterCommunicator::transferRunningChanged, this, &MainWindow::updateWriteButton);
        // The device's checks end with its login state.
        connect(opened, &LumaflwProjectCore::loginChanged, this, &MainWindow::updateWriteButton);
    }
    // The controller is bound before updateWriteButton runs, because writeRefusal reads the
    // controller's device record.
    m_controller->setCommunicator(m_communicator);
    bindForms(opened);
    updateWriteButton();
    if (!opened)
        return false;
    setWindowTitle(title(path));
    return true;
}

void MainWindow::onConnected()
{
    // Notes from before this moment belong to an earlier attempt; dropping them keeps the next
    // disconnect to what happened on this link.
    m_linkNotes.clear();
    m_linkState->clear();
    m_linkState->hide();
    m_pages->setCurrentIndex(1);
}

void MainWindow::onDisconnected()
{
    // What ended the link is said once; a link ended from here needs no word.
    if (!m_linkNotes.isEmpty()) {
        m_linkState->setText(m_linkNotes.join(QLatin1Char('\n')));
        m_linkState->show();
        // Emptied so that a later disconnect does not repeat them. The label itself keeps its text
        // until onConnected clears and hides it.
        m_linkNotes.clear();
    }
    m_pages->setCurrentIndex(0);
}

void MainWindow::on_pushButton_tcpconnect_clicked()
{
    // The address by the one IPv4 rule, dialled as the address it names.
    QStringList reasons;
    TableFieldCheck::requiredIpv4(m_deviceIp, tr("Device IP"), &reasons);
    if (!TableFieldCheck::accepted(findChild<QWidget *>(QStringLiteral("page_devManual")), reasons))
        return;
    quint32 address = 0;
    // The result is not tested because the field has just passed the check above.
    Ipv4Address::wholeValue(m_deviceIp->text(), &address);
    connectTcp(Ipv4Address::text(address),
               quint16(findChild<WholeSpinBox *>(QStringLiteral("spinBox_devicePort"))->value()));
}

// Does nothing without an open project. Host and port are stored in the TCP settings beforehand,
// as connectToDevice is given an empty string here, unlike the USB path, which passes its port.
void MainWindow::connectTcp(const QString &host, quint16 port)
{
    if (!m_communicator || !m_project)
        return;
    ConnectionSettings *tcp = m_communicator->tcpcomm()->connection();
    tcp->host = host;
    tcp->port = port;
    m_communicator->setComInterface(ComTcp);
    m_connectionForm->init();
    // The dialog is bound to the communicator before the connect starts, so it is already
    // listening when the first progress or failure is signalled.
    showConnectionProgress(tr("Connecting to device over TCP socket"));
    m_communicator->connectToDevice(QString());
}

// Gives the first reason against writing to the device, or an empty string when there is none. The
// tests run from the link to the device's parameters, its match with the project and a running
// transfer, so a device that has not yet reported itself is not called a mismatch.
QString MainWindow::writeRefusal() const
{
    if (!m_project || !m_communicator || !m_communicator->isConnected())
        return tr("No device is connected.");
    // linkLost is true in a new DeviceRecord, so a record not yet filled in blocks the write even
    // though the link is up.
    if (m_controller->deviceRecord().linkLost)
        return tr("The device has not sent its parameters yet.");
    if (!m_project->projectTree()->deviceMatchesProject())
        return tr("The connected device is not the one the project is made for: its CPU unit or its firmware "
                  "does not match.");
    if (m_communicator->transferRunning())
        return tr("A transfer is running on the link.");
    return QString();
}

void MainWindow::updateWriteButton()
{
    // One string decides both the state and the tooltip, so a disabled button always tells why,
    // and an enabled one has no tooltip.
    const QString refusal = writeRefusal();
    m_write->setEnabled(refusal.isEmpty());
    m_write->setToolTip(refusal);
}

void MainWindow::on_pushButton_writeOnDevice_clicked()
{
    if (!m_project)
        return;
    // A transfer holding the link refuses the write with its own line.
    if (m_communicator && m_communicator->refuseWhileBusy(DeviceFile::Image, true)) {
        // The button was still enabled when clicked, so its state is brought up to date with the
        // refusal.
        updateWriteButton();
        return;
    }
    // Asked again at the click, because the link or the device may have changed since the button
    // was last updated.
    const QString refusal = writeRefusal();
    if (!refusal.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("Incompatible Device Configuration"),
                        refusal + tr(" Nothing is written to it."), QMessageBox::Ok, this);
        UserPrompt::exec(box);
        updateWriteButton();
        return;
    }
    m_project->sendProject();
}

void MainWindow::on_pushButton_back_clicked()
{
    // The page is not turned here: the communicator's disconnected signal does that through
    // onDisconnected.
    if (m_communicator)
        m_communicator->disconnectFromdevice();
}

void MainWindow::on_toolButton_applyDataFile_clicked()
{
    // The link is ended while the window still listens to it. openDataFile cuts those connections,
    // and a disconnect after that would no longer turn the page back.
    if (m_communicator)
        m_communicator->disconnectFromdevice();
    openDataFile(m_dataFile->text());
}

void MainWindow::on_toolButton_dataFileSelect_clicked()
{
    const QString chosen =
        UserPrompt::getOpenFileName(tr("Open Data File"), QDir::currentPath(), tr("Diagram Data (*.data)"));
    // A cancelled dialog returns an empty name and leaves the path line, the link and the open
    // project untouched.
    if (chosen.isEmpty())
        return;
    m_dataFile->setText(chosen);
    // Goes through the same step as a typed path, so the link is ended before the new file is
    // opened.
    on_toolButton_applyDataFile_clicked();
}

void MainWindow::showConnectionProgress(const QString &notification)
{
    // The dialog shows the link's progress and failures, and goes by itself; one of
    // an earlier connect still open goes now, the last one with the window.
    delete m_connectionProgress;
    m_connectionProgress = new ConnectionProgressDialog;
    m_connectionProgress->setCommunicator(m_communicator);
    m_connectionProgress->reset();
    m_connectionProgress->setNotification(notification);
    m_connectionProgress->show();
}

void MainWindow::on_radioButton_connectTCP_clicked(bool checked)
{
    m_connectionSettings->setCurrentIndex(checked ? 0 : 1);
}

void MainWindow::on_radioButton_connectUSB_clicked(bool checked)
{
    m_connectionSettings->setCurrentIndex(checked ? 1 : 0);
}

QString MainWindow::portOfEntry(const QString &text)
{
    // The last parenthesised part: "USB Serial (CDC) (ttyACM0)" names ttyACM0.
    const int close = text.lastIndexOf(QLatin1Char(')'));
    // Searching backwards from the closing bracket skips an opening one that stands after it.
    // Without a closing bracket lastIndexOf gives -1, and open becomes -1 too.
    const int open = close > 0 ? text.lastIndexOf(QLatin1Char('('), close) : -1;
    // For "A (B)" open is 2 and close is 4, so mid(3, 1) yields "B". Text without a bracketed part
    // is returned whole, taken as the port itself.
    return open >= 0 ? text.mid(open + 1, close - open - 1) : text;
}

// Returns the index of the first port whose description or manufacturer contains one of the two
// names, or -1 when none does. The two lists run in parallel.
int MainWindow::preferredPort(const QStringList &descriptions, const QStringList &manufacturers)
{
    // Linux descriptions often lack the maker; the manufacturer field names it.
    for (int i = 0; i < descriptions.size(); ++i) {
        // value gives an empty string when the manufacturer list is the shorter one, where at
        // would be out of range.
        const QString maker = descriptions.at(i) + QLatin1Char(' ') + manufacturers.value(i);
        if (maker.contains(QLatin1String("Corvanta")) || maker.contains(QLatin1String("STMicroelectronics")))
            return i;
    }
    return -1;
}

// Builds the port list anew from the system each time, so the names passed with the signal are not
// needed. The selection is made anew as well.
void MainWindow::serialportschanged(const QStringList &)
{
    m_ports->clear();
    QStringList descriptions;
    QStringList manufacturers;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts()) {
        // The port itself travels as item data, whatever its description holds.
        const QString location = port.systemLocation().isEmpty() ? port.portName() : port.systemLocation();
        m_ports->addItem(port.description() + QStringLiteral(" (") + port.portName() + QLatin1Char(')'), location);
        // Both lists grow in step with the box's items, so an index from preferredPort is also an
        // index in the box. This holds only while the extra ports are added after this loop.
        descriptions << port.description();
        manufacturers << port.manufacturer();
    }
    // Ports the system does not enumerate (pseudo-terminals) go by their path.
    for (const QString &path : MySerialPortInfo::extraPorts())
        if (QFileInfo::exists(path))
            m_ports->addItem(QStringLiteral(" (") + path + QLatin1Char(')'), path);
    const int preferred = preferredPort(descriptions, manufacturers);
    // With no match the box keeps the first port, which it selected by itself when the item was
    // added; setting -1 would clear that selection.
    if (preferred >= 0)
        m_ports->setCurrentIndex(preferred);
    m_usbConnect->setEnabled(m_ports->count() > 0);
}

void MainWindow::on_pushButton_usbconnect_clicked()
{
    // A negative index means that no port is selected, so there is nothing to open.
    if (!m_communicator || !m_project || m_ports->currentIndex() < 0)
        return;
    const QVariant location = m_ports->currentData();
    // Entries made by serialportschanged carry their location as data; reading the port out of the
    // text is the fallback for an entry without it.
    const QString port = location.isValid() ? location.toString() : portOfEntry(m_ports->currentText());
    showConnectionProgress(tr("Connecting to device over USB port"));
    m_communicator->setComInterface(ComSerial);
    m_communicator->connectToDevice(port);
}

void MainWindow::on_radioButton_manualTCP_clicked()
{
    m_tcpMode->setCurrentIndex(0);
}

void MainWindow::on_radioButton_discoverTCP_clicked()
{
    m_tcpMode->setCurrentIndex(1);
}

void MainWindow::on_pushButton_discoverDevices_clicked()
{
    // setMovie does not take ownership, so the label is made the parent: the movie goes with it if
    // the window closes during a search, and onDiscoveryFinished removes it otherwise.
    auto *animation = new QMovie(QStringLiteral(":/images/discovering.gif"), QByteArray(), m_discovering);
    m_discovering->setMovie(animation);
    animation->start();
    m_controller->startDiscovery();
    // Stays disabled until onDiscoveryFinished, so a second click cannot start another search
    // while one is running.
    m_discover->setEnabled(false);
}

void MainWindow::onDiscoveryFinished()
{
    m_discover->setEnabled(true);
    // The movie is taken off the label before it is deleted, and the deletion waits for the event
    // loop. If no movie is set, only the text changes.
    if (QMovie *animation = m_discovering->movie()) {
        m_discovering->setMovie(nullptr);
        animation->deleteLater();
    }
    m_discovering->setText(tr("Discovery Completed..."));
}
