#include "pressproject.h"
#include "../../comm/serialstandin.h"
#include "../../comm/standindevice.h"

#include "comm/appprotocol.h"
#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectarchiver.h"
#include "project/core/projectdevicelink.h"
#include "project/dialogs/sendingprogressdialog.h"
#include "userprompt/userprompt.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {
constexpr int Cpu = CompileFixture::DefaultCpu;
constexpr int NeverWithinTheTest = 600000;
// Ends a wait only when what it waits for never comes (the test fails then).
constexpr int FailedAfterMs = 120000;

QByteArray parameterRecord()
{
    QByteArray record(ProjectDeviceLink::ParameterRecordSize, '\0');
    uchar *bytes = reinterpret_cast<uchar *>(record.data());
    bytes[6] = 8; // keeps project files
    qToLittleEndian(quint16(Cpu), bytes + 22);
    bytes[25] = 18;
    bytes[26] = 2;
    return record;
}

QByteArray pattern(int size, int seed)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + seed) & 0xFF);
    return b;
}

// Every action of the system that starts a transfer with the device.
const QStringList &actions()
{
    static const QStringList list{"Run", "Send Binary", "firmware upload", "download", "parameter read"};
    return list;
}

// The states of the link an action meets.
const QStringList &states()
{
    static const QStringList list{"idle", "another transfer running", "device silent", "device gone", "port closed"};
    return list;
}

// The file each action moves.
u8_t fileOf(const QString &action)
{
    if (action == QLatin1String("Run") || action == QLatin1String("Send Binary"))
        return DeviceFile::Image;
    if (action == QLatin1String("firmware upload"))
        return DeviceFile::Firmware;
    if (action == QLatin1String("download"))
        return DeviceFile::ProjectArchive;
    return DeviceFile::Parameters;
}

bool sends(const QString &action)
{
    return action != QLatin1String("download") && action != QLatin1String("parameter read");
}
} // namespace

// One transfer per link: every action that starts a transfer, against every state of
// the link, over TCP (a loopback stand-in device) and USB (a socat pair). Each ends in
// one line when it does not complete; a second one while another runs is refused in
// one line before anything of the first is touched; nothing is said sent that the
// device did not confirm; the device holds exactly the file; the link is usable after.
class TestProjectOneTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyActionInEveryStateOverTcp_data() { table(false); }
    void everyActionInEveryStateOverTcp() { everyActionInEveryState(); }
    void everyActionInEveryStateOverUsb_data() { table(true); }
    void everyActionInEveryStateOverUsb() { everyActionInEveryState(); }
    void secondSendLeavesTheRunningDialogAlone_data();
    void secondSendLeavesTheRunningDialogAlone();
    void cancelEndsTheTransferOnEitherLink_data();
    void cancelEndsTheTransferOnEitherLink();

private:
    // Rows: every state of the link, every action met in it.
    void table(bool usb);
    void everyActionInEveryState();
    bool connect(bool usb);
    // Starts the action; false when the system refused it before anything went out.
    void start(const QString &action);
    // Lines of the link's console that end or refuse a transfer.
    QStringList endLines() const;
    bool completed(const QString &action) const;
    void makeSilent(bool usb);
    // The stand-in answers again what it held back.
    void release();
    void makeGone(bool usb);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LumaflwProjectCore> m_core;
    std::unique_ptr<StandInDevice> m_tcp;
    std::unique_ptr<SerialStandIn> m_usb;
    QStringList m_console;
    QList<u8_t> m_completed;
    QList<u8_t> m_received;
    QByteArray m_binary;
    QByteArray m_firmware;
    QByteArray m_envelope;
    QString m_target;
};

