/*
 * Checks how the register variable table turns its rows into the binary section stored with a
 * project. A test puts blocks with line labels into a project tree, adds address rows to the
 * table's model, then builds the section and compares bytes or decoded fields. Rows are tied to
 * blocks through the label text in the model, so blocks have to be in the tree before their rows
 * are added. Other tests go through the SQLite table and reload the model from it. The tree, the
 * table and the connection are shared by the helpers and rebuilt around each test.
 */
#include "database/registervartabledata.h"
#include "database/sectionwriter.h"
#include "database/sqliteconnector.h"
#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"

#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Copies the bytes with memcpy because reading a float through an integer pointer would break the
// aliasing rules. 1.5f gives 0x3fc00000, the form in which change_value carries a float.
quint32 floatBits(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Builds a row with one point and no line_label_name, so the label shown in the model must come
// from the block number. The tests set further fields on the copy they get back.
pVarAddressTableRow_t row(quint16 block, int protocol, quint32 start, int objectType = 0)
{
    pVarAddressTableRow_t r;
    r.alias = QStringLiteral("v%1").arg(start);
    r.line_label = block;
    r.protocol_type = quint8(protocol);
    r.start_address = start;
    r.points_count = 1;
    r.object_type = quint8(objectType);
    return r;
}

// The quint8 casts stop a signed char from extending its sign into the higher bytes, and the top
// byte is widened to quint32 so that shifting by 24 cannot reach the sign bit of an int. Bytes 41
// 9c 00 00 read as 0x9c41, which is 40001.
quint32 u32le(const QByteArray &b, int at)
{
    return quint8(b[at]) | quint8(b[at + 1]) << 8 | quint8(b[at + 2]) << 16 | quint32(quint8(b[at + 3])) << 24;
}

quint16 u16le(const QByteArray &b, int at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

} // namespace

class TestDatabaseRegmap : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and each data row, so no test
    // sees rows or blocks left by another one.
    void init();
    void cleanup();

    void format18RecordBytes();
    void format17BigEndian();
    void format17LittleEndianIsPrefix();
    void pulseBlocksInChangeValue();
    void emptyTableGivesEmptySection();
    void rowsWithoutBlockLeftOut();
    void emptyLabelDoesNotBindUnlabelledBlock();
    void twoRowsSameBlock();
    void orderingExample();
    void equalKeysKeepModelOrder();
    void fortyRowsAscending();
    void unsignedStartAddressOrder();
    void objectTypeWithoutId_data();
    void objectTypeWithoutId();
    void lineLabelColumnFromTree();
    void updateRowResolvesLineLabel();
    void stringTableThroughTree();

private:
    BlockLoadData_t *addBlock(int number, const QString &label);
    // The uid must be given by the caller here, since the row does not get one from the database.
    void addModelRow(const pVarAddressTableRow_t &r, int uid = 1);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SqliteConnector> m_conn;
    // Raw pointer, deleted by cleanup(). m_table goes with it and must not be deleted separately.
    ProjectDataTree *m_tree = nullptr;
    ProjectData *m_diagram = nullptr;
    RegisterVarTableData *m_table = nullptr;
};

void TestDatabaseRegmap::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
    m_dir.reset(new QTemporaryDir);
    m_conn.reset(new SqliteConnector);
    // The file name has to be set before open(). The directory is new for each test, so the
    // database starts out empty.
    m_conn->setDatabaseName(m_dir->filePath(QStringLiteral("p.data")));
    QVERIFY(m_conn->open());
    m_tree = new ProjectDataTree;
    m_diagram = new ProjectData;
    m_tree->insertKvoData(QStringLiteral("main.kvo"), m_diagram);
    m_table = new RegisterVarTableData(m_conn.get(), m_tree);
    // The link is needed in both directions: the table looks up line labels in the tree, and the
    // tree reaches the string table through registerTable.
    m_tree->registerTable = m_table;
    m_table->createTables();
}

void TestDatabaseRegmap::cleanup()
{
    m_tree->selfDestruct();
    delete m_tree;   // takes the table with it
    m_tree = nullptr;
    m_table = nullptr;
    // The connector goes last because the table was built on a plain pointer to it.
    m_conn.reset();
    QLoggingCategory::setFilterRules(QString());
}

