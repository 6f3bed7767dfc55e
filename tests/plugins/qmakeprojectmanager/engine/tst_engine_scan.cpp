#include "imagebuilder.h"

#include "engine/fbdtrace.h"

#include <QtTest>

class TstEngineScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void lonelyAndGateReadsOne();
    void backwardWiringNeedsSecondPass();
    void backwardChainTakesOnePassPerLink();
    void loopWithoutFlagFails();
    void flagBreaksLoop();
    void unmarkableInputWaitsForever();
    void sharedNumberFailsWithoutErrorBlock();
    void stoppedEngineChangesNothing();
    void emptyNetworkScansNothing();
    void successKeepsErrorBlock();
    void failureKeepsEarlierValues();
    void blockRunsOncePerScan();
    void unmarkableBlockRunsOncePerScan();
    void extraOutputMarks_data();
    void extraOutputMarks();
    void readinessUsesEngineInputCount();
    void editedRecordChangesScan_data();
    void editedRecordChangesScan();
    void editedSettingChangesNextScan_data();
    void editedSettingChangesNextScan();
    void editedGatesScanAsFreshLoad();
    void marksAboveClearedBytesOutliveScan();
    void gateRewiredToWordReadsWord();
    void execBlockByPointer();
};

void TstEngineScan::init()
{
    clearValueMemory();
    FbdTrace::setSink([](const char *) {});
}

void TstEngineScan::cleanupTestCase()
{
    FbdTrace::setSink(nullptr);
}

void TstEngineScan::lonelyAndGateReadsOne()
{
    ImageBuilder b;
    b.add(5, 10);
    QCOMPARE(loadImage(b.build()), 100);
    QCOMPARE(fbd_cycle_network(), qint16(1));
    QCOMPARE(fbd_get_bits(10), quint8(1));
    QCOMPARE(vPLCMain.blocksToEvaluate, quint16(0));
}

void TstEngineScan::backwardWiringNeedsSecondPass()
{
    ImageBuilder b;
    b.in(b.add(1, 5), 1, 9); // NOT of block 9
    b.in(b.add(1, 7), 1, 5); // NOT of block 5
    b.add(7, 9);             // HIGH
    QCOMPARE(loadImage(b.build()), 100);
    fbd_update_bits(5, 1);
    QCOMPARE(fbd_cycle_network(), qint16(2));
    QCOMPARE(fbd_get_bits(9), quint8(1));
    QCOMPARE(fbd_get_bits(5), quint8(0));
    QCOMPARE(fbd_get_bits(7), quint8(1));
}

void TstEngineScan::backwardChainTakesOnePassPerLink()
{
    // Block n reads block n + 1; the last one is a HIGH gate.
    ImageBuilder b;
    for (quint16 n = 10; n < 60; ++n)
        b.in(b.add(1, n), 1, quint16(n + 1));
    b.add(7, 60);
    QCOMPARE(loadImage(b.build()), 100);
    QCOMPARE(fbd_cycle_network(), qint16(51));
    QCOMPARE(fbd_get_bits(59), quint8(0));
    QCOMPARE(fbd_get_bits(58), quint8(1));
    QCOMPARE(fbd_get_bits(10), quint8(1));
}

void TstEngineScan::loopWithoutFlagFails()
{
    ImageBuilder b;
    b.add(7, 4);
    b.in(b.add(1, 6), 1, 6);
    QCOMPARE(loadImage(b.build()), 100);
    QCOMPARE(fbd_cycle_network(), qint16(-112));
    QCOMPARE(fbd_get_error_block(), quint16(6));
    QCOMPARE(vPLCMain.blocksToEvaluate, quint16(1));
}

void TstEngineScan::flagBreaksLoop()
{
    // NOT 6 reads flag 8, flag 8 reads NOT 6: the flag takes last scan's value.
    ImageBuilder b;
    b.in(b.add(1, 6), 1, 8);
    b.in(b.add(57, 8), 1, 6);
    QCOMPARE(loadImage(b.build()), 100);
    QList<int> seen;
    for (int scan = 0; scan < 4; ++scan) {
        QVERIFY(fbd_cycle_network() >= 0);
        seen << fbd_get_bits(6);
    }
    // An oscillator: the flag feeds the NOT with last scan's output.
    QCOMPARE(seen, (QList<int>{1, 0, 1, 0}));
}

