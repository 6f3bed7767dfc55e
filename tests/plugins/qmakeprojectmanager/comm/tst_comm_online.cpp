/*
 * Checks how a byte stream of block values is turned into tables of block number to value. Helpers
 * build packets by hand, and most tests feed them to an OnlineParser in chosen slices and compare
 * the tables its valuesParsed signal carries. Appending only buffers the bytes, so a parse call
 * has to follow before a table is expected. The last test sends the same kind of packets through a
 * TcpCommunicator connected over loopback to a StandInDevice, and checks the start and stop
 * requests the device receives.
 */
#include "comm/onlineparser.h"
#include "comm/tcpcommunicator.h"
#include "comm/connectionsettings.h"
#include "standindevice.h"

#include <QSignalSpy>
#include <QtTest>

// The typedef gives the type a name without a comma; the macro below would otherwise split
// QHash<int, QVariant> into two arguments. The registrations let the types be used as test data
// columns.
typedef QHash<int, QVariant> Values;
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(QList<Values>)

namespace {

const QByteArray kStart = QByteArray(4, char(0xFF));
const QByteArray kEnd = QByteArray(4, char(0xFE));

// Writes the block number low byte first, then the raw value. No length is stored, so the reader
// must know the value's size from the block number. Block 3000 (0x0BB8) becomes B8 0B.
QByteArray rec(quint16 block, const QByteArray &value)
{
    QByteArray b;
    b.append(char(block & 0xFF));
    b.append(char(block >> 8));
    return b + value;
}

QByteArray le32(quint32 v)
{
    return StandInDevice::u32le(v);
}

// Copies the float's bit pattern into an integer so that le32 fixes the byte order, whatever the
// host uses.
QByteArray floatBytes(float f)
{
    quint32 raw;
    memcpy(&raw, &f, 4);
    return le32(raw);
}

// Parses once after each delivery, so a row shows which packets can be emitted from the bytes
// received so far.
QList<Values> collect(OnlineParser &p, const QList<QByteArray> &deliveries)
{
    QList<Values> out;
    QObject::connect(&p, &OnlineParser::valuesParsed, [&](const Values &v) { out << v; });
    for (const QByteArray &d : deliveries) {
        p.appendBinaryData(d.constData(), d.size());
        p.parseNextMessage();
    }
    return out;
}

} // namespace

class TestCommOnline : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void valueTypes();
    void bufferIsCapped();
    void resetDropsHalfPacket();
    void emptyDeliveryDoesNothing();
    void repeatedPacketsKeepTheirOwnValues_data();
    void repeatedPacketsKeepTheirOwnValues();

    void sendOnlineOverTcp_data();
    void sendOnlineOverTcp();
};

