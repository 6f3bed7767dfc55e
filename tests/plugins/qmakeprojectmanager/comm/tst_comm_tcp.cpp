/*
 * Runs TcpCommunicator against a StandInDevice on loopback and checks what it sends, what it
 * reports and which client it owns. A Rig pairs the two; a test opens it, issues requests or has
 * the device send frames, and polls signal spies or the device's recorded frames. Further cases
 * need no device: the layout of the settings record, a refused connection, calls without a client,
 * the login arithmetic, and a CommServer that a modem socket dials into. Settings written on the
 * way land in a temporary directory that initTestCase() sets up first.
 */
#include "comm/appprotocol.h"
#include "comm/commclient.h"
#include "comm/commserver.h"
#include "comm/mcommthread.h"
#include "comm/connectionsettings.h"
#include "comm/tcpcommunicator.h"
#include "comm/tcploginvalue.h"
#include "records/psettingstype0.h"
#include "standindevice.h"

#include <QSettings>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

// Stands outside the namespaces because the macro specialises a Qt template, and after the include
// that completes the type.
Q_DECLARE_METATYPE(pSettingsType0_t)

namespace {

// The device is declared before the communicator, so it already has its port when the constructor
// reads it, and it is still there while the communicator is destroyed.
struct Rig
{
    StandInDevice device;
    TcpCommunicator comm;
    Rig()
    {
        comm.connection()->host = QStringLiteral("127.0.0.1");
        comm.connection()->port = device.port();
        comm.setStopOnlineWaitMs(10);
        comm.setResetWaitMs(10);
    }
    // May be called again on the same Rig, as abortKeepsClient() does. The spy is new on every
    // call, so only a connected signal from this attempt counts; hasClient() then confirms the
    // device's end.
    bool open()
    {
        QSignalSpy up(&comm, &TcpCommunicator::connected);
        comm.connectToServer();
        return QTest::qWaitFor([&] { return up.count() >= 1 && device.hasClient(); }, 5000);
    }
};

// Four bytes, lowest first: 112 becomes 70 00 00 00.
QByteArray le32(quint32 v)
{
    return StandInDevice::u32le(v);
}

} // namespace

class TestCommTcp : public QObject
{
    Q_OBJECT
private slots:
    // A default-constructed QSettings takes its names, format and path from these calls, so they
    // must come before the first one. Without them loginValue() would read and change the settings
    // of the user who runs the tests.
    void initTestCase()
    {
        registerCommMetaTypes();
        QCoreApplication::setOrganizationName(QStringLiteral("LumaflowTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_comm_tcp"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    }

    void settingsRecordDefaults();
    void connectAndStates();
    void refusedConnection();
    void reconnectWhileConnected();
    void loginAndReply_data();
    void loginAndReply();
    void disconnectSendsLogoutWhenLoggedIn_data();
    void disconnectSendsLogoutWhenLoggedIn();
    void disconnectWithoutClient();
    void abortKeepsClient();
    void parameterReply_data();
    void parameterReply();
    void requestFrames_data();
    void requestFrames();
    void getSizeReplyOfOneAsksStatus();
    void resetDisconnects();
    void requestsWithoutClientDoNothing();
    void deviceLogIsStored_data();
    void deviceLogIsStored();
    void loginValue();
    void modemPortServer();

private:
    // Deleted together with the test object, and the ini file in it too.
    QTemporaryDir m_settingsDir;
};

// Fixes the record byte by byte, since its layout matters as well as its values. 452 bytes are 4
// at the start, 8 at offset 360, 4 at offset 448 and 436 zeros between them; a new or moved field
// shows up here.
void TestCommTcp::settingsRecordDefaults()
{
    pSettingsType0_t s;
    // Read as raw bytes, so the expected hex is the little-endian memory image: f6 01 00 00 is
    // 502.
    const uchar *b = reinterpret_cast<const uchar *>(&s);
    QCOMPARE(sizeof(s), size_t(452));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(b), 4), QByteArray::fromHex("f6010000"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(b + 360), 8), QByteArray::fromHex("0700070007000700"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(b + 448), 4), QByteArray::fromHex("32547698"));
    for (int i = 4; i < 448; ++i)
        if (i < 360 || i >= 368)
            QVERIFY2(b[i] == 0, qPrintable(QString::number(i)));
}

