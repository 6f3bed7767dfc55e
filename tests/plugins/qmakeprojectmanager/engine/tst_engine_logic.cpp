/*
 * Runs single logic blocks through written scan sequences and compares the output with the
 * expected digit after each scan. SourcedBlock wires the block's inputs to source values by a
 * letter string: b for a bit, w for a word, f for a float, l for a long, 1 for the constant one
 * and a dash for unconnected. Most tests hand the net to runSequence(), which loads it, sets the
 * sources, scans and compares; the rest do these steps themselves. Load once and then scan,
 * because edge-driven blocks remember their signal between scans.
 */
#include "imagebuilder.h"

#include "engine/fbdtrace.h"

#include <QtTest>

// Sequences are written as space-separated scans "inputs:output", one digit per
// input in the order of the block's inputs (a word input takes its digit as value).
class TstEngineLogic : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void gates_data();
    void gates();
    void sequences_data();
    void sequences();
    void registers_data();
    void registers();
    void registerTypes_data();
    void registerTypes();
    void outputCopiedToOwnNumber();
    void shiftWritesBack();
    void bitMerge();
    void ladderOr();
    void flags_data();
    void flags();

private:
    // Runs the scans of `sequence` and compares the output after each one.
    void runSequence(SourcedBlock &net, const QString &inputs, const QString &sequence, quint16 outputNo);
};

void TstEngineLogic::init()
{
    // Outputs survive a load, so a gate could otherwise pass on the result left by the previous
    // data row.
    clearValueMemory();
    FbdTrace::setSink([](const char *) {});
}

void TstEngineLogic::cleanupTestCase()
{
    FbdTrace::setSink(nullptr);
}

void TstEngineLogic::runSequence(SourcedBlock &net, const QString &inputs, const QString &sequence, quint16 outputNo)
{
    // The checks in this helper return from the helper only; a failure is recorded, but the
    // calling test carries on after the call.
    QCOMPARE(loadImage(net.builder.build()), 100);
    const QStringList scans = sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int s = 0; s < scans.size(); ++s) {
        const QStringList parts = scans[s].split(QLatin1Char(':'));
        QCOMPARE(parts.size(), 2);
        // The loop ends at the shorter of the two strings, so a gate without inputs can use an
        // empty digit group. A dash still takes up one digit, which keeps later digits in step
        // with their inputs.
        for (int i = 0; i < inputs.size() && i < parts[0].size(); ++i)
            SourcedBlock::set(inputs[i], i, parts[0][i].digitValue());
        QVERIFY(fbd_cycle_network() >= 0);
        // Longs are read as integers because a float cannot hold every value above 16777216
        // exactly.
        const double got = fbd_get_pathtype(outputNo) == FbdKindLong ? double(fbd_get_longs(outputNo))
                                                                      : double(fbd_get_analogs(outputNo));
        QVERIFY2(got == parts[1].toDouble(),
                 qPrintable(QStringLiteral("scan %1 (%2): got %3").arg(s + 1).arg(scans[s]).arg(got)));
    }
}

void TstEngineLogic::gates_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("values");
    QTest::addColumn<int>("expected");

    QTest::newRow("NOT 0") << 1 << "b" << "0" << 1;
    QTest::newRow("NOT 1") << 1 << "b" << "1" << 0;
    // An open input reads 0, and NOT turns that into 1.
    QTest::newRow("NOT unconnected") << 1 << "-" << "0" << 1;
    QTest::newRow("OR none") << 2 << "----" << "0000" << 0;
    QTest::newRow("OR one") << 2 << "bbbb" << "0010" << 1;
    QTest::newRow("OR constant") << 2 << "-1--" << "0000" << 1;
    QTest::newRow("NOR one") << 3 << "bbbb" << "0100" << 0;
    QTest::newRow("NOR none set") << 3 << "bb--" << "0000" << 1;
    QTest::newRow("NAND all") << 4 << "bbbb" << "1111" << 0;
    // Open inputs are left out of the result. If they counted as 0, this NAND would give 1.
    QTest::newRow("NAND wired pair") << 4 << "bb--" << "11" << 0;
    // With nothing connected there is no input that could be 0, so the AND is 1.
    QTest::newRow("AND none") << 5 << "----" << "" << 1;
    QTest::newRow("AND wired pair") << 5 << "bb--" << "11" << 1;
    QTest::newRow("AND wired pair off") << 5 << "bb--" << "10" << 0;
    QTest::newRow("AND all but one") << 5 << "bbbb" << "1101" << 0;
    // XOR is 1 for an odd number of set inputs: three give 1, two in the next row give 0.
    QTest::newRow("XOR three") << 6 << "bbbb" << "1110" << 1;
    QTest::newRow("XOR two") << 6 << "bbbb" << "1010" << 0;
    QTest::newRow("XOR none") << 6 << "----" << "" << 0;
    QTest::newRow("HIGH") << 7 << "" << "" << 1;
    QTest::newRow("LOW") << 8 << "" << "" << 0;
}

