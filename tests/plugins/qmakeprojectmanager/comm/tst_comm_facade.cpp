#include "comm/appprotocol.h"
#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/myserialportinfo.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "serialstandin.h"
#include "standindevice.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Takes the first argument of each emission as text, in order. It fits only signals that have at
// least one argument.
QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &a : spy)
        out << a.at(0).toString();
    return out;
}

// Keeps the states as plain ints in the order they were emitted, so a whole sequence, repeats
// included, compares with a QList<int>.
QList<int> states(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &a : spy)
        out << a.at(0).value<CommunicatorState>();
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the test of the same name, which then runs once per row.
class TestCommFacade : public QObject
{
    Q_OBJECT
private slots:
    // QSignalSpy can record an argument only if its type is known to the meta-object system, so
    // the types are registered before the first test.
    void initTestCase() { registerCommMetaTypes(); }
    void cleanup();

    void tcpConnectRequestsParameters();
    void tcpStateMapping_data();
    void tcpStateMapping();
    void tcpRouting_data();
    void tcpRouting();
    void tcpReplies();
    void tcpCheckedSend();
    void tcpCancelAndReset();

    void usbConnectRequestsParameters();
    void usbOpenFailure();
    void usbRouting_data();
    void usbRouting();
    void usbReplies_data();
    void usbReplies();
    void usbCheckedSend();
    void usbDisconnect();
    void usbPortListEmptied();
    void usbExchangesBelongToTheirAsker();

    void otherInterfaceDoesNothing();
};

// Runs after each test and each table row. The rigs are locals of the test, so their facades are
// gone before the singletons are reset.
void TestCommFacade::cleanup()
{
    SerialCommunicator::resetInstance();
    MySerialPortInfo::resetInstance();
}

namespace {
// The device is declared first, so it already listens when the facade is set up, and it is
// destroyed last, after the facade has let go of the link.
struct TcpRig
{
    StandInDevice device;
    InterCommunicator facade;
    TcpRig()
    {
        facade.setComInterface(ComTcp);
        facade.tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
        facade.tcpcomm()->connection()->port = device.port();
        facade.tcpcomm()->setStopOnlineWaitMs(10);
        facade.tcpcomm()->setResetWaitMs(10);
        SerialStandIn::useAnsweringTimings();
    }
    bool open()
    {
        QSignalSpy up(&facade, &InterCommunicator::connected);
        facade.connectToDevice();
        return QTest::qWaitFor([&] { return up.count() == 1 && device.hasClient(); }, 5000);
    }
};

// The facade is a pointer so that the timings are set before it is built. It is deleted in the
// destructor body, while the device member still exists.
struct UsbRig
{
    SerialStandIn device;
    InterCommunicator *facade = nullptr;
    UsbRig()
    {
        SerialStandIn::useAnsweringTimings();
        facade = new InterCommunicator;
        facade->setComInterface(ComSerial);
    }
    ~UsbRig() { delete facade; }
    bool open()
    {
        // If the pseudo-terminal pair does not come up, false goes back to the test, whose
        // QVERIFY(rig.open()) then fails at once and not after the time-out.
        if (!device.start())
            return false;
        QSignalSpy up(facade, &InterCommunicator::connected);
        facade->connectToDevice(device.pcPort());
        // After connecting, the facade stops the online view and reads file 0; the port
        // is free once that read is over.
        return QTest::qWaitFor([&] {
            return up.count() == 1 && device.commands.contains(QStringLiteral("AT+FILEREAD=0,?"))
                   && facade->linkHold().kind == LinkHold::None;
        }, 5000);
    }
    // Forgets the opening traffic, so that a test sees only what it caused itself. The files
    // served and the uploads received are kept.
    void clearLog()
    {
        device.commands.clear();
        device.raw.clear();
    }
};
} // namespace

