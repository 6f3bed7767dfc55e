/*
 * Builds small block networks in memory, loads them into the engine and checks what the table
 * blocks store and what the operations on them return. TableNet wires the usual network, and its
 * calls have a fixed order: load, fill, runOperation, then result and contents. The engine's state
 * is global, so contents reads block 10 of the image loaded last, and init clears value memory
 * before each test function or data row. Tests that need other wiring, such as an operation
 * without the edge option, add their own blocks.
 */
#include "imagebuilder.h"

#include "engine/fbdtrace.h"

#include <QtTest>

// A table (block 10) written through input 1 on rising edges of bit 110, and one
// operation on it that runs on rising edges of bit 112 (option bit 14).
// TABLE_BLOK: +16 mode / operation, +18 size, +20 write index, +22 userB.
class TableNet
{
public:
    TableNet(int tableType, int size, int mode, int opType, int op, int userB, bool operandConnected,
             const QVector<quint16> &extra = {})
    {
        m_valueKind = kindOf(tableType);
        // The operation's block number also decides how its result is stored and read back: type
        // 39 writes a word at 3000, 60 a float at 5000, 98 a long at 6000, and the remaining type
        // 99 a bit at 20.
        m_opNo = opType == 39 ? 3000 : opType == 60 ? 5000 : opType == 98 ? 6000 : 20;
        m_operand = SourcedBlock::source(m_valueKind, 1);
        ImageBuilder &b = m_builder;
        // The two triggers, the value source and the operand source are blocks of their own,
        // because inputs refer to block numbers.
        for (quint16 n : {quint16(110), quint16(112), SourcedBlock::source(m_valueKind, 0), m_operand})
            b.add(72, n);
        for (quint16 n : extra)
            b.add(72, n);
        const int table = b.add(quint16(tableType), 10);
        b.in(table, 1, SourcedBlock::source(m_valueKind, 0)).in(table, 2, 110);
        b.u16(table, 16, quint16(mode)).u16(table, 18, quint16(size));
        const int operation = b.add(quint16(opType), m_opNo);
        // 0x4000 is 1 << 14, the edge option, so input 3 triggers the operation once per rise of
        // bit 112 and the filling scans leave the table alone.
        b.in(operation, 1, 10).in(operation, 3, 112).options(operation, 0x4000);
        // Left unconnected, input 2 makes the offset operations fall back on userB.
        if (operandConnected)
            b.in(operation, 2, m_operand);
        b.u16(operation, 16, quint16(op)).u16(operation, 22, quint16(userB));
        // Sorting comes last, after the uses of the indexes that add() returned.
        b.sortByNumber();
    }

    static QChar kindOf(int tableType)
    {
        switch (tableType) {
        case 37: return QLatin1Char('w');
        case 38: return QLatin1Char('f');
        case 96: return QLatin1Char('l');
        default: return QLatin1Char('b');
        }
    }

    int load() { return loadImage(m_builder.build()); }

    bool fill(const QList<double> &values)
    {
        // Each value takes two scans. The first, with bit 110 high, stores it; the second, with
        // the bit low, arms the next rising edge. Without the second scan only the first value
        // would be stored.
        for (double v : values) {
            SourcedBlock::set(m_valueKind, 0, v);
            fbd_update_bits(110, 1);
            if (fbd_cycle_network() < 0)
                return false;
            fbd_update_bits(110, 0);
            if (fbd_cycle_network() < 0)
                return false;
        }
        return true;
    }

    bool runOperation(double operand)
    {
        if (m_valueKind == QLatin1Char('b'))
            fbd_update_bits(m_operand, quint16(operand != 0));
        else
            SourcedBlock::set(m_valueKind, 1, operand);
        // The trigger is raised for one scan and dropped for the next, so the operation runs once.
        // The bit is dropped even when the first scan fails, but the second scan is then skipped.
        fbd_update_bits(112, 1);
        const bool ok = fbd_cycle_network() >= 0;
        fbd_update_bits(112, 0);
        return ok && fbd_cycle_network() >= 0;
    }

