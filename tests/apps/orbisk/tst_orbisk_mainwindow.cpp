// Orbisk's window: the connection wizard, the thirteen tabs and their binding to the
// open data file.
#include "orbiskfixture.h"

#include "orbisk/adjustableblocksform.h"
#include "orbisk/lumaflwproject.h"
#include "orbisk/mainwindow.h"

#include "comm/intercommunicator.h"
#include "project/dialogs/connectionprogressdialog.h"
#include "comm/myserialportinfo.h"
#include "iec61850/iec61850tabledata.h"
#include "metering/ainconfigtabledata.h"
#include "meteringpanels/inputconfigform.h"
#include "model/projectdatatree.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSerialPortInfo>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTcpServer>
#include <QToolButton>
#include <QTreeView>

namespace {

// Searches the whole tree below the parent by object name. A missing widget ends the run through
// qFatal with its name, so callers can use the result without a null check.
template <typename W>
W *child(QObject *parent, const char *name)
{
    auto *found = parent->findChild<W *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// The data file belongs to the base class, which is constructed before the window member and
// destroyed after it. The file therefore exists when the window opens it and outlives the window.
struct Window : OrbiskData
{
    MainWindow window{QStringList{QStringLiteral("Orbisk"), dataFile}, nullptr};

    // child() takes a non-const object; the lookup changes nothing, so the cast only lets this
    // method stay const.
    int page() const { return child<QStackedWidget>(const_cast<MainWindow *>(&window), "stackedWidget")->currentIndex(); }
    // Opens a data file the way a user does, through the path field and its button, so the tests
    // cover that wiring as well.
    void apply(const QString &path)
    {
        child<QLineEdit>(&window, "lineEdit_dataFilePath")->setText(path);
        child<QToolButton>(&window, "toolButton_applyDataFile")->click();
    }
    // isEnabled() is also false when a parent is disabled, so true here means both widgets can
    // really be used.
    bool connectionWidgetsEnabled()
    {
        return child<QWidget>(&window, "stackedWidget_ConnectionSettings")->isEnabled()
               && child<QWidget>(&window, "widget_tcpusbselection")->isEnabled();
    }
};

} // namespace

class TestOrbiskMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and every data row, even when a failed check returned early.
    // The dialog handler and the extra ports are static state that would otherwise carry over into
    // the next test.
    void cleanup()
    {
        UserPrompt::setDialogHandler(nullptr);
        MySerialPortInfo::setExtraPorts({});
    }

    void thirteenTabs();
    void wizardPages();
    void discoveryHeadersBeforeASearch();
    void connectionProgressGoesWithTheWindow();
    void typedPortConnectsOrIsRefused_data();
    void typedPortConnectsOrIsRefused();
    void preferredPort_data();
    void preferredPort();
    void portList();
    void goodFileBindsAndNamesTheWindow();
    void failedOpenUnbindsEverything();
    void pagesFollowTheLinkOnly();
    void secondDataFileRebindsEveryForm();
};

void TestOrbiskMainWindow::thirteenTabs()
{
    Window w;
    QTabWidget *tabs = w.window.tables();
    const QStringList titles{"Device Properties", "Register Values", "String Table", "Block Properrties",
                             "Variable Addresses", "IEC61850", "Dnp3 Master", "IEC103 Master", "MQTT Table", "MOD-C",
                             "REST Table", "Ain Config", "Rtd Config"};
    const QStringList forms{"widget_connectionForm", "widget_registerValues", "widget_strTable", "widget_exportTags",
                            "widget_varAddress", "widget_iec61850TableForm", "widget_dnp3MasterTableForm",
                            "widget_iec103MasterTableForm", "widget_mqttTableForm", "widget_modcTableForm",
                            "widget_restTableForm", "widget_ainConfigTableForm", "widget_rtdConfigTableForm"};
    // Compared first, since both lists are read by tab index below and at() must stay in range.
    QCOMPARE(tabs->count(), titles.size());
    for (int i = 0; i < tabs->count(); ++i) {
        QCOMPARE(tabs->tabText(i), titles.at(i));
        QVERIFY2(tabs->widget(i)->findChild<QWidget *>(forms.at(i)), qPrintable(forms.at(i)));
    }
    QCOMPARE(tabs->currentIndex(), 0);
    // The configurator has no WiFi settings.
    QVERIFY(child<QWidget>(&w.window, "groupBox_wifi")->isHidden());
}