void TestCommTcp::connectAndStates()
{
    Rig rig;
    QSignalSpy info(&rig.comm, &TcpCommunicator::info);
    QSignalSpy states(&rig.comm, &TcpCommunicator::stateChanged);
    QSignalSpy console(&rig.comm, &TcpCommunicator::consoleMessage);
    QVERIFY(rig.open());
    QVERIFY(rig.comm.commClient()->isConnected());
    QVERIFY(info.contains(QList<QVariant>{QStringLiteral("Connecting server device")}));
    QVERIFY(info.contains(QList<QVariant>{QStringLiteral("Socket Connected")}));
    QCOMPARE(states.last().at(0).value<QAbstractSocket::SocketState>(), QAbstractSocket::ConnectedState);
    // The console repeats the info text with "> " in front and a colour as second argument.
    QVERIFY(console.contains(QList<QVariant>{QStringLiteral("> Socket Connected"), QStringLiteral("#0000FF")}));

    QSignalSpy down(&rig.comm, &TcpCommunicator::disconnected);
    // The device closes its end here, so the communicator has to notice a loss it did not ask for.
    rig.device.closeClient();
    QTRY_COMPARE(down.count(), 1);
    QVERIFY(info.contains(QList<QVariant>{QStringLiteral("Disconnected from device")}));
}

void TestCommTcp::refusedConnection()
{
    // Listening on port 0 yields a free port number. The inner scope closes the server again,
    // which leaves a port that refuses connections.
    quint16 port;
    {
        QTcpServer s;
        QVERIFY(s.listen(QHostAddress::LocalHost, 0));
        port = s.serverPort();
    }
    TcpCommunicator comm;
    comm.connection()->host = QStringLiteral("127.0.0.1");
    comm.connection()->port = port;
    QSignalSpy error(&comm, &TcpCommunicator::error);
    comm.connectToServer();
    QTRY_COMPARE(error.count(), 1);
    // The text is the name of the QAbstractSocket error value, not the socket's translated
    // message.
    QCOMPARE(error.at(0).at(0).toString(), QStringLiteral("ConnectionRefusedError"));
}

void TestCommTcp::reconnectWhileConnected()
{
    Rig rig;
    QVERIFY(rig.open());
    // QPointer turns null when the object is deleted, which is how the end of the old client is
    // observed.
    QPointer<CommClient> client = rig.comm.commClient();
    // Both spies are created after the first connection is up, so a count of 1 stands for the
    // second one alone.
    QSignalSpy up(&rig.comm, &TcpCommunicator::connected);
    QSignalSpy newPeer(&rig.device, &StandInDevice::clientConnected);
    rig.comm.connectToServer();
    QTRY_COMPARE(up.count(), 1);
    QTRY_COMPARE(newPeer.count(), 1);
    // Each connection has a client of its own; the old one is gone with its link.
    QVERIFY(rig.comm.commClient() != client);
    QTRY_VERIFY(client.isNull());
}

void TestCommTcp::loginAndReply_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::newRow("accepted") << 1 << QStringLiteral("OK");
    QTest::newRow("refused") << 0 << QStringLiteral("ERROR");
}

void TestCommTcp::loginAndReply()
{
    QFETCH(int, answer);
    QFETCH(QString, text);
    Rig rig;
    QVERIFY(rig.open());
    rig.device.loginAnswer = quint8(answer);
    QSignalSpy msg(&rig.comm, &TcpCommunicator::messageReceived);
    rig.comm.send_login(0x11223344);
    QTRY_COMPARE(msg.count(), 1);
    // The value travels lowest byte first, so 0x11223344 is 44 33 22 11 on the wire. The device
    // has read the frame by now, because its reply has already arrived.
    QCOMPARE(rig.device.framesWith(20).at(0).payload, QByteArray::fromHex("44332211"));
    QCOMPARE(msg.at(0).at(0).value<PlcTcpCommand>(), E_APPPROTOCOL_SEND_LOGIN);
    QCOMPARE(msg.at(0).at(1).toString(), text);
}