    double result() const
    {
        // Longs are read as integers because a float cannot hold every 32-bit value. Words and
        // bits go through the analog getter, so an absent word search reads as 65535.0.
        return fbd_get_pathtype(m_opNo) == FbdKindLong ? double(fbd_get_longs(m_opNo)) : double(fbd_get_analogs(m_opNo));
    }

    // Decodes the raw buffer of block 10 by its table type. An image with that block must be
    // loaded, since the block is dereferenced before the data pointer is checked.
    static QList<double> contents()
    {
        uint16_t count = 0;
        uint8_t isTable = 0;
        void *p = fbd_get_data_ptr(10, &count, &isTable);
        QList<double> values;
        FBlock_t *table = fbd_get_block(nullptr, 10);
        // The size is in bytes, not elements: 8 means four words, two floats or longs, or eight
        // bits stored one per byte.
        const int size = FbdEngine::readU16(table, 18);
        const int width = table->fbdType == 37 ? 2 : table->fbdType == 97 ? 1 : 4;
        // Only whole elements are listed, so a long table of size 2 gives an empty list, as does a
        // null data pointer. Each case advances i by its own element width.
        for (int i = 0; p && i + width <= size; ) {
            switch (table->fbdType) {
            case 37: values << static_cast<quint16 *>(p)[i / 2]; i += 2; break;
            case 38: values << double(static_cast<float *>(p)[i / 4]); i += 4; break;
            case 96: values << static_cast<qint32 *>(p)[i / 4]; i += 4; break;
            default: values << static_cast<quint8 *>(p)[i]; i += 1; break;
            }
        }
        return values;
    }

private:
    ImageBuilder m_builder;
    QChar m_valueKind;
    quint16 m_opNo = 0;
    quint16 m_operand = 0;
};

static QList<double> parseList(const QString &text)
{
    QList<double> values;
    // Skipping empty parts turns an empty string into an empty list rather than a single 0, which
    // the rows for empty tables rely on.
    for (const QString &v : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        values << v.toDouble();
    return values;
}

class TstEngineTables : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void operations_data();
    void operations();
    void circularWrapsAndFifoShifts();
    void zeroedAtLoad();
    void socketStatusClearsTable();
    void unlinkedOperationDoesNothing();
    void runsEveryScanWithoutEdgeOption();
    void searchComparesTheOperandsValue_data();
    void searchComparesTheOperandsValue();
};

void TstEngineTables::init()
{
    clearValueMemory();
    // A sink that discards its text keeps engine traces out of the test output.
    FbdTrace::setSink([](const char *) {});
}

void TstEngineTables::cleanupTestCase()
{
    // The sink is global, so it is removed once the tests are done.
    FbdTrace::setSink(nullptr);
}