BlockLoadData_t *TestDatabaseRegmap::addBlock(int number, const QString &label)
{
    auto *b = new BlockLoadData_t;
    // Blocks hang on the single diagram main.kvo. The label given here is what ties a row to the
    // block; an empty one leaves the block without any tie.
    b->blockCategory = 2;
    b->setBlockNo(number);
    b->lineDescription = label;
    m_diagram->addBlock(b);
    return b;
}

void TestDatabaseRegmap::addModelRow(const pVarAddressTableRow_t &r, int uid)
{
    // Works on a copy because the caller's row is const and only the uid differs.
    pVarAddressTableRow_t withId = r;
    withId.uid = uid;
    m_table->addAdrRowtoModel(withId);
}

void TestDatabaseRegmap::format18RecordBytes()
{
    addBlock(3005, QStringLiteral("#PUMP"));
    pVarAddressTableRow_t r = row(3005, 0, 40001, 6);
    r.points_count = 2;
    r.object_class = 1;
    r.setFlags(1, 1, 2);
    r.change_value = floatBits(1.5f);
    r.qualityregister = 5001;
    r.sendtrig_block = 3000;
    r.object_set = 0x01020304;
    addModelRow(r);
    // The row carried just the number 3005, so this text was looked up in the tree.
    QCOMPARE(m_table->getAdrVarTableModel()->item(0, RegisterVarTableData::COL_LINELABEL)->text(), QStringLiteral("#PUMP"));

    // One 36-byte record in field order: marker 0x22334455, block 3005 (0x0bbd), start 40001, 2
    // points, protocol 0, type 6, class 1, flags, change value 1.5f, quality register 5001
    // (0x1389), trigger block 3000 (0x0bb8), object set, and eight zero bytes. Multi-byte fields
    // have the low byte first. setFlags(1, 1, 2) packs to 0xc2, the two ones in the top bits and
    // the 2 in the lowest.
    const QByteArray expected = QByteArray::fromHex("55443322" "bd0b" "419c0000" "0200" "00" "06" "01" "c2"
                                                    "0000c03f" "8913" "b80b" "04030201" "0000000000000000");
    QCOMPARE(expected.size(), 36);
    const QByteArray section = m_table->toByteArray(false);
    QCOMPARE(section.toHex(), expected.toHex());
    QCOMPARE(m_table->toByteArray(true), section);   // format 18 is little-endian whatever is asked
}

void TestDatabaseRegmap::format17BigEndian()
{
    addBlock(3005, QStringLiteral("#PUMP"));
    pVarAddressTableRow_t r = row(3005, 0, 40001, 6);
    r.points_count = 2;
    r.object_class = 1;
    r.setFlags(1, 1, 2);
    r.change_value = floatBits(1.5f);
    r.qualityregister = 5001;
    r.sendtrig_block = 3000;
    r.object_set = 0x01020304;
    addModelRow(r);
    // The same row as in the format 18 test, but the record ends after the trigger block, at 24
    // bytes, and the high byte comes first. The single-byte fields look the same in both orders.
    const QByteArray expected = QByteArray::fromHex("22334455" "0bbd" "00009c41" "0002" "00" "06" "01" "c2"
                                                    "3fc00000" "1389" "0bb8");
    QCOMPARE(m_table->toByteArray_v17(true).toHex(), expected.toHex());
}

void TestDatabaseRegmap::format17LittleEndianIsPrefix()
{
    addBlock(3005, QStringLiteral("#PUMP"));
    addBlock(3006, QStringLiteral("#FAN"));
    pVarAddressTableRow_t a = row(3005, 1, 7, 30);
    a.change_value = floatBits(-3.25f);
    a.object_set = 99;
    addModelRow(a, 1);
    addModelRow(row(3006, 0, 2, 3), 2);
    const QByteArray v18 = m_table->toByteArray(false);
    const QByteArray v17 = m_table->toByteArray_v17(false);
    // Two rows take 2 * 36 bytes in format 18 and 2 * 24 in format 17. The first 24 bytes of each
    // record must agree, which also shows that both formats sort the rows alike.
    QCOMPARE(v18.size(), 72);
    QCOMPARE(v17.size(), 48);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(v17.mid(i * 24, 24).toHex(), v18.mid(i * 36, 24).toHex());
    // Row a was added first but has protocol 1, so it sorts behind the protocol 0 row. Its
    // object_set is therefore found in the second record, at 36 + 24 = 60.
    QCOMPARE(u32le(v18, 36 + 24), 99u);
}

