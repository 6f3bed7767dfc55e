#include "pressproject.h"
#include "../../comm/serialstandin.h"
#include "../../comm/standindevice.h"

#include "comm/appprotocol.h"
#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/onlineparser.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "model/projectdatatree.h"
#include "project/archive/foldercompressor.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectarchiver.h"
#include "project/core/projectdevicelink.h"
#include "project/dialogs/sendingprogressdialog.h"
#include "userprompt/userprompt.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <functional>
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

// Every action of the system that starts a transfer with the device, and the facade
// entries each reaches.
struct TransferUse
{
    QString name;
    u8_t file;
    bool sends;
    QStringList entries;
};

const QList<TransferUse> &transfers()
{
    static const QList<TransferUse> list{
        {"Run", DeviceFile::Image, true, {"sendFile(int,const char*,FileSendType,QPointer<QObject>)",
                                          "sendFile(int,const char*,FileSendType)"}},
        {"Send Binary", DeviceFile::Image, true, {"sendProjectBinary(int,const char*)"}},
        {"project files", DeviceFile::ProjectArchive, true, {"sendProjectSource(int,const char*)"}},
        {"firmware upload", DeviceFile::Firmware, true, {"sendFile(u8_t,const u8_t*,u32_t,QPointer<QObject>)"}},
        {"Apply Parameters", DeviceFile::Parameters, true, {"sendFile(u8_t,const u8_t*,u32_t)"}},
        {"download", DeviceFile::ProjectArchive, false, {"getSafeFile(u8_t)"}},
        {"parameter read", DeviceFile::Parameters, false, {"getFile(u8_t)"}},
    };
    return list;
}

const TransferUse &transfer(const QString &name)
{
    for (const TransferUse &use : transfers())
        if (use.name == name)
            return use;
    qFatal("no transfer %s", qPrintable(name));
    return transfers().first();
}

// What a command may share the link with, as the busy rule has it.
enum class Share {
    Answered,  // waits for the device's answer: over USB the port is its alone
    Plain,     // no answer: over USB it goes beside the online view, never into a transfer
    Reset,     // ends what runs on the device: never beside a transfer
    OnlineView // starts the value stream: never beside a transfer, over USB beside nothing
};

// Every command the facade offers, what the device reads of it on either link, and the
// facade entries it reaches.
struct CommandUse
{
    QString name;
    Share share;
    QString entry;
    std::function<void(InterCommunicator *)> give;
    QStringList usbLines;    // what the device reads over USB; none: USB has no word for it
    int tcpFrame;            // the frame's command over TCP; -1: TCP has no word for it
    QByteArray usbAnswer;    // what the device answers over USB
    QString answerBox;       // the box the project shows for the device's answer
};

const QList<CommandUse> &commands()
{
    static const QString send = QStringLiteral("sendCommand(PlcCommand,QVariant,QVariant)");
    static const QList<CommandUse> list{
        {"login", Share::Answered, send, [](InterCommunicator *l) { l->sendCommand(PlcCmdLogin, 1234u); },
         {"AT+LOGIN=1234"}, E_APPPROTOCOL_SEND_LOGIN, "LOGIN=OK\n\r", "Logged In"},
        {"logout", Share::Plain, send, [](InterCommunicator *l) { l->sendCommand(PlcCmdLogout); },
         {"AT+LOGIN=p"}, E_APPPROTOCOL_SEND_LOGIN, QByteArray(), QString()},
        {"password", Share::Answered, send, [](InterCommunicator *l) { l->sendCommand(PlcCmdPassword, 11u, 22u); },
         {"AT+PASSWORD=11,22"}, -1, "PASSWORD=OK\n\r", "Password updated succesfully..."},
        {"device information", Share::Answered, "queryDeviceInfo()", [](InterCommunicator *l) { l->queryDeviceInfo(); },
         {"AT+VERSION=?"}, -1, "VERSION=18.02\n\r", QString()},
        {"block value", Share::Plain, "setBlockValue(int,QVariant)",
         [](InterCommunicator *l) { l->setBlockValue(5000, 1.5); }, {"AT+FBD=5000,1.5"}, E_APPPROTOCOL_SET_FBD,
         QByteArray(), QString()},
        {"block value command", Share::Plain, send,
         [](InterCommunicator *l) { l->sendCommand(PlcCmdSetBlockValue, 5000u, 1.5); }, {"AT+FBD=5000,1.5"},
         E_APPPROTOCOL_SET_FBD, QByteArray(), QString()},
        {"online flag", Share::Plain, "enableOnlineForBlock(int,bool)",
         [](InterCommunicator *l) { l->enableOnlineForBlock(16, true); }, {"AT+FBDONLINE=16,1"},
         E_APPPROTOCOL_SET_FBDONLINE, QByteArray(), QString()},
        {"online flag command", Share::Plain, send,
         [](InterCommunicator *l) { l->sendCommand(PlcCmdBlockOnline, 16u, 1u); }, {"AT+FBDONLINE=16,1"},
         E_APPPROTOCOL_SET_FBDONLINE, QByteArray(), QString()},
        {"reset", Share::Reset, "resetDevice()", [](InterCommunicator *l) { l->resetDevice(); }, {"AT+RESET=1"},
         E_APPPROTOCOL_RESET_DEVICE, QByteArray(), QString()},
        {"reset command", Share::Reset, send, [](InterCommunicator *l) { l->sendCommand(PlcCmdReset); },
         {"AT+RESET=1"}, E_APPPROTOCOL_RESET_DEVICE, QByteArray(), QString()},
        {"online view start", Share::OnlineView, "startOnlineView(int)",
         [](InterCommunicator *l) { l->startOnlineView(500); }, {"AT+ONLINE=500"}, E_APPPROTOCOL_SET_ONLINE,
         QByteArray(), QString()},
        {"online view command", Share::OnlineView, send, [](InterCommunicator *l) { l->sendCommand(PlcCmdOnline, 500); },
         {"AT+ONLINE=500"}, E_APPPROTOCOL_SET_ONLINE, QByteArray(), QString()},
        {"online view stop", Share::Plain, "stopOnlineView()", [](InterCommunicator *l) { l->stopOnlineView(); },
         {"AT+ONLINE=0", "AT+ONLINE=0", "AT+ONLINE=0"}, E_APPPROTOCOL_SET_ONLINE, QByteArray(), QString()},
        {"online view stop command", Share::Plain, send, [](InterCommunicator *l) { l->sendCommand(PlcCmdOnline, 0); },
         {"AT+ONLINE=0", "AT+ONLINE=0", "AT+ONLINE=0"}, E_APPPROTOCOL_SET_ONLINE, QByteArray(), QString()},
        {"signal quality", Share::Plain, send, [](InterCommunicator *l) { l->sendCommand(PlcCmdSignalQuality); }, {},
         E_APPPROTOCOL_FORCE_CSQUPDATE, QByteArray(), QString()},
    };
    return list;
}