void TestCommTcp::disconnectSendsLogoutWhenLoggedIn_data()
{
    QTest::addColumn<bool>("login");
    QTest::newRow("logged in") << true;
    QTest::newRow("not logged in") << false;
}

// The client pointer must be null as soon as disconnectSocket() returns, while the device sees the
// close later. In the logged-in row the logout has to get out before the socket closes, so it is
// looked for only after the device reported the disconnect.
void TestCommTcp::disconnectSendsLogoutWhenLoggedIn()
{
    QFETCH(bool, login);
    Rig rig;
    QVERIFY(rig.open());
    rig.comm.setLoginActive(login);
    QSignalSpy gone(&rig.device, &StandInDevice::clientDisconnected);
    rig.comm.disconnectSocket();
    QCOMPARE(rig.comm.commClient(), nullptr);
    QTRY_COMPARE(gone.count(), 1);
    if (login) {
        QCOMPARE(rig.device.frames.size(), 1);
        QCOMPARE(rig.device.frames.at(0).command, quint8(20));
        // Logout uses the login command, 20, with the fixed value 112 in place of a login value.
        QCOMPARE(rig.device.frames.at(0).payload, le32(112));
    } else {
        QCOMPARE(rig.device.frames.size(), 0);
    }
    QVERIFY(rig.comm.loginActive() == login); // the flag is left alone
}

void TestCommTcp::disconnectWithoutClient()
{
    TcpCommunicator comm;
    // With the login flag set, disconnectSocket() has a reason to send a logout, and must still
    // cope with having no client to send it through.
    comm.setLoginActive(true);
    comm.disconnectSocket();
    comm.abortSocket();
    QCOMPARE(comm.commClient(), nullptr);
}

// Unlike disconnectSocket(), abortSocket() drops the link but leaves the client object in place,
// so a pointer from commClient() remains usable until the next connect replaces it.
void TestCommTcp::abortKeepsClient()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.comm.setLoginActive(true);
    CommClient *client = rig.comm.commClient();
    rig.comm.abortSocket();
    QCOMPARE(rig.comm.commClient(), client);
    QVERIFY(!client->isConnected());
    // The next connect makes a client of its own.
    QPointer<CommClient> aborted = client;
    QVERIFY(rig.open());
    QVERIFY(rig.comm.commClient() != client);
    // Polled, since the old client may be deleted only once the event loop runs.
    QTRY_VERIFY(aborted.isNull());
}

void TestCommTcp::parameterReply_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("get 35 bytes") << 13 << 35 << false;
    // 36 is the shortest reply that is decoded: the last bytes used are 32 to 35, so a reply of 35
    // bytes is ignored as a whole.
    QTest::newRow("get 36 bytes") << 13 << 36 << true;
    QTest::newRow("set 40 bytes") << 14 << 40 << true;
}