// Two stacks are nested: the outer one has TCP at 0 and USB at 1, the inner one manual entry at 0
// and discovery at 1. Each is switched there and back, because a fresh window already stands at 0.
void TestOrbiskMainWindow::wizardPages()
{
    Window w;
    auto *settings = child<QStackedWidget>(&w.window, "stackedWidget_ConnectionSettings");
    QCOMPARE(settings->currentIndex(), 0);
    child<QRadioButton>(&w.window, "radioButton_connectUSB")->click();
    QCOMPARE(settings->currentIndex(), 1);
    child<QRadioButton>(&w.window, "radioButton_connectTCP")->click();
    QCOMPARE(settings->currentIndex(), 0);
    auto *mode = child<QStackedWidget>(&w.window, "stackedWidget_modeTCP");
    child<QRadioButton>(&w.window, "radioButton_discoverTCP")->click();
    QCOMPARE(mode->currentIndex(), 1);
    child<QRadioButton>(&w.window, "radioButton_manualTCP")->click();
    QCOMPARE(mode->currentIndex(), 0);
    QCOMPARE(child<QLabel>(&w.window, "label_offline")->text(), QStringLiteral("Corvanta"));
}

// The model must be on the view with its columns from the start, not only once a search has filled
// it.
void TestOrbiskMainWindow::discoveryHeadersBeforeASearch()
{
    Window w;
    QAbstractItemModel *devices = w.window.discoveryView()->model();
    QVERIFY(devices);
    QStringList headers;
    for (int column = 0; column < devices->columnCount(); ++column)
        headers << devices->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, QStringList({"Serial", "IP Address", "Listen Port", "Firmware Version"}));
}

// One progress dialog per connect while it shows, none after the window.
void TestOrbiskMainWindow::connectionProgressGoesWithTheWindow()
{
    // Hidden top-level widgets are counted too, so this finds dialogs that were closed but never
    // deleted.
    const auto dialogs = [] {
        int count = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            count += qobject_cast<ConnectionProgressDialog *>(widget) ? 1 : 0;
        return count;
    };
    // Listening on port 0 makes the system pick a free port. Once closed, it is a local port where
    // most likely nobody answers, so the connect fails without leaving the machine.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    {
        Window w;
        child<QLineEdit>(&w.window, "lineEdit_deviceIP")->setText(QStringLiteral("127.0.0.1"));
        child<QSpinBox>(&w.window, "spinBox_devicePort")->setValue(port);
        // The second attempt shows that dialogs do not pile up: the count stays 1 after either
        // click.
        for (int attempt = 0; attempt < 2; ++attempt) {
            child<QPushButton>(&w.window, "pushButton_tcpconnect")->click();
            QTRY_VERIFY(!w.window.project()->communicator()->isConnected());
            QCOMPARE(dialogs(), 1);
        }
    }
    QCOMPARE(dialogs(), 0);
}

void TestOrbiskMainWindow::typedPortConnectsOrIsRefused_data()
{
    QTest::addColumn<QString>("text"); // empty: the listening port
    QTest::addColumn<bool>("refused");
    // The port is chosen by the system while the test runs, so the row can only leave it open.
    QTest::newRow("listening port") << QString() << false;
    // 65535 is the greatest TCP port.
    QTest::newRow("one past") << "65536" << true;
    QTest::newRow("below") << "-1" << true;
    QTest::newRow("thousands separator") << "1,502" << true;
    QTest::newRow("typo") << "5o2" << true;
}