void TestDatabaseRegmap::pulseBlocksInChangeValue()
{
    addBlock(100, QStringLiteral("#RELAY"));
    pVarAddressTableRow_t r = row(100, 1, 5, 12);
    // Two block numbers share the field, 3005 in the low half and 3010 in the high half. Written
    // low byte first, 0x0bc20bbd becomes bd 0b c2 0b, so 3005 comes first in the record.
    r.change_value = (3010u << 16) | 3005u;
    addModelRow(r);
    const QByteArray s = m_table->toByteArray(false);
    QCOMPARE(s.size(), 36);
    QCOMPARE(s.mid(16, 4).toHex(), QByteArray("bd0bc20b"));
    QCOMPARE(quint8(s[13]), quint8(12));
    QCOMPARE(quint8(s[12]), quint8(1));
}

void TestDatabaseRegmap::emptyTableGivesEmptySection()
{
    addBlock(3005, QStringLiteral("#PUMP"));
    // No rows means no bytes at all, not a header or a blank record, even though the tree holds a
    // block.
    QVERIFY(m_table->toByteArray(false).isEmpty());
    QVERIFY(m_table->toByteArray_v17(false).isEmpty());
}

void TestDatabaseRegmap::rowsWithoutBlockLeftOut()
{
    addBlock(3005, QStringLiteral("#PUMP"));
    // Block 4000 is not in the tree, so the given name stays in the model, yet the row gets no
    // record. The row after it must still be written.
    pVarAddressTableRow_t r = row(4000, 0, 1);
    r.line_label_name = QStringLiteral("#GONE");   // shown, but no block carries it
    addModelRow(r, 1);
    addModelRow(row(3005, 0, 2), 2);
    const QByteArray s = m_table->toByteArray(false);
    QCOMPARE(s.size(), 36);
    QCOMPARE(u16le(s, 4), quint16(3005));
}

void TestDatabaseRegmap::emptyLabelDoesNotBindUnlabelledBlock()
{
    addBlock(10, QString());                 // a block without line label
    addBlock(3005, QStringLiteral("#PUMP"));
    addModelRow(row(4000, 0, 1), 1);         // its block is gone: column 2 is empty
    addModelRow(row(10, 0, 2), 2);           // bound to the unlabelled block: empty as well
    addModelRow(row(3005, 0, 3), 3);
    QCOMPARE(m_table->getAdrVarTableModel()->item(0, RegisterVarTableData::COL_LINELABEL)->text(), QString());
    // Both empty labels are left out, though block 10 has an empty label too. Matching on empty
    // text would have tied the rows for 4000 and 10 to block 10 and given three records.
    const QByteArray s = m_table->toByteArray(false);
    QCOMPARE(s.size(), 36);
    QCOMPARE(u16le(s, 4), quint16(3005));
}

void TestDatabaseRegmap::twoRowsSameBlock()
{
    addBlock(3005, QStringLiteral("#PUMP"));
    // A block may own several rows, so the lookup must not stop at one row per label.
    addModelRow(row(3005, 0, 2), 1);
    addModelRow(row(3005, 3, 1), 2);
    const QByteArray s = m_table->toByteArray(false);
    QCOMPARE(s.size(), 72);
    QCOMPARE(u16le(s, 4), quint16(3005));
    QCOMPARE(u16le(s, 36 + 4), quint16(3005));
}

void TestDatabaseRegmap::orderingExample()
{
    addBlock(3001, QStringLiteral("#A"));
    addBlock(3002, QStringLiteral("#B"));
    addBlock(3003, QStringLiteral("#C"));
    addBlock(3004, QStringLiteral("#D"));
    addModelRow(row(3001, 1, 5), 1);   // DNP3 5
    addModelRow(row(3002, 0, 9), 2);   // MODBUS 9
    addModelRow(row(3003, 0, 2), 3);   // MODBUS 2
    addModelRow(row(3004, 3, 0), 4);   // IEC104 0
    const QByteArray s = m_table->toByteArray(false);
    QCOMPARE(s.size(), 4 * 36);
    QList<QPair<int, quint32>> order;
    // Reads back the protocol at offset 12 and the start address at offset 6 of each record.
    for (int i = 0; i < 4; ++i)
        order << qMakePair(int(quint8(s[i * 36 + 12])), u32le(s, i * 36 + 6));
    // Protocol is the first key and start address the second. Blocks 3001, 3002, 3003, 3004
    // therefore come out as 3003, 3002, 3001, 3004; address 0 stays last because its protocol is
    // 3.
    QCOMPARE(order, (QList<QPair<int, quint32>>() << qMakePair(0, 2u) << qMakePair(0, 9u) << qMakePair(1, 5u)
                                                  << qMakePair(3, 0u)));
    const QByteArray v17 = m_table->toByteArray_v17(false);
    QCOMPARE(u16le(v17, 4), quint16(3003));
    QCOMPARE(u16le(v17, 3 * 24 + 4), quint16(3004));
}