// Follows one TCP link from connect to disconnect and checks the order of states, the frames sent
// on opening, and the logout that goes with closing.
void TestCommFacade::tcpConnectRequestsParameters()
{
    TcpRig rig;
    // Made before the link opens, because the first state to be checked is the connecting one.
    QSignalSpy st(&rig.facade, &InterCommunicator::stateChanged);
    QCOMPARE(rig.facade.communicatorState(), CommDisconnected);
    QVERIFY(rig.open());
    QVERIFY(rig.facade.isConnected());
    QCOMPARE(rig.facade.communicatorState(), CommConnected);
    QCOMPARE(states(st).first(), int(CommConnecting));
    QVERIFY(states(st).contains(CommConnected));
    // The online view is stopped, then the parameter file is requested.
    QTRY_COMPARE(rig.device.frames.size(), 2);
    QCOMPARE(rig.device.frames.at(0).command, quint8(18));
    // The payload is an online period of 0, the same bytes as in the "online off" row of
    // tcpRouting.
    QCOMPARE(rig.device.frames.at(0).payload, StandInDevice::u32le(0));
    QCOMPARE(rig.device.frames.at(1).command, quint8(4));
    QCOMPARE(rig.device.frames.at(1).payload, QByteArray(1, 0));

    QSignalSpy down(&rig.facade, &InterCommunicator::disconnected);
    QSignalSpy login(&rig.facade, &InterCommunicator::loginChanged);
    // The login is switched on by hand so that the disconnect has something to clear; the last
    // loginChanged must then carry false.
    rig.facade.setLoginActive(true);
    rig.facade.disconnectFromdevice();
    QTRY_VERIFY(down.count() >= 1);
    QCOMPARE(rig.facade.communicatorState(), CommDisconnected);
    QVERIFY(!rig.facade.isConnected());
    QCOMPARE(login.last().at(0).toBool(), false);
    QTRY_COMPARE(rig.device.framesWith(20).size(), 1); // logout 112 before closing
    QCOMPARE(rig.device.framesWith(20).at(0).payload, StandInDevice::u32le(112));
}

// The state column holds the number that stateChanged must carry, and -1 stands for no signal at
// all. The connected row has -1: the socket being up does not yet make the facade report a
// connection.
void TestCommFacade::tcpStateMapping_data()
{
    QTest::addColumn<int>("socketState");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("disconnectedEmitted");
    QTest::newRow("unconnected") << int(QAbstractSocket::UnconnectedState) << 0 << true;
    QTest::newRow("host lookup") << int(QAbstractSocket::HostLookupState) << 1 << false;
    QTest::newRow("connecting") << int(QAbstractSocket::ConnectingState) << 1 << false;
    QTest::newRow("bound") << int(QAbstractSocket::BoundState) << 1 << false;
    QTest::newRow("listening") << int(QAbstractSocket::ListeningState) << 0 << true;
    QTest::newRow("closing") << int(QAbstractSocket::ClosingState) << 0 << true;
    QTest::newRow("connected") << int(QAbstractSocket::ConnectedState) << -1 << false;
}

void TestCommFacade::tcpStateMapping()
{
    QFETCH(int, socketState);
    QFETCH(int, state);
    QFETCH(bool, disconnectedEmitted);
    SerialStandIn::useAnsweringTimings();
    InterCommunicator facade;
    facade.setComInterface(ComTcp);
    QSignalSpy st(&facade, &InterCommunicator::stateChanged);
    QSignalSpy down(&facade, &InterCommunicator::disconnected);
    QSignalSpy login(&facade, &InterCommunicator::loginChanged);
    // The slot is called directly, with no socket behind it, so that states such as bound or
    // listening, which a connecting client does not normally pass through, are covered too.
    facade.onTcpStateChanged(QAbstractSocket::SocketState(socketState));
    if (state < 0) {
        QCOMPARE(st.count(), 0);
        return;
    }
    QCOMPARE(states(st), QList<int>{state});
    QCOMPARE(int(facade.communicatorState()), state);
    QVERIFY(!facade.isConnected());
    // The end of the link and the reset of the login go together: both signals come once, or
    // neither comes.
    QCOMPARE(down.count(), disconnectedEmitted ? 1 : 0);
    QCOMPARE(login.count(), disconnectedEmitted ? 1 : 0);
}