void TestProjectOneTransfer::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    m_dir = std::make_unique<QTemporaryDir>();
    m_core = openPressProject(*m_dir);
    m_binary = pattern(700, 3);
    m_firmware = pattern(600, 5);
    ProjectArchiver *archiver = m_core->archiver();
    QByteArray archive;
    QVERIFY(archiver->createProjectZip() && archiver->readProjectZipFile(&archive));
    QFile::remove(archiver->archiveFilePath());
    m_envelope = ProjectDeviceLink::archiveEnvelope(archive, 0);
    m_target = m_dir->filePath("fetched");
    QDir().mkpath(m_target);
    m_console.clear();
    m_completed.clear();
    m_received.clear();
    // The lines of both links, and what they say has ended, gathered once.
    InterCommunicator *link = m_core->communicator();
    QObject::connect(link->tcpcomm(), &TcpCommunicator::consoleMessage, this,
                     [this](const QString &text) { m_console.append(text); });
    QObject::connect(link->serialcomm(), &SerialCommunicator::consoleMessage, this,
                     [this](const QString &text) { m_console.append(text); });
    QObject::connect(link, &InterCommunicator::sendCompleted, this, [this](u8_t file) { m_completed.append(file); });
    QObject::connect(link, &InterCommunicator::onFileRecv, this, [this](u8_t file) { m_received.append(file); });
    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    UserPrompt::setScriptedPath(m_target);
}

void TestProjectOneTransfer::cleanup()
{
    UserPrompt::stopRecording();
    if (SendingProgressDialog::isShown())
        SendingProgressDialog::instance()->closeAndDelete();
    m_core.reset();
    m_tcp.reset();
    m_usb.reset();
    m_dir.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SerialCommunicator::resetInstance();
}

bool TestProjectOneTransfer::connect(bool usb)
{
    InterCommunicator *link = m_core->communicator();
    if (usb) {
        SerialStandIn::useAnsweringTimings();
        if (!m_usb) {
            m_usb = std::make_unique<SerialStandIn>();
            if (!m_usb->start())
                return false;
        }
        m_usb->files.insert(DeviceFile::Parameters, parameterRecord());
        m_usb->files.insert(DeviceFile::ProjectArchive, m_envelope);
        link->setComInterface(ComSerial);
        link->connectToDevice(m_usb->pcPort());
    } else {
        if (!m_tcp)
            m_tcp = std::make_unique<StandInDevice>();
        m_tcp->files[DeviceFile::Parameters] = parameterRecord();
        m_tcp->files[DeviceFile::ProjectArchive] = m_envelope;
        link->setComInterface(ComTcp);
        link->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
        link->tcpcomm()->connection()->port = m_tcp->port();
        link->tcpcomm()->setStopOnlineWaitMs(10);
        link->tcpcomm()->setResetWaitMs(10);
        link->connectToDevice();
    }
    // Up, its parameters read, and nothing running.
    return QTest::qWaitFor([&] {
        return m_core->projectTree()->loggedIn && link->isConnected() && !link->transferRunning()
               && (usb || m_tcp->hasClient()) && (!usb || link->serialcomm()->getSerialState() == SerialIdle);
    }, 10000);
}

void TestProjectOneTransfer::start(const QString &action)
{
    InterCommunicator *link = m_core->communicator();
    if (action == QLatin1String("Run")) {
        m_core->deviceLink()->sendProject();
    } else if (action == QLatin1String("Send Binary")) {
        link->sendProjectBinary(m_binary.size(), m_binary.constData());
    } else if (action == QLatin1String("firmware upload")) {
        link->sendFile(DeviceFile::Firmware, reinterpret_cast<const u8_t *>(m_firmware.constData()),
                       u32_t(m_firmware.size()), link->connection());
    } else if (action == QLatin1String("download")) {
        m_core->deviceLink()->downloadProjectFromDevice();
    } else {
        link->getFile(DeviceFile::Parameters);
    }
}

QStringList TestProjectOneTransfer::endLines() const
{
    QStringList lines;
    for (const QString &line : m_console)
        if (line.contains(QLatin1String(" failed: ")) || line.contains(QLatin1String(" was refused: ")))
            lines.append(line);
    return lines;
}