const CommandUse &command(const QString &name)
{
    for (const CommandUse &use : commands())
        if (use.name == name)
            return use;
    qFatal("no command %s", qPrintable(name));
    return commands().first();
}

// The facade's entries that do not use the link but open, end or set it up.
const QStringList &controls()
{
    static const QStringList list{"connectToDevice(QString)", "disconnectFromdevice()", "abortDeviceConnection()",
                                  "cancelFileTransfer()", "setLoginActive(bool)"};
    return list;
}

// The states of the link an action meets. Those marked are met by transfers only.
const QStringList &states()
{
    static const QStringList list{"idle", "another transfer running", "online view", "gone mid-way",
                                  "device silent", "device gone", "port closed"};
    return list;
}

bool onlyForTransfers(const QString &state)
{
    return state == QLatin1String("device silent") || state == QLatin1String("device gone")
           || state == QLatin1String("port closed");
}
} // namespace

// One use of the link at a time where they cannot share it: every use of the link the
// facade offers (every transfer, every command), against every state of the link, over
// TCP (a loopback stand-in device) and USB (a socat pair). A use that does not complete
// ends in one line; one that cannot share the link with what holds it is refused in one
// line before anything of it is written or anything running is touched; nothing is said
// done that the device did not confirm; the device reads exactly what was asked for; the
// next transfer completes. The stand-ins do only what a device does.
class TestProjectOneTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyUseOfTheLinkHasItsRows();
    // The tables run in halves: while another transfer runs, and in every other state.
    void everyTransferWhileAnotherRunsOverTcp_data() { transferTable(false, true); }
    void everyTransferWhileAnotherRunsOverTcp() { everyTransferInEveryState(); }
    void everyTransferInEveryOtherStateOverTcp_data() { transferTable(false, false); }
    void everyTransferInEveryOtherStateOverTcp() { everyTransferInEveryState(); }
    void everyTransferWhileAnotherRunsOverUsb_data() { transferTable(true, true); }
    void everyTransferWhileAnotherRunsOverUsb() { everyTransferInEveryState(); }
    void everyTransferInEveryOtherStateOverUsb_data() { transferTable(true, false); }
    void everyTransferInEveryOtherStateOverUsb() { everyTransferInEveryState(); }
    void everyCommandWhileATransferRunsOverTcp_data() { commandTable(false, true); }
    void everyCommandWhileATransferRunsOverTcp() { everyCommandInEveryState(); }
    void everyCommandInEveryOtherStateOverTcp_data() { commandTable(false, false); }
    void everyCommandInEveryOtherStateOverTcp() { everyCommandInEveryState(); }
    void everyCommandWhileATransferRunsOverUsb_data() { commandTable(true, true); }
    void everyCommandWhileATransferRunsOverUsb() { everyCommandInEveryState(); }
    void everyCommandInEveryOtherStateOverUsb_data() { commandTable(true, false); }
    void everyCommandInEveryOtherStateOverUsb() { everyCommandInEveryState(); }
    void secondSendLeavesTheRunningDialogAlone_data();
    void secondSendLeavesTheRunningDialogAlone();
    void cancelEndsTheTransferOnEitherLink_data();
    void cancelEndsTheTransferOnEitherLink();
    void cutUploadIsWaitedOut_data();
    void cutUploadIsWaitedOut();
    void twoProjectsOnOneUsbPort();
    void downloadWithoutAFolderClosesItsDialog_data();
    void downloadWithoutAFolderClosesItsDialog();
    void downloadEndsWithItsOwnLine_data();
    void downloadEndsWithItsOwnLine();