// A block value frame mixes byte orders: after the first byte the block number has its low byte
// first and the value its high byte first. Block 5000 is 0x1388 and goes out as 88 13 00 00, while
// 1.5 as a float is 3f c0 00 00.
void TestCommFacade::tcpRouting_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<int>("frameCommand"); // -1: nothing sent
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("block value float") << 15 << QVariant(5000) << QVariant(1.5) << 15 << QByteArray::fromHex("39" "88130000" "3fc00000");
    QTest::newRow("block value word") << 15 << QVariant(3000) << QVariant(0x1234) << 15 << QByteArray::fromHex("39" "b80b0000" "00001234");
    QTest::newRow("block value long") << 15 << QVariant(6000) << QVariant(-1) << 15 << QByteArray::fromHex("39" "70170000" "ffffffff");
    // 7.9 must arrive as 8, so the value is rounded to the nearest whole number and not cut off.
    QTest::newRow("block value 6400 as unsigned") << 15 << QVariant(6400) << QVariant(7.9) << 15 << QByteArray::fromHex("39" "00190000" "00000008");
    QTest::newRow("block online") << 17 << QVariant(12u) << QVariant(1u) << 17 << QByteArray::fromHex("01" "0c000000");
    QTest::newRow("online on") << 18 << QVariant(250) << QVariant() << 18 << QByteArray::fromHex("fa000000");
    QTest::newRow("online off") << 18 << QVariant(0) << QVariant() << 18 << QByteArray::fromHex("00000000");
    QTest::newRow("login") << 20 << QVariant(0xA1B2C3D4u) << QVariant() << 20 << QByteArray::fromHex("d4c3b2a1");
    // Command and frame numbers need not agree: command 21 leaves as frame 20 with 112, which is
    // 0x70, and command 23 leaves as frame 21.
    QTest::newRow("logout") << 21 << QVariant() << QVariant() << 20 << QByteArray::fromHex("70000000");
    QTest::newRow("password does nothing") << 22 << QVariant(1u) << QVariant(2u) << -1 << QByteArray();
    QTest::newRow("signal quality") << 23 << QVariant() << QVariant() << 21 << QByteArray(1, 1);
    QTest::newRow("unknown") << 99 << QVariant() << QVariant() << -1 << QByteArray();
}

void TestCommFacade::tcpRouting()
{
    QFETCH(int, command);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(int, frameCommand);
    QFETCH(QByteArray, payload);
    TcpRig rig;
    QVERIFY(rig.open());
    // Both opening frames must be in before the list is cleared, or a late one would be taken for
    // the command's frame.
    QTRY_COMPARE(rig.device.frames.size(), 2);
    rig.device.frames.clear();
    rig.facade.sendCommand(PlcCommand(command), first, second);
    if (frameCommand < 0) {
        // Nothing can be awaited when no frame is expected, so a short fixed wait gives a wrong
        // one time to arrive.
        QTest::qWait(50);
        QCOMPARE(rig.device.frames.size(), 0);
        return;
    }
    QTRY_VERIFY(rig.device.frames.size() >= 1);
    QCOMPARE(int(rig.device.frames.at(0).command), frameCommand);
    QCOMPARE(rig.device.frames.at(0).payload, payload);
}

// Checks which incoming messages become command replies: first a real login answer, then messages
// emitted by hand.
void TestCommFacade::tcpReplies()
{
    TcpRig rig;
    QVERIFY(rig.open());
    QSignalSpy reply(&rig.facade, &InterCommunicator::cmdReplyReceived);
    rig.facade.sendCommand(PlcCmdLogin, 5u);
    QTRY_COMPARE(reply.count(), 1);
    QCOMPARE(reply.at(0).at(0).value<PlcCommand>(), PlcCmdLogin);
    QCOMPARE(reply.at(0).at(1).toString(), QStringLiteral("OK"));
    emit rig.facade.tcpcomm()->messageReceived(E_APPPROTOCOL_FORCE_CSQUPDATE, 17);
    QCOMPARE(reply.count(), 2);
    QCOMPARE(reply.at(1).at(0).value<PlcCommand>(), PlcCmdSignalQuality);
    // A message that belongs to no command of the facade must add nothing, so the count stays at
    // 2.
    emit rig.facade.tcpcomm()->messageReceived(E_APPPROTOCOL_GET_TIME, 1);
    QCOMPARE(reply.count(), 2);
}

