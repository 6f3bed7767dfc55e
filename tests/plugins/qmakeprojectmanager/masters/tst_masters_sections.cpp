// The master sections of the device image, byte for byte.

#include "iotproject.h"
#include "mastersfixture.h"

#include "database/sectionwriter.h"

#include "comm/crc16modbus.h"
#include "model/projectdatatree.h"

namespace {

// fromHex skips characters that are not hex digits, and adjacent string literals are joined, so
// expected bytes can be split by field.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The frame around a body: marker, length, CRC, connection count.
QByteArray framed(const QByteArray &body, int connections)
{
    QByteArray head = hex("11557799");
    // The length goes low byte first: a body of 11 bytes is written 0B 00.
    head.append(char(body.size() & 0xFF)).append(char(body.size() >> 8));
    // The checksum covers the body alone. The connection count stands before the body, outside
    // both the checksum and the length.
    const quint16 crc = crc16Modbus(body.constData(), quint16(body.size()));
    // This completes a header of 4 + 2 + 2 + 1 = 9 bytes, which is why the tests look for the body
    // at offset 9.
    head.append(char(crc & 0xFF)).append(char(crc >> 8)).append(char(connections));
    return head + body;
}

} // namespace

class TestMastersSections : public QObject
{
    Q_OBJECT

private slots:
    void emptyModel_data() { addProtocolRows(); }
    void emptyModel();
    void partExamples_data();
    void partExamples();
    void addresses_data();
    void addresses();
    void slavesAndObjects_data() { addProtocolRows(); }
    void slavesAndObjects();
    void orphansAndOrder_data() { addProtocolRows(); }
    void orphansAndOrder();
    void limitsFailTheBuild_data() { addProtocolRows(); }
    void limitsFailTheBuild();
    void inTheImage_data();
    void inTheImage();
};

// The method that builds the section belongs to the concrete classes, so the base pointer is cast
// by protocol. The cast is unchecked and relies on MasterDatabase having built the table from that
// same protocol.
QByteArray section(MasterDatabase &db)
{
    if (db.iec103())
        return static_cast<IEC103MasterTableData *>(db.table.get())->toByteArray();
    return static_cast<Dnp3MasterTableData *>(db.table.get())->toByteArray(false);
}

// What the section's writer refuses of the stored values.
QStringList writerRefusals(MasterDatabase &db)
{
    // The writer gathers its refusals while the section is written, so the section has to be
    // written in full before they are read.
    SectionWriter writer;
    if (db.iec103())
        static_cast<IEC103MasterTableData *>(db.table.get())->writeSection(writer);
    else
        static_cast<Dnp3MasterTableData *>(db.table.get())->writeSection(writer);
    return writer.refusals();
}

QStringList limitErrors(MasterDatabase &db)
{
    if (db.iec103())
        return static_cast<IEC103MasterTableData *>(db.table.get())->sectionLimitErrors();
    return static_cast<Dnp3MasterTableData *>(db.table.get())->sectionLimitErrors();
}

void TestMastersSections::emptyModel()
{
    QFETCH(Protocol, protocol);
    MasterDatabase db(protocol);
    // With no body the length is 0 and the checksum stays at FFFF, the starting value of CRC-16
    // Modbus. The last byte is the connection count, 0.
    QCOMPARE(section(db).toHex(' '), hex("115577990000FFFF00").toHex(' '));
}

void TestMastersSections::partExamples_data()
{
    QTest::addColumn<Protocol>("protocol");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("IEC 103, port 500") << Protocol::Iec103 << 500 << hex("115577990B0040FD01C0A80201F40100000100" "00");
    QTest::newRow("DNP3, port 20000") << Protocol::Dnp3 << 20000 << hex("115577990B00DACF01C0A80201204E0000010000");
}

void TestMastersSections::partExamples()
{
    QFETCH(Protocol, protocol);
    QFETCH(int, port);
    QFETCH(QByteArray, expected);
    MasterDatabase db(protocol);
    db.connection(QStringLiteral("192.168.2.1"), port, 0, 0, 1);
    QCOMPARE(section(db).toHex(' '), expected.toHex(' '));
}

