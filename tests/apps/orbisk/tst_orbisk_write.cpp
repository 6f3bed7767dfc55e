// Writing a project to a device from Orbisk's window, end to end: the loopback
// stand-in device over TCP, and once the pseudo-terminal stand-in over USB.

#include "orbiskfixture.h"

#include "comm/serialstandin.h"
#include "comm/standindevice.h"

#include "orbisk/coreapp.h"
#include "orbisk/lumaflwproject.h"
#include "orbisk/mainwindow.h"

#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/myserialportinfo.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "database/kvofilestabledata.h"
#include "project/archive/foldercompressor.h"
#include "project/core/projectdevicelink.h"
#include "project/dialogs/sendingprogressdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QtEndian>

namespace {

constexpr int Cpu = CompileFixture::DefaultCpu;
// Longer than any wait of the test (milliseconds).
constexpr int NeverWithinTheTest = 600000;

QByteArray parameterFile(bool keepsArchives)
{
    QByteArray record(CoreApp::ParameterFileSize, '\0');
    auto *bytes = reinterpret_cast<uchar *>(record.data());
    bytes[6] = keepsArchives ? 8 : 0;
    qToLittleEndian(quint16(Cpu), bytes + 22);
    bytes[25] = 18;
    bytes[26] = 2;
    return record;
}

struct Writer : OrbiskData
{
    MainWindow window{QStringList{QStringLiteral("Orbisk"), dataFile}, nullptr};
    Orbisk::LumaflwProject *project = window.project();
    InterCommunicator *link = project->communicator();

    Writer()
    {
        project->deviceLink()->setSecondLength(1);
        link->tcpcomm()->setStopOnlineWaitMs(10);
        link->tcpcomm()->setResetWaitMs(10);
    }
    QString storedText() const
    {
        return project->projectTree()->diagramFilesTable->getKvoFilesTableModel()->item(0, 2)->text();
    }
    void connectOverTcp(quint16 port)
    {
        window.findChild<QLineEdit *>(QStringLiteral("lineEdit_deviceIP"))->setText(QStringLiteral("127.0.0.1"));
        window.findChild<QSpinBox *>(QStringLiteral("spinBox_devicePort"))->setValue(port);
        window.findChild<QPushButton *>(QStringLiteral("pushButton_tcpconnect"))->click();
    }
    // Connected over TCP: the tables page shown, logged in, the parameter file read.
    bool linkUp(quint16 port)
    {
        connectOverTcp(port);
        return QTest::qWaitFor(
            [this] {
                return page() == 1 && project->projectTree()->loggedIn
                       && !window.controller()->deviceRecord().linkLost;
            },
            10000);
    }
    int page() const { return window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex(); }
    void write() { window.findChild<QPushButton *>(QStringLiteral("pushButton_writeOnDevice"))->click(); }
    QLabel *linkState() const { return window.findChild<QLabel *>(QStringLiteral("label_linkState")); }
};

} // namespace

class TestOrbiskWrite : public QObject
{
    Q_OBJECT

private slots:
    void overTcp();
    void writingKeepsTheDatabase();
    void deviceWithoutProjectFiles();
    void overUsb();
    void startPageSaysWhy();
};

void TestOrbiskWrite::overTcp()
{
    Writer w;
    StandInDevice device;
    device.files[0] = parameterFile(true);
    QVERIFY(w.linkUp(device.port()));
    QVERIFY(w.project->projectFilesSupported());

    const QByteArray dataBefore = OrbiskData::read(w.dataFile);
    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    w.write();
    QTRY_VERIFY_WITH_TIMEOUT(!device.framesWith(1).isEmpty(), 10000);
    QCOMPARE(device.received.value(2), OrbiskData::read(w.project->projectBinaryPath()));
    QCOMPARE(device.received.value(2), w.project->deviceImage());
    QStringList asked;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        asked << record.text;
    QVERIFY(asked.at(0).contains(QStringLiteral("Download the project files to the device?")));
    QVERIFY(asked.at(1).contains(QStringLiteral("Reboot the device ?")));

    // The packed copy holds the stored diagram text and the data file.
    QByteArray archive;
    QVERIFY(ProjectDeviceLink::archiveFromEnvelope(device.received.value(4), &archive));
    QTemporaryDir unpacked;
    FolderCompressor compressor;
    QVERIFY(compressor.unpackData(archive, unpacked.path(), true));
    QCOMPARE(QDir(unpacked.path()).entryList(QDir::Files, QDir::Name), (QStringList{"main.kvo", "plant.data"}));
    QCOMPARE(OrbiskData::read(unpacked.filePath("main.kvo")), w.storedText().toUtf8());
    QCOMPARE(OrbiskData::read(unpacked.filePath("plant.data")), dataBefore);
    QVERIFY(OrbiskData::contents(unpacked.filePath("plant.data")).contains(QStringLiteral("table kvofiles")));
}