void TestCommFacade::tcpCheckedSend()
{
    TcpRig rig;
    const QByteArray image(300, 'i');
    // Without a link the send is refused at once by its return value, and no transfer starts.
    QCOMPARE(rig.facade.sendProjectBinary(image.size(), image.constData()), ErrNoTcpProtocol);
    QVERIFY(rig.open());
    QSignalSpy done(&rig.facade, &InterCommunicator::sendCompleted);
    QSignalSpy progress(&rig.facade, &InterCommunicator::sendProgress);
    QCOMPARE(rig.facade.sendProjectBinary(image.size(), image.constData()), ErrNone);
    QTRY_COMPARE(done.count(), 1);
    // The signal carries the file number: 2 for the project binary. The source archive sent below
    // arrives as file 4.
    QCOMPARE(done.at(0).at(0).value<u8_t>(), u8_t(2));
    QCOMPARE(rig.device.received.value(2), image);
    QVERIFY(progress.count() >= 1);
    const QByteArray archive(20, 'a');
    QCOMPARE(rig.facade.sendProjectSource(archive.size(), archive.constData()), ErrNone);
    // The spy goes on counting from the first transfer, so the second one makes it 2.
    QTRY_COMPARE(done.count(), 2);
    QCOMPARE(rig.device.received.value(4), archive);
}

// A cancel must reach the device as frame 5 and a reset as frame 1. The reset also clears the
// login and leaves the communicator without a protocol client.
void TestCommFacade::tcpCancelAndReset()
{
    TcpRig rig;
    QVERIFY(rig.open());
    QTRY_COMPARE(rig.device.frames.size(), 2);
    rig.facade.cancelFileTransfer();
    QTRY_COMPARE(rig.device.framesWith(5).size(), 1);
    QSignalSpy login(&rig.facade, &InterCommunicator::loginChanged);
    rig.facade.resetDevice();
    QVERIFY(login.count() >= 1);
    QCOMPARE(login.last().at(0).toBool(), false);
    QTRY_COMPARE(rig.device.framesWith(1).size(), 1);
    QCOMPARE(rig.facade.tcpcomm()->commClient(), nullptr);
}

void TestCommFacade::usbConnectRequestsParameters()
{
    UsbRig rig;
    QSignalSpy st(rig.facade, &InterCommunicator::stateChanged);
    QVERIFY(rig.open());
    // Unlike TCP, the USB link reports no connecting state; the connected state comes twice.
    QCOMPARE(states(st), (QList<int>{CommConnected, CommConnected}));
    QVERIFY(rig.facade->isConnected());
    // The whole list is compared, so an extra, missing or reordered command fails the test: three
    // times online off, then the size request for file 0.
    const QStringList expected{"AT+ONLINE=0", "AT+ONLINE=0", "AT+ONLINE=0", "AT+FILEREAD=0,?"};
    QCOMPARE(rig.device.commands, expected);
}

// The device is not started here. Opening a path that does not exist must end in a single
// disconnected state, already there when the call returns.
void TestCommFacade::usbOpenFailure()
{
    UsbRig rig;
    QSignalSpy st(rig.facade, &InterCommunicator::stateChanged);
    rig.facade->connectToDevice(QDir::temp().filePath(QStringLiteral("lumaflow-no-such-port")));
    QCOMPARE(states(st), QList<int>{CommDisconnected});
    QVERIFY(!rig.facade->isConnected());
}