void TestDatabaseRegmap::equalKeysKeepModelOrder()
{
    for (int i = 0; i < 6; ++i)
        addBlock(3000 + i, QStringLiteral("#L%1").arg(i));
    // Equal protocol and address: blocks 3000, 3001, 3002, 3003 keep this order.
    addModelRow(row(3000, 0, 1), 1);
    // Added second but written first, since address 0 is below the address 1 shared by four other
    // rows. Those four depend on the sort being stable.
    addModelRow(row(3005, 0, 0), 2);
    addModelRow(row(3001, 0, 1), 3);
    addModelRow(row(3002, 0, 1), 4);
    addModelRow(row(3004, 1, 0), 5);
    addModelRow(row(3003, 0, 1), 6);
    const QByteArray s = m_table->toByteArray(false);
    QList<int> blocks;
    for (int i = 0; i < s.size() / 36; ++i)
        blocks << u16le(s, i * 36 + 4);
    QCOMPARE(blocks, QList<int>() << 3005 << 3000 << 3001 << 3002 << 3003 << 3004);
}

void TestDatabaseRegmap::fortyRowsAscending()
{
    addBlock(3005, QStringLiteral("#PUMP"));
    QList<quint32> starts;
    // 37 and 41 have no common factor, so 40 values of i give 40 different remainders: 100, 137,
    // 133 and so on. Only 104, which i = 40 would give, does not occur.
    for (quint32 i = 0; i < 40; ++i)
        starts << (i * 37) % 41 + 100;   // a permutation of 100..140 without repeats
    for (int i = 0; i < starts.size(); ++i)
        addModelRow(row(3005, 2, starts.at(i)), i + 1);
    const QByteArray s = m_table->toByteArray(false);
    QCOMPARE(s.size(), 40 * 36);
    QList<quint32> got;
    for (int i = 0; i < 40; ++i)
        got << u32le(s, i * 36 + 6);
    std::sort(starts.begin(), starts.end());
    QCOMPARE(got, starts);
}

void TestDatabaseRegmap::unsignedStartAddressOrder()
{
    addBlock(3005, QStringLiteral("#PUMP"));
    // As a signed 32-bit number this address would be -96 and sort ahead of 5. The order must
    // compare it as unsigned.
    addModelRow(row(3005, 0, 4294967200u), 1);
    addModelRow(row(3005, 0, 5), 2);
    const QByteArray s = m_table->toByteArray(false);
    QCOMPARE(u32le(s, 6), 5u);
    QCOMPARE(u32le(s, 36 + 6), 4294967200u);
}

void TestDatabaseRegmap::objectTypeWithoutId_data()
{
    QTest::addColumn<QString>("index");
    // The index is a position in the object type list, not the type number itself. The lists of
    // the protocols follow each other with separators between them, so position 27 stands for type
    // 80 and position 74 for type 64.
    QTest::addColumn<int>("expected"); // -1: refused
    QTest::addColumn<QString>("refusal");
    QTest::newRow("separator 17") << "17" << -1 << "position 17 names no object type of protocol 0.";
    QTest::newRow("separator 28") << "28" << -1 << "position 28 names no object type of protocol 0.";
    QTest::newRow("iec103 range") << "80" << -1 << "position 80 names no object type of protocol 0.";
    QTest::newRow("past the end") << "75" << -1 << "position 75 names no object type of protocol 0.";
    // With -1 the message names the stored type instead of the position; it is 0 here because
    // row() defaults to that.
    QTest::newRow("stored type unknown") << "-1" << -1 << "the stored type 0 is no object type of protocol 0.";
    QTest::newRow("modbus 16") << "16" << 16 << "";
    QTest::newRow("dnp3 80") << "27" << 80 << "";
    QTest::newRow("iec 64") << "74" << 64 << "";
}