private:
    // Rows of one link: the state "another transfer running" alone, or every other one.
    void transferTable(bool usb, bool whileRunning);
    void commandTable(bool usb, bool whileRunning);
    void everyTransferInEveryState();
    void everyCommandInEveryState();
    bool connect(bool usb);
    void start(const QString &action);
    // Brings the link into the state a row needs (the "another transfer running" state
    // starts running and holds its answers back).
    void enter(bool usb, const QString &state, const QString &running);
    // The link as it was: the stand-in answers again, the timings are the usual ones,
    // no online view runs, the link is up and nothing holds it.
    void leave(bool usb, const QString &state, bool viewRunning);
    // After each row: a send goes through and the device holds the file.
    void nextTransferCompletes(bool usb);
    // Lines of the link's console that end or refuse a use of it.
    QStringList endLines() const;
    bool completed(const QString &action) const;
    // What the device read since mark: its command lines (USB) or frames' commands (TCP).
    QStringList readSince(int mark) const;
    int readMark() const;
    void makeSilent(bool usb);
    void release();
    void makeGone(bool usb);
    // The device goes when it reads what a use writes first.
    void goOn(bool usb, const QString &usbLine, int tcpFrame);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LumaflwProjectCore> m_core;
    std::unique_ptr<StandInDevice> m_tcp;
    std::unique_ptr<SerialStandIn> m_usb;
    QStringList m_console;
    QList<u8_t> m_completed;
    QList<u8_t> m_received;
    QList<QHash<int, QVariant>> m_values;
    QByteArray m_binary;
    QByteArray m_firmware;
    QByteArray m_envelope;
    QString m_target;
    QMetaObject::Connection m_goOn;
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
    m_values.clear();
    // The lines of both links, and what they say has ended, gathered once.
    InterCommunicator *link = m_core->communicator();
    QObject::connect(link->tcpcomm(), &TcpCommunicator::consoleMessage, this,
                     [this](const QString &text) { m_console.append(text); });
    QObject::connect(link->serialcomm(), &SerialCommunicator::consoleMessage, this,
                     [this](const QString &text) { m_console.append(text); });
    QObject::connect(link->serialcomm()->onlineParser(), &OnlineParser::valuesParsed, this,
                     [this](const QHash<int, QVariant> &values) { m_values.append(values); });
    QObject::connect(link, &InterCommunicator::sendCompleted, this, [this](u8_t file) { m_completed.append(file); });
    QObject::connect(link, &InterCommunicator::onFileRecv, this, [this](u8_t file) { m_received.append(file); });
    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    UserPrompt::setScriptedPath(m_target);
}

void TestProjectOneTransfer::cleanup()
{
    UserPrompt::stopRecording();
    UserPrompt::setBoxHandler({});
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
        for (const CommandUse &use : commands())
            if (!use.usbAnswer.isEmpty())
                m_usb->replies.insert(use.usbLines.first().mid(3).section(QLatin1Char('='), 0, 0), use.usbAnswer);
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
    // Up, its parameters read, and nothing holding it.
    return QTest::qWaitFor([&] {
        return m_core->projectTree()->loggedIn && link->isConnected() && !link->transferRunning()
               && (usb || m_tcp->hasClient()) && link->linkHold().kind == LinkHold::None
               && (usb || !link->tcpcomm()->protocol()->receiveRunning());
    }, 10000);
}