void TstEngineTables::operations_data()
{
    QTest::addColumn<int>("tableType");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<int>("opType");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("userB");
    QTest::addColumn<QString>("operand"); // empty: input 2 unconnected
    QTest::addColumn<double>("result");
    QTest::addColumn<QString>("after");

    // Four words fill the 8-byte table exactly, so in circular mode the write index is back at
    // slot 0 when the operation runs. That is why the latest data below is 10, not the 40 written
    // last.
    const QString w = QStringLiteral("10,20,30,40");
    QTest::newRow("0 latest data") << 37 << 8 << 0 << w << 39 << 0 << 0 << "" << 10.0 << w;
    QTest::newRow("1 sum") << 37 << 8 << 0 << w << 39 << 1 << 0 << "" << 100.0 << w;
    QTest::newRow("2 mean") << 37 << 8 << 0 << w << 39 << 2 << 0 << "" << 25.0 << w;
    QTest::newRow("3 max") << 37 << 8 << 0 << w << 39 << 3 << 0 << "" << 40.0 << w;
    QTest::newRow("4 min") << 37 << 8 << 0 << w << 39 << 4 << 0 << "" << 10.0 << w;
    // The median sorts the table in place, so the expected contents change too: 5,1,3 becomes
    // 1,3,5.
    QTest::newRow("5 median odd sorts") << 37 << 6 << 0 << "5,1,3" << 39 << 5 << 0 << "" << 3.0 << "1,3,5";
    // With an even count the two middle values are averaged in integers: (25 + 30) / 2 = 27.
    QTest::newRow("5 median even") << 37 << 8 << 0 << "40,10,30,25" << 39 << 5 << 0 << "" << 27.0 << "10,25,30,40";
    // Three values leave the fourth slot at 0 and give 1, while the full descending table of the
    // next row gives 0.
    QTest::newRow("6 direction up") << 37 << 8 << 0 << "10,20,30" << 39 << 6 << 0 << "" << 1.0 << "10,20,30,0";
    QTest::newRow("6 direction wraps") << 37 << 8 << 0 << "40,30,20,10" << 39 << 6 << 0 << "" << 0.0 << "40,30,20,10";
    // Offsets are zero-based and come from input 2 when it is connected, otherwise from userB.
    // Offset 2 reads 30, userB 3 reads 40, and an offset past the end reads 0.
    QTest::newRow("7 read offset input") << 37 << 8 << 0 << w << 39 << 7 << 0 << "2" << 30.0 << w;
    QTest::newRow("7 read offset userB") << 37 << 8 << 0 << w << 39 << 7 << 3 << "" << 40.0 << w;
    QTest::newRow("7 read beyond") << 37 << 8 << 0 << w << 39 << 7 << 0 << "9" << 0.0 << w;
    // Byte offsets see words as little-endian: 300 is 0x012C, so byte 2 holds 0x2C and byte 3
    // holds 1.
    QTest::newRow("8 read byte") << 37 << 8 << 0 << "10,300,30,40" << 39 << 8 << 0 << "3" << 1.0 << "10,300,30,40";
    QTest::newRow("8 read byte beyond") << 37 << 8 << 0 << w << 39 << 8 << 0 << "8" << 0.0 << w;
    // Rotations and shifts both return the element pushed off the end. A rotation puts it back at
    // the other end, a shift fills that place with 0.
    QTest::newRow("9 circular left") << 37 << 8 << 0 << w << 39 << 9 << 0 << "" << 10.0 << "20,30,40,10";
    QTest::newRow("10 shift left") << 37 << 8 << 0 << w << 39 << 10 << 0 << "" << 10.0 << "20,30,40,0";
    QTest::newRow("11 circular right") << 37 << 8 << 0 << w << 39 << 11 << 0 << "" << 40.0 << "40,10,20,30";
    QTest::newRow("12 shift right") << 37 << 8 << 0 << w << 39 << 12 << 0 << "" << 40.0 << "0,10,20,30";
    // For this operation userB is the offset and input 2 the value. An offset of 9 is clamped to
    // the last slot, so 99 replaces 40, unlike reads, which give 0 past the end.
    QTest::newRow("13 put offset") << 37 << 8 << 0 << w << 39 << 13 << 1 << "99" << 0.0 << "10,99,30,40";
    QTest::newRow("13 put beyond writes last") << 37 << 8 << 0 << w << 39 << 13 << 9 << "99" << 0.0 << "10,20,30,99";
    QTest::newRow("15 clear") << 37 << 8 << 0 << w << 39 << 15 << 0 << "" << 0.0 << "0,0,0,0";
    QTest::newRow("16 search") << 37 << 8 << 0 << w << 39 << 16 << 0 << "30" << 2.0 << w;
    // Absence is -1, which a word output holds as 65535. Float and long outputs show it as -1.
    QTest::newRow("16 search absent") << 37 << 8 << 0 << w << 39 << 16 << 0 << "31" << 65535.0 << w;
    QTest::newRow("unknown op") << 37 << 8 << 0 << w << 39 << 17 << 0 << "" << 0.0 << w;
    // The low byte selects the operation: 0x0301 acts as 1, the sum.
    QTest::newRow("op in low byte") << 37 << 8 << 0 << w << 39 << 0x0301 << 0 << "" << 100.0 << w;

    // Mode 1 pushes each new value in at slot 0, so the contents end up newest first and the
    // latest value is the first element.
    QTest::newRow("analog FIFO latest") << 38 << 12 << 1 << "1.5,2.5,3.5" << 60 << 0 << 0 << "" << 3.5 << "3.5,2.5,1.5";
    QTest::newRow("analog mean") << 38 << 12 << 1 << "1.5,2.5,3.5" << 60 << 2 << 0 << "" << 2.5 << "3.5,2.5,1.5";
    QTest::newRow("analog median even") << 38 << 8 << 0 << "2.5,1.5" << 60 << 5 << 0 << "" << 2.0 << "1.5,2.5";
    QTest::newRow("analog read byte is 0") << 38 << 8 << 0 << "1.5,2.5" << 60 << 8 << 0 << "1" << 0.0 << "1.5,2.5";
    QTest::newRow("analog search") << 38 << 8 << 0 << "1.5,2.5" << 60 << 16 << 0 << "2.5" << 1.0 << "1.5,2.5";
    QTest::newRow("analog search absent") << 38 << 8 << 0 << "1.5,2.5" << 60 << 16 << 0 << "3" << -1.0 << "1.5,2.5";
    // The fraction is dropped from the total, not from each element: 1.5 + 2.5 + 3.75 = 7.75
    // becomes 7, whereas truncating first would give 6.
    QTest::newRow("word op on analog table") << 38 << 12 << 0 << "1.5,2.5,3.75" << 39 << 1 << 0 << "" << 7.0 << "1.5,2.5,3.75";
    // Integer division truncates toward zero: -5 / 2 gives -2, not -3.
    QTest::newRow("long mean in integers") << 96 << 8 << 0 << "-7,2" << 98 << 2 << 0 << "" << -2.0 << "-7,2";
    QTest::newRow("long sum") << 96 << 8 << 0 << "2000000000,100000000" << 98 << 1 << 0 << "" << 2100000000.0
        << "2000000000,100000000";
    QTest::newRow("long min") << 96 << 12 << 0 << "5,-9,3" << 98 << 4 << 0 << "" << -9.0 << "5,-9,3";
    // Three set bits give 1 on a bit output but 3 on the word output of the next row.
    QTest::newRow("bit sum") << 97 << 4 << 0 << "1,0,1,1" << 99 << 1 << 0 << "" << 1.0 << "1,0,1,1";
    QTest::newRow("bit sum as word") << 97 << 4 << 0 << "1,0,1,1" << 39 << 1 << 0 << "" << 3.0 << "1,0,1,1";
    QTest::newRow("bit median is 0") << 97 << 4 << 0 << "1,1,1,1" << 39 << 5 << 0 << "" << 0.0 << "1,1,1,1";
    // Size 0 must not lead to a division by the element count.
    QTest::newRow("empty table mean") << 37 << 0 << 0 << "" << 39 << 2 << 0 << "" << 0.0 << "";
    QTest::newRow("empty table ops") << 37 << 0 << 0 << "" << 39 << 11 << 0 << "" << 0.0 << "";
    // A buffer too small for one element: no element, no division by the count.
    QTest::newRow("no-element long table mean") << 96 << 2 << 0 << "" << 98 << 2 << 0 << "" << 0.0 << "";
    QTest::newRow("no-element long table median") << 96 << 2 << 0 << "" << 98 << 5 << 0 << "" << 0.0 << "";
}