void TestCommOnline::parse_data()
{
    QTest::addColumn<QList<QByteArray>>("deliveries");
    QTest::addColumn<QList<Values>>("expected");

    // Eleven bytes: start marker at 0 to 3, block number at 4 and 5, value at 6, end marker at 7
    // to 10. The split rows rely on this: left(6) cuts between block number and value, left(9)
    // cuts after two bytes of the end marker.
    const QByteArray one = kStart + rec(16, "\x01") + kEnd;
    QTest::newRow("one packet and a byte") << QList<QByteArray>{one + "x"} << QList<Values>{{{16, true}}};
    // An end marker that is the last thing buffered yields no table yet; one more byte has to
    // follow, which is why the other rows append "x".
    QTest::newRow("end marker closes the delivery") << QList<QByteArray>{one} << QList<Values>{};
    QTest::newRow("next byte completes it") << QList<QByteArray>{one, "x"} << QList<Values>{{{16, true}}};
    QTest::newRow("split over two deliveries")
            << QList<QByteArray>{one.left(6), one.mid(6) + "x"} << QList<Values>{{{16, true}}};
    QTest::newRow("split inside the end marker")
            << QList<QByteArray>{one.left(9), one.mid(9) + "x"} << QList<Values>{{{16, true}}};
    // A zero value needs the count constructor, because a string literal would end at the zero
    // byte and give an empty value.
    const QByteArray two = kStart + rec(17, QByteArray(1, 0)) + kEnd;
    QTest::newRow("two packets in order")
            << QList<QByteArray>{one + two + "x"} << QList<Values>{{{16, true}}, {{17, false}}};
    QTest::newRow("bytes before the start marker")
            << QList<QByteArray>{"garbage" + one + "x"} << QList<Values>{{{16, true}}};
    // A packet without records still emits one table, an empty one.
    QTest::newRow("empty packet") << QList<QByteArray>{kStart + kEnd + "x"} << QList<Values>{Values()};
    // Block 10, read before the stop, is kept; block 11 after it is lost although its record is
    // well formed.
    QTest::newRow("block 6329 stops the packet")
            << QList<QByteArray>{kStart + rec(10, "\x01") + rec(6329, "") + rec(11, "\x01") + kEnd + "x"}
            << QList<Values>{{{10, true}}};
    QTest::newRow("odd byte at the end")
            << QList<QByteArray>{kStart + rec(10, "\x01") + "\x05" + kEnd + "x"} << QList<Values>{{{10, true}}};
    // Block 5000 takes a four-byte float, but only two bytes remain before the end marker, so that
    // record is dropped and block 10 stays.
    QTest::newRow("value running past the end")
            << QList<QByteArray>{kStart + rec(10, "\x01") + rec(5000, "\x01\x02") + kEnd + "x"}
            << QList<Values>{{{10, true}}};
    QTest::newRow("later record replaces earlier")
            << QList<QByteArray>{kStart + rec(10, "\x01") + rec(10, QByteArray(1, 0)) + kEnd + "x"}
            << QList<Values>{{{10, false}}};
}

void TestCommOnline::parse()
{
    QFETCH(QList<QByteArray>, deliveries);
    QFETCH(QList<Values>, expected);
    OnlineParser p;
    const QList<Values> got = collect(p, deliveries);
    // A mismatch returns from the test here, which keeps expected.at(i) in range below. Comparing
    // key counts first catches extra blocks that the loop over expected would miss.
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got.at(i).keys().size(), expected.at(i).keys().size());
        for (auto it = expected.at(i).begin(); it != expected.at(i).end(); ++it)
            QCOMPARE(got.at(i).value(it.key()), it.value());
    }
}

void TestCommOnline::valueTypes()
{
    OnlineParser p;
    // Covers both sides of the step from one-byte to two-byte values (2999 and 3000), then a float
    // and two four-byte integers. The value -7 is sent as F9 FF FF FF, three 0xFF bytes in a row
    // and so one short of a start marker.
    const QByteArray packet = kStart + rec(2999, "\x02") + rec(3000, "\x34\x12") + rec(5000, floatBytes(1.5f))
            + rec(6000, le32(quint32(-7))) + rec(6328, le32(42)) + kEnd + "x";
    const QList<Values> got = collect(p, {packet});
    QCOMPARE(got.size(), 1);
    const Values v = got.first();
    // The stored type is checked as well as the value, since QVariant's conversions would hide a
    // wrong type.
    QCOMPARE(v.value(2999).userType(), int(QMetaType::Bool));
    QCOMPARE(v.value(2999).toBool(), true);
    QCOMPARE(v.value(3000).userType(), int(QMetaType::UShort));
    QCOMPARE(v.value(3000).toUInt(), 0x1234u);
    QCOMPARE(v.value(5000).userType(), int(QMetaType::Float));
    QCOMPARE(v.value(5000).toFloat(), 1.5f);
    QCOMPARE(v.value(6000).userType(), int(QMetaType::Long));
    QCOMPARE(v.value(6000).toInt(), -7);
    QCOMPARE(v.value(6328).toInt(), 42);
}