// The port is taken as typed: a text that is no port is refused with the box and
// nothing is dialled, never cut to the keys that fit.
void TestOrbiskMainWindow::typedPortConnectsOrIsRefused()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    // The server listens in the refused rows as well, and its port replaces the empty text once it
    // is known.
    QTcpServer device;
    QVERIFY(device.listen(QHostAddress::LocalHost, 0));
    if (text.isEmpty())
        text = QString::number(device.serverPort());
    Window w;
    child<QLineEdit>(&w.window, "lineEdit_deviceIP")->setText(QStringLiteral("127.0.0.1"));
    auto *port = child<QSpinBox>(&w.window, "spinBox_devicePort");
    // The keys replace the selected text and go through the spin box's own key handling, which
    // setValue() would bypass.
    port->selectAll();
    QTest::keyClicks(port, text);
    // Cleared right before the click, so the boxes counted below come from this connect alone.
    UserPrompt::clearRecorded();
    child<QPushButton>(&w.window, "pushButton_tcpconnect")->click();
    // Counts only records with an empty dialogClass whose text mentions the port, so another
    // dialog, or a box about something else, does not pass for the refusal.
    int boxes = 0;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        boxes += record.dialogClass.isEmpty() && record.informativeText.contains(QLatin1String("Port")) ? 1 : 0;
    QCOMPARE(boxes, refused ? 1 : 0);
    // Read from the line edit inside the spin box, since value() gives a number and would not show
    // whether "1,502" or "5o2" still stands as typed.
    QCOMPARE(port->findChild<QLineEdit *>()->text(), text);
    if (refused) {
        QVERIFY(!w.window.project()->communicator()->isConnected());
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<ConnectionProgressDialog *>(widget));
    } else {
        // The system completes the connection for a listening socket, so a pending one proves that
        // the typed port was dialled.
        QTRY_VERIFY(device.hasPendingConnections());
    }
}

// The expected value is an index into the two lists, or -1 when no port is preferred.
void TestOrbiskMainWindow::preferredPort_data()
{
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<QStringList>("manufacturers");
    QTest::addColumn<int>("preferred");
    QTest::newRow("none") << QStringList{"USB Serial Device", "ttyS0"} << QStringList{"FTDI", ""} << -1;
    // Port 2 also names a known maker, yet port 1 is the one chosen.
    QTest::newRow("STMicroelectronics before Corvanta")
        << QStringList{"Modem", "STMicroelectronics Virtual COM Port", "Corvanta RTU"} << QStringList{"", "", ""} << 1;
    // The descriptions are the same, so only the manufacturer can decide for index 1.
    QTest::newRow("maker only in the manufacturer")
        << QStringList{"USB Serial (CDC)", "USB Serial (CDC)"} << QStringList{"FTDI", "Corvanta"} << 1;
    // Both names are in lower case here and neither matches, which leaves -1.
    QTest::newRow("case matters") << QStringList{"corvanta rtu"} << QStringList{"stmicroelectronics"} << -1;
}

// The lists run in parallel: entry i of each describes the same port.
void TestOrbiskMainWindow::preferredPort()
{
    QFETCH(QStringList, descriptions);
    QFETCH(QStringList, manufacturers);
    QFETCH(int, preferred);
    QCOMPARE(MainWindow::preferredPort(descriptions, manufacturers), preferred);
}

void TestOrbiskMainWindow::portList()
{
    Window w;
    auto *connect = child<QPushButton>(&w.window, "pushButton_usbconnect");
    auto *ports = child<QComboBox>(&w.window, "comboBox_ports");
    // The machine running the test may have any number of real ports, so every later count is
    // relative to this one.
    const int systemPorts = QSerialPortInfo::availablePorts().size();
    w.window.serialportschanged();
    QCOMPARE(ports->count(), systemPorts);
    QCOMPARE(connect->isEnabled(), systemPorts > 0);
    // A pseudo-terminal is listed by its path once it exists.
    QTemporaryDir folder;
    const QString pty = folder.filePath(QStringLiteral("pts7"));
    // An empty ordinary file is enough here, because an extra port is listed when its path exists.
    OrbiskData::write(pty, QByteArray());
    // The second path is never created, so two extra ports add just one entry.
    MySerialPortInfo::setExtraPorts({pty, folder.filePath(QStringLiteral("gone"))});
    w.window.serialportschanged();
    QCOMPARE(ports->count(), systemPorts + 1);
    // The extra port has no description, so the text begins with the blank before the parenthesis.
    // The item's data holds the bare path, separate from the text shown.
    QCOMPARE(ports->itemText(systemPorts), QStringLiteral(" (%1)").arg(pty));
    QCOMPARE(ports->itemData(systemPorts).toString(), pty);
    QVERIFY(connect->isEnabled());
    MySerialPortInfo::setExtraPorts({});
    w.window.serialportschanged();
    // Once the extra port is gone the button depends on the real ports alone; on a machine without
    // any it is disabled again.
    QCOMPARE(connect->isEnabled(), systemPorts > 0);
}