void TstEngineTables::operations()
{
    QFETCH(int, tableType);
    QFETCH(int, size);
    QFETCH(int, mode);
    QFETCH(QString, fill);
    QFETCH(int, opType);
    QFETCH(int, op);
    QFETCH(int, userB);
    QFETCH(QString, operand);
    QFETCH(double, result);
    QFETCH(QString, after);
    // An empty operand string means unconnected, which differs from a connected operand of 0.
    TableNet net(tableType, size, mode, opType, op, userB, !operand.isEmpty());
    QCOMPARE(net.load(), 100);
    QVERIFY(net.fill(parseList(fill)));
    fbd_update_blockvalue(3000, 12345); // the result must be written by the operation
    QVERIFY(net.runOperation(operand.toDouble()));
    QCOMPARE(net.result(), result);
    QCOMPARE(TableNet::contents(), parseList(after));
}

void TstEngineTables::circularWrapsAndFifoShifts()
{
    TableNet circular(37, 8, 0, 39, 0, 0, false);
    QCOMPARE(circular.load(), 100);
    // The fifth value wraps onto slot 0 and replaces 1, leaving the write index at 5 mod 4 = 1.
    QVERIFY(circular.fill({1, 2, 3, 4, 5}));
    QCOMPARE(TableNet::contents(), (QList<double>{5, 2, 3, 4}));
    QCOMPARE(FbdEngine::readU16(fbd_get_block(nullptr, 10), 20), quint16(1));

    TableNet fifo(37, 6, 2, 39, 0, 0, false);
    QCOMPARE(fifo.load(), 100);
    // Three slots take four values, so the oldest, 1, drops off the end. The write index stays 0
    // because new values enter at the front.
    QVERIFY(fifo.fill({1, 2, 3, 4}));
    QCOMPARE(TableNet::contents(), (QList<double>{4, 3, 2}));
    QCOMPARE(FbdEngine::readU16(fbd_get_block(nullptr, 10), 20), quint16(0));

    // One value per rising edge only.
    SourcedBlock::set(QLatin1Char('w'), 0, 9);
    // Bit 110 stays high for two scans. A push on level instead of edge would give 9,9,4.
    fbd_update_bits(110, 1);
    QVERIFY(fbd_cycle_network() >= 0);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(TableNet::contents(), (QList<double>{9, 4, 3}));
}