void TestCommOnline::bufferIsCapped()
{
    OnlineParser p;
    p.setMaxBuffered(1000);
    QList<Values> got;
    connect(&p, &OnlineParser::valuesParsed, this, [&](const Values &v) { got << v; });
    QByteArray junk(300, 'a');
    // Opens a packet that never ends: 20 chunks of 300 bytes follow, 6000 in all against a cap of
    // 1000.
    p.appendBinaryData(kStart.constData(), 4);
    for (int i = 0; i < 20; ++i) {
        p.appendBinaryData(junk.constData(), junk.size());
        p.parseNextMessage();
        // The bound leaves room for one chunk above the cap, 1300 bytes here.
        QVERIFY(p.bufferedBytes() <= 1000 + junk.size());
    }
    // Garbage without a start marker is not kept either.
    for (int i = 0; i < 20; ++i) {
        // The unfinished packet must have been given up by now, or its bytes would break the limit
        // of 4 at the first check.
        p.appendBinaryData(junk.constData(), junk.size());
        p.parseNextMessage();
        QVERIFY(p.bufferedBytes() <= 4);
    }
    QCOMPARE(got.size(), 0);
    // The stream recovers with the next packet.
    const QByteArray one = kStart + rec(16, "\x01") + kEnd + "x";
    p.appendBinaryData(one.constData(), one.size());
    p.parseNextMessage();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().value(16), QVariant(true));
}

void TestCommOnline::resetDropsHalfPacket()
{
    OnlineParser p;
    QList<Values> got;
    connect(&p, &OnlineParser::valuesParsed, this, [&](const Values &v) { got << v; });
    // Two complete records but no end marker, so the packet is still open when the reset comes.
    const QByteArray half = kStart + rec(20, "\x01") + rec(21, "\x01");
    p.appendBinaryData(half.constData(), half.size());
    p.parseNextMessage();
    p.resetParser();
    QCOMPARE(p.bufferedBytes(), 0);
    QCOMPARE(p.parseState(), int(OnlineParser::SeekStart));
    // The tail of the old packet and a new packet.
    const QByteArray next = rec(22, "\x01") + kEnd + kStart + rec(30, "\x01") + kEnd + "x";
    p.appendBinaryData(next.constData(), next.size());
    p.parseNextMessage();
    // Without the reset, block 22 and its end marker would complete the old packet and give a
    // second table.
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().keys(), QList<int>{30});
}

// Packets repeating the blocks of the one before reuse its table: a receiver
// holding an earlier table keeps it, one reading at emission sees each packet's
// values, and a packet with other blocks has only its own.
void TestCommOnline::repeatedPacketsKeepTheirOwnValues_data()
{
    QTest::addColumn<bool>("holdTables");
    QTest::newRow("receiver holds each table") << true;
    QTest::newRow("receiver reads and lets go") << false;
}

void TestCommOnline::repeatedPacketsKeepTheirOwnValues()
{
    QFETCH(bool, holdTables);
    OnlineParser p;
    QList<Values> held;
    QList<Values> seen;
    connect(&p, &OnlineParser::valuesParsed, this, [&](const Values &v) {
        seen << Values();
        // Inserting one by one shares no data with the emitted table. A plain copy of a QHash
        // would share it, and so would hold the table even in the row meant to let go.
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            seen.last().insert(it.key(), it.value()); // a deep copy
        if (holdTables)
            held << v;
    });
    const auto packet = [](const QByteArray &records) { return kStart + records + kEnd; };
    const auto hex = [](const char *bytes) { return QByteArray::fromHex(bytes); };
    // The first two packets list block 16 twice, and the later record wins: 01 then 00 gives
    // false. The third drops the duplicate, changing the record layout, and the fourth repeats the
    // third. Each start marker supplies the byte needed after the previous end marker, so only the
    // last packet needs "x".
    const QByteArray delivery = packet(rec(16, hex("01")) + rec(3000, hex("0100")) + rec(16, hex("00")))
            + packet(rec(16, hex("01")) + rec(3000, hex("0200")) + rec(16, hex("01")))
            + packet(rec(16, hex("00")) + rec(3000, hex("0300"))) + packet(rec(16, hex("01")) + rec(3000, hex("0400")))
            + "x";
    p.appendBinaryData(delivery.constData(), delivery.size());
    p.parseNextMessage();
    const QList<Values> expected{{{16, false}, {3000, QVariant::fromValue<ushort>(1)}},
                                 {{16, true}, {3000, QVariant::fromValue<ushort>(2)}},
                                 {{16, false}, {3000, QVariant::fromValue<ushort>(3)}},
                                 {{16, true}, {3000, QVariant::fromValue<ushort>(4)}}};
    QCOMPARE(seen, expected);
    if (holdTables)
        QCOMPARE(held, expected);
}