void TestOrbiskWrite::writingKeepsTheDatabase()
{
    Writer w;
    const QStringList before = OrbiskData::contents(w.dataFile);
    QVERIFY(before.contains(QStringLiteral("table kvofiles")));
    StandInDevice device;
    device.files[0] = parameterFile(true);
    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    // Each write ends with the device's reboot, which drops the link: connect again.
    for (int write = 1; write <= 2; ++write) {
        QVERIFY(w.linkUp(device.port()));
        device.received.clear();
        w.write();
        QTRY_VERIFY_WITH_TIMEOUT(device.framesWith(1).size() == write, 10000);
        QTRY_COMPARE(w.page(), 0);
        QByteArray archive;
        QVERIFY(ProjectDeviceLink::archiveFromEnvelope(device.received.value(4), &archive));
        QTemporaryDir unpacked;
        FolderCompressor compressor;
        QVERIFY(compressor.unpackData(archive, unpacked.path(), true));
        QCOMPARE(OrbiskData::contents(unpacked.filePath("plant.data")), before);
    }
    QCOMPARE(OrbiskData::contents(w.dataFile), before);
    // The compiler's description of the blocks goes beside the data file, never onto it.
    QVERIFY(QFileInfo::exists(QFileInfo(w.dataFile).absolutePath() + QStringLiteral("/plantpro")));

    // Reopened, the project has its diagram again.
    MainWindow reopened{QStringList{QStringLiteral("Orbisk"), w.dataFile}, nullptr};
    QVERIFY(reopened.project());
    QVERIFY(reopened.project()->projectTree()->containsFileName(QStringLiteral("main.kvo")));
    QCOMPARE(OrbiskData::contents(w.dataFile), before);
}

void TestOrbiskWrite::deviceWithoutProjectFiles()
{
    Writer w;
    StandInDevice device;
    device.files[0] = parameterFile(false);
    w.connectOverTcp(device.port());
    QTRY_VERIFY(w.project->projectTree()->loggedIn);
    QVERIFY(!w.project->projectFilesSupported());
    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    w.write();
    QTRY_VERIFY_WITH_TIMEOUT(!device.framesWith(1).isEmpty(), 10000);
    QCOMPARE(device.received.value(2), w.project->deviceImage());
    QVERIFY(!device.received.contains(4));
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY(UserPrompt::recorded().first().text.contains(QStringLiteral("Reboot the device ?")));
}

void TestOrbiskWrite::overUsb()
{
    // Only the fixed waits are shortened. The stand-in always answers: the timers that give
    // up on a silent device must never fire here, however late a loaded machine lets its
    // answers come, so they run longer than the test waits for anything.
    SerialCommunicator::Timings timings;
    timings.commandMs = NeverWithinTheTest;
    timings.uploadSilenceMs = NeverWithinTheTest;
    timings.replyMs = NeverWithinTheTest;
    timings.stopOnlineWaitMs = 10;
    timings.openSettleMs = 20;
    timings.closeSettleMs = 5;
    SerialCommunicator::instance()->setTimings(timings);
    Writer w;
    SerialStandIn device;
    QVERIFY(device.start());
    device.files.insert(0, parameterFile(true));
    // The pseudo-terminal is listed as a port and chosen in the window's USB page.
    MySerialPortInfo::setExtraPorts({device.pcPort()});
    w.window.findChild<QRadioButton *>(QStringLiteral("radioButton_connectUSB"))->click();
    QCOMPARE(w.window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget_ConnectionSettings"))->currentIndex(), 1);
    w.window.serialportschanged();
    auto *ports = w.window.findChild<QComboBox *>(QStringLiteral("comboBox_ports"));
    const int entry = ports->findData(device.pcPort());
    QVERIFY(entry >= 0);
    ports->setCurrentIndex(entry);
    w.window.findChild<QPushButton *>(QStringLiteral("pushButton_usbconnect"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.project->projectTree()->loggedIn, 10000);
    QTRY_COMPARE(w.page(), 1);
    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    w.write();
    QTRY_VERIFY_WITH_TIMEOUT(device.commands.contains(QStringLiteral("AT+RESET=1")), 15000);
    QCOMPARE(device.uploaded.value(2), w.project->deviceImage());
    QByteArray archive;
    QVERIFY(ProjectDeviceLink::archiveFromEnvelope(device.uploaded.value(4), &archive));
    w.link->disconnectFromdevice();
    MySerialPortInfo::setExtraPorts({});
}

// The window goes back to its start page when the link goes; the page says why when
// the device went (with the write it broke off), and nothing when the user went back.
void TestOrbiskWrite::startPageSaysWhy()
{
    Writer w;
    StandInDevice device;
    device.files[0] = parameterFile(true);
    QVERIFY(w.linkUp(device.port()));
    QVERIFY(w.linkState());
    QVERIFY(w.linkState()->isHidden());

    // The device closes the link after confirming 256 bytes of the image.
    device.closeAfterAcking = 256;
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    w.write();
    QTRY_COMPARE(w.page(), 0);
    QCOMPARE(w.linkState()->text(),
             QStringLiteral("The connection to the device was lost.\nSending the project binary failed: the device "
                            "disconnected after 256 of %1 bytes")
                 .arg(w.project->deviceImage().size()));
    QVERIFY(!w.linkState()->isHidden());
    QVERIFY(UserPrompt::recorded().isEmpty()); // no question to go on
    SendingProgressDialog::instance()->closeAndDelete();

    // Back on the link, the page's word goes; Back says nothing.
    QVERIFY(w.linkUp(device.port()));
    QVERIFY(w.linkState()->isHidden());
    w.window.findChild<QPushButton *>(QStringLiteral("pushButton_back"))->click();
    QTRY_COMPARE(w.page(), 0);
    QVERIFY(w.linkState()->isHidden());

    // The device goes while nothing is sent.
    QVERIFY(w.linkUp(device.port()));
    QTRY_VERIFY(device.hasClient());
    device.closeClient();
    QTRY_COMPARE(w.page(), 0);
    QCOMPARE(w.linkState()->text(), QStringLiteral("The connection to the device was lost."));
    QVERIFY(!w.linkState()->isHidden());
}

QTEST_MAIN(TestOrbiskWrite)
#include "tst_orbisk_write.moc"