void TstEngineTables::zeroedAtLoad()
{
    TableNet net(96, 40, 0, 98, 1, 0, false);
    QCOMPARE(net.load(), 100);
    // 40 bytes hold ten longs, and they must read 0 although nothing has been written.
    QCOMPARE(TableNet::contents(), QVector<double>(10, 0.0).toList());
    QVERIFY(net.runOperation(0));
    QCOMPARE(net.result(), 0.0);
}

void TstEngineTables::socketStatusClearsTable()
{
    // Type 5 is the control case: with the same wiring, operation 14 clears the table only when
    // userB names a block of type 64.
    for (int socketType : {64, 5}) {
        ImageBuilder b;
        b.add(72, 3100);
        const int table = b.add(37, 10);
        b.in(table, 1, 3100).in(table, 2, 100).u16(table, 18, 8);
        b.add(quint16(socketType), 30);
        b.add(72, 100);
        const int op = b.add(39, 3000);
        // Without the edge option the operation runs in the same scan that stores 7, so one scan
        // shows both the write and the clearing.
        b.in(op, 1, 10).u16(op, 16, 14).u16(op, 22, 30);
        b.sortByNumber();
        QCOMPARE(loadImage(b.build()), 100);
        fbd_update_words(3100, 7);
        fbd_update_bits(100, 1);
        QVERIFY(fbd_cycle_network() >= 0);
        const QList<double> expected = socketType == 64 ? QList<double>{0, 0, 0, 0} : QList<double>{7, 0, 0, 0};
        QCOMPARE(TableNet::contents(), expected);
    }
}

void TstEngineTables::unlinkedOperationDoesNothing()
{
    ImageBuilder b;
    // Block 10 is deliberately not a table, so the operation finds nothing to work on and must
    // leave its output word at 77.
    b.add(5, 10);
    const int op = b.add(39, 3000);
    b.in(op, 1, 10).u16(op, 16, 1);
    QCOMPARE(loadImage(b.build()), 100);
    fbd_update_words(3000, 77);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_words(3000), quint16(77));
}

