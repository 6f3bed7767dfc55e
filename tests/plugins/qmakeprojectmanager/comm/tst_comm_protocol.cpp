/*
 * Exercises the device link's wire format in both directions: the CRC-16, the bytes and phase a
 * send produces, and how received bytes are cut back into frames. Parsing cases feed blocks
 * straight to recv() of an AppProtocol without a client, where dispatch is finished when recv()
 * returns. Cases that need a socket open a Linked, which joins a CommClient to a StandInDevice on
 * loopback, and poll because delivery needs the event loop. A frame is the bytes 51 5a 4b 58, a
 * little-endian 16-bit length counting the command byte plus the payload, the command, and the
 * payload.
 */
#include "comm/appprotocol.h"
#include "comm/commclient.h"
#include "comm/connectionsettings.h"
#include "comm/crc16modbus.h"
#include "standindevice.h"

#include <QSignalSpy>
#include <QtTest>

// The dispatched column of parse() holds a QList<int>, and test data columns work through Qt meta
// types.
Q_DECLARE_METATYPE(QList<int>)

class TestCommProtocol : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the test slots, so the comm types are registered by the time a QSignalSpy
    // records them.
    void initTestCase() { registerCommMetaTypes(); }

    void crc_data();
    void crc();
    void commandNames();

    void frameBytes_data();
    void frameBytes();
    void phaseAfterSend_data();
    void phaseAfterSend();
    void noClient();

    void parse_data();
    void parse();
    void frameSplitAcrossSocketReads();
    void twoFramesInOneSocketRead();
    void payloadCopiesOutliveTheBlock();

    void modbusRequests();
    void modbusReply();
};

void TestCommProtocol::crc_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("expected");
    // 0x4B37 is the published check value of CRC-16/MODBUS for these nine digits.
    QTest::newRow("digits") << QByteArray("123456789") << 0x4B37;
    QTest::newRow("abc") << QByteArray("abc") << 0x5749;
    // No input leaves the register at its starting value, 0xFFFF.
    QTest::newRow("empty") << QByteArray() << 0xFFFF;
    // A zero byte still changes the result, because the register does not start at 0: 0x00FF ^
    // 0x4040 = 0x40BF.
    QTest::newRow("one zero byte") << QByteArray(1, 0) << 0x40BF;
}

void TestCommProtocol::crc()
{
    QFETCH(QByteArray, input);
    QFETCH(int, expected);
    QCOMPARE(int(crc16Modbus(input.constData(), u16_t(input.size()))), expected);
}

void TestCommProtocol::commandNames()
{
    // An id without a name must give empty text. 23 sits just past 22, the neighbour that does
    // have a name, and 64 shows that the ids have a gap.
    QCOMPARE(QString(AppProtocol::enumName_PlcTcpCommand(23)), QString());
    QCOMPARE(QString(AppProtocol::enumName_PlcTcpCommand(64)), QStringLiteral("E_APPPROTOCOL_GET_NEWER_LOGS"));
    QCOMPARE(QString(AppProtocol::enumName_PlcTcpCommand(22)), QStringLiteral("E_APPPROTOCOL_FILE_GETDATA"));
    QCOMPARE(QString(AppProtocol::enumName_PlcTcpCommand(0)), QStringLiteral("E_APPPROTOCOL_SET_MODBUS_TUNELING"));
}

namespace {
// A connected client and device pair for one test. The client works with a pointer to settings, so
// the destructor body deletes it while settings and device still exist; members are destroyed only
// after that body.
struct Linked
{
    StandInDevice device;
    ConnectionSettings settings;
    CommClient *client = nullptr;
    // Returns false if the link is not up within 5 seconds, so callers wrap it in QVERIFY. client
    // stays null until this runs.
    bool open()
    {
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = device.port();
        client = new CommClient(&settings);
        client->start_connection_to_server();
        // Both ends are checked, since the client may see the connection before the device has
        // accepted it, and tests then send from either side.
        return QTest::qWaitFor([this] { return client->isConnected() && device.hasClient(); }, 5000);
    }
    ~Linked() { delete client; }
};
} // namespace

