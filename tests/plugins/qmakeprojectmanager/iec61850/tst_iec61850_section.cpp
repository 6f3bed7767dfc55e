// The IEC 61850 client section of the device image, byte for byte.

#include "iec61850fixture.h"
#include "iotproject.h"

#include "comm/crc16modbus.h"
#include "database/sectionwriter.h"
#include "model/projectdatatree.h"

// The section is a nine-byte header followed by a body. The header holds four fixed bytes, the
// body's length in two bytes, its checksum in two and the number of connections in one. In the
// body each connection is followed by its data objects, its datasets with their members and its
// reports, each kind behind a two-byte count. Numbers are written low byte first.
class TestIec61850Section : public QObject
{
    Q_OBJECT

private slots:
    void emptyModel();
    void partConnection();
    void addresses_data();
    void addresses();
    void childrenAndReferences();
    void orphansAndOrder();
    void limits();
    void addressesTheBuildRefuses_data();
    void addressesTheBuildRefuses();
    void inTheImage();
};

// With no connections the length and count are 0. The checksum is FFFF, the starting value of a
// Modbus CRC, because no byte is fed into it.
void TestIec61850Section::emptyModel()
{
    ClientTables t;
    QCOMPARE(t.table->toByteArray().toHex(' '), QByteArray::fromHex("443322110000FFFF00").toHex(' '));
}

void TestIec61850Section::partConnection()
{
    ClientTables t;
    t.table->addConnectionRow(ClientTables::connection(QStringLiteral("192.168.2.1")));
    // The body is 17 bytes, hence the length 1100. It has four address bytes, port 102 as 6600,
    // one interface byte, the command 65535 in four bytes and three child counts of 0.
    QCOMPARE(t.table->toByteArray().toHex(' '),
             QByteArray::fromHex("4433221111002553" "01" "C0A80201" "6600" "00" "FFFF0000" "0000" "0000" "0000").toHex(' '));
}

void TestIec61850Section::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("bytes");
    // No address (the build refuses these) is written as 0.0.0.0.
    QTest::newRow("three parts") << "10.0.0" << QByteArray::fromHex("00000000");
    QTest::newRow("empty") << "" << QByteArray::fromHex("00000000");
    QTest::newRow("256") << "256.1.1.1" << QByteArray::fromHex("00000000");
    // Leading zeros from a file or workbook read as decimal, never octal.
    QTest::newRow("leading zeros") << "192.168.001.010" << QByteArray::fromHex("C0A8010A");
    QTest::newRow("a leading zero before 8") << "192.168.1.08" << QByteArray::fromHex("C0A80108");
}

void TestIec61850Section::addresses()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, bytes);
    ClientTables t;
    t.table->addConnectionRow(ClientTables::connection(address));
    // The address is the first field of the body, so it starts right after the nine header bytes.
    QCOMPARE(t.table->toByteArray().mid(9, 4).toHex(' '), bytes.toHex(' '));
}

void TestIec61850Section::childrenAndReferences()
{
    ClientTables t;
    t.table->addConnectionRow(ClientTables::connection(QStringLiteral("10.0.0.1"), 102, 3001));
    pIEC61850_DataObjectRow_t object;
    // Children name their parent by id. In a fresh database the first connection gets id 1, and so
    // does the first dataset, which the member below refers to.
    object.con_id = 1;
    object.attr_reference = QString(64, QLatin1Char('A'));
    object.object_type = 7;
    object.function = 1;
    object.result_block = 3001;
    object.status_block = 65535;
    object.trig_block = 12;
    t.table->addDataObjectRow(object);
    pIEC61850_DataSetRow_t set;
    set.con_id = 1;
    set.dataset_reference = QString(64, QLatin1Char('D')); // fills its field
    set.status_block = 1;
    set.rx_count = 2;
    t.table->addDataSetRow(set);
    pIEC61850_DataSetObjectRow_t member;
    member.ds_id = 1;
    member.object_type = 3;
    member.object_index = 1;
    member.object_index6 = 6;
    member.result_block = 5000;
    t.table->addDataSetObjectRow(member);
    // A dataset without members is still written, with a member count of 0, and must not shift the
    // report that follows it.
    pIEC61850_DataSetRow_t empty;
    empty.con_id = 1;
    empty.dataset_reference = QStringLiteral("empty");
    t.table->addDataSetRow(empty);
    pIEC61850_ReportRow_t report;
    report.con_id = 1;
    report.report_reference = QStringLiteral("IED1LD0/LLN0.BR.brcb01");
    report.dataset = 1;
    report.trigger_type = 3;
    report.period = 1000;
    report.reportendis_block = 7;
    report.options = 0x01020304;
    t.table->addReportRow(report);

    const QByteArray section = t.table->toByteArray();
    const QByteArray body = section.mid(9);
    QCOMPARE(section.mid(4, 2), QByteArray::fromHex("4501")); // 17 + 72 + (76 + 10) + 76 + 74 = 325
    // Offset within the body: 17 bytes of connection less its three two-byte counts leaves 11,
    // where the data object count stands. From here each step adds the size of what was just
    // checked.
    int at = 11;
    QCOMPARE(body.mid(7, 4), QByteArray::fromHex("B90B0000"));
    QCOMPARE(body.mid(at, 2), QByteArray::fromHex("0100"));
    at += 2;
    QCOMPARE(body.mid(at, 64), QByteArray(64, 'A')); // no terminator
    // After the 64 bytes of reference come type 7, function 1 and the three blocks: 3001 is
    // 0x0BB9, written B90B, then FFFF for none and 12 as 0C00.
    QCOMPARE(body.mid(at + 64, 8), QByteArray::fromHex("0701B90BFFFF0C00"));
    at += 72;
    QCOMPARE(body.mid(at, 2), QByteArray::fromHex("0200"));
    at += 2;
    QCOMPARE(body.mid(at, 64), QByteArray(64, 'D')); // no terminator
    // Status block 1 comes first and receive count 2 fourth. The block fields this test does not
    // set are written as 0. The last two bytes are the member count.
    QCOMPARE(body.mid(at + 64, 12), QByteArray::fromHex("0100000000000200" "0000" "0100"));
    // Type 3, the seven indexes in order, then result block 5000, which is 0x1388 and so written
    // 8813.
    QCOMPARE(body.mid(at + 76, 10), QByteArray::fromHex("03" "01000000000006" "8813"));
    at += 86;
    QCOMPARE(body.mid(at + 74, 2), QByteArray::fromHex("0000")); // the empty dataset
    at += 76;
    QCOMPARE(body.mid(at, 2), QByteArray::fromHex("0100"));
    // Dataset 1, trigger 3, period 1000 as E803, block 7, then the four option bytes in reverse
    // order.
    QCOMPARE(body.mid(at + 2 + 64, 10), QByteArray::fromHex("0103E8030700" "04030201"));
    QCOMPARE(body.size(), at + 2 + 74);
    // The checksum covers the body without the header, and its low byte comes first, at offset 6.
    const quint16 crc = crc16Modbus(body.constData(), quint16(body.size()));
    QCOMPARE(quint8(section.at(6)), quint8(crc & 0xFF));
}