void TstEngineTables::runsEveryScanWithoutEdgeOption()
{
    ImageBuilder b;
    // No sort is needed here because the blocks are added in ascending number order.
    const int table = b.add(37, 10);
    b.in(table, 1, 3100).in(table, 2, 100).u16(table, 18, 8);
    b.add(72, 100);
    const int op = b.add(39, 3000);
    // Operation 9 rotates left. With the edge option unset it runs on each scan, including those
    // that fill the table.
    b.in(op, 1, 10).u16(op, 16, 9);
    b.add(72, 3100);
    QCOMPARE(loadImage(b.build()), 100);
    const QList<double> values{1, 2, 3, 4};
    for (double v : values) {
        fbd_update_words(3100, quint16(v));
        fbd_update_bits(100, 1);
        QVERIFY(fbd_cycle_network() >= 0);
        fbd_update_bits(100, 0);
        QVERIFY(fbd_cycle_network() >= 0);
    }
    // Rotations between the writes mix up the order, so the check compares one further scan with a
    // snapshot instead of with the values 1 to 4.
    const QList<double> before = TableNet::contents();
    QVERIFY(fbd_cycle_network() >= 0);
    const QList<double> rotated = TableNet::contents();
    QCOMPARE(rotated, (QList<double>{before[1], before[2], before[3], before[0]}));
}

void TstEngineTables::searchComparesTheOperandsValue_data()
{
    QTest::addColumn<int>("tableType");
    QTest::addColumn<int>("opType");
    QTest::addColumn<float>("operand");
    QTest::addColumn<double>("result");

    // Table 2, 20 (bit table: 1, 0); the operand is a float.
    QTest::newRow("word, fraction absent") << 37 << 39 << 20.5f << 65535.0;
    // The whole value 20 sits in slot 1, while 20.5 in the row before must not be truncated into a
    // match.
    QTest::newRow("word, whole value found") << 37 << 39 << 20.0f << 1.0;
    // The operand is not reduced to a bit first, otherwise 5 would count as 1 and be found in slot
    // 0.
    QTest::newRow("bit, 5 is not 1") << 97 << 98 << 5.0f << -1.0;
    QTest::newRow("bit, 1 found") << 97 << 98 << 1.0f << 0.0;
    // Long tables do convert the operand to an integer, so 20.5 becomes 20 and matches slot 1.
    QTest::newRow("long, integer arithmetic") << 96 << 98 << 20.5f << 1.0;
}

void TstEngineTables::searchComparesTheOperandsValue()
{
    QFETCH(int, tableType);
    QFETCH(int, opType);
    QFETCH(float, operand);
    QFETCH(double, result);
    ImageBuilder b;
    const int table = b.add(quint16(tableType), 10);
    // Two elements for each table type: 2 one-byte bits, 2 words in 4 bytes, or 2 longs in 8.
    b.in(table, 1, 6100).in(table, 2, 100).u16(table, 18, tableType == 97 ? 2 : tableType == 37 ? 4 : 8);
    b.add(72, 100);
    const quint16 opNo = opType == 39 ? 3000 : 6000;
    const int op = b.add(quint16(opType), opNo);
    b.in(op, 1, 10).in(op, 2, 5100).u16(op, 16, 16);
    b.add(72, 5100);
    b.add(72, 6100);
    b.sortByNumber();
    QCOMPARE(loadImage(b.build()), 100);
    for (qint32 v : {2, 20}) {
        // For the bit table the pair 2, 20 is stored as 1, 0.
        fbd_update_longs(6100, tableType == 97 ? qint32(v == 2) : v);
        fbd_update_bits(100, 1);
        QVERIFY(fbd_cycle_network() >= 0);
        fbd_update_bits(100, 0);
        QVERIFY(fbd_cycle_network() >= 0);
    }
    // The search also ran during filling with the operand still unset, so one more scan is needed
    // before the result is read.
    fbd_update_analogs(5100, operand);
    QVERIFY(fbd_cycle_network() >= 0);
    const double got = opType == 39 ? double(fbd_get_words(opNo)) : double(fbd_get_longs(opNo));
    QCOMPARE(got, result);
}

QTEST_GUILESS_MAIN(TstEngineTables)
#include "tst_engine_tables.moc"