bool TestProjectOneTransfer::completed(const QString &action) const
{
    if (action == QLatin1String("download")) {
        for (const UserPrompt::Record &box : UserPrompt::recorded())
            if (box.text == QLatin1String("Project Downloaded Succesfully"))
                return true;
        return false;
    }
    if (action == QLatin1String("parameter read"))
        return m_received.count(DeviceFile::Parameters) >= 2; // the read at connect, then this one
    const u8_t file = fileOf(action);
    if (!m_completed.contains(file))
        return false;
    const QByteArray expected = action == QLatin1String("Run") ? m_core->deviceImage()
                               : action == QLatin1String("Send Binary") ? m_binary
                                                                        : m_firmware;
    return (m_usb ? m_usb->uploaded.value(file) : m_tcp->received.value(file)) == expected;
}

void TestProjectOneTransfer::makeSilent(bool usb)
{
    if (usb) {
        m_usb->silentUpload = true;
        m_usb->answerSize = false;
        m_usb->answerParts = false;
        SerialCommunicator::Timings timings = SerialCommunicator::instance()->timings();
        timings.commandMs = 20;
        timings.uploadSilenceMs = 20;
        timings.downloadPokeLimit = 2;
        SerialCommunicator::instance()->setTimings(timings);
        return;
    }
    m_tcp->answerRequests = false;
    m_tcp->dropAcks = 1000000;
    AppProtocol::Timings timings;
    timings.uploadMs = 20;
    timings.requestMs = 20;
    timings.interPartMs = 20;
    timings.resendLimit = 1;
    timings.checkedRetryLimit = 1;
    m_core->communicator()->tcpcomm()->setProtocolTimings(timings);
}

void TestProjectOneTransfer::release()
{
    if (m_usb) {
        m_usb->release();
        return;
    }
    m_tcp->coalesce = false;
    m_tcp->flushHeld();
}

void TestProjectOneTransfer::makeGone(bool usb)
{
    if (usb)
        m_usb->unplug();
    else
        m_tcp->closeClient();
    QTRY_VERIFY(!m_core->communicator()->isConnected());
}

void TestProjectOneTransfer::table(bool usb)
{
    QTest::addColumn<bool>("usb");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("action");
    {
        for (const QString &state : states()) {
            for (const QString &action : actions()) {
                if (state != QLatin1String("another transfer running")) {
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(usb ? "USB" : "TCP", state, action)))
                        << usb << state << QString() << action;
                    continue;
                }
                // Every transfer that holds the link, against every action.
                for (const QString &running : actions()) {
                    if (running == QLatin1String("parameter read") && !usb)
                        continue; // over TCP it travels beside a transfer, not as one
                    QTest::newRow(qPrintable(
                        QStringLiteral("%1, %2 running, %3").arg(usb ? "USB" : "TCP", running, action)))
                        << usb << state << running << action;
                }
            }
        }
    }
}