void TstEngineLogic::gates()
{
    QFETCH(int, type);
    QFETCH(QString, inputs);
    QFETCH(QString, values);
    QFETCH(int, expected);
    SourcedBlock net(quint16(type), 10, inputs);
    // LOW has to write its 0. Starting from 1 makes a block that writes nothing fail, and the load
    // inside runSequence() keeps this preset.
    if (type == 8)
        fbd_update_bits(10, 1);
    runSequence(net, inputs, values + QLatin1Char(':') + QString::number(expected), 10);
}

void TstEngineLogic::sequences_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("slot2");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("sequence");

    // Edge gate: 1 signal, 2 edge select, 3 cycle type, 4 reset. The first scan only
    // remembers the signal.
    QTest::newRow("edge rising continuous") << 0 << 0x8000 << -1 << "b--b"
        << "1000:0 0000:0 1000:1 0000:1 1000:1 1001:0 1000:0 0000:0 1000:1";
    // Option 0 selects the falling edge. The output then stays on until reset, and the high signal
    // after the reset does not bring it back; the next fall does.
    QTest::newRow("edge falling continuous") << 0 << 0 << -1 << "b--b"
        << "1000:0 0000:1 1000:1 0001:0 1000:0 0000:1";
    // Both directions trigger here, and the output lasts a single scan: it is on at the change and
    // off again when the signal holds.
    QTest::newRow("edge either, one scan") << 0 << 0x6000 << -1 << "b--b"
        << "0000:0 1000:1 1000:0 0000:1 0000:0 1000:1 0000:0";
    // Input 2, when connected, overrides the options: its value 2 selects either edge although
    // 0x8000 stands for rising.
    QTest::newRow("edge select input 2 = 2") << 0 << 0x8000 << -1 << "bwbb"
        << "0200:0 1200:1 1201:0 0200:1";
    // Input 2 = 1 selects rising although the options say falling. Input 3 = 1 limits the output
    // to one scan; with 0, as in the last two scans, it stays on.
    QTest::newRow("edge select input 1 rising, cycle input") << 0 << 0 << -1 << "bwb-"
        << "0110:0 1110:1 1110:0 0110:0 1100:1 0100:1";
    // A rise that happens during reset is lost. The signal must fall and rise again after the
    // reset to switch the output on.
    QTest::newRow("edge reset holds off") << 0 << 0x8000 << -1 << "b--b"
        << "0000:0 1001:0 0001:0 1001:0 0000:0 1000:1";
    QTest::newRow("edge first scan high") << 0 << 0x8000 << -1 << "b--b"
        << "1000:0 1000:0 0000:0 1000:1";

    // Impulse relay: 1 trigger, 2 set, 3 reset.
    QTest::newRow("impulse toggles") << 43 << 0 << -1 << "bbb"
        << "100:0 000:0 100:1 100:1 000:1 100:0 000:0 100:1 010:1 011:0 110:1 100:1 000:1 100:0";

    // Custom gate: truth table in output slot 2.
    QTest::newRow("custom 0x8000") << 105 << 0 << 0x8000 << "bbbb"
        << "1111:1 1110:0 0111:0 0000:0 1111:1";
    // The inputs form a bit number with input 1 as the lowest bit. 1010 sets inputs 1 and 3, so 1
    // + 4 = 5 picks bit 5, which is the one set in 0x0020. 1011 adds 8 and picks bit 13, which is
    // clear.
    QTest::newRow("custom bit 5") << 105 << 0 << 0x0020 << "bbbb"
        << "1010:1 1000:0 0010:0 1011:0";
    // Open inputs 2 and 4 add nothing: 1000 picks bit 1 and gives 1, while 1010 picks bit 5 and
    // gives 0.
    QTest::newRow("custom unconnected count 0") << 105 << 0 << 0x0002 << "b-b-"
        << "1000:1 1010:0 0000:0";
}