void TestMastersSections::addresses_data()
{
    QTest::addColumn<Protocol>("protocol");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("interface");
    QTest::addColumn<QByteArray>("bytes");
    // A serial connection puts its baud rate number in the first of the four address bytes and
    // leaves the others 0.
    QTest::newRow("IEC 103 serial 7") << Protocol::Iec103 << "7" << 1 << hex("07000000");
    // No address (the build refuses these) is written as 0.0.0.0.
    QTest::newRow("IEC 103 three parts") << Protocol::Iec103 << "10.0.1" << 0 << hex("00000000");
    // Parts are read as decimal whatever zeros lead them: 010 gives 0A, where octal reading would
    // give 08. For the same reason the part 08 further down is a valid 8.
    QTest::newRow("IEC 103 leading zeros") << Protocol::Iec103 << "192.168.001.010" << 0 << hex("C0A8010A");
    QTest::newRow("DNP3 serial 3") << Protocol::Dnp3 << "3" << 1 << hex("03000000");
    QTest::newRow("DNP3 three parts") << Protocol::Dnp3 << "10.0.5" << 2 << hex("00000000");
    QTest::newRow("DNP3 a leading zero before 8") << Protocol::Dnp3 << "192.168.1.08" << 2 << hex("C0A80108");
    QTest::newRow("DNP3 letters") << Protocol::Dnp3 << "a.b.c.d" << 0 << hex("00000000");
}

void TestMastersSections::addresses()
{
    QFETCH(Protocol, protocol);
    QFETCH(QString, address);
    QFETCH(int, interface);
    QFETCH(QByteArray, bytes);
    MasterDatabase db(protocol);
    db.connection(address, 1, interface);
    // The address is the first field of the first connection, right after the 9-byte header.
    QCOMPARE(section(db).mid(9, 4).toHex(' '), bytes.toHex(' '));
}

void TestMastersSections::slavesAndObjects()
{
    QFETCH(Protocol, protocol);
    MasterDatabase db(protocol);
    const int c = db.connection(QStringLiteral("10.0.0.1"), 2404);
    const int s = db.slave(c, 0x0102);
    // The IEC 103 address field has two bytes, so the mask cuts the number to 0x44. DNP3 keeps all
    // 32 bits, which shows the order of its four bytes.
    db.object(s, 0x11223344 & (protocol == Protocol::Iec103 ? 0xFF : 0xFFFFFFFF));
    db.object(s, 5);
    const int empty = db.slave(c, 9);
    Q_UNUSED(empty)
    const QByteArray bytes = section(db);
    const int slaveSize = protocol == Protocol::Iec103 ? 18 : 20;
    const int objectSize = protocol == Protocol::Iec103 ? 16 : 15;
    // Header, one connection, two slaves, two objects: 9 + 11 + 36 + 32 = 88 bytes for IEC 103 and
    // 9 + 11 + 40 + 30 = 90 for DNP3.
    QCOMPARE(bytes.size(), 9 + 11 + 2 * slaveSize + 2 * objectSize);
    QCOMPARE(bytes.at(9 + 10), char(2)); // two slaves
    // The first slave follows the header and the connection, 9 + 11 = 20. Its address 0x0102 is
    // stored as 02 01, and its last two bytes count its objects.
    const QByteArray slave = bytes.mid(20, slaveSize);
    QCOMPARE(slave.left(2), hex("0201"));
    QCOMPARE(slave.mid(slaveSize - 6, 4), hex("00000000"));          // reserved
    QCOMPARE(slave.right(2), hex("0200"));                           // two objects
    // Objects follow directly after their own slave, so a second slave without objects is the last
    // record of the section.
    QCOMPARE(bytes.right(slaveSize).right(2), hex("0000"));           // the slave without objects
    const QByteArray first = bytes.mid(20 + slaveSize, objectSize);
    // In the IEC 103 record 23 (17) and 0 stand before the three block numbers, although the row
    // lists them after. In the DNP3 record 1E is 30 and B90B is 3001.
    if (protocol == Protocol::Iec103)
        QCOMPARE(first.toHex(' '), hex("4400" "01" "A0" "17" "00" "FFFF" "FFFF" "FFFF" "00000000").toHex(' '));
    else
        QCOMPARE(first.toHex(' '), hex("44332211" "1E" "B90B" "FFFF" "FFFF" "00000000").toHex(' '));
    QCOMPARE(bytes, framed(bytes.mid(9), 1));

    // An update (made with the model's signals blocked) reaches the next section.
    QVariantList changed{0x0304, 60, 120};
    if (protocol == Protocol::Dnp3)
        changed << 600;
    changed << 65535 << 65535 << 65535;
    // An update takes the full row again, so the parent connection's id has to lead the changed
    // values.
    db.table->updateRow(MasterTableData::Slaves, s, QVariantList{c} + changed);
    QCOMPARE(section(db).mid(20, 2), hex("0403"));
}