// The call column picks the facade method, and the command number matters only in the "command"
// rows. The wire column holds the exact bytes, line end included: some commands end in \r\n and
// others in \n\r, and even AT+FBDONLINE differs between its two callers.
void TestCommFacade::usbRouting_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("command");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("block value float") << "value" << 0 << QVariant(5000) << QVariant(1.5) << QByteArray("AT+FBD=5000,1.5\r\n");
    QTest::newRow("block value long") << "value" << 0 << QVariant(6001) << QVariant(-42) << QByteArray("AT+FBD=6001,-42\r\n");
    QTest::newRow("block value logic") << "value" << 0 << QVariant(10) << QVariant(1) << QByteArray("AT+FBD=10,1\r\n");
    // A float must be written with enough digits to be read back unchanged. Six significant digits
    // would turn 12345.678 into 12345.7.
    QTest::newRow("block value float of eight digits") << "value" << 0 << QVariant(5002) << QVariant(12345.678f) << QByteArray("AT+FBD=5002,12345.678\r\n");
    QTest::newRow("block value float of nine digits") << "value" << 0 << QVariant(5003) << QVariant(0.123456789f) << QByteArray("AT+FBD=5003,0.12345679\r\n");
    QTest::newRow("block value small float") << "value" << 0 << QVariant(5001) << QVariant(0.0000123) << QByteArray("AT+FBD=5001,1.23e-05\r\n");
    QTest::newRow("online for block") << "blockonline" << 0 << QVariant(12) << QVariant(true) << QByteArray("AT+FBDONLINE=12,1\r\n");
    QTest::newRow("reset") << "command" << 1 << QVariant() << QVariant() << QByteArray("AT+RESET=1\n\r");
    QTest::newRow("set value command") << "command" << 15 << QVariant(3000u) << QVariant(77) << QByteArray("AT+FBD=3000,77\r\n");
    // The second argument is a switch: 5 goes out as 1.
    QTest::newRow("block online command") << "command" << 17 << QVariant(44u) << QVariant(5) << QByteArray("AT+FBDONLINE=44,1\n\r");
    QTest::newRow("online") << "command" << 18 << QVariant(300) << QVariant() << QByteArray("AT+ONLINE=300\n\r");
    QTest::newRow("login") << "command" << 20 << QVariant(777u) << QVariant() << QByteArray("AT+LOGIN=777\n\r");
    // The letter p is the character with code 112, the number that the TCP logout carries.
    QTest::newRow("logout") << "command" << 21 << QVariant() << QVariant() << QByteArray("AT+LOGIN=p\n\r");
    QTest::newRow("password") << "command" << 22 << QVariant(1u) << QVariant(2u) << QByteArray("AT+PASSWORD=1,2\n\r");
    QTest::newRow("signal quality does nothing") << "command" << 23 << QVariant() << QVariant() << QByteArray();
    QTest::newRow("device info") << "info" << 0 << QVariant() << QVariant() << QByteArray("AT+VERSION=?\n\r");
}

void TestCommFacade::usbRouting()
{
    QFETCH(QString, call);
    QFETCH(int, command);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(QByteArray, wire);
    UsbRig rig;
    QVERIFY(rig.open());
    // The online and file commands from opening would otherwise stand in front of the expected
    // bytes.
    rig.clearLog();
    if (call == "value")
        rig.facade->setBlockValue(first.toInt(), second);
    else if (call == "blockonline")
        rig.facade->enableOnlineForBlock(first.toInt(), second.toBool());
    else if (call == "info")
        rig.facade->queryDeviceInfo();
    else
        rig.facade->sendCommand(PlcCommand(command), first, second);
    if (wire.isEmpty()) {
        QTest::qWait(50);
        QCOMPARE(rig.device.raw, QByteArray());
    } else {
        // The raw bytes are compared and not the command lines, since those are kept without their
        // line ends.
        QTRY_COMPARE(rig.device.raw, wire);
    }
}

void TestCommFacade::usbReplies_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("mapped");
    QTest::newRow("login") << 20 << QByteArray("LOGIN=OK\n\r") << 20;
    QTest::newRow("password") << 22 << QByteArray("PASSWORD=OK\n\r") << 22;
}

void TestCommFacade::usbReplies()
{
    QFETCH(int, command);
    QFETCH(QByteArray, reply);
    QFETCH(int, mapped);
    UsbRig rig;
    QVERIFY(rig.open());
    // The port must be idle first, because a command given while a transfer holds the port is
    // refused.
    QTRY_COMPARE(rig.facade->serialcomm()->getSerialState(), int(SerialIdle)); // file 0 reported empty
    rig.clearLog();
    QSignalSpy replies(rig.facade, &InterCommunicator::cmdReplyReceived);
    rig.facade->sendCommand(PlcCommand(command), 5u, 6u);
    // The answer is written by hand, and only once the command has arrived, so that it meets a
    // facade that is waiting for it.
    QTRY_VERIFY(!rig.device.commands.isEmpty());
    rig.device.write(reply);
    QTRY_COMPARE(replies.count(), 1);
    QCOMPARE(int(replies.at(0).at(0).value<PlcCommand>()), mapped);
    // Over USB the text after "=" is passed on with its line end, while the TCP login reply is a
    // bare "OK".
    QCOMPARE(replies.at(0).at(1).toString(), QStringLiteral("OK\n\r"));
}

