// Writing a project to a device from Orbisk's window, end to end: the loopback
// stand-in device over TCP, and once the pseudo-terminal stand-in over USB.

#include "orbiskfixture.h"

#include "comm/serialstandin.h"
#include "comm/standindevice.h"

#include "orbisk/coreapp.h"
#include "orbisk/lumaflwproject.h"
#include "orbisk/mainwindow.h"
#include "orbisk/statusmesagedialog.h"

#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/myserialportinfo.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "database/kvofilestabledata.h"
#include "model/pproductfeature.h"
#include "model/projectdatatree.h"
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

QByteArray parameterFile(bool keepsArchives, int product = Cpu)
{
    QByteArray record(CoreApp::ParameterFileSize, '\0');
    auto *bytes = reinterpret_cast<uchar *>(record.data());
    bytes[6] = keepsArchives ? 8 : 0;
    qToLittleEndian(quint16(product), bytes + 22);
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
    // Connected over TCP: the tables page shown, logged in, the parameter file read and
    // the device found to be the project's.
    bool linkUp(quint16 port)
    {
        connectOverTcp(port);
        return QTest::qWaitFor(
            [this] {
                return page() == 1 && project->projectTree()->loggedIn
                       && !window.controller()->deviceRecord().linkLost && writeButton()->isEnabled();
            },
            10000);
    }
    // Connects through the window's USB page to the pseudo-terminal, listed as a port;
    // false when the port is not in the list.
    bool connectOverUsb(const SerialStandIn &device)
    {
        MySerialPortInfo::setExtraPorts({device.pcPort()});
        window.findChild<QRadioButton *>(QStringLiteral("radioButton_connectUSB"))->click();
        window.serialportschanged();
        auto *ports = window.findChild<QComboBox *>(QStringLiteral("comboBox_ports"));
        const int entry = ports->findData(device.pcPort());
        if (entry < 0)
            return false;
        ports->setCurrentIndex(entry);
        window.findChild<QPushButton *>(QStringLiteral("pushButton_usbconnect"))->click();
        return true;
    }
    int page() const { return window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex(); }
    QPushButton *writeButton() const { return window.findChild<QPushButton *>(QStringLiteral("pushButton_writeOnDevice")); }
    void write() { writeButton()->click(); }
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
    void usbWriteFailureIsSaid_data();
    void usbWriteFailureIsSaid();
    void anotherCpuIsNotWrittenTo();
    void cancelOfTryingResendIsSaid();
    void writeIsOffWhileATransferRuns();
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
    SerialStandIn::useAnsweringTimings();
    Writer w;
    SerialStandIn device;
    QVERIFY(device.start());
    device.files.insert(0, parameterFile(true));
    // The pseudo-terminal is listed as a port and chosen in the window's USB page.
    QVERIFY(w.connectOverUsb(device));
    QCOMPARE(w.window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget_ConnectionSettings"))->currentIndex(), 1);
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

void TestOrbiskWrite::usbWriteFailureIsSaid_data()
{
    QTest::addColumn<QString>("end");  // "refused", "silent", "unplugged"
    QTest::addColumn<int>("pieces");   // pieces the device takes before it ends the upload
    QTest::newRow("refused") << "refused" << 1;
    QTest::newRow("silent") << "silent" << 0;
    QTest::newRow("unplugged") << "unplugged" << 1;
}

// Orbisk has no Output pane: a write the device refuses, leaves unanswered or breaks off
// by going away is said in the transfer dialog, which stays until it is closed, and on
// the start page when the link went with it. Nothing asks to go on.
void TestOrbiskWrite::usbWriteFailureIsSaid()
{
    QFETCH(QString, end);
    QFETCH(int, pieces);
    SerialCommunicator *serial = SerialCommunicator::instance();
    SerialStandIn::useAnsweringTimings();
    Writer w;
    SerialStandIn device;
    QVERIFY(device.start());
    device.files.insert(0, parameterFile(true));
    if (end == QLatin1String("refused"))
        device.minusAtPiece = pieces;
    else if (end == QLatin1String("unplugged"))
        device.unplugAfterPiece = pieces;
    else
        device.silentAfterPiece = pieces;
    QVERIFY(w.connectOverUsb(device));
    QTRY_VERIFY_WITH_TIMEOUT(w.project->projectTree()->loggedIn && w.writeButton()->isEnabled(), 10000);
    QCOMPARE(w.page(), 1);
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    w.write();
    const QByteArray image = w.project->deviceImage();
    // The write builds the image first.
    QTRY_COMPARE_WITH_TIMEOUT(
        device.pieceSizes.size() + (device.commands.filter(QStringLiteral("AT+FILEWRITE")).isEmpty() ? -1 : 0), pieces,
        30000);
    if (end == QLatin1String("silent")) {
        QTRY_VERIFY(serial->commandTimer()->isActive());
        serial->onTimeout(); // the device's silence has lasted
    }
    const QString why = end == QLatin1String("refused")     ? QStringLiteral("the device refused it")
                        : end == QLatin1String("unplugged") ? QStringLiteral("the device disconnected")
                                                            : QStringLiteral("the device did not answer");
    const QString failure =
        QStringLiteral("Sending the project binary failed: %1 after 0 of %2 bytes").arg(why).arg(image.size());
    SendingProgressDialog *dialog = SendingProgressDialog::instance();
    auto *state = dialog->findChild<QLabel *>(QStringLiteral("label_state"));
    QTRY_COMPARE(state->text(), failure);
    QVERIFY(dialog->isVisible());
    auto *close = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"));
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QVERIFY(close->isEnabled());
    QCOMPARE(device.uploaded.value(2), image.left(device.uploaded.value(2).size()));
    QVERIFY(UserPrompt::recorded().isEmpty()); // no question to go on
    if (end == QLatin1String("unplugged")) {
        QTRY_COMPARE(w.page(), 0);
        QCOMPARE(w.linkState()->text(), QStringLiteral("The connection to the device was lost.\n") + failure);
        QVERIFY(!w.linkState()->isHidden());
    } else {
        QVERIFY2(w.page() == 1, qPrintable(w.linkState()->text()));
    }
    close->click();
    QVERIFY(!dialog->isVisible());
    if (end != QLatin1String("unplugged"))
        w.link->disconnectFromdevice();
    MySerialPortInfo::setExtraPorts({});
}

// A device whose CPU unit is not the project's is told with the "Incompatible Device
// Configuration" box, and nothing is written to it; the project's own device takes it.
void TestOrbiskWrite::anotherCpuIsNotWrittenTo()
{
    int other = -1;
    for (int code = 1; code < 0xFFFF && other < 0; ++code)
        if (code != Cpu && getProductFeature(quint16(code)))
            other = code;
    QVERIFY(other > 0);
    Writer w;
    StandInDevice device;
    device.files[0] = parameterFile(true, other);
    w.connectOverTcp(device.port());
    QTRY_VERIFY(OrbiskData::titles().contains(QStringLiteral("Incompatible Device Configuration")));
    QTRY_VERIFY(!w.window.controller()->deviceRecord().linkLost);
    QCOMPARE(w.page(), 1);
    QVERIFY(!w.writeButton()->isEnabled());
    QVERIFY(w.writeButton()->toolTip().contains(QStringLiteral("not the one the project is made for")));
    w.write();
    UserPrompt::clearRecorded();
    // Reached by any other way, the write is refused and says why.
    w.window.on_pushButton_writeOnDevice_clicked();
    QCOMPARE(OrbiskData::titles(), QStringList{QStringLiteral("Incompatible Device Configuration")});
    QVERIFY(UserPrompt::recorded().first().text.contains(QStringLiteral("Nothing is written to it.")));
    QTest::qWait(50);
    QVERIFY(!device.received.contains(2));
    QVERIFY(device.framesWith(3).isEmpty());

    // The project's own device: the write goes.
    w.window.findChild<QPushButton *>(QStringLiteral("pushButton_back"))->click();
    QTRY_COMPARE(w.page(), 0);
    QVERIFY(!w.writeButton()->isEnabled());
    device.files[0] = parameterFile(false);
    QVERIFY(w.linkUp(device.port()));
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    w.write();
    QTRY_COMPARE(device.received.value(2), w.project->deviceImage());
}

// The device stops confirming; while the transfer dialog says "Trying resend" the user
// cancels. The dialog goes with the cancel, so Orbisk's popup says what became of the
// write; nothing more is sent and nothing asks to go on.
void TestOrbiskWrite::cancelOfTryingResendIsSaid()
{
    Writer w;
    StandInDevice device;
    device.files[0] = parameterFile(true);
    device.silentAfterAcking = 256;
    TcpCommunicator *tcp = w.link->tcpcomm();
    AppProtocol::Timings timings = tcp->protocolTimings();
    timings.uploadMs = 10;
    timings.resendLimit = 1000000;
    tcp->setProtocolTimings(timings);
    QVERIFY(w.linkUp(device.port()));
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    w.write();
    SendingProgressDialog *dialog = SendingProgressDialog::instance();
    auto *state = dialog->findChild<QLabel *>(QStringLiteral("label_state"));
    QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("Trying resend "), 30000);
    auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QVERIFY(cancel->isEnabled());
    cancel->click();
    QVERIFY(!SendingProgressDialog::isShown());
    const QString line = QStringLiteral("Sending the project binary failed: it was cancelled after 256 of %1 bytes")
                             .arg(w.project->deviceImage().size());
    StatusMesageDialog *popup = w.window.controller()->popup();
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("label_info"))->text(), line);
    QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("label_title"))->text(), QStringLiteral("Transfer Failed"));
    QCOMPARE(w.page(), 1);
    const int chunks = device.framesWith(3).size();
    QTest::qWait(100); // ten resend periods
    QCOMPARE(device.framesWith(3).size(), chunks);
    QVERIFY(UserPrompt::recorded().isEmpty());
}