void TestProjectOneTransfer::start(const QString &action)
{
    InterCommunicator *link = m_core->communicator();
    if (action == QLatin1String("Run")) {
        m_core->deviceLink()->sendProject();
    } else if (action == QLatin1String("Send Binary")) {
        link->sendProjectBinary(m_binary.size(), m_binary.constData());
    } else if (action == QLatin1String("project files")) {
        link->sendProjectSource(m_envelope.size(), m_envelope.constData());
    } else if (action == QLatin1String("firmware upload")) {
        link->sendFile(DeviceFile::Firmware, reinterpret_cast<const u8_t *>(m_firmware.constData()),
                       u32_t(m_firmware.size()), link->connection());
    } else if (action == QLatin1String("Apply Parameters")) {
        const PlcParameterData &params = m_core->projectTree()->plcParameters;
        link->sendFile(DeviceFile::Parameters, reinterpret_cast<const u8_t *>(params.raw), u32_t(params.length));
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
    const u8_t file = transfer(action).file;
    if (!m_completed.contains(file))
        return false;
    QByteArray expected;
    if (action == QLatin1String("Run"))
        expected = m_core->deviceImage();
    else if (action == QLatin1String("Send Binary"))
        expected = m_binary;
    else if (action == QLatin1String("project files"))
        expected = m_envelope;
    else if (action == QLatin1String("firmware upload"))
        expected = m_firmware;
    else
        expected = parameterRecord(); // the project's parameters are those the device gave
    return (m_usb ? m_usb->uploaded.value(file) : m_tcp->received.value(file)) == expected;
}

int TestProjectOneTransfer::readMark() const
{
    return m_usb ? m_usb->commands.size() : m_tcp->frames.size();
}

QStringList TestProjectOneTransfer::readSince(int mark) const
{
    if (m_usb)
        return m_usb->commands.mid(mark);
    QStringList out;
    for (int i = mark; i < m_tcp->frames.size(); ++i)
        out << QString::number(m_tcp->frames.at(i).command);
    return out;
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

void TestProjectOneTransfer::goOn(bool usb, const QString &usbLine, int tcpFrame)
{
    if (usb) {
        m_goOn = QObject::connect(m_usb.get(), &SerialStandIn::commandReceived, m_usb.get(),
                                  [this, usbLine](const QString &line) {
                                      if (line == usbLine)
                                          QTimer::singleShot(0, m_usb.get(), &SerialStandIn::unplug);
                                  });
        return;
    }
    m_goOn = QObject::connect(m_tcp.get(), &StandInDevice::frameReceived, m_tcp.get(), [this, tcpFrame](quint8 frame) {
        if (frame == tcpFrame)
            QTimer::singleShot(0, m_tcp.get(), &StandInDevice::closeClient);
    });
}

void TestProjectOneTransfer::enter(bool usb, const QString &state, const QString &running)
{
    InterCommunicator *link = m_core->communicator();
    if (state == QLatin1String("another transfer running")) {
        if (usb)
            m_usb->holding = true;
        else
            m_tcp->coalesce = true;
        start(running);
        QVERIFY(link->transferRunning());
    } else if (state == QLatin1String("online view")) {
        // The device streams its values, bytes of an upload's confirmations among them.
        if (usb)
            m_usb->streamEveryMs = 20;
        const int starts = usb ? 0 : m_tcp->framesWith(E_APPPROTOCOL_SET_ONLINE).size();
        QVERIFY(link->startOnlineView(500));
        if (usb)
            QTRY_VERIFY(m_values.size() >= 2);
        else
            QTRY_VERIFY(m_tcp->framesWith(E_APPPROTOCOL_SET_ONLINE).size() > starts);
    } else if (state == QLatin1String("device silent")) {
        makeSilent(usb);
    } else if (state == QLatin1String("device gone")) {
        makeGone(usb);
    } else if (state == QLatin1String("port closed")) {
        link->disconnectFromdevice();
        QTRY_VERIFY(!link->isConnected());
    }
}

void TestProjectOneTransfer::leave(bool usb, const QString &state, bool viewRunning)
{
    InterCommunicator *link = m_core->communicator();
    QObject::disconnect(m_goOn); // the device that came back stays
    if (usb) {
        m_usb->silentUpload = false;
        m_usb->answerSize = true;
        m_usb->answerParts = true;
        m_usb->unplugAfterPiece = -1;
        release();
        SerialCommunicator::Timings timings = SerialCommunicator::instance()->timings();
        timings.commandMs = NeverWithinTheTest;
        timings.uploadSilenceMs = NeverWithinTheTest;
        SerialCommunicator::instance()->setTimings(timings);
    } else {
        m_tcp->answerRequests = true;
        m_tcp->dropAcks = 0;
        m_tcp->closeAfterAcking = -1;
        m_tcp->closeAfterServing = -1;
        // A device gone takes what it held back with it.
        if (!link->isConnected())
            QTRY_VERIFY(!m_tcp->hasClient());
        release();
        link->tcpcomm()->setProtocolTimings(AppProtocol::Timings());
    }
    if (viewRunning && link->isConnected()) {
        link->stopOnlineView();
        if (usb) {
            // Values the device wrote before it stopped are read before anything else goes
            // out: it answers in order, so once a read asked of it is in, they are too.
            QTRY_VERIFY(!m_usb->streaming());
            const int before = m_received.count(DeviceFile::Parameters);
            QVERIFY(link->getFile(DeviceFile::Parameters));
            QTRY_VERIFY(m_received.count(DeviceFile::Parameters) > before);
        }
    }
    if (usb)
        m_usb->streamEveryMs = 0;
    if (!usb && !link->isConnected())
        QTRY_VERIFY(!m_tcp->hasClient());
    const bool gone = state == QLatin1String("gone mid-way") || state == QLatin1String("device gone");
    if (usb && gone && !link->isConnected()) {
        // A device that went comes back on a port of its own.
        m_usb = std::make_unique<SerialStandIn>();
        QVERIFY(m_usb->start());
    }
    if (!link->isConnected())
        QVERIFY(connect(usb));
    // What the user reads in the refusal: the device may still be dropping a cut upload.
    QTRY_VERIFY_WITH_TIMEOUT(link->linkHold().kind == LinkHold::None, FailedAfterMs);
}

void TestProjectOneTransfer::nextTransferCompletes(bool usb)
{
    InterCommunicator *link = m_core->communicator();
    QTRY_VERIFY(!link->transferRunning());
    m_completed.clear();
    m_console.clear();
    const QByteArray last = pattern(300, 11);
    QCOMPARE(link->sendProjectBinary(last.size(), last.constData()), ErrNone);
    QTRY_VERIFY_WITH_TIMEOUT(m_completed.contains(DeviceFile::Image), FailedAfterMs);
    QCOMPARE(usb ? m_usb->uploaded.value(DeviceFile::Image) : m_tcp->received.value(DeviceFile::Image), last);
    QCOMPARE(endLines(), QStringList());
    link->disconnectFromdevice();
}

// The walk: every entry of the facade that the meta-object lists is either a control of
// the link or reached by rows of the tables below, and every entry the rows name exists.
void TestProjectOneTransfer::everyUseOfTheLinkHasItsRows()
{
    QStringList reached;
    for (const TransferUse &use : transfers())
        reached << use.entries;
    for (const CommandUse &use : commands())
        reached << use.entry;
    const QMetaObject &facade = InterCommunicator::staticMetaObject;
    QStringList entries;
    for (int i = facade.methodOffset(); i < facade.methodCount(); ++i) {
        const QMetaMethod method = facade.method(i);
        if (method.methodType() != QMetaMethod::Method || (method.attributes() & QMetaMethod::Cloned))
            continue;
        const QString entry = QString::fromLatin1(method.methodSignature());
        entries << entry;
        QVERIFY2(controls().contains(entry) || reached.contains(entry),
                 qPrintable(QStringLiteral("%1 has no rows in the tables").arg(entry)));
    }
    for (const QString &entry : qAsConst(reached))
        QVERIFY2(entries.contains(entry), qPrintable(QStringLiteral("%1 is no entry of the facade").arg(entry)));
}

void TestProjectOneTransfer::transferTable(bool usb, bool whileRunning)
{
    QTest::addColumn<bool>("usb");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("action");
    for (const QString &state : states()) {
        if ((state == QLatin1String("another transfer running")) != whileRunning)
            continue;
        for (const TransferUse &action : transfers()) {
            if (state != QLatin1String("another transfer running")) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(usb ? "USB" : "TCP", state, action.name)))
                    << usb << state << QString() << action.name;
                continue;
            }
            // Every transfer that holds the link, against every action.
            for (const TransferUse &running : transfers()) {
                if (running.name == QLatin1String("parameter read") && !usb)
                    continue; // over TCP it travels beside a transfer, not as one
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, %2 running, %3").arg(usb ? "USB" : "TCP", running.name, action.name)))
                    << usb << state << running.name << action.name;
            }
        }
    }
}