void TestCommFacade::usbCheckedSend()
{
    UsbRig rig;
    const QByteArray image(600, 'u');
    QCOMPARE(rig.facade->sendProjectBinary(image.size(), image.constData()), ErrSerialPortClosed);
    QVERIFY(rig.open());
    QTRY_COMPARE(rig.facade->serialcomm()->getSerialState(), int(SerialIdle));
    // A download in progress makes the link busy.
    rig.device.files.insert(1, QByteArray(300, 'f'));
    rig.device.answerParts = false;
    rig.facade->getFile(1);
    // The download has to be under way before the next send is tried, or the busy answer would
    // depend on timing.
    QTRY_COMPARE(rig.facade->serialcomm()->readSubState(), 2);
    QCOMPARE(rig.facade->sendProjectBinary(image.size(), image.constData()), ErrSerialBusy);
    // No part will ever come, so the stuck download is ended by setting the state directly; the
    // same send is then accepted.
    rig.facade->serialcomm()->setSerialState(SerialIdle);
    rig.clearLog();
    QSignalSpy done(rig.facade, &InterCommunicator::sendCompleted);
    QCOMPARE(rig.facade->sendProjectBinary(image.size(), image.constData()), ErrNone);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(rig.device.uploaded.value(2), image);
}

// Nothing is awaited after the call: the port is closed and the state reported by the time it
// returns. Other states may come before, but the last one must be disconnected.
void TestCommFacade::usbDisconnect()
{
    UsbRig rig;
    QVERIFY(rig.open());
    QSignalSpy st(rig.facade, &InterCommunicator::stateChanged);
    rig.facade->disconnectFromdevice();
    QVERIFY(!rig.facade->isConnected());
    QVERIFY(!rig.facade->serialcomm()->isOpen());
    QVERIFY(states(st).contains(CommDisconnected));
    QCOMPARE(states(st).last(), int(CommDisconnected));
}

void TestCommFacade::usbPortListEmptied()
{
    UsbRig rig;
    QVERIFY(rig.open());
    QSignalSpy st(rig.facade, &InterCommunicator::stateChanged);
    // The slot is called directly while the pair stays up. A list with a port in it changes
    // nothing; the empty list below ends the connection.
    rig.facade->onSerialStateChanged({QStringLiteral("ttyS0")});
    QCOMPARE(st.count(), 0);
    rig.facade->onSerialStateChanged({});
    QCOMPARE(states(st), QList<int>{CommDisconnected});
    QVERIFY(!rig.facade->isConnected());
}