void TstEngineScan::unmarkableInputWaitsForever()
{
    ImageBuilder b;
    b.in(b.add(1, 6), 1, 6400);
    QCOMPARE(loadImage(b.build()), 100);
    QCOMPARE(fbd_cycle_network(), qint16(-112));
    QCOMPARE(fbd_get_error_block(), quint16(6));
}

void TstEngineScan::sharedNumberFailsWithoutErrorBlock()
{
    // Two records with block number 9 load, but the second one finds its number
    // already marked and is never evaluated: the scan fails although every block
    // number is marked, so no block is named.
    ImageBuilder b;
    b.add(7, 9);
    b.add(8, 9);
    QCOMPARE(loadImage(b.build()), 100);
    QCOMPARE(fbd_cycle_network(), qint16(-112));
    QCOMPARE(fbd_get_error_block(), quint16(0xFFFF));
    QCOMPARE(fbd_get_bits(9), quint8(1));
}

void TstEngineScan::stoppedEngineChangesNothing()
{
    ImageBuilder b;
    b.add(7, 10);
    QCOMPARE(loadImage(b.build()), 100);
    vPlcRunState = 0;
    QCOMPARE(fbd_cycle_network(), qint16(0));
    QCOMPARE(fbd_get_bits(10), quint8(0));
    vPlcRunState = 1;
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_bits(10), quint8(1));
}

void TstEngineScan::emptyNetworkScansNothing()
{
    ImageBuilder b;
    QCOMPARE(loadImage(b.build()), 100);
    QCOMPARE(fbd_cycle_network(), qint16(0));
}

void TstEngineScan::successKeepsErrorBlock()
{
    ImageBuilder bad;
    bad.in(bad.add(1, 6), 1, 6);
    QCOMPARE(loadImage(bad.build()), 100);
    QCOMPARE(fbd_cycle_network(), qint16(-112));
    ImageBuilder good;
    good.add(7, 10);
    QCOMPARE(loadImage(good.build()), 100);
    vErrorBlock_number = 6;
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_error_block(), quint16(6));
}

void TstEngineScan::failureKeepsEarlierValues()
{
    ImageBuilder b;
    b.add(7, 3);
    b.in(b.add(1, 6), 1, 6);
    b.in(b.add(1, 9), 1, 3);
    QCOMPARE(loadImage(b.build()), 100);
    fbd_update_bits(9, 1);
    QCOMPARE(fbd_cycle_network(), qint16(-112));
    QCOMPARE(fbd_get_bits(3), quint8(1));
    QCOMPARE(fbd_get_bits(9), quint8(0));
    QCOMPARE(fbd_get_error_block(), quint16(6));
}

void TstEngineScan::blockRunsOncePerScan()
{
    // An impulse relay triggered by a constant toggles once per scan at most,
    // however many passes the scan takes.
    ImageBuilder b;
    b.in(b.add(1, 5), 1, 9);
    b.add(7, 9);
    const int relay = b.add(43, 20);
    b.in(relay, 1, 21);
    b.add(72, 21);
    QCOMPARE(loadImage(b.build()), 100);
    QCOMPARE(fbd_cycle_network(), qint16(2));
    fbd_update_bits(21, 1);
    QCOMPARE(fbd_cycle_network(), qint16(2));
    QCOMPARE(fbd_get_bits(20), quint8(1));
}

void TstEngineScan::unmarkableBlockRunsOncePerScan()
{
    // Block 6400 is above the markable numbers, so its own mark cannot keep it from
    // a second pass: word math adding 1 to its input 1 (written back) must still run
    // once per scan. Block 5 reads block 9, and block 6401 reads block 5, so the
    // scan needs a second pass that reaches 6400 again.
    ImageBuilder b;
    b.in(b.add(1, 5), 1, 9);
    b.add(7, 9);
    b.add(72, 3100);
    const int math = b.add(51, 6400);
    b.in(math, 1, 3100).u16(math, 14, 1).u16(math, 16, 0).options(math, 0x2000);
    b.in(b.add(1, 6401), 1, 5);
    QCOMPARE(loadImage(b.build()), 100);
    fbd_update_words(3100, 0);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_words(3100), quint16(1));
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_words(3100), quint16(2));
}