void TestCommProtocol::frameBytes_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("wire");
    // The length field is 05 00: one command byte (0x14 = 20) plus four payload bytes. The hex
    // literal spells 12 bytes, so left(11) cuts it to the 4 + 2 + 1 + 4 bytes of the frame.
    QTest::newRow("login") << 20 << QByteArray::fromHex("70000000") << QByteArray::fromHex("515a4b580500147000000000").left(11);
    QTest::newRow("getsize") << 5 << QByteArray(1, 0) << QByteArray::fromHex("515a4b5802000500");
    // Without a payload the length is still 1, for the command byte alone.
    QTest::newRow("empty payload") << 1 << QByteArray() << QByteArray::fromHex("515a4b58010001");
}

// The device's raw bytes are compared as a whole, so connecting must send nothing by itself and
// the send must add nothing around the frame.
void TestCommProtocol::frameBytes()
{
    QFETCH(int, command);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, wire);
    Linked link;
    QVERIFY(link.open());
    link.client->protocol()->send_command(u8_t(command), payload.constData(), u16_t(payload.size()));
    QTRY_COMPARE(link.device.rawReceived, wire);
}

// Commands 2 and 15 share phase 1, while 3, 4 and 22 lead to phases 2, 3 and 4. Commands 20 and 18
// leave the phase at its starting 0.
void TestCommProtocol::phaseAfterSend_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("phase");
    QTest::newRow("file clear") << 2 << 1;
    QTest::newRow("chunk") << 3 << 2;
    QTest::newRow("file request") << 4 << 3;
    QTest::newRow("set fbd") << 15 << 1;
    QTest::newRow("checked part") << 22 << 4;
    QTest::newRow("login keeps") << 20 << 0;
    QTest::newRow("online keeps") << 18 << 0;
}

void TestCommProtocol::phaseAfterSend()
{
    QFETCH(int, command);
    QFETCH(int, phase);
    Linked link;
    QVERIFY(link.open());
    const QByteArray payload(9, 0);
    link.client->protocol()->send_command(u8_t(command), payload.constData(), 9);
    // Compared without waiting: send_command() must set the phase and the transfer state before it
    // returns, not when the device answers. The transfer counts as running even for commands that
    // keep phase 0.
    QCOMPARE(link.client->protocol()->state(), phase);
    QCOMPARE(link.client->protocol()->transferState(), TransferRunning);
}

// Without a client a command must not start a transfer: phase and transfer state keep their
// initial values, so nothing waits for an answer that cannot come. The single infoMessage comes
// from the raw send().
void TestCommProtocol::noClient()
{
    AppProtocol p(nullptr, nullptr);
    QSignalSpy info(&p, &AppProtocol::infoMessage);
    p.send_command(2, "\x01", 1);
    QCOMPARE(p.state(), 0);
    QCOMPARE(p.transferState(), TransferNoProblem);
    const u8_t bytes[2] = {1, 2};
    p.send(bytes, 2);
    QCOMPARE(info.count(), 1);
    QCOMPARE(info.at(0).at(0).toString(), QStringLiteral("modem is not connected"));
}