void TestIec61850Section::orphansAndOrder()
{
    ClientTables t;
    t.table->addConnectionRow(ClientTables::connection(QStringLiteral("10.0.0.1")));
    t.table->addConnectionRow(ClientTables::connection(QStringLiteral("10.0.0.2")));
    pIEC61850_DataObjectRow_t orphan;
    // No connection has id 9, so this data object belongs to none and must add nothing: the size
    // stays at the header plus two bare connections.
    orphan.con_id = 9;
    t.table->addDataObjectRow(orphan);
    QByteArray section = t.table->toByteArray();
    QCOMPARE(section.size(), 9 + 2 * 17);
    QCOMPARE(section.mid(9, 4), QByteArray::fromHex("0A000001"));
    // Sorting the model swaps the two connections in the section, so the section follows the
    // model's current row order rather than the order of adding.
    t.table->connectionsModel()->sort(2, Qt::DescendingOrder);
    section = t.table->toByteArray();
    QCOMPARE(section.mid(9, 4), QByteArray::fromHex("0A000002"));
}

void TestIec61850Section::limits()
{
    ClientTables t;
    t.table->addConnectionRow(ClientTables::connection(QStringLiteral("10.0.0.1")));
    QVERIFY(t.table->sectionLimitErrors().isEmpty());
    pIEC61850_DataObjectRow_t object;
    object.con_id = 1;
    t.table->importInOneTransaction([&] {
        // Each data object takes 72 bytes, so 1000 of them make 72000, more than the 65535 that
        // the two-byte length can hold. With one connection 909 would still fit: 17 + 909 * 72 =
        // 65465.
        for (int i = 0; i < 1000; ++i)
            t.table->addDataObjectRow(object);
    });
    const QStringList errors = t.table->sectionLimitErrors();
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().contains(QStringLiteral("bytes")));
}

void TestIec61850Section::addressesTheBuildRefuses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("refused");
    QTest::newRow("two parts") << "192.168" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("256") << "256.1.1.1" << true;
    QTest::newRow("five parts") << "1.2.3.4.5" << true;
    QTest::newRow("leading zeros") << "192.168.001.010" << false;
    QTest::newRow("whole") << "10.0.0.1" << false;
}

void TestIec61850Section::addressesTheBuildRefuses()
{
    QFETCH(QString, address);
    QFETCH(bool, refused);
    ClientTables t;
    t.table->addConnectionRow(ClientTables::connection(address));
    // The message counts rows from 1 and names the field, so the user can find the connection.
    const QStringList expected{QStringLiteral("IEC 61850 client, connections, row 1, Ip Address: a whole IPv4 address "
                                              "such as 192.168.1.10.")};
    SectionWriter writer;
    // writeSection() reports a bad address through the writer's refusals, where toByteArray() in
    // addresses() shows zeros for the same kind of input.
    t.table->writeSection(writer);
    QCOMPARE(writer.refusals(), refused ? expected : QStringList());
}

void TestIec61850Section::inTheImage()
{
    IotProject project;
    project.useModelRunning(ImageSection::Iec61850);
    Iec61850TableData *table = project.tree()->iec61850Table;
    QVERIFY(table);
    // The word at offset 28 of the image says where this section starts; it is 0 as long as there
    // is no connection.
    QCOMPARE(wordAt(project.image(18), 28), 0u);
    table->addConnectionRow(ClientTables::connection(QStringLiteral("192.168.2.1")));
    QByteArray sections[2];
    int i = 0;
    for (int format : {17, 18}) {
        const QByteArray image = project.image(format);
        const quint32 start = wordAt(image, 28);
        QVERIFY(start > 0);
        // Nine header bytes and one connection of 17 bytes without children.
        sections[i++] = image.mid(int(start), 9 + 17);
    }
    // The section may start at a different place in the two formats, so its bytes are cut out
    // before they are compared.
    QCOMPARE(sections[0], sections[1]);
    QCOMPARE(sections[0].left(8), QByteArray::fromHex("4433221111002553"));
}

QTEST_MAIN(TestIec61850Section)
#include "tst_iec61850_section.moc"