void TstEngineScan::extraOutputMarks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("lastSlot");

    QTest::newRow("84 system HHMM") << 84 << 2;
    QTest::newRow("100 macro") << 100 << 2;
    QTest::newRow("118 locked DI") << 118 << 3;
    QTest::newRow("119 locked AI") << 119 << 3;
    QTest::newRow("121 locked DO") << 121 << 3;
    QTest::newRow("122 locked AO") << 122 << 3;
    QTest::newRow("123 locked relay") << 123 << 3;
    QTest::newRow("108 package parser") << 108 << 2;
    QTest::newRow("114 aging member") << 114 << 3;
    QTest::newRow("77 floating motor") << 77 << 2;
    QTest::newRow("9 SMS receiver") << 9 << 2;
    QTest::newRow("13 Modbus RTU master") << 13 << 4;
    QTest::newRow("48 Modbus TCP master") << 48 << 4;
    QTest::newRow("49 Modbus TCP slave") << 49 << 4;
    QTest::newRow("50 Modbus RTU slave") << 50 << 4;
    QTest::newRow("33 fast counter") << 33 << 3;
    QTest::newRow("64 TCP socket") << 64 << 2;
    QTest::newRow("71 astronomical") << 71 << 3;
    QTest::newRow("110 axis definition") << 110 << 3;
    QTest::newRow("74 incoming call") << 74 << 2;
    QTest::newRow("111 axis control") << 111 << 2;
    QTest::newRow("117 time plan") << 117 << 2;
    QTest::newRow("120 locked RTD") << 120 << 3;
    QTest::newRow("132 MQTT") << 132 << 3;
    QTest::newRow("124 IEC 101") << 124 << 2;
    QTest::newRow("125 DNP3") << 125 << 2;
    QTest::newRow("126 IEC 104") << 126 << 2;
    QTest::newRow("136 SNMP agent") << 136 << 2;
    QTest::newRow("138 DNS") << 138 << 2;
    QTest::newRow("139 DALI") << 139 << 3;
    QTest::newRow("140 DALI manager") << 140 << 7;
}

void TstEngineScan::extraOutputMarks()
{
    QFETCH(int, type);
    QFETCH(int, lastSlot);
    // One consumer per extra output, placed before the producer in the table.
    ImageBuilder b;
    const quint16 producerNo = 200;
    for (int slot = 2; slot <= lastSlot; ++slot)
        b.in(b.add(2, quint16(100 + slot)), 1, quint16(producerNo + slot - 1));
    const int producer = b.add(quint16(type), producerNo);
    for (int slot = 1; slot <= lastSlot; ++slot)
        b.out(producer, slot, quint16(producerNo + slot - 1));
    QCOMPARE(loadImage(b.build()), 100);
    QVERIFY(fbd_cycle_network() >= 0);
    // Without the marks the consumers would wait: the scan would fail.
    QVERIFY(fbd_cycle_network() >= 0);
}

void TstEngineScan::readinessUsesEngineInputCount()
{
    // A DI record has two input slots; the engine waits for none of them (slot 2
    // holds the channel index).
    ImageBuilder b;
    b.io(1, 0, 0, 0, 0, 0);
    b.in(b.add(28, 10), 2, 0);
    QCOMPARE(loadImage(b.build()), 100);
    QVERIFY(fbd_cycle_network() >= 0);
}

void TstEngineScan::editedRecordChangesScan_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("errorBlock");
    QTest::addColumn<int>("bit5");

    // Block 5 is a NOT gate with its input unconnected (input 2, which a NOT
    // ignores, on block 7), block 7 a HIGH gate.
    QTest::newRow("input rewired backwards") << int(FBlockSlotsOffset) << 7 << 2 << 0xFFFF << 0;
    QTest::newRow("input on an unmarkable number") << int(FBlockSlotsOffset) << 6400 << -112 << 5 << 1;
    QTest::newRow("input on its own number") << int(FBlockSlotsOffset) << 5 << -112 << 5 << 1;
    QTest::newRow("type turned to LOW") << int(FBlockTypeOffset) << 8 << 1 << 0xFFFF << 0;
    QTest::newRow("type turned to AND, waiting for input 2") << int(FBlockTypeOffset) << 5 << 2 << 0xFFFF << 1;
}