// Each row: the blocks handed to recv one after another, and the commands
// expected to reach the dispatcher's signals.
void TestCommProtocol::parse_data()
{
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<QList<int>>("dispatched");
    const QByteArray login = StandInDevice::frame(20, QByteArray::fromHex("0001"));
    const QByteArray time = StandInDevice::frame(12, QByteArray::fromHex("01020304"));
    const QByteArray online = StandInDevice::frame(19, QByteArray::fromHex("aa"));

    QTest::newRow("one frame") << QList<QByteArray>{login} << QList<int>{20};
    QTest::newRow("two frames in one block") << QList<QByteArray>{login + time} << QList<int>{20, 12};
    // The cut after 5 bytes falls between the two bytes of the length field, so the parser has to
    // keep a half-read length until the next block.
    QTest::newRow("split across blocks") << QList<QByteArray>{time.left(5), time.mid(5)} << QList<int>{12};
    // The first block ends 9 bytes into the second frame: its 7 header bytes and 2 of its 4
    // payload bytes. The complete login must still be dispatched.
    QTest::newRow("split inside the payload") << QList<QByteArray>{login + time.left(9), time.mid(9)} << QList<int>{20, 12};
    QTest::newRow("one byte at a time") << [&] {
        QList<QByteArray> l;
        for (char c : time)
            l << QByteArray(1, c);
        return l;
    }() << QList<int>{12};
    const QByteArray empty = StandInDevice::frame(12, QByteArray());
    QTest::newRow("lone empty-payload reply") << QList<QByteArray>{empty} << QList<int>{12};
    // The first 6 bytes hold the magic and a length of 1; the command byte comes alone in the
    // second block.
    QTest::newRow("empty-payload reply split") << QList<QByteArray>{empty.left(6), empty.mid(6)} << QList<int>{12};
    QTest::newRow("empty-payload reply before a frame") << QList<QByteArray>{empty + login} << QList<int>{12, 20};
    QByteArray badMagic = time;
    badMagic[0] = 'X';
    // Only the first magic byte is damaged. The parser must give up that frame and find the next
    // magic in the same block.
    QTest::newRow("bad magic skipped") << QList<QByteArray>{badMagic + login} << QList<int>{20};
    QTest::newRow("garbage before a frame") << QList<QByteArray>{QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9), login} << QList<int>{20};
    QTest::newRow("garbage then frame in one block") << QList<QByteArray>{QByteArray("junkjunkjunk") + online} << QList<int>{19};
    // A length of 0 leaves no room for a command byte, so nothing is dispatched and parsing goes
    // on right behind the length field.
    QTest::newRow("zero length frame dropped") << QList<QByteArray>{QByteArray::fromHex("515a4b580000") + login} << QList<int>{20};
}

// Both response signals append to one list, so a row checks the order of dispatch across them as
// well as the commands.
void TestCommProtocol::parse()
{
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(QList<int>, dispatched);
    AppProtocol p(nullptr, nullptr);
    QList<int> seen;
    connect(&p, &AppProtocol::on_command_response, this, [&](u8_t c, u8_t *) { seen << c; });
    connect(&p, &AppProtocol::on_commandplc_response, this, [&](u8_t c, u8_t *, u16_t) { seen << c; });
    for (const QByteArray &b : blocks)
        p.recv(reinterpret_cast<const u8_t *>(b.constData()), b.size());
    QCOMPARE(seen, dispatched);
}

void TestCommProtocol::frameSplitAcrossSocketReads()
{
    Linked link;
    QVERIFY(link.open());
    QSignalSpy plc(link.client->protocol(), &AppProtocol::on_commandplc_response);
    // 9 bytes are the 7 header bytes and 2 of the 8 payload bytes. The 50 ms pause lets the pieces
    // arrive as separate reads, and the signal must come once with the full length.
    link.device.splitAt = 9;
    link.device.splitDelayMs = 50;
    link.device.sendFrame(16, QByteArray::fromHex("0102030405060708"));
    QTRY_COMPARE(plc.count(), 1);
    QCOMPARE(plc.at(0).at(2).value<u16_t>(), u16_t(8));
}

void TestCommProtocol::twoFramesInOneSocketRead()
{
    Linked link;
    QVERIFY(link.open());
    QList<QByteArray> payloads;
    // The payload is copied inside the handler because the signal passes only a pointer and a
    // length.
    connect(link.client->protocol(), &AppProtocol::on_commandplc_response, this,
            [&](u8_t, u8_t *d, u16_t len) { payloads << QByteArray(reinterpret_cast<char *>(d), len); });
    // The device holds both frames back until flushHeld(), so that they go out together.
    link.device.coalesce = true;
    link.device.sendFrame(16, "first");
    link.device.sendFrame(17, "second");
    link.device.flushHeld();
    QTRY_COMPARE(payloads.size(), 2);
    QCOMPARE(payloads, (QList<QByteArray>{"first", "second"}));
}