// Shows where each reply byte ends up in the settings record. Replies to command 13 and to command
// 14 go through the same decoding, and the bytes beyond 36 in the longer reply must not disturb
// the fields.
void TestCommTcp::parameterReply()
{
    QFETCH(int, command);
    QFETCH(int, length);
    QFETCH(bool, emitted);
    Rig rig;
    QVERIFY(rig.open());
    QList<pSettingsType0_t> got;
    connect(&rig.comm, &TcpCommunicator::paramsReceived, this, [&](const pSettingsType0_t &p) { got << p; });
    QByteArray reply(length, 0);
    // Byte i has the value 0x10 + i, so an expected value tells its source: 0x15 in firmwareMajor
    // is reply byte 5, and 0x1f1e1d1c in deviceClock is bytes 12 to 15, lowest first.
    for (int i = 0; i < length; ++i)
        reply[i] = char(0x10 + i);
    rig.device.sendFrame(quint8(command), reply);
    rig.device.sendFrame(12, QByteArray(4, 0)); // something after it, to know it was read
    QSignalSpy any(&rig.comm, &TcpCommunicator::protocolInfo);
    QTest::qWait(50);
    // For a short reply the fixed wait above is the whole check, as there is no signal to poll
    // for.
    if (!emitted) {
        QCOMPARE(got.size(), 0);
        return;
    }
    QTRY_COMPARE(got.size(), 1);
    const pSettingsType0_t &p = got.first();
    const uchar *b = reinterpret_cast<const uchar *>(&p);
    QCOMPARE(p.paramWord14, quint16(0x1110));
    QCOMPARE(p.firmwareMajor, quint8(0x15));
    QCOMPARE(p.firmwareMinor, quint8(0x14));
    QCOMPARE(p.errorCode, quint8(0x18));
    QCOMPARE(p.deviceClock, 0x1f1e1d1cu);
    QCOMPARE(p.configPort, quint32(0x2120)); // reply bytes 16-17, high half 0
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(b + 40), 4), QByteArray::fromHex("27262524")); // bytes 20-23 reversed
    // Reply bytes 24-27 keep their order, while the groups beside them are stored reversed: bytes
    // 28-31 at offset 48 and bytes 32-35 at offset 44.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(b + 32), 4), QByteArray::fromHex("28292a2b"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(b + 48), 4), QByteArray::fromHex("2f2e2d2c"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(b + 44), 4), QByteArray::fromHex("3332" "3130"));
    QCOMPARE(p.endMarker, pSettingsType0_t::kEndMarker);
}

void TestCommTcp::requestFrames_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("logout") << "logout" << 20 << QByteArray::fromHex("70000000");
    // 0x39 is 57, 88 13 00 00 is 5000, and 00 00 c0 3f is the bit pattern of 1.5f, lowest byte
    // first.
    QTest::newRow("set_fbd") << "set_fbd" << 15 << QByteArray::fromHex("39" "88130000" "0000c03f");
    // The wire order is the reverse of the call set_fbdonline(1000, 1): the single byte 1 goes
    // first, then 1000.
    QTest::newRow("set_fbdonline") << "set_fbdonline" << 17 << QByteArray::fromHex("01" "e8030000");
    QTest::newRow("get_fbd") << "get_fbd" << 16 << QByteArray::fromHex("39" "e8030000");
    QTest::newRow("csq") << "csq" << 21 << QByteArray(1, 1);
    // The request passes 77 to get_plc_parameter(), yet the payload is the single byte 0; the
    // argument does not reach the wire.
    QTest::newRow("file 0") << "file0" << 4 << QByteArray(1, 0);
    // One byte 0 for the file, then two 32-bit values, 0 and 256.
    QTest::newRow("checked file 0") << "safe0" << 22 << QByteArray::fromHex("00" "00000000" "00010000");
    QTest::newRow("set_online") << "set_online" << 18 << QByteArray::fromHex("e8030000");
}

// The row's name picks the call in the chain below. A new row needs a branch there too; otherwise
// nothing is sent and the wait for one frame times out.
void TestCommTcp::requestFrames()
{
    QFETCH(QString, request);
    QFETCH(int, command);
    QFETCH(QByteArray, payload);
    Rig rig;
    QVERIFY(rig.open());
    // A silent device cannot prompt a follow-up request, so exactly one frame is expected.
    rig.device.answerRequests = false;
    if (request == "logout") {
        rig.comm.send_logout();
    } else if (request == "set_fbd") {
        // The value is handed over as raw 32-bit data, so the float is given by its bits.
        const u32_t value = 0x3FC00000u; // 1.5f
        rig.comm.set_fbd(57, 5000, &value);
    } else if (request == "set_fbdonline") {
        rig.comm.set_fbdonline(1000, 1);
    } else if (request == "get_fbd") {
        rig.comm.get_fbd(57, 1000);
    } else if (request == "csq") {
        rig.comm.requestCSQ();
    } else if (request == "file0") {
        rig.comm.get_plc_parameter(77);
    } else if (request == "safe0") {
        rig.comm.getSafeFile(0);
    } else if (request == "set_online") {
        rig.comm.set_online(1000);
    }
    QTRY_COMPARE(rig.device.frames.size(), 1);
    QCOMPARE(int(rig.device.frames.at(0).command), command);
    QCOMPARE(rig.device.frames.at(0).payload, payload);
}