void TestOrbiskMainWindow::goodFileBindsAndNamesTheWindow()
{
    Window w;
    QVERIFY(w.window.project());
    // The title carries the file's name without its folder.
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Corvanta Orbisk Version 1.9 - plant.data"));
    QVERIFY(w.connectionWidgetsEnabled());
    QCOMPARE(w.page(), 0);
    QVERIFY(child<QWidget>(&w.window, "widget_connectionForm")->isEnabled());
    QVERIFY(child<QWidget>(&w.window, "widget_iec61850TableForm")->isEnabled());
    QVERIFY(child<QTreeView>(&w.window, "treeView_strtable")->model());
    // The view has columns only if its model was bound to the opened project.
    QVERIFY(child<QTreeView>(&w.window, "treeView_vars")->model()->columnCount() > 0);
}

void TestOrbiskMainWindow::failedOpenUnbindsEverything()
{
    Window w;
    const QString notAProject = w.dir.filePath(QStringLiteral("orbisk/broken.data"));
    // The file exists and can be read but holds no database, so the failure comes from its content
    // and not from a missing path.
    OrbiskData::write(notAProject, "not a database");
    w.apply(notAProject);
    // After a failed open there is no project at all; the previous one is not kept.
    QVERIFY(!w.window.project());
    QVERIFY(!w.connectionWidgetsEnabled());
    // Nothing is left bound to the project that was open before.
    QVERIFY(!child<QWidget>(&w.window, "widget_connectionForm")->isEnabled());
    QVERIFY(!child<QWidget>(&w.window, "widget_iec61850TableForm")->isEnabled());
    // This form keeps its model and empties it, while the string table's view loses its model, so
    // the two are checked differently.
    QCOMPARE(child<AdjustableBlocksForm>(&w.window, "widget_registerValues")->model()->rowCount(), 0);
    QVERIFY(!child<QTreeView>(&w.window, "treeView_strtable")->model());
    // Neither Write nor Connect reach a project.
    child<QPushButton>(&w.window, "pushButton_writeOnDevice")->click();
    // With no project there is no communicator to use, so both actions must return quietly: a
    // crash or a recorded prompt fails the test.
    w.window.connectTcp(QStringLiteral("127.0.0.1"), 1);
    QVERIFY(UserPrompt::recorded().isEmpty());
    // The good file opens again.
    w.apply(w.dataFile);
    // A failed open is not final: the same window takes a good file and enables its widgets again.
    QVERIFY(w.window.project());
    QVERIFY(w.connectionWidgetsEnabled());
    QVERIFY(child<QWidget>(&w.window, "widget_connectionForm")->isEnabled());
}

void TestOrbiskMainWindow::pagesFollowTheLinkOnly()
{
    Window w;
    InterCommunicator *link = w.window.project()->communicator();
    // The signals are emitted by hand, so no device is needed, and the page has changed by the
    // time emit returns.
    emit link->connected();
    QCOMPARE(w.page(), 1);
    emit link->disconnected();
    QCOMPARE(w.page(), 0);
    // A link of a project no longer open moves nothing.
    OrbiskData other(QStringLiteral("other"));
    w.apply(other.dataFile);
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Corvanta Orbisk Version 1.9 - other.data"));
    emit link->connected();
    QCOMPARE(w.page(), 0);
    // The open project's own link still moves the page, which shows that the binding went over to
    // the new project and was not merely dropped.
    emit w.window.project()->communicator()->connected();
    QCOMPARE(w.page(), 1);
}