void TestProjectOneTransfer::everyActionInEveryState()
{
    QFETCH(bool, usb);
    QFETCH(QString, state);
    QFETCH(QString, running);
    QFETCH(QString, action);
    QVERIFY(connect(usb));
    InterCommunicator *link = m_core->communicator();
    if (usb && state != QLatin1String("port closed") && state != QLatin1String("device gone"))
        QVERIFY(link->serialcomm()->isOpen());
    m_console.clear();
    m_completed.clear();
    UserPrompt::clearRecorded();

    // What the action is expected to do here.
    bool refused = false;     // refused in one line, nothing of it sent
    bool fails = false;       // starts, then ends in one failure line
    bool completes = false;   // runs to its end
    bool saidByABox = false;  // refused before it starts, by the box asking to connect
    if (state == QLatin1String("idle")) {
        completes = true;
    } else if (state == QLatin1String("another transfer running")) {
        refused = true;
        if (usb)
            m_usb->holding = true;
        else
            m_tcp->coalesce = true;
        start(running);
        QVERIFY(link->transferRunning());
    } else if (state == QLatin1String("device silent")) {
        makeSilent(usb);
        fails = true;
    } else {
        if (state == QLatin1String("device gone"))
            makeGone(usb);
        else
            link->disconnectFromdevice();
        QTRY_VERIFY(!link->isConnected());
        m_console.clear();
        saidByABox = action == QLatin1String("download");
        fails = !saidByABox;
    }
    const QByteArray heldBefore = usb ? m_usb->uploaded.value(fileOf(action)) : m_tcp->received.value(fileOf(action));
    const int framesBefore = usb ? m_usb->commands.size() : m_tcp->frames.size();

    start(action);

    if (refused) {
        // Said at once, in one line; nothing of it reached the device.
        QCOMPARE(endLines().size(), 1);
        QVERIFY2(endLines().first().contains(QLatin1String(" was refused: ")), qPrintable(endLines().first()));
        QCOMPARE(usb ? m_usb->commands.size() : m_tcp->frames.size(), framesBefore);
        // The running one goes on to its end, untouched.
        release();
        QTRY_VERIFY_WITH_TIMEOUT(completed(running), FailedAfterMs);
        QTRY_VERIFY(!link->transferRunning());
        QCOMPARE(endLines().size(), 1);
        if (fileOf(action) != fileOf(running) && sends(action))
            QCOMPARE(usb ? m_usb->uploaded.value(fileOf(action)) : m_tcp->received.value(fileOf(action)), heldBefore);
    } else if (completes) {
        QTRY_VERIFY_WITH_TIMEOUT(completed(action), FailedAfterMs);
        QTRY_VERIFY(!link->transferRunning());
        QCOMPARE(endLines(), QStringList());
    } else if (fails) {
        QTRY_VERIFY2_WITH_TIMEOUT(endLines().size() == 1, qPrintable(m_console.join('\n')), FailedAfterMs);
        QTRY_VERIFY(!link->transferRunning());
        QVERIFY2(endLines().first().contains(QLatin1String(" failed: ")), qPrintable(endLines().first()));
        const bool notUp = state == QLatin1String("device gone") || state == QLatin1String("port closed");
        QVERIFY2(endLines().first().contains(notUp ? QLatin1String("the device is not connected")
                                                   : QLatin1String("the device did not answer")),
                 qPrintable(endLines().first()));
        // The transfer dialog, where the action shows one, says the same and offers Close.
        if (SendingProgressDialog::isShown()) {
            SendingProgressDialog *dialog = SendingProgressDialog::instance();
            QCOMPARE(QStringLiteral("> ") + dialog->findChild<QLabel *>(QStringLiteral("label_state"))->text(),
                     endLines().first());
            QPushButton *close = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"));
            QCOMPARE(close->text(), QStringLiteral("Close"));
            QVERIFY(close->isEnabled());
        }
        // Nothing said sent that the device did not confirm.
        QVERIFY(!m_completed.contains(fileOf(action)));
        QVERIFY(!m_console.join('\n').contains(QLatin1String("transfer completed")));
    } else if (saidByABox) {
        QCOMPARE(UserPrompt::recorded().size(), 1);
        QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Please connect to the device first."));
        QCOMPARE(endLines(), QStringList());
    }

    // The link is usable after: a send goes through and the device holds the file.
    if (usb) {
        m_usb->silentUpload = false;
        m_usb->answerSize = true;
        m_usb->answerParts = true;
        release();
        m_usb->abandonUpload();
        SerialCommunicator::Timings timings = SerialCommunicator::instance()->timings();
        timings.commandMs = NeverWithinTheTest;
        timings.uploadSilenceMs = NeverWithinTheTest;
        SerialCommunicator::instance()->setTimings(timings);
    } else {
        m_tcp->answerRequests = true;
        m_tcp->dropAcks = 0;
        release();
        m_core->communicator()->tcpcomm()->setProtocolTimings(AppProtocol::Timings());
    }
    if (!link->isConnected() || (usb && state == QLatin1String("device gone"))) {
        if (usb && state == QLatin1String("device gone")) {
            m_usb = std::make_unique<SerialStandIn>();
            QVERIFY(m_usb->start());
        }
        QVERIFY(connect(usb));
    }
    QTRY_VERIFY(!link->transferRunning());
    // Each end was said once, and nothing more followed it.
    QCOMPARE(endLines().size(), refused || fails ? 1 : 0);
    m_completed.clear();
    m_console.clear();
    const QByteArray last = pattern(300, 11);
    QCOMPARE(link->sendProjectBinary(last.size(), last.constData()), ErrNone);
    QTRY_VERIFY_WITH_TIMEOUT(m_completed.contains(DeviceFile::Image), FailedAfterMs);
    QCOMPARE(usb ? m_usb->uploaded.value(DeviceFile::Image) : m_tcp->received.value(DeviceFile::Image), last);
    QCOMPARE(endLines(), QStringList());
    link->disconnectFromdevice();
}