void TestCommOnline::emptyDeliveryDoesNothing()
{
    OnlineParser p;
    QSignalSpy spy(&p, &OnlineParser::valuesParsed);
    p.parseNextMessage();
    // A null pointer with a nonzero length must add nothing that leads to a table.
    p.appendBinaryData(nullptr, 5);
    p.parseNextMessage();
    QCOMPARE(spy.count(), 0);
}

void TestCommOnline::sendOnlineOverTcp_data()
{
    QTest::addColumn<bool>("coalesce");
    QTest::addColumn<int>("splitAt");
    QTest::newRow("frame alone") << false << -1;
    QTest::newRow("with the next frame") << true << -1;
    QTest::newRow("frame split") << false << 10;
}

// The payload of SEND_ONLINE ends with the end marker; the one byte of
// lookahead (the next frame's first byte, or 0) lets the parser emit at once.
void TestCommOnline::sendOnlineOverTcp()
{
    QFETCH(bool, coalesce);
    QFETCH(int, splitAt);
    StandInDevice device;
    TcpCommunicator comm;
    comm.connection()->host = QStringLiteral("127.0.0.1");
    comm.connection()->port = device.port();
    QSignalSpy up(&comm, &TcpCommunicator::connected);
    comm.connectToServer();
    // Waits for both ends, as the client may report the connection before the device has accepted
    // it.
    QTRY_VERIFY(up.count() == 1 && device.hasClient());

    QList<Values> got;
    connect(comm.onlineParser(), &OnlineParser::valuesParsed, this, [&](const Values &v) { got << v; });
    QSignalSpy console(&comm, &TcpCommunicator::consoleMessage);
    QVERIFY(comm.startOnline(500));
    // Read without waiting, so the message has to be emitted during startOnline itself.
    QCOMPARE(console.at(0).at(0).toString(), QStringLiteral("> Starting online viewing on TCP"));
    QTRY_COMPARE(device.framesWith(18).size(), 1);
    QCOMPARE(device.framesWith(18).at(0).payload, le32(500));

    device.coalesce = coalesce;
    device.splitAt = splitAt;
    // The explicit length 2 keeps the zero high byte of the value.
    device.sendFrame(19, kStart + rec(16, "\x01") + rec(3001, QByteArray("\x02\x00", 2)) + kEnd);
    if (coalesce) {
        device.sendFrame(19, kStart + rec(17, "\x01") + kEnd);
        device.flushHeld();
    }
    QTRY_COMPARE(got.size(), coalesce ? 2 : 1);
    QCOMPARE(got.first().value(16), QVariant(true));
    QCOMPARE(got.first().value(3001).toUInt(), 2u);

    comm.setStopOnlineWaitMs(10);
    comm.stopOnline();
    QTRY_COMPARE(device.framesWith(18).size(), 2);
    // The stop request reuses frame 18 with a value of 0 where the start sent 500.
    QCOMPARE(device.framesWith(18).at(1).payload, le32(0));
}

// Supplies a main with a QCoreApplication, whose event loop the sockets need, and no GUI.
QTEST_GUILESS_MAIN(TestCommOnline)
#include "tst_comm_online.moc"