void TestMastersSections::orphansAndOrder()
{
    QFETCH(Protocol, protocol);
    MasterDatabase db(protocol);
    const int a = db.connection(QStringLiteral("10.0.0.1"), 1);
    const int b = db.connection(QStringLiteral("10.0.0.2"), 2);
    db.slave(77, 1);     // no such connection
    db.object(88, 1);    // no such slave
    db.slave(b, 2);
    Q_UNUSED(a)
    QByteArray bytes = section(db);
    // Two connections and one slave. An orphan written by mistake would lengthen the section, so
    // the size alone proves that both were left out.
    QCOMPARE(bytes.size(), 9 + 11 + 11 + (protocol == Protocol::Iec103 ? 18 : 20));
    QCOMPARE(bytes.mid(9, 4), hex("0A000001"));
    // A sorted panel reorders the model: the section follows it.
    db.model(MasterTableData::Connections)->sort(2, Qt::DescendingOrder);
    bytes = section(db);
    QCOMPARE(bytes.mid(9, 4), hex("0A000002"));
}

// Two separate checks are at work: sectionLimitErrors reports the slave count and the baud rate,
// and the section writer reports the address.
void TestMastersSections::limitsFailTheBuild()
{
    QFETCH(Protocol, protocol);
    MasterDatabase db(protocol);
    const int c = db.connection(QStringLiteral("10.0.0.1"));
    QVERIFY(limitErrors(db).isEmpty());
    db.connection(QStringLiteral("300.1.1.1"));
    db.connection(QStringLiteral("9"), 0, 1);
    // The slave count of a connection is a single byte, so 255 is the most it can state; 256 would
    // be written as 0.
    for (int i = 0; i < 256; ++i)
        db.slave(c, i);
    const QStringList errors = limitErrors(db);
    QCOMPARE(errors.size(), 2);
    QVERIFY(errors.join(' ').contains(QStringLiteral("256 slaves")));
    QVERIFY(errors.join(' ').contains(QStringLiteral("baud rate")));
    // The address is its stored field's: a serial connection's baud rate number is not one.
    const QString name = protocol == Protocol::Iec103 ? QStringLiteral("IEC 103 master") : QStringLiteral("DNP3 master");
    const QStringList refused = writerRefusals(db);
    QVERIFY2(refused.contains(QStringLiteral("%1, connections, row 2, Ip Address: a whole IPv4 address such as "
                                             "192.168.1.10.")
                                  .arg(name)),
             qPrintable(refused.join(QLatin1Char('\n'))));
    // Rows are counted from 1, so row 3 is the serial connection. Its "9" is no IPv4 address, yet
    // the writer must not refuse it as one.
    QVERIFY2(refused.filter(QStringLiteral("row 3")).isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
}

void TestMastersSections::inTheImage_data()
{
    QTest::addColumn<Protocol>("protocol");
    // Position in the image of the word that holds the section's start; the word 4 bytes on holds
    // its end.
    QTest::addColumn<int>("startOffset");
    QTest::newRow("IEC 103") << Protocol::Iec103 << 92;
    QTest::newRow("DNP3") << Protocol::Dnp3 << 52;
}

void TestMastersSections::inTheImage()
{
    QFETCH(Protocol, protocol);
    QFETCH(int, startOffset);
    IotProject project;
    project.useModelRunning(protocol == Protocol::Iec103 ? ImageSection::Iec103 : ImageSection::Dnp3);
    // The cast gives both branches the base pointer type; two different derived pointers have no
    // common type for the conditional operator.
    MasterTableData *table = protocol == Protocol::Iec103 ? static_cast<MasterTableData *>(project.tree()->iec103Table)
                                                          : project.tree()->dnp3Table;
    QVERIFY(table);
    QByteArray empty = project.image(18);
    // Without a connection there is no section, and both words stay 0.
    QCOMPARE(wordAt(empty, startOffset), 0u);
    QCOMPARE(wordAt(empty, startOffset + 4), 0u);
    QVariantList v{QStringLiteral("192.168.2.1"), 500, 0, 0, 1};
    if (protocol == Protocol::Iec103)
        v << 0;
    v << 0;
    QVERIFY(table->addRow(MasterTableData::Connections, v) > 0);
    QByteArray sections[2];
    int i = 0;
    for (int format : {17, 18}) {
        const QByteArray image = project.image(format);
        QVERIFY(!image.isEmpty());
        const quint32 start = wordAt(image, startOffset);
        const quint32 end = wordAt(image, startOffset + 4);
        // One connection without slaves takes 9 + 11 = 20 bytes, and the end word points just past
        // the last of them.
        QVERIFY(start > 0 && end == start + 20);
        sections[i++] = image.mid(int(start), int(end - start));
    }
    // The section may lie elsewhere in the two image formats, but its bytes must be the same.
    QCOMPARE(sections[0], sections[1]);
    QCOMPARE(sections[0].left(4), hex("11557799"));
}

QTEST_MAIN(TestMastersSections)
#include "tst_masters_sections.moc"