void TestProjectOneTransfer::secondSendLeavesTheRunningDialogAlone_data()
{
    QTest::addColumn<bool>("usb");
    QTest::newRow("TCP") << false;
    QTest::newRow("USB") << true;
}

// Run pressed again while its image is sent: the dialog keeps following the first,
// whose bytes reach the device unchanged, and the second is one line, no box.
void TestProjectOneTransfer::secondSendLeavesTheRunningDialogAlone()
{
    QFETCH(bool, usb);
    QVERIFY(connect(usb));
    m_core->deviceLink()->sendProject();
    // The image the first Run sends, before the second builds again.
    const QByteArray image = m_core->deviceImage();
    QVERIFY(m_core->communicator()->transferRunning());
    QPointer<SendingProgressDialog> dialog = SendingProgressDialog::instance();
    QVERIFY(dialog && dialog->isVisible());
    UserPrompt::clearRecorded();
    m_console.clear();
    QVERIFY(!m_core->deviceLink()->sendProject());
    QCOMPARE(endLines(), QStringList{QStringLiteral("> Sending the project binary was refused: the link is still sending "
                                                    "the project binary; nothing of it was started")});
    QVERIFY(UserPrompt::recorded().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(m_completed.contains(DeviceFile::Image), FailedAfterMs);
    QCOMPARE(usb ? m_usb->uploaded.value(DeviceFile::Image) : m_tcp->received.value(DeviceFile::Image), image);
    QCOMPARE(m_completed.count(DeviceFile::Image), 1);
    QCOMPARE(endLines().size(), 1);
    m_core->communicator()->disconnectFromdevice();
}

void TestProjectOneTransfer::cancelEndsTheTransferOnEitherLink_data()
{
    QTest::addColumn<bool>("usb");
    QTest::addColumn<QString>("action");
    for (const bool usb : {false, true})
        for (const QString action : {"Run", "download"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(usb ? "USB" : "TCP", action))) << usb << action;
}

// The transfer dialog's Cancel ends the transfer it follows on either link, in one line;
// the link is free at once.
void TestProjectOneTransfer::cancelEndsTheTransferOnEitherLink()
{
    QFETCH(bool, usb);
    QFETCH(QString, action);
    QVERIFY(connect(usb));
    if (usb)
        m_usb->holding = true;
    else
        m_tcp->coalesce = true;
    m_console.clear();
    start(action);
    InterCommunicator *link = m_core->communicator();
    QVERIFY(link->transferRunning());
    QVERIFY(SendingProgressDialog::isShown());
    QPushButton *cancel = SendingProgressDialog::instance()->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"));
    QVERIFY(cancel->isEnabled());
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!link->transferRunning());
    QCOMPARE(endLines().size(), 1);
    QVERIFY2(endLines().first().contains(QLatin1String(" failed: it was cancelled ")), qPrintable(endLines().first()));
    QTRY_VERIFY(!SendingProgressDialog::isShown());
    QVERIFY(!m_completed.contains(fileOf(action)));
}

QTEST_MAIN(TestProjectOneTransfer)
#include "tst_project_onetransfer.moc"