void TstEngineScan::editedRecordChangesScan()
{
    QFETCH(int, field);
    QFETCH(int, value);
    QFETCH(int, result);
    QFETCH(int, errorBlock);
    QFETCH(int, bit5);
    // A record edited in place between scans counts from the next scan on.
    ImageBuilder b;
    b.in(b.add(1, 5), 2, 7);
    b.add(7, 7);
    QCOMPARE(loadImage(b.build()), 100);
    QCOMPARE(fbd_cycle_network(), qint16(1));
    QCOMPARE(fbd_get_bits(5), quint8(1));
    vErrorBlock_number = 0xFFFF;
    FbdEngine::writeU16(fbd_get_block(nullptr, 5), field, quint16(value));
    QCOMPARE(fbd_cycle_network(), qint16(result));
    QCOMPARE(int(fbd_get_error_block()), errorBlock);
    QCOMPARE(int(fbd_get_bits(5)), bit5);
}

void TstEngineScan::editedSettingChangesNextScan_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("blockNo");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("watched");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::addColumn<int>("retype");

    // One block with its inputs unconnected (they read 0), B from its record;
    // `field` is set to `value` between two scans, `watched` read after each.
    // With `retype`, the type is edited to it first and scanned once more.
    using FbdEngine::typeField;
    constexpr int wordMathB = typeField(51, "userb"), wordMathType = typeField(51, "mathtype");
    constexpr int longMathB = typeField(69, "userb"), longMathType = typeField(69, "mathtype");
    constexpr int wordComparatorB = typeField(16, "userb"), wordComparatorMode = typeField(16, "comtype");
    constexpr int longComparatorB = typeField(70, "userb"), longComparatorMode = typeField(70, "comtype");
    constexpr int analogValue = typeField(26, "user0"), analogOperation = typeField(26, "comtype");
    const int outSlot1 = FBlockSlotsOffset + 2 * FbdEngine::typeInputSlots(2);
    QTest::newRow("word math: add to subtract")
        << 51 << 3000 << QStringLiteral("%1=5").arg(wordMathB)
        << wordMathType << 1 << 3000 << 5.0 << 65531.0 << 0;
    QTest::newRow("word math: add to an operation without a name")
        << 51 << 3000 << QStringLiteral("%1=5").arg(wordMathB)
        << wordMathType << 40 << 3000 << 5.0 << 0.0 << 0;
    QTest::newRow("long math: add to subtract")
        << 69 << 6000 << QStringLiteral("l%1=7").arg(longMathB)
        << longMathType << 1 << 6000 << 7.0 << -7.0 << 0;
    QTest::newRow("word comparator: less to greater")
        << 16 << 20 << QStringLiteral("%1=5 %2=2").arg(wordComparatorB).arg(wordComparatorMode)
        << wordComparatorMode << 1 << 20 << 1.0 << 0.0 << 0;
    QTest::newRow("long comparator: not equal to equal")
        << 70 << 20 << QStringLiteral("l%1=5 %2=7").arg(longComparatorB).arg(longComparatorMode)
        << longComparatorMode << 4 << 20 << 1.0 << 0.0 << 0;
    QTest::newRow("analog math: add to subtract")
        << 26 << 5000 << QStringLiteral("f%1=2.5").arg(analogValue)
        << analogOperation << 1 << 5000 << 2.5 << -2.5 << 0;
    // OR of LOW 1 gives 0; bit 11 was set to 1 before the first scan.
    QTest::newRow("gate output moved to another bit")
        << 2 << 10 << QString() << outSlot1 << 11 << 11 << 1.0 << 0.0 << 0;
    // The bit flag copies bit 11 (1) at first.
    const int flagOut = FBlockSlotsOffset + 2 * FbdEngine::typeInputSlots(57);
    QTest::newRow("bit flag input moved")
        << 57 << 10 << QStringLiteral("%1=11").arg(FBlockSlotsOffset) << int(FBlockSlotsOffset) << 12 << 10 << 1.0 << 0.0 << 0;
    QTest::newRow("bit flag output moved")
        << 57 << 10 << QStringLiteral("%1=11").arg(FBlockSlotsOffset) << flagOut << 13 << 13 << 0.0 << 1.0 << 0;
    QTest::newRow("bit flag input moved to a word")
        << 57 << 10 << QStringLiteral("%1=11").arg(FBlockSlotsOffset) << int(FBlockSlotsOffset) << 3000 << 10 << 1.0 << 0.0 << 0;
    // The custom gate's inputs read LOW 1: its result is bit 0 of its table.
    const int customTable = FBlockSlotsOffset + 2 * (FbdEngine::typeInputSlots(105) + 1);
    QTest::newRow("custom gate table edited")
        << 105 << 10 << QStringLiteral("%1=1").arg(customTable) << customTable << 2 << 10 << 1.0 << 0.0 << 0;
    QTest::newRow("gate without an output given one")
        << 2 << 6400 << QStringLiteral("%1=65535").arg(outSlot1) << outSlot1 << 11 << 11 << 1.0 << 0.0 << 0;
    // A NOT with its four inputs on HIGH 2 (it reads input 1: 0); its input 2
    // then moves to LOW 1.
    const int input2 = FBlockSlotsOffset + 2;
    QTest::newRow("type changed, then an input moved: NOT to AND")
        << 1 << 10 << QString() << input2 << 1 << 10 << 0.0 << 0.0 << 5;
    QTest::newRow("type changed, then an input moved: NOT to XOR")
        << 1 << 10 << QString() << input2 << 1 << 10 << 0.0 << 1.0 << 6;
}