void TestOrbiskMainWindow::secondDataFileRebindsEveryForm()
{
    Window w;
    OrbiskData second(QStringLiteral("second"));
    w.apply(second.dataFile);
    // Fetched after the second file was applied, so the tables used below belong to the second
    // project.
    ProjectDataTree *tree = w.window.project()->projectTree();
    QCOMPARE(w.window.project()->dataFilePath(), second.dataFile);
    // The device tab's forwarding rules are made once, not once per binding.
    QCOMPARE(child<QWidget>(&w.window, "widget_NAT_settings")->findChildren<QCheckBox *>().size(), 16);

    // MOD-C: a meter added on the tab lands in the second file only.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        // The handler stands in for the user: it fills in the name, presses the dialog's button
        // and hands back the result. It is installed before the click that brings the dialog up.
        child<QLineEdit>(&dialog, "lineEdit_MODCName")->setText(QStringLiteral("M2"));
        child<QPushButton>(&dialog, "pushButton")->click();
        return dialog.result();
    });
    child<QPushButton>(&w.window, "pushButton_addSayac")->click();
    // The query is given the file's path, so it checks what was stored and not what a view shows.
    // The same query on the first file must find nothing.
    QCOMPARE(OrbiskData::onFile(second.dataFile, QStringLiteral("SELECT count(*) FROM modc_sayac_data")).toInt(), 1);
    QCOMPARE(OrbiskData::onFile(w.dataFile, QStringLiteral("SELECT count(*) FROM modc_sayac_data")).toInt(), 0);

    // Ain: an edit on the tab's view reaches the second project's table.
    tree->ainTable->maxCountChanged(4);
    auto *ain = child<AinConfig>(&w.window, "widget_ainConfigTableForm");
    QVERIFY(ain->view()->model());
    // Checked before the edit, because index(0, 4) is invalid in an empty model and setData()
    // would have nothing to write to.
    QVERIFY(ain->view()->model()->rowCount() > 0);
    // Row 0 and column 4 correspond to offset 0 and mean_size in the table; the text "64" is read
    // back from the file as the number 64.
    QVERIFY(ain->view()->model()->setData(ain->view()->model()->index(0, 4), QStringLiteral("64")));
    QCOMPARE(OrbiskData::onFile(second.dataFile,
                                QStringLiteral("SELECT mean_size FROM %1 WHERE offset = 0").arg(tree->ainTable->tableName()))
                 .toInt(),
             64);

    // IEC 61850: the tab shows and edits the second project's connections.
    pIEC61850_ConnectionRow_t row;
    row.con_name = QStringLiteral("IED1");
    row.ip_address = QStringLiteral("192.168.2.10");
    row.port_number = 102;
    row.connect_command = 0xFFFF;
    // The row goes in through the second project's table while the check reads the tab's view, so
    // a count of 1 shows that the view follows that table.
    tree->iec61850Table->addConnectionRow(row);
    QTreeView *connections = child<QTreeView>(&w.window, "treeView_iec61850");
    QCOMPARE(connections->model()->rowCount(), 1);
    // Column 1 is con_name. The edit takes the opposite way, from the view's model down to the
    // file.
    QVERIFY(connections->model()->setData(connections->model()->index(0, 1), QStringLiteral("IED9")));
    QCOMPARE(OrbiskData::onFile(second.dataFile, QStringLiteral("SELECT con_name FROM iec61850_connections")).toString(),
             QStringLiteral("IED9"));
    // The first file has no connection at all, so neither the added row nor the edit went to the
    // project that was open before.
    QCOMPARE(OrbiskData::onFile(w.dataFile, QStringLiteral("SELECT count(*) FROM iec61850_connections")).toInt(), 0);
}

QTEST_MAIN(TestOrbiskMainWindow)
#include "tst_orbisk_mainwindow.moc"