void TestProjectOneTransfer::everyTransferInEveryState()
{
    QFETCH(bool, usb);
    QFETCH(QString, state);
    QFETCH(QString, running);
    QFETCH(QString, action);
    QVERIFY(connect(usb));
    InterCommunicator *link = m_core->communicator();
    const TransferUse &use = transfer(action);

    // What the action is expected to do here.
    bool refused = false;     // refused in one line, nothing of it sent
    bool fails = false;       // starts, then ends in one failure line
    bool completes = false;   // runs to its end
    bool saidByABox = false;  // refused before it starts, by the box asking to connect
    QString why;              // the failure's reason
    if (state == QLatin1String("idle")) {
        completes = true;
    } else if (state == QLatin1String("another transfer running")) {
        refused = true;
    } else if (state == QLatin1String("online view")) {
        // Over USB the value stream is the port's; over TCP frames keep them apart.
        refused = usb;
        completes = !usb;
    } else if (state == QLatin1String("device silent")) {
        fails = true;
        why = QStringLiteral("the device did not answer");
    } else if (state == QLatin1String("gone mid-way")) {
        fails = true;
        why = QStringLiteral("the device disconnected");
        if (usb && use.sends) {
            m_usb->unplugAfterPiece = 1;
        } else if (usb) {
            m_usb->answerParts = false;
            goOn(usb, QStringLiteral("AT+FILEREAD=%1,0,256").arg(use.file), -1);
        } else if (use.sends) {
            m_tcp->closeAfterAcking = 256;
        } else if (action == QLatin1String("download")) {
            m_tcp->closeAfterServing = 1;
        } else {
            m_tcp->answerRequests = false; // it goes before it pushes the file
            goOn(usb, QString(), 4);
        }
    } else {
        saidByABox = action == QLatin1String("download");
        fails = !saidByABox;
        why = QStringLiteral("the device is not connected");
    }
    enter(usb, state, running);
    m_console.clear();
    m_completed.clear();
    UserPrompt::clearRecorded();
    const int valuesBefore = m_values.size();
    const QByteArray heldBefore = usb ? m_usb->uploaded.value(use.file) : m_tcp->received.value(use.file);
    const int mark = link->isConnected() ? readMark() : 0;

    start(action);

    if (refused) {
        // Said at once, in one line; nothing of it reached the device.
        QCOMPARE(endLines().size(), 1);
        QVERIFY2(endLines().first().contains(QLatin1String(" was refused: ")), qPrintable(endLines().first()));
        if (state == QLatin1String("online view")) {
            QVERIFY2(endLines().first().contains(QLatin1String("the port is showing the online view")),
                     qPrintable(endLines().first()));
            // The view goes on, and nothing is said done.
            QTRY_VERIFY(m_values.size() > valuesBefore + 2);
            QVERIFY(!m_completed.contains(use.file));
            QVERIFY(!m_console.join('\n').contains(QLatin1String("succesful")));
        }
        QCOMPARE(readSince(mark), QStringList());
        if (!running.isEmpty()) {
            // The running one goes on to its end, untouched.
            release();
            QTRY_VERIFY_WITH_TIMEOUT(completed(running), FailedAfterMs);
            QTRY_VERIFY(!link->transferRunning());
        }
        QCOMPARE(endLines().size(), 1);
        if (use.sends && (running.isEmpty() || use.file != transfer(running).file))
            QCOMPARE(usb ? m_usb->uploaded.value(use.file) : m_tcp->received.value(use.file), heldBefore);
    } else if (completes) {
        QTRY_VERIFY_WITH_TIMEOUT(completed(action), FailedAfterMs);
        QTRY_VERIFY(!link->transferRunning());
        QCOMPARE(endLines(), QStringList());
    } else if (fails) {
        QTRY_VERIFY2_WITH_TIMEOUT(endLines().size() == 1, qPrintable(m_console.join('\n')), FailedAfterMs);
        QTRY_VERIFY(!link->transferRunning());
        QVERIFY2(endLines().first().contains(QLatin1String(" failed: ")), qPrintable(endLines().first()));
        QVERIFY2(endLines().first().contains(why), qPrintable(endLines().first()));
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
        QVERIFY(!m_completed.contains(use.file));
        QVERIFY(!m_console.join('\n').contains(QLatin1String("transfer completed")));
    } else if (saidByABox) {
        QCOMPARE(UserPrompt::recorded().size(), 1);
        QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Please connect to the device first."));
        QCOMPARE(endLines(), QStringList());
    }

    leave(usb, state, state == QLatin1String("online view"));
    // Each end was said once, and nothing more followed it.
    QCOMPARE(endLines().size(), refused || fails ? 1 : 0);
    nextTransferCompletes(usb);
}