// While the image goes over the USB link, Write is off and says why; reached anyway it
// adds nothing to the link; the image arrives once and whole, and Write comes back.
void TestOrbiskWrite::writeIsOffWhileATransferRuns()
{
    SerialStandIn::useAnsweringTimings();
    Writer w;
    SerialStandIn device;
    QVERIFY(device.start());
    device.files.insert(0, parameterFile(false));
    QVERIFY(w.connectOverUsb(device));
    QTRY_VERIFY_WITH_TIMEOUT(w.project->projectTree()->loggedIn && w.writeButton()->isEnabled(), 10000);
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    UserPrompt::clearRecorded();
    device.holding = true;
    w.write();
    QVERIFY(w.link->transferRunning());
    QVERIFY(!w.writeButton()->isEnabled());
    QCOMPARE(w.writeButton()->toolTip(), QStringLiteral("A transfer is running on the link."));
    w.window.on_pushButton_writeOnDevice_clicked();
    QVERIFY(UserPrompt::recorded().isEmpty());
    device.release();
    QTRY_VERIFY(!w.link->transferRunning() && w.writeButton()->isEnabled());
    QCOMPARE(device.uploaded.value(2), w.project->deviceImage());
    QCOMPARE(device.commands.filter(QStringLiteral("AT+FILEWRITE")).size(), 1);
    w.link->disconnectFromdevice();
    MySerialPortInfo::setExtraPorts({});
}

QTEST_MAIN(TestOrbiskWrite)
#include "tst_orbisk_write.moc"