void TstEngineLogic::sequences()
{
    QFETCH(int, type);
    QFETCH(int, options);
    QFETCH(int, slot2);
    QFETCH(QString, inputs);
    QFETCH(QString, sequence);
    SourcedBlock net(quint16(type), 10, inputs);
    net.builder.options(net.index, quint16(options));
    // A negative slot2 leaves output slot 2 as the builder made it; the custom gate alone gets a
    // truth table there.
    if (slot2 >= 0)
        net.builder.out(net.index, 2, quint16(slot2));
    runSequence(net, inputs, sequence, 10);
}

void TstEngineLogic::registers_data()
{
    QTest::addColumn<int>("edgeType");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("sequence");

    // Word register: 1 source word, 2 trigger; initial value 7.
    QTest::newRow("0 while high") << 0 << "wb" << "10:7 21:2 31:3 40:3 51:5";
    QTest::newRow("1 while low") << 1 << "wb" << "11:7 20:2 30:3 41:3";
    // The source word is taken over at the moment the trigger rises: 21 stores 2, and 31 keeps it
    // because the trigger was already high.
    QTest::newRow("2 rising edge") << 2 << "wb" << "10:7 21:2 31:2 40:2 51:5 61:5";
    QTest::newRow("3 falling edge") << 3 << "wb" << "11:7 20:2 30:2 41:2 50:5";
    // Both directions count. The first scan stores nothing, 21 rises and stores 2, 31 holds, 40
    // falls and stores 4.
    QTest::newRow("4 any change") << 4 << "wb" << "10:7 21:2 31:2 40:4 50:4";
    QTest::newRow("5 never") << 5 << "wb" << "11:7 20:7 31:7";
    // An open trigger reads 0, so "while low" copies the source on each scan, and type 0 in the
    // next row does not copy at all.
    QTest::newRow("no trigger, type 1") << 1 << "w-" << "10:1 20:2";
    QTest::newRow("no trigger, type 0") << 0 << "w-" << "10:7 20:7";
    // Without a source the register keeps its initial 7 even while the trigger is high, instead of
    // storing 0.
    QTest::newRow("no source") << 0 << "-b" << "01:7 01:7";
}

void TstEngineLogic::registers()
{
    QFETCH(int, edgeType);
    QFETCH(QString, inputs);
    QFETCH(QString, sequence);
    SourcedBlock net(11, 3000, inputs);
    // The initial value is a word at +12, so the edge type follows at +14.
    net.builder.u16(net.index, 12, 7).u8(net.index, 14, quint8(edgeType));
    runSequence(net, inputs, sequence, 3000);
}

void TstEngineLogic::registerTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("blockNo");
    QTest::addColumn<int>("edgeOffset");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("sequence");

    QTest::newRow("binary") << 94 << 10 << 14 << "bb" << "10:0 11:1 00:1 01:0";
    // Float and long registers hold a 4-byte initial value at +12, which moves the edge type to
    // +16.
    QTest::newRow("analog") << 42 << 5000 << 16 << "fb" << "30:0 31:3 40:3 41:4";
    QTest::newRow("long") << 68 << 6000 << 16 << "lb" << "30:0 31:3 90:3 91:9";
}

void TstEngineLogic::registerTypes()
{
    QFETCH(int, type);
    QFETCH(int, blockNo);
    QFETCH(int, edgeOffset);
    QFETCH(QString, inputs);
    QFETCH(QString, sequence);
    SourcedBlock net(quint16(type), quint16(blockNo), inputs);
    net.builder.u8(net.index, edgeOffset, 2);
    runSequence(net, inputs, sequence, quint16(blockNo));
}

void TstEngineLogic::outputCopiedToOwnNumber()
{
    SourcedBlock net(5, 10, QStringLiteral("bb"));
    // Output slot 1 names a second target. The result goes to 20 as well as to the block's own
    // number 10.
    net.builder.out(net.index, 1, 20);
    QCOMPARE(loadImage(net.builder.build()), 100);
    SourcedBlock::set(QLatin1Char('b'), 0, 1);
    SourcedBlock::set(QLatin1Char('b'), 1, 1);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_bits(20), quint8(1));
    QCOMPARE(fbd_get_bits(10), quint8(1));
}