void TestProjectOneTransfer::commandTable(bool usb, bool whileRunning)
{
    QTest::addColumn<bool>("usb");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("name");
    for (const QString &state : states()) {
        if (onlyForTransfers(state) || (state == QLatin1String("another transfer running")) != whileRunning)
            continue;
        for (const CommandUse &use : commands()) {
            const bool writes = usb ? !use.usbLines.isEmpty() : use.tcpFrame >= 0;
            if (state == QLatin1String("gone mid-way") && !writes)
                continue; // nothing goes out for the device to go on
            if (state != QLatin1String("another transfer running")) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(usb ? "USB" : "TCP", state, use.name)))
                    << usb << state << QString() << use.name;
                continue;
            }
            for (const TransferUse &running : transfers()) {
                if (running.name == QLatin1String("parameter read") && !usb)
                    continue;
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, %2 running, %3").arg(usb ? "USB" : "TCP", running.name, use.name)))
                    << usb << state << running.name << use.name;
            }
        }
    }
}

void TestProjectOneTransfer::everyCommandInEveryState()
{
    QFETCH(bool, usb);
    QFETCH(QString, state);
    QFETCH(QString, running);
    QFETCH(QString, name);
    QVERIFY(connect(usb));
    InterCommunicator *link = m_core->communicator();
    const CommandUse &use = command(name);
    const bool writes = usb ? !use.usbLines.isEmpty() : use.tcpFrame >= 0;
    QStringList wire;
    if (usb)
        wire = use.usbLines;
    else if (writes)
        wire << QString::number(use.tcpFrame);

    // What the rule lets through here, from what the command needs of the link.
    bool refused = false;
    if (writes && state == QLatin1String("another transfer running"))
        refused = usb || use.share == Share::Reset || use.share == Share::OnlineView;
    if (writes && state == QLatin1String("online view"))
        refused = usb && (use.share == Share::Answered || use.share == Share::OnlineView);
    const bool gone = state == QLatin1String("gone mid-way");
    const bool answered = usb && !use.usbAnswer.isEmpty() && !refused && !gone;
    if (gone) {
        // It goes once it has read the command, before it answers.
        if (usb)
            m_usb->holding = true;
        else
            m_tcp->coalesce = true;
        goOn(usb, use.usbLines.value(0), use.tcpFrame);
    }
    enter(usb, state, running);
    m_console.clear();
    UserPrompt::clearRecorded();
    const int valuesBefore = m_values.size();
    const int mark = readMark();
    QSignalSpy replies(link, &InterCommunicator::cmdReplyReceived);

    use.give(link);

    // What the device read of this command: its lines or frames, not a transfer's.
    const auto ownLines = [&] {
        const QStringList lines = readSince(mark);
        if (usb)
            return lines.filter(QRegularExpression(QStringLiteral("^(?!AT\\+FILE)")));
        return lines.filter(QRegularExpression(QStringLiteral("^(?!3$|4$|5$|22$)")));
    };
    if (refused) {
        // One line; the device read nothing of it.
        QCOMPARE(endLines().size(), 1);
        QVERIFY2(endLines().first().contains(QLatin1String(" was refused: ")), qPrintable(endLines().first()));
        if (!running.isEmpty()) {
            release();
            QTRY_VERIFY_WITH_TIMEOUT(completed(running), FailedAfterMs);
            QTRY_VERIFY(!link->transferRunning());
        }
        QCOMPARE(ownLines(), QStringList());
        QCOMPARE(replies.count(), 0);
        QCOMPARE(endLines().size(), 1);
    } else {
        // It went out beside what runs, and the device read exactly it.
        if (!running.isEmpty()) {
            release();
            QTRY_VERIFY_WITH_TIMEOUT(completed(running), FailedAfterMs);
        }
        if (writes)
            QTRY_COMPARE(ownLines(), wire);
        if (answered) {
            // The device's answer is the project's once, and the port is free after it.
            QTRY_COMPARE(replies.count() + (use.answerBox.isEmpty() ? 1 : 0), 1);
            if (!use.answerBox.isEmpty()) {
                QTRY_VERIFY(!UserPrompt::recorded().isEmpty());
                QCOMPARE(UserPrompt::recorded().first().text, use.answerBox);
            }
            QTRY_COMPARE(link->linkHold().kind, LinkHold::None);
        }
        if (gone) {
            QTRY_VERIFY(!link->isConnected());
            // An answer waited for ends in one line; nothing is said done.
            if (usb && !use.usbAnswer.isEmpty()) {
                QTRY_COMPARE(endLines().size(), 1);
                QVERIFY2(endLines().first().contains(QLatin1String(" failed: the device disconnected")),
                         qPrintable(endLines().first()));
            }
            QCOMPARE(replies.count(), 0);
            QVERIFY(UserPrompt::recorded().isEmpty());
        } else {
            QCOMPARE(endLines(), QStringList());
        }
        if (!writes) {
            // A link without the command's word writes nothing and says nothing.
            QCOMPARE(ownLines(), QStringList());
            QCOMPARE(endLines(), QStringList());
        }
        if (state == QLatin1String("online view") && usb && use.share != Share::Reset
            && !name.startsWith(QLatin1String("online view stop"))) {
            // The view goes on reading the stream.
            const int now = m_values.size();
            QTRY_VERIFY(m_values.size() > qMax(now, valuesBefore) + 1);
        }
        if (use.share == Share::Reset && writes && !gone) {
            // The device reboots: the link ends.
            if (name == QLatin1String("reset") || !usb)
                QTRY_VERIFY_WITH_TIMEOUT(!link->isConnected(), FailedAfterMs);
        }
        if (name == QLatin1String("password") && answered) {
            // The parameters are read again after a password change.
            QTRY_VERIFY(m_received.count(DeviceFile::Parameters) >= 2);
        }
    }

    const bool viewStarted = use.share == Share::OnlineView && !refused && !gone;
    const bool viewGoesOn = state == QLatin1String("online view") && use.share != Share::Reset
                            && !name.startsWith(QLatin1String("online view stop"));
    leave(usb, state, viewStarted || viewGoesOn);
    nextTransferCompletes(usb);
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
    QVERIFY(!m_completed.contains(transfer(action).file));
}