// Two projects' facades on the one USB port: only the one that opened it reads the
// device; what one asks for, only it hears the end or the answer of; the other cannot
// cancel it, and its own requests wait in one line while the port is held.
void TestCommFacade::usbExchangesBelongToTheirAsker()
{
    SerialStandIn::useAnsweringTimings();
    SerialStandIn device;
    QVERIFY(device.start());
    device.replies.insert(QStringLiteral("LOGIN"), "LOGIN=OK\n\r");
    InterCommunicator first;
    InterCommunicator second;
    first.setComInterface(ComSerial);
    second.setComInterface(ComSerial);
    // One set of spies for each facade, so that the counts tell which of the two heard a signal.
    struct Heard
    {
        QSignalSpy done, failed, received, replies, running;
        explicit Heard(InterCommunicator *f)
            : done(f, &InterCommunicator::sendCompleted)
            , failed(f, &InterCommunicator::transferFailed)
            , received(f, &InterCommunicator::onFileRecv)
            , replies(f, &InterCommunicator::cmdReplyReceived)
            , running(f, &InterCommunicator::transferRunningChanged)
        {
        }
    } one(&first), two(&second);
    // One spy is enough for both facades: the refusals of the second one are looked for here too.
    QSignalSpy console(first.serialcomm(), &SerialCommunicator::consoleMessage);

    first.connectToDevice(device.pcPort());
    // Only the first opens the port, yet the second must count as connected as well.
    QTRY_VERIFY(first.isConnected() && second.isConnected());
    QTRY_COMPARE(one.received.count(), 1);
    QTRY_COMPARE(first.linkHold().kind, LinkHold::None);
    QCOMPARE(device.commands.count(QStringLiteral("AT+FILEREAD=0,?")), 1);
    QCOMPARE(two.received.count(), 0);

    // The first sends; the second hears nothing of it, cannot end it, and waits.
    device.holding = true;
    // Drops what the read of file 0 may have added. From here 1 means that the transfer has
    // started and 2 that it has ended.
    two.running.clear();
    const QByteArray image(700, 'i');
    QCOMPARE(first.sendProjectBinary(image.size(), image.constData()), ErrNone);
    QVERIFY(second.transferRunning());
    QCOMPARE(two.running.count(), 1);
    QCOMPARE(second.sendProjectBinary(image.size(), image.constData()), ErrSerialBusy);
    second.sendCommand(PlcCmdLogin, 1234u);
    // Both refusals must be told, in order, and each names what was asked and what holds the link.
    QCOMPARE(texts(console).filter(QStringLiteral(" was refused: ")),
             (QStringList{QStringLiteral("> Sending the project binary was refused: the link is still sending the "
                                         "project binary; nothing of it was started"),
                          QStringLiteral("> The login was refused: the link is still sending the project binary; "
                                         "nothing of it was started")}));
    second.cancelFileTransfer();
    // Still running after the second facade's cancel; only release() below lets the upload go on
    // to its end.
    QVERIFY(first.transferRunning());
    device.release();
    QTRY_COMPARE(one.done.count(), 1);
    QCOMPARE(device.uploaded.value(2), image);
    // Nothing of the refused ones reached the device.
    QCOMPARE(device.commands.filter(QStringLiteral("AT+FILEWRITE")), QStringList{QStringLiteral("AT+FILEWRITE=2,700")});
    QCOMPARE(device.commands.filter(QStringLiteral("AT+LOGIN")), QStringList());
    // None of these counts can be negative, so a sum of 0 means that each one is 0.
    QCOMPARE(two.done.count() + two.failed.count() + two.received.count(), 0);
    QTRY_COMPARE(two.running.count(), 2);
    QCOMPARE(texts(console).filter(QStringLiteral(" failed: ")), QStringList());

    // An answer is its asker's.
    second.sendCommand(PlcCmdLogin, 1234u);
    // The same login that was refused before now goes through, because the port is free again.
    QTRY_COMPARE(two.replies.count(), 1);
    QCOMPARE(one.replies.count(), 0);

    // A facade that goes takes its running transfer with it, in its one line.
    device.holding = true;
    // Built on the heap so that it can be deleted in the middle of its upload. Replies are held
    // again, since release() had ended the holding.
    auto *third = new InterCommunicator;
    third->setComInterface(ComSerial);
    QCOMPARE(third->sendProjectBinary(image.size(), image.constData()), ErrNone);
    delete third;
    // Checked without a wait: the destructor itself must end the transfer and free the port for
    // the others.
    QVERIFY(!first.transferRunning());
    // The count is 0 of 700 because the device had confirmed nothing yet. One line is expected, so
    // the deletion must not report the failure twice.
    QCOMPARE(texts(console).filter(QStringLiteral(" failed: ")),
             QStringList{QStringLiteral("> Sending the project binary failed: it was cancelled after 0 of 700 bytes")});
    QCOMPARE(one.failed.count() + two.failed.count(), 0);
}

void TestCommFacade::otherInterfaceDoesNothing()
{
    SerialStandIn::useAnsweringTimings();
    InterCommunicator facade;
    // The value 5 is neither ComTcp nor ComSerial, so each call has to fall through without a
    // signal.
    facade.setComInterface(ComInterface(5));
    QSignalSpy st(&facade, &InterCommunicator::stateChanged);
    QSignalSpy login(&facade, &InterCommunicator::loginChanged);
    facade.connectToDevice(QStringLiteral("x"));
    facade.sendCommand(PlcCmdReset);
    facade.resetDevice();
    QCOMPARE(st.count(), 0);
    QCOMPARE(login.count(), 0);
    // ErrNone comes back although there is no link to send on, so with such an interface this
    // result does not show that a transfer was started.
    QCOMPARE(facade.sendProjectBinary(1, "x"), ErrNone);
}

// The tests need an event loop for sockets, timers and the serial port but no windows, so they
// also run without a display.
QTEST_GUILESS_MAIN(TestCommFacade)
#include "tst_comm_facade.moc"