// A position that names no type is refused rather than built as no type (0xFF).
void TestDatabaseRegmap::objectTypeWithoutId()
{
    QFETCH(QString, index);
    QFETCH(int, expected);
    QFETCH(QString, refusal);
    addBlock(3005, QStringLiteral("#PUMP"));
    addModelRow(row(3005, 0, 1));
    // Replaces the position that the model took from the row, as this cell is what the section
    // writer reads.
    m_table->getAdrVarTableModel()->item(0, RegisterVarTableData::COL_OBJTYPE)->setText(index);
    SectionWriter writer;
    m_table->writeSection(writer);
    // The refusal names the table, the row counted from 1 and the column. An accepted position
    // must leave the list empty.
    QCOMPARE(writer.refusals(), expected < 0 ? QStringList{QStringLiteral("Variable Address Table, row 1, Protocol "
                                                                          "Object Type: ") + refusal}
                                             : QStringList());
    if (expected >= 0)
        QCOMPARE(int(quint8(writer.data()[13])), expected);
}

void TestDatabaseRegmap::lineLabelColumnFromTree()
{
    addBlock(3005, QStringLiteral("#PUMP"));
    QVERIFY(m_table->addAdrRow(row(3005, 0, 1)) > 0);
    pVarAddressTableRow_t missing = row(4000, 0, 2);
    missing.line_label_name = QStringLiteral("#KEPT");
    QVERIFY(m_table->addAdrRow(missing) > 0);
    QStandardItemModel *m = m_table->getAdrVarTableModel();
    QCOMPARE(m->item(0, RegisterVarTableData::COL_LINELABEL)->text(), QStringLiteral("#PUMP"));
    QCOMPARE(m->item(1, RegisterVarTableData::COL_LINELABEL)->text(), QStringLiteral("#KEPT"));
    // The reload refills the same model object, so m stays valid. The label is looked up again
    // from the stored block number: 3005 is found, while #KEPT was held only in the model and is
    // lost.
    m_table->initVarTableModels();
    QCOMPARE(m->item(0, RegisterVarTableData::COL_LINELABEL)->text(), QStringLiteral("#PUMP"));
    QCOMPARE(m->item(1, RegisterVarTableData::COL_LINELABEL)->text(), QString());
}

void TestDatabaseRegmap::updateRowResolvesLineLabel()
{
    addBlock(3005, QStringLiteral("#PUMP"));
    addBlock(3010, QStringLiteral("#FAN"));
    QVERIFY(m_table->addAdrRow(row(3005, 0, 1)) > 0);
    // Block number 0 leaves only the name to go by. The part from " :: " on is cut off, #FAN leads
    // to block 3010, and that number reaches the database, the model and the section. The uid 1 is
    // that of the first row in a new table.
    pVarAddressTableRow_t r = row(0, 0, 1);
    r.uid = 1;
    r.line_label_name = QStringLiteral("#FAN :: FAN1");
    QVERIFY(m_table->updateAdrRow(r));
    QSqlQuery q(m_conn->database());
    q.exec(QStringLiteral("SELECT line_label FROM varaddress_table WHERE uid=1"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 3010);
    QCOMPARE(m_table->getAdrVarTableModel()->item(0, RegisterVarTableData::COL_LINELABEL)->text(), QStringLiteral("#FAN"));
    const QByteArray s = m_table->toByteArray(false);
    QCOMPARE(u16le(s, 4), quint16(3010));
}

void TestDatabaseRegmap::stringTableThroughTree()
{
    m_table->initVarTableModels();
    // Row 1 of the string table is shown as entry 0, since the tree counts from zero. The second
    // reload proves that the text came back from the database.
    m_table->updateStringDatabaseColumn(1, QStringLiteral("Start"), 0);
    m_table->initVarTableModels();
    const QStringList indexed = m_tree->stringTableWithIndex();
    QCOMPARE(indexed.size(), 64);
    QCOMPARE(indexed.first(), QStringLiteral("0. Start"));
}

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDatabaseRegmap)
#include "tst_database_regmap.moc"