void TestProjectOneTransfer::cutUploadIsWaitedOut_data()
{
    QTest::addColumn<QString>("cut");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Disconnect, then Connect") << "Disconnect";
}

// An upload over USB cut short on this side leaves the device inside it: nothing can tell
// it the upload ended, so nothing is written to it until its own time-out has dropped the
// file. Run in that time is refused in one line that says why and for how long; after it,
// Run goes through and the device holds the image.
void TestProjectOneTransfer::cutUploadIsWaitedOut()
{
    QFETCH(QString, cut);
    QVERIFY(connect(true));
    InterCommunicator *link = m_core->communicator();
    m_usb->silentAfterPiece = 1;
    m_core->deviceLink()->sendProject();
    QTRY_VERIFY(m_usb->insideUpload() && m_usb->pieceSizes.size() == 1);
    if (cut == QLatin1String("Cancel")) {
        QPushButton *cancel =
            SendingProgressDialog::instance()->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"));
        QTest::mouseClick(cancel, Qt::LeftButton);
    } else {
        link->disconnectFromdevice();
        link->connectToDevice(m_usb->pcPort());
        QTRY_VERIFY(link->isConnected());
    }
    QCOMPARE(endLines().size(), 1);
    QVERIFY2(endLines().first().contains(QLatin1String("Sending the project binary failed: ")),
             qPrintable(endLines().first()));
    m_usb->silentAfterPiece = -1;
    const int mark = m_usb->raw.size();
    m_console.clear();
    UserPrompt::clearRecorded();
    QVERIFY(!m_core->deviceLink()->sendProject());
    QCOMPARE(endLines().size(), 1);
    const int mostSeconds = (SerialStandIn::PcWaitsForTheDropMs + 999) / 1000;
    QVERIFY2(QRegularExpression(QStringLiteral("^> Sending the project binary was refused: the device may still be "
                                               "inside the upload of the project binary that was cut short, which "
                                               "it drops within [1-%1] s; nothing of it was started$")
                                    .arg(mostSeconds))
                 .match(endLines().first())
                 .hasMatch(),
             qPrintable(endLines().first()));
    QVERIFY(UserPrompt::recorded().isEmpty());
    // The device drops it by itself; nothing was written to it meanwhile, not even the
    // read of its parameters once the port was opened again.
    QTRY_COMPARE_WITH_TIMEOUT(m_usb->uploadsDropped, 1, FailedAfterMs);
    QCOMPARE(m_usb->raw.mid(mark), QByteArray());
    QTRY_VERIFY_WITH_TIMEOUT(link->linkHold().kind == LinkHold::None, FailedAfterMs);
    if (cut != QLatin1String("Cancel"))
        QTRY_VERIFY(m_usb->commands.filter(QStringLiteral("AT+FILEREAD=0,?")).size() == 2);
    QTRY_VERIFY(!link->transferRunning());
    m_completed.clear();
    m_console.clear();
    QVERIFY(m_core->deviceLink()->sendProject());
    QTRY_VERIFY_WITH_TIMEOUT(m_completed.contains(DeviceFile::Image), FailedAfterMs);
    QCOMPARE(m_usb->uploaded.value(DeviceFile::Image), m_core->deviceImage());
    QCOMPARE(endLines(), QStringList());
}