// A reply to command 5 with the byte 1 makes the communicator send command 11 by itself, with the
// single byte 100.
void TestCommTcp::getSizeReplyOfOneAsksStatus()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.device.sendFrame(5, QByteArray(1, 1));
    QTRY_COMPARE(rig.device.framesWith(11).size(), 1);
    QCOMPARE(rig.device.framesWith(11).at(0).payload, QByteArray(1, char(100)));
}

// resetDevice() sends command 1 with a one-byte payload and has let go of the client when it
// returns; the device must still receive the frame before the link closes.
void TestCommTcp::resetDisconnects()
{
    Rig rig;
    QVERIFY(rig.open());
    QSignalSpy gone(&rig.device, &StandInDevice::clientDisconnected);
    rig.comm.resetDevice();
    QCOMPARE(rig.comm.commClient(), nullptr);
    QTRY_COMPARE(gone.count(), 1);
    QCOMPARE(rig.device.frames.at(0).command, quint8(1));
    QCOMPARE(rig.device.frames.at(0).payload.size(), 1);
}

// Requests on a communicator that never connected must neither crash nor create a client.
// protocol() is null in this state, so callers have to check it.
void TestCommTcp::requestsWithoutClientDoNothing()
{
    TcpCommunicator comm;
    QSignalSpy console(&comm, &TcpCommunicator::consoleMessage);
    comm.send_login(1);
    comm.getFile(0);
    comm.getSafeFile(0);
    const u8_t data[3] = {1, 2, 3};
    comm.sendFile(2, data, 3);
    comm.cancelFileTransfer();
    QCOMPARE(comm.protocol(), nullptr);
    // The online view does not start on a link that is not up, and says nothing of a start.
    QVERIFY(!comm.startOnline(100));
    // Only the send says that it went nowhere.
    QCOMPARE(console.count(), 1);
    QCOMPARE(console.at(0).at(0).toString(),
             QStringLiteral("> Sending the project binary failed: the device is not connected; none of its 3 bytes were sent"));
}

void TestCommTcp::deviceLogIsStored_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::newRow("log") << QByteArray("line 1\nline 2\n");
    QTest::newRow("empty log") << QByteArray();
}