void TstEngineScan::editedSettingChangesNextScan()
{
    QFETCH(int, type);
    QFETCH(int, blockNo);
    QFETCH(QString, fields);
    QFETCH(int, field);
    QFETCH(int, value);
    QFETCH(int, watched);
    QFETCH(double, before);
    QFETCH(double, after);
    QFETCH(int, retype);
    ImageBuilder b;
    const bool onLow = type == 2 || type == 105;
    if (onLow || retype)
        b.add(8, 1);
    if (retype)
        b.add(7, 2);
    const int index = b.add(quint16(type), quint16(blockNo));
    if (type == 16 || type == 70)
        b.in(index, 4, 0xFFFE); // enabled
    for (int s = 1; onLow && s <= 4; ++s)
        b.in(index, s, 1);
    for (int s = 1; retype && s <= 4; ++s)
        b.in(index, s, 2);
    applyFields(b, index, fields);
    QCOMPARE(loadImage(b.build()), 100);
    fbd_update_bits(11, 1);
    QCOMPARE(fbd_cycle_network(), qint16(1));
    QCOMPARE(FbdEngine::readExact(quint16(watched)), before);
    FBlock_t *record = fbd_get_block(nullptr, quint16(blockNo));
    if (retype) {
        FbdEngine::writeU16(record, FBlockTypeOffset, quint16(retype));
        QCOMPARE(fbd_cycle_network(), qint16(1));
    }
    FbdEngine::writeU16(record, field, quint16(value));
    QCOMPARE(fbd_cycle_network(), qint16(1));
    QCOMPARE(FbdEngine::readExact(quint16(watched)), after);
}