void TestCommProtocol::payloadCopiesOutliveTheBlock()
{
    // A receiver that feeds more bytes while handling a frame must not disturb
    // the frame it is handling nor lose the new bytes.
    AppProtocol p(nullptr, nullptr);
    QList<QByteArray> payloads;
    const QByteArray second = StandInDevice::frame(17, "later");
    bool fed = false;
    // The nested recv() must only queue its bytes. If it dispatched them at once, the inner call
    // would append "later" before the outer one reached its own append, and the order would be
    // reversed.
    connect(&p, &AppProtocol::on_commandplc_response, this, [&](u8_t, u8_t *d, u16_t len) {
        if (!fed) {
            fed = true;
            p.recv(reinterpret_cast<const u8_t *>(second.constData()), second.size());
        }
        payloads << QByteArray(reinterpret_cast<char *>(d), len);
    });
    const QByteArray first = StandInDevice::frame(16, "early");
    p.recv(reinterpret_cast<const u8_t *>(first.constData()), first.size());
    QCOMPARE(payloads, (QList<QByteArray>{"early", "later"}));
}

void TestCommProtocol::modbusRequests()
{
    Linked link;
    QVERIFY(link.open());
    AppProtocol *p = link.client->protocol();
    QCOMPARE(p->send_modbus_read_request(7, 0x1234, 10), 0);
    // Fields are little-endian here, unlike standard Modbus TCP: transaction 0, protocol 0, length
    // 6 (unit, function, two address and two count bytes), unit 7, function 3, address 0x1234 as
    // 34 12, count 10.
    const QByteArray read = QByteArray::fromHex("0000" "0000" "0600" "07" "03" "3412" "0a00");
    QTRY_COMPARE(link.device.rawReceived, read);
    const u8_t regs[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    QCOMPARE(p->send_modbus_write_request(2, 5, 2, regs), 0);
    // The transaction id has moved on to 1. The length is 11: unit, function, address (2), count
    // (2), the byte count 4 and the four register bytes, which go out in the order given.
    const QByteArray write = QByteArray::fromHex("0100" "0000" "0b00" "02" "10" "0500" "0200" "04" "aabbccdd");
    QTRY_COMPARE(link.device.rawReceived, read + write);
}

// Follows one read request through a foreign reply, its own reply and a duplicate. Only the reply
// whose transaction id matches the pending request is reported, and taking it clears the request.
void TestCommProtocol::modbusReply()
{
    Linked link;
    QVERIFY(link.open());
    AppProtocol *p = link.client->protocol();
    QSignalSpy spy(p, &AppProtocol::modbus_rtu_response);
    QByteArray data;
    connect(p, &AppProtocol::modbus_rtu_response, this,
            [&](u8_t, u16_t, u8_t *buf, u8_t len) { data = QByteArray(reinterpret_cast<char *>(buf), len); });
    p->send_modbus_read_request(9, 300, 2);
    // A reply with another transaction id is not ours.
    link.device.sendRaw(QByteArray::fromHex("0500" "0000" "0700" "09" "03" "04" "01020304"));
    // Absence cannot be polled for, so the event loop runs for a fixed time in which a wrongly
    // accepted reply would show up.
    QTest::qWait(50);
    QCOMPARE(spy.count(), 0);
    // The pending one arrives in two pieces.
    link.device.splitAt = 5;
    link.device.sendRaw(QByteArray::fromHex("0000" "0000" "0700" "09" "03" "04" "01020304"));
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<u8_t>(), u8_t(9));
    // The reply carries no address; 300 has to be remembered from the request.
    QCOMPARE(spy.at(0).at(1).value<u16_t>(), u16_t(300));
    QCOMPARE(data, QByteArray::fromHex("01020304"));
    // Nothing is pending any more: the same reply again is ignored.
    link.device.splitAt = -1;
    link.device.sendRaw(QByteArray::fromHex("0000" "0000" "0700" "09" "03" "04" "01020304"));
    QTest::qWait(50);
    QCOMPARE(spy.count(), 1);
}

QTEST_GUILESS_MAIN(TestCommProtocol)
#include "tst_comm_protocol.moc"