// Requests file 1 and checks both traces of its arrival in the store directory: a log file named
// after the device, and the time of the upload in an ini file.
void TestCommTcp::deviceLogIsStored()
{
    QFETCH(QByteArray, log);
    Rig rig;
    QTemporaryDir dir;
    rig.comm.setStoreDirectory(dir.path());
    // Works on a copy, so the host and port set by Rig are kept when the device name changes.
    ConnectionSettings s = *rig.comm.connection();
    s.deviceName = QStringLiteral("press7");
    rig.comm.setConnection(s);
    QVERIFY(rig.open());
    // In the empty row the device has no file 1 at all, and onFileRecv is still expected once.
    if (!log.isEmpty())
        rig.device.files.insert(1, log);
    QSignalSpy recv(&rig.comm, &TcpCommunicator::onFileRecv);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    rig.comm.getFile(1);
    QTRY_COMPARE(recv.count(), 1);
    const QStringList logs = QDir(dir.path()).entryList({QStringLiteral("press7_log_*.log")}, QDir::Files);
    // An empty log leaves no file behind, but the upload time below is recorded all the same.
    if (log.isEmpty()) {
        QCOMPARE(logs.size(), 0);
    } else {
        QCOMPARE(logs.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^press7_log_\\d{14}\\.log$")).match(logs.first()).hasMatch());
        QFile f(QDir(dir.path()).filePath(logs.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), log);
    }
    QSettings ini(QDir(dir.path()).filePath(QStringLiteral("corvanta.ini")), QSettings::IniFormat);
    const qint64 stored = ini.value(QStringLiteral("press7/LogUploadTime")).toLongLong();
    // Both limits are inclusive because the time is kept in whole seconds, and a quick run starts
    // and ends within the same one.
    QVERIFY(stored >= before && stored <= QDateTime::currentSecsSinceEpoch());
}

void TestCommTcp::loginValue()
{
    // (password + record value + addend) mod 2^32, then XOR mask.
    QCOMPARE(TcpLoginValue::compute(1, 2, 3, 0), 6u);
    // The sum wraps around: 0xFFFFFFFF + 1 + 1 is 0x100000001, of which the low 32 bits, 1,
    // remain.
    QCOMPARE(TcpLoginValue::compute(0xFFFFFFFFu, 1, 1, 0), 1u);
    QCOMPARE(TcpLoginValue::compute(10, 0, 0, 0xFF), 10u ^ 0xFFu);
    QCOMPARE(TcpLoginValue::addend(), TcpLoginValue::kDefaultAddend);
    QCOMPARE(TcpLoginValue::xorMask(), TcpLoginValue::kDefaultXorMask);
    // The two-argument form takes addend and mask from the settings. Nothing is stored yet at this
    // point, so the defaults apply.
    QCOMPARE(TcpLoginValue::compute(1234, 5),
             (1234u + 5u + TcpLoginValue::kDefaultAddend) ^ TcpLoginValue::kDefaultXorMask);
    {
        QSettings s;
        s.setValue(QStringLiteral("DeviceLogin/TcpAddend"), 7u);
        s.setValue(QStringLiteral("DeviceLogin/TcpXorMask"), 0u);
    }
    // The stored values are picked up without a restart: (1 + 2 + 7) ^ 0 = 10.
    QCOMPARE(TcpLoginValue::compute(1, 2), 10u);
    // Removed again so that later code in this run gets the defaults.
    QSettings().remove(QStringLiteral("DeviceLogin"));
}

// Here the roles are swapped: the program listens and the modem dials in. Received bytes are
// parsed by the server's protocol(), while bytes for the modem go out through modem_send_buffer().
void TestCommTcp::modemPortServer()
{
    ConnectionSettings settings;
    settings.modemServerPort = 0; // any free port
    settings.modemId = "modem-1";
    CommServer server(&settings);
    QVERIFY(server.start_server_on_modem_port());
    QSignalSpy replies(server.protocol(), &AppProtocol::on_command_response);
    QSignalSpy info(server.protocol(), &AppProtocol::infoMessage);

    QTcpSocket modem;
    // The settings hold port 0, so the number actually bound has to be asked from the server.
    modem.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(modem.waitForConnected(3000));
    QTRY_VERIFY(server.currentConnection() != nullptr);
    // The modem has not written anything yet, so the id comes from the settings and not from the
    // peer.
    QCOMPARE(server.currentConnection()->modemId(), QByteArray("modem-1"));

    // Bytes from the modem reach the server's protocol endpoint.
    modem.write(StandInDevice::frame(20, QByteArray::fromHex("0001")));
    QTRY_COMPARE(replies.count(), 1);
    // Its endpoint has no client: what it would send is dropped.
    const u8_t b[1] = {0};
    server.protocol()->send(b, 1);
    QCOMPARE(info.last().at(0).toString(), QStringLiteral("modem is not connected"));
    server.modem_send_buffer("hello", 5);
    // Exactly 5 bytes show that the buffer goes out without a frame around it, and that the byte
    // given to send() before was not delivered.
    QTRY_COMPARE(modem.bytesAvailable(), qint64(5));
    QCOMPARE(modem.readAll(), QByteArray("hello"));

    modem.disconnectFromHost();
    // The server has to forget the connection once the modem hangs up, so currentConnection() may
    // turn null whenever the event loop runs.
    QTRY_VERIFY(server.currentConnection() == nullptr);
    server.stopServer();
}

QTEST_GUILESS_MAIN(TestCommTcp)
#include "tst_comm_tcp.moc"