void TstEngineLogic::shiftWritesBack()
{
    // Shift: 1 value word, 2 load, 3 direction, 4 clock.
    SourcedBlock net(61, 3000, QStringLiteral("wb-b"));
    // The first rising clock with load set takes over 8. Each later rise halves it, 4, 2, 1 and
    // then 0, while a clock that stays high changes nothing.
    runSequence(net, QStringLiteral("wb-b"), QStringLiteral("8100:0 8101:8 8000:8 8001:4 8000:4 8001:2 8001:2 8000:2 8001:1 8000:1 8001:0"), 3000);

    SourcedBlock left(61, 3000, QStringLiteral("wbbb"));
    left.builder.options(left.index, 0x2000);
    QCOMPARE(loadImage(left.builder.build()), 100);
    // Input 1 is left out on purpose: setting 3100 before each scan would hide what the block
    // writes back to it.
    auto scan = [](int load, int dir, int clock) {
        fbd_update_bits(101, quint16(load));
        fbd_update_bits(102, quint16(dir));
        fbd_update_bits(103, quint16(clock));
        return fbd_cycle_network();
    };
    fbd_update_words(3100, 3);
    QVERIFY(scan(0, 1, 0) >= 0); // the first scan only remembers the clock
    QVERIFY(scan(1, 1, 1) >= 0);
    QCOMPARE(fbd_get_words(3000), quint16(3));
    QVERIFY(scan(0, 1, 0) >= 0);
    QVERIFY(scan(0, 1, 1) >= 0);
    QCOMPARE(fbd_get_words(3000), quint16(6));
    QCOMPARE(fbd_get_words(3100), quint16(6)); // written back to input 1's block
    // The next shift starts from the block's own word, so it can be changed here. 0x8001 shifted
    // left is 0x10002; the top bit is lost and does not return at the bottom, leaving 2.
    fbd_update_words(3000, 0x8001);
    QVERIFY(scan(0, 1, 0) >= 0);
    QVERIFY(scan(0, 1, 1) >= 0);
    QCOMPARE(fbd_get_words(3000), quint16(2));
}

void TstEngineLogic::bitMerge()
{
    SourcedBlock net(62, 3000, QStringLiteral("bbbbbbb-"));
    // Input 1 is the lowest bit, so inputs 2 and 7 give 2 + 64 = 66. The open eighth input counts
    // as 0, which makes 127 the highest result here.
    runSequence(net, QStringLiteral("bbbbbbb-"), QStringLiteral("1000000:1 0100001:66 1111111:127 0000000:0"), 3000);
}

void TstEngineLogic::ladderOr()
{
    QString inputs(16, QLatin1Char('-'));
    inputs[0] = QLatin1Char('b');
    // Only the first and the last of the 16 inputs are wired, so the check on source 115 proves
    // that the block reads as far as its last slot.
    inputs[15] = QLatin1Char('b');
    SourcedBlock net(133, 10, inputs);
    QCOMPARE(loadImage(net.builder.build()), 100);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_bits(10), quint8(0));
    fbd_update_bits(115, 1);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_bits(10), quint8(1));
}

void TstEngineLogic::flags_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("blockNo");
    QTest::addColumn<QString>("inputs");
    // The column is double, because a float could not carry 16777217 into the test.
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");

    QTest::newRow("bit") << 57 << 10 << "w" << 2.0 << 1.0;
    QTest::newRow("word from float") << 58 << 3000 << "f" << 7.9 << 7.0;
    QTest::newRow("analog from word") << 59 << 5000 << "w" << 300.0 << 300.0;
    // The long passes through a float with 24 significant bits, so 2^24 + 1 comes out as 2^24.
    // Smaller values, as in the next row, stay exact.
    QTest::newRow("long through float") << 106 << 6000 << "l" << 16777217.0 << 16777216.0;
    QTest::newRow("long small") << 106 << 6000 << "l" << -12345.0 << -12345.0;
}

void TstEngineLogic::flags()
{
    QFETCH(int, type);
    QFETCH(int, blockNo);
    QFETCH(QString, inputs);
    QFETCH(double, in);
    QFETCH(double, out);
    SourcedBlock net(quint16(type), quint16(blockNo), inputs);
    QCOMPARE(loadImage(net.builder.build()), 100);
    SourcedBlock::set(inputs[0], 0, in);
    QVERIFY(fbd_cycle_network() >= 0);
    QVERIFY(fbd_cycle_network() >= 0);
    const quint16 n = quint16(blockNo);
    const double got = fbd_get_pathtype(n) == FbdKindLong ? double(fbd_get_longs(n)) : double(fbd_get_analogs(n));
    QCOMPARE(got, out);
}

QTEST_GUILESS_MAIN(TstEngineLogic)
#include "tst_engine_logic.moc"