// Two projects open on one USB port: a transfer belongs to the project that started it.
// Run in one asks its questions once, and Yes sends its own project files; the other
// hears nothing of it, and its own Run meanwhile is refused in one line.
void TestProjectOneTransfer::twoProjectsOnOneUsbPort()
{
    QVERIFY(connect(true));
    // Another project, "mill", of the same diagram.
    QTemporaryDir otherDir;
    QDir().mkpath(otherDir.filePath("mill"));
    for (const auto &file : {qMakePair(QStringLiteral("mill/mill.kvopro"), QByteArray("KVO_FILES += main.kvo\n")),
                             qMakePair(QStringLiteral("mill/main.kvo"), CompileFixture::oneRungDiagram())}) {
        QFile out(otherDir.filePath(file.first));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file.second) == file.second.size());
    }
    auto other = std::make_unique<LumaflwProjectCore>(otherDir.filePath("mill/mill.kvopro"));
    other->projectTree()->mainDeviceCode = Cpu;
    other->syncProjectData({otherDir.filePath("mill/main.kvo")}, {}, nullptr);
    other->deviceLink()->setSecondLength(1);
    InterCommunicator *otherLink = other->communicator();
    otherLink->setComInterface(ComSerial);
    QVERIFY(otherLink->isConnected());
    QSignalSpy otherDone(otherLink, &InterCommunicator::sendCompleted);
    QSignalSpy otherFailed(otherLink, &InterCommunicator::transferFailed);
    QStringList asked;
    UserPrompt::setBoxHandler([&asked](QMessageBox &box) {
        asked << box.text();
        return box.text().contains(QLatin1String("Download the project files")) ? QMessageBox::Yes
                                                                                : QMessageBox::No;
    });
    m_usb->holding = true;
    m_core->deviceLink()->sendProject();
    m_console.clear();
    QVERIFY(!other->deviceLink()->sendProject());
    QCOMPARE(endLines().size(), 1);
    QVERIFY2(endLines().first().contains(QLatin1String(" was refused: the link is still sending the project binary")),
             qPrintable(endLines().first()));
    m_usb->release();
    QTRY_VERIFY_WITH_TIMEOUT(m_completed.contains(DeviceFile::ProjectArchive), FailedAfterMs);
    QTRY_COMPARE(asked.filter(QStringLiteral("Reboot the device")).size(), 1);
    QCOMPARE(asked.filter(QStringLiteral("Download the project files")).size(), 1);
    QCOMPARE(otherDone.count() + otherFailed.count(), 0);
    // The files the device holds are the first project's.
    QByteArray archive;
    QVERIFY(ProjectDeviceLink::archiveFromEnvelope(m_usb->uploaded.value(DeviceFile::ProjectArchive), &archive));
    QTemporaryDir unpacked;
    FolderCompressor compressor;
    QVERIFY2(compressor.unpackData(archive, unpacked.path(), true), qPrintable(compressor.errorString()));
    QVERIFY(QFile::exists(unpacked.filePath("press.kvopro")));
    QVERIFY(!QFile::exists(unpacked.filePath("mill.kvopro")));
    QCOMPARE(endLines().size(), 1);
}

void TestProjectOneTransfer::downloadWithoutAFolderClosesItsDialog_data()
{
    QTest::addColumn<bool>("usb");
    QTest::newRow("TCP") << false;
    QTest::newRow("USB") << true;
}

// The download's dialog goes when its folder is not chosen: the download is over, and
// nothing is unpacked.
void TestProjectOneTransfer::downloadWithoutAFolderClosesItsDialog()
{
    QFETCH(bool, usb);
    QVERIFY(connect(usb));
    UserPrompt::setScriptedPath(QString());
    UserPrompt::clearRecorded();
    m_core->deviceLink()->downloadProjectFromDevice();
    QVERIFY(SendingProgressDialog::isShown());
    const auto folderAsked = [] {
        for (const UserPrompt::Record &record : UserPrompt::recorded())
            if (record.dialogClass == QLatin1String("QFileDialog"))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(folderAsked(), FailedAfterMs);
    QTRY_VERIFY(!SendingProgressDialog::isShown());
    QCOMPARE(endLines(), QStringList());
    QVERIFY(QDir(m_target).isEmpty());
    QTRY_VERIFY(!m_core->communicator()->transferRunning());
}

void TestProjectOneTransfer::downloadEndsWithItsOwnLine_data()
{
    downloadWithoutAFolderClosesItsDialog_data();
}

// A download ends with its one line on either link, and the parameter read as the link
// came up with none.
void TestProjectOneTransfer::downloadEndsWithItsOwnLine()
{
    QFETCH(bool, usb);
    QVERIFY(connect(usb));
    QVERIFY(m_received.contains(DeviceFile::Parameters));
    const auto said = [this] {
        return m_console.filter(QRegularExpression(QStringLiteral("Received|failed|refused")));
    };
    QCOMPARE(said(), QStringList());
    m_core->deviceLink()->downloadProjectFromDevice();
    QTRY_VERIFY_WITH_TIMEOUT(completed(QStringLiteral("download")), FailedAfterMs);
    // Over USB the download stops where the archive's header says it ends, before the
    // padding; over TCP the device's file comes whole.
    QByteArray archive;
    QVERIFY(ProjectDeviceLink::archiveFromEnvelope(m_envelope, &archive));
    const int size = usb ? 20 + archive.size() : m_envelope.size();
    QCOMPARE(said(), QStringList{QStringLiteral("> Received the project files: %1 bytes").arg(size)});
    QVERIFY(QFile::exists(m_target + "/press.kvopro"));
}

QTEST_MAIN(TestProjectOneTransfer)
#include "tst_project_onetransfer.moc"