void TstEngineScan::editedGatesScanAsFreshLoad()
{
    // Gates 2, 4, ... 24 edited in place between scans (type among the gates,
    // HIGH and LOW; inputs 1-4 among the numbers 1-24, unconnected and constant
    // one; number to the odd one below or above, keeping the order) scan as the
    // same bytes loaded afresh: result, error block, blocks left and bit values.
    QRandomGenerator random(20261);
    const quint16 gates = 12;
    const auto anyType = [&random] { return quint16(1 + random.bounded(8)); };
    const auto anyInput = [&random, gates] {
        const quint32 k = random.bounded(2 * gates + 2);
        return k < 2 * gates ? quint16(k + 1) : k == 2 * gates ? quint16(0xFFFF) : quint16(0xFFFE);
    };
    for (int trial = 0; trial < 300; ++trial) {
        ImageBuilder b;
        for (quint16 n = 2; n <= 2 * gates; n += 2) {
            const int index = b.add(anyType(), n);
            for (int s = 1; s <= 4; ++s)
                b.in(index, s, anyInput());
        }
        clearValueMemory();
        QCOMPARE(loadImage(b.build()), 100);
        for (int edit = 0; edit < 6; ++edit) {
            fbd_cycle_network();
            const int i = int(random.bounded(gates));
            FBlock_t *record = vPLCMain.blocks[i];
            switch (random.bounded(4)) {
            case 0:
                FbdEngine::writeU16(record, FBlockTypeOffset, anyType());
                break;
            case 1:
                FbdEngine::writeU16(record, FBlockNumberOffset, quint16(2 * i + 1 + 2 * int(random.bounded(2))));
                break;
            default:
                FbdEngine::writeU16(record, FBlockSlotsOffset + 2 * int(random.bounded(4)), anyInput());
            }
        }
        ImageBuilder edited;
        for (int i = 0; i < gates; ++i) {
            const FBlock_t *record = vPLCMain.blocks[i];
            const int index = edited.add(record->fbdType, record->blockNo);
            for (int k = 0; k < vFbdCommonDefTable[record->fbdType].recordSize; ++k)
                edited.u8(index, k, reinterpret_cast<const quint8 *>(record)[k]);
        }
        const QByteArray bitsBefore(reinterpret_cast<const char *>(vFBDMemmoryBits), 4);
        const qint16 result = fbd_cycle_network();
        const quint16 left = vPLCMain.blocksToEvaluate;
        const quint16 errorBlock = result < 0 ? fbd_get_error_block() : 0;
        const QByteArray bits(reinterpret_cast<const char *>(vFBDMemmoryBits), 4);

        QCOMPARE(loadImage(edited.build()), 100);
        std::memcpy(vFBDMemmoryBits, bitsBefore.constData(), 4);
        const QByteArray what = QByteArray("trial ") + QByteArray::number(trial);
        QVERIFY2(fbd_cycle_network() == result, what);
        QVERIFY2(vPLCMain.blocksToEvaluate == left, what);
        QVERIFY2(result >= 0 || fbd_get_error_block() == errorBlock, what);
        QVERIFY2(QByteArray(reinterpret_cast<const char *>(vFBDMemmoryBits), 4) == bits, what);
    }
}

void TstEngineScan::marksAboveClearedBytesOutliveScan()
{
    // A scan clears the evaluated map only below number 6368: block 6370 finds
    // its own mark from the last scan and is skipped, until the map is cleared.
    ImageBuilder b;
    b.add(7, 6370);
    QCOMPARE(loadImage(b.build()), 100);
    vFBDEvaluatedMap[6370 >> 3] = 0;
    QCOMPARE(fbd_cycle_network(), qint16(1));
    QCOMPARE(fbd_cycle_network(), qint16(-112));
    QCOMPARE(fbd_get_error_block(), quint16(0xFFFF));
    QCOMPARE(vPLCMain.blocksToEvaluate, quint16(1));
    vFBDEvaluatedMap[6370 >> 3] = 0;
    QCOMPARE(fbd_cycle_network(), qint16(1));
}

void TstEngineScan::gateRewiredToWordReadsWord()
{
    // NOT 5 reads LOW 3, then is rewired to word flag 3000 (which copies 3001).
    ImageBuilder b;
    b.add(8, 3);
    b.in(b.add(1, 5), 1, 3);
    b.in(b.add(58, 3000), 1, 3001);
    QCOMPARE(loadImage(b.build()), 100);
    fbd_update_words(3001, 7);
    QCOMPARE(fbd_cycle_network(), qint16(1));
    QCOMPARE(fbd_get_bits(5), quint8(1));
    FbdEngine::writeU16(fbd_get_block(nullptr, 5), FBlockSlotsOffset, 3000);
    QCOMPARE(fbd_cycle_network(), qint16(2));
    QCOMPARE(fbd_get_bits(5), quint8(0));
}

void TstEngineScan::execBlockByPointer()
{
    ImageBuilder b;
    b.add(7, 10);
    QCOMPARE(loadImage(b.build()), 100);
    fbd_exec_block(nullptr, fbd_get_block(nullptr, 10));
    QCOMPARE(fbd_get_bits(10), quint8(1));
    fbd_exec_block(nullptr, nullptr);
}

QTEST_GUILESS_MAIN(TstEngineScan)
#include "tst_engine_scan.moc"
