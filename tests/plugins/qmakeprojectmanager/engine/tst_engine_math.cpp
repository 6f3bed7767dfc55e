/*
 * Checks the arithmetic, comparison, ramp, multiplexer, calibrator and change detector blocks
 * against tables of inputs and expected outputs. Most tests fetch a row and pass it to runBlock(),
 * which builds a net around one block, sets its record fields, loads it and plays the sequence
 * with runTimed(). Time comes from testClock() through a hook installed once in initTestCase(),
 * and init() sets it back to 1000 along with clearing value memory. The results stay in value
 * memory after runBlock(), so some tests read or change blocks there and scan again.
 */
#include "imagebuilder.h"

#include "engine/fbdtrace.h"
#include "platform/millisecondclock.h"

#include <QtTest>

// Sequences: "ms/inputs:output" tokens (see runTimed); fields: see applyFields.
class TstEngineMath : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void wordMath_data();
    void wordMath();
    void longMath_data();
    void longMath();
    void indirectAccess();
    void writeBack_data();
    void writeBack();
    void enableEdge();
    void comparators_data();
    void comparators();
    void analog_data();
    void analog();
    void ramp_data();
    void ramp();
    void multiplexers_data();
    void multiplexers();
    void pointCalibrator_data();
    void pointCalibrator();
    void changeDetector_data();
    void changeDetector();

private:
    // The block number also picks the kind of the output: these tests use 10 for bits, 3000 for
    // words, 5000 for analogs and 6000 for longs.
    void runBlock(int type, int blockNo, int options, const QString &fields, const QString &inputs,
                  const QString &sequence, const QVector<quint16> &extra = {});
};

void TstEngineMath::initTestCase()
{
    // The hook reads testClock() at each call, so a test moves the engine's time by changing that
    // value, with no real waiting.
    MillisecondClock::setHook([] { return testClock(); });
}

void TstEngineMath::init()
{
    clearValueMemory();
    // The ramp sequences begin at 1000 ms, matching this start value.
    testClock() = 1000;
    // Trace text is dropped here; none of these tests look at it.
    FbdTrace::setSink([](const char *) {});
}

void TstEngineMath::cleanupTestCase()
{
    MillisecondClock::clearHook();
    FbdTrace::setSink(nullptr);
}

// Options and fields must be set before build(), since the image is made from the builder's
// records. Both checks return from this helper only: an image that does not load is not run, but
// the calling test goes on.
void TstEngineMath::runBlock(int type, int blockNo, int options, const QString &fields, const QString &inputs,
                             const QString &sequence, const QVector<quint16> &extra)
{
    SourcedBlock net(quint16(type), quint16(blockNo), inputs, extra);
    net.builder.options(net.index, quint16(options));
    applyFields(net.builder, net.index, fields);
    QCOMPARE(loadImage(net.builder.build()), 100);
    // blockNo is passed on as the output to compare with the number after each colon.
    const QString error = runTimed(inputs, sequence, quint16(blockNo), 1e-4);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TstEngineMath::wordMath_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("sequence");

    // Word math: +14 B when input 2 is unconnected, +16 operation.
    QTest::newRow("0 add wraps") << 0 << "" << "ww" << "65535,1:0 3,4:7";
    QTest::newRow("1 subtract") << 1 << "" << "ww" << "3,5:65534";
    QTest::newRow("2 multiply") << 2 << "" << "ww" << "300,300:24464";
    // Dividing by 0 gives 0, as does the modulo in operation 16.
    QTest::newRow("3 divide") << 3 << "" << "ww" << "7,2:3 7,0:0";
    QTest::newRow("4 and") << 4 << "" << "ww" << "12,10:8";
    QTest::newRow("5 or") << 5 << "" << "ww" << "12,10:14";
    QTest::newRow("6 xor") << 6 << "" << "ww" << "12,10:6";
    // The count is taken modulo 32, not 16: 33 shifts by 1 and gives 2, while 16 pushes the bit
    // out of the word and gives 0.
    QTest::newRow("7 shift left mod 32") << 7 << "" << "ww" << "1,33:2 1,16:0";
    QTest::newRow("8 shift right") << 8 << "" << "ww" << "32768,15:1";
    QTest::newRow("9 bit") << 9 << "" << "ww" << "8,3:1 8,2:0";
    QTest::newRow("10 low bit") << 10 << "" << "ww" << "5,1:1 6,1:0";
    // The output equals that of operation 10; the shift only shows when the result is written back
    // to input 1, see writeBack_data().
    QTest::newRow("11 low bit, shift right") << 11 << "" << "ww" << "5,1:1 6,1:0";
    QTest::newRow("12 top bit") << 12 << "" << "ww" << "32768,1:1 16384,1:0";
    QTest::newRow("13 top bit, shift right") << 13 << "" << "ww" << "32768,1:1 16384,1:0";
    QTest::newRow("14 value") << 14 << "" << "ww" << "1234,9:1234";
    // The result is the bit's value, not its position: 4 and 6 differ in bit 1, giving 2. Equal
    // operands give 0.
    QTest::newRow("15 lowest differing bit") << 15 << "" << "ww" << "4,6:2 5,5:0 0,1:1";
    QTest::newRow("16 modulo") << 16 << "" << "ww" << "7,3:1 7,0:0";
    // Field 14 holds the bit number and B says whether to set or clear it: 0 with B = 1 becomes 8,
    // and 15 with B = 0 becomes 7.
    QTest::newRow("17 set bit 3") << 17 << "14=3" << "ww" << "0,1:8 15,0:7";
    // A bit number above 15 leaves A as it is.
    QTest::newRow("17 bit beyond 15") << 17 << "14=20" << "ww" << "5,1:5";
    // With input 2 unconnected, field 14 serves twice: as the bit number 3 and as a non-zero B, so
    // the bit is set.
    QTest::newRow("17 B from field") << 17 << "14=3" << "w-" << "0:8";
    QTest::newRow("19 max") << 19 << "" << "ww" << "3,9:9";
    QTest::newRow("20 min") << 20 << "" << "ww" << "3,9:3";
    // A is the low byte and B the high one: 1 + 2 * 256 = 513.
    QTest::newRow("21 byte pair") << 21 << "" << "ww" << "1,2:513";
    QTest::newRow("23 word has none") << 23 << "" << "ww" << "1,2:0";
    QTest::newRow("B from field") << 0 << "14=40" << "w-" << "2:42";
}

void TstEngineMath::wordMath()
{
    QFETCH(int, op);
    QFETCH(QString, fields);
    QFETCH(QString, inputs);
    QFETCH(QString, sequence);
    runBlock(51, 3000, 0, fields + QStringLiteral(" 16=") + QString::number(op), inputs, sequence);
}

void TstEngineMath::longMath_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("sequence");

    // Long math: +14 B when input 2 is unconnected, +18 operation.
    QTest::newRow("0 add wraps") << 0 << "" << "ll" << "2147483647,1:-2147483648";
    QTest::newRow("1 subtract") << 1 << "" << "ll" << "3,5:-2";
    QTest::newRow("2 multiply") << 2 << "" << "ll" << "-300,300:-90000";
    // Division cuts towards zero, so -7 / 2 is -3. The minimum divided by -1 does not fit 32 bits
    // and must come back as the minimum.
    QTest::newRow("3 divide") << 3 << "" << "ll" << "-7,2:-3 7,0:0 -2147483648,-1:-2147483648";
    // The sign is kept while shifting, unlike the word operation, where 32768 shifted right by 15
    // is 1.
    QTest::newRow("8 arithmetic shift") << 8 << "" << "ll" << "-8,1:-4";
    QTest::newRow("9 bit") << 9 << "" << "ll" << "-1,31:1";
    QTest::newRow("12 sign") << 12 << "" << "ll" << "-5,1:1 5,1:0";
    QTest::newRow("10 low bit") << 10 << "" << "ll" << "-3,1:1 2,1:0";
    QTest::newRow("11 low bit") << 11 << "" << "ll" << "-3,40:1";
    QTest::newRow("13 sign") << 13 << "" << "ll" << "-1,1:1";
    // The same number gives the plain value in word math, where there is no sign to drop.
    QTest::newRow("14 absolute") << 14 << "" << "ll" << "-5,0:5 5,0:5";
    QTest::newRow("6 xor") << 6 << "" << "ll" << "-1,1:-2";
    // A count of 32 wraps to 0 and leaves 1 unchanged.
    QTest::newRow("7 shift left") << 7 << "" << "ll" << "1,31:-2147483648 1,32:1";
    QTest::newRow("20 min") << 20 << "" << "ll" << "-3,-9:-9";
    QTest::newRow("15 lowest differing bit") << 15 << "" << "ll" << "4,6:2";
    // The remainder takes the sign of A: -7 = -2 * 3 - 1.
    QTest::newRow("16 modulo") << 16 << "" << "ll" << "-7,3:-1 7,0:0";
    QTest::newRow("17 set bit") << 17 << "l14=3" << "l-" << "0:8";
    // Bit numbers stop at 15 here as well, so 20 changes nothing although a long has 32 bits.
    QTest::newRow("17 only 16 bits") << 17 << "l14=20" << "l-" << "0:0";
    QTest::newRow("19 max") << 19 << "" << "ll" << "-3,-9:-3";
    // A fills the low 16 bits and B the high ones: 1 + 2 * 65536 = 131073.
    QTest::newRow("21 word pair") << 21 << "" << "ll" << "1,2:131073";
    // The low 16 bits are read as a signed word, so 65535 becomes -1.
    QTest::newRow("23 signed word") << 23 << "" << "ll" << "65535,0:-1 32767,0:32767";
    QTest::newRow("unknown op") << 30 << "" << "ll" << "1,1:0";
    QTest::newRow("B from field") << 1 << "l14=-10" << "l-" << "5:15";
}

void TstEngineMath::longMath()
{
    QFETCH(int, op);
    QFETCH(QString, fields);
    QFETCH(QString, inputs);
    QFETCH(QString, sequence);
    runBlock(69, 6000, 0, fields + QStringLiteral(" 18=") + QString::number(op), inputs, sequence);
}

// Each part loads a block that takes another block's number from its second input, then points it
// at a real block and at numbers out of range. An out-of-range read gives 0; an out-of-range write
// still passes A to the output.
void TstEngineMath::indirectAccess()
{
    // Word 18 reads and 22 writes the block number in B; out-of-range numbers
    // are never touched.
    runBlock(51, 3000, 0, QStringLiteral("16=18"), QStringLiteral("ww"), QStringLiteral(":0"), {3050});
    fbd_update_words(3050, 4242);
    // Index 1 is the second input, B.
    SourcedBlock::set(QLatin1Char('w'), 1, 3050);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_words(3000), quint16(4242));
    SourcedBlock::set(QLatin1Char('w'), 1, 65000);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_words(3000), quint16(0));

    runBlock(69, 6000, 0, QStringLiteral("18=22"), QStringLiteral("ll"), QStringLiteral("77,5050:77"));
    QCOMPARE(fbd_get_analogs(5050), 77.0f);
    SourcedBlock::set(QLatin1Char('l'), 1, -5);
    // Only the scan's success is checked for the negative block number.
    QVERIFY(fbd_cycle_network() >= 0);

    // Written before the load, so the first step below also relies on loading an image leaving
    // value memory alone.
    fbd_update_analogs(5050, 2.5f);
    runBlock(26, 5000, 0, QStringLiteral("24=13"), QStringLiteral("ff"), QStringLiteral("0,5050:2.5 0,40100:0 0,70000:0"));
    runBlock(26, 5000, 0, QStringLiteral("24=16"), QStringLiteral("ff"), QStringLiteral("1.5,3050:1.5 1.5,40100:1.5"));
    // The word target keeps only the whole part of 1.5, while the block's own output stayed at
    // 1.5.
    QCOMPARE(fbd_get_words(3050), quint16(1));
}

// Each row has a single step, because the block changes its own input: scanning the word add twice
// would give 7 instead of 6.
void TstEngineMath::writeBack_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("blockNo");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<double>("inputAfter");

    QTest::newRow("word add") << 51 << 3000 << "16=0" << "ww" << "5,1:6" << 6.0;
    // The low bit of 5 goes to the output and the rest, 5 >> 1 = 2, goes back to input 1.
    QTest::newRow("word shift out low bit") << 51 << 3000 << "16=11" << "ww" << "5,1:1" << 2.0;
    // -2147483647 is 0x80000001: the sign bit goes to the output and the left shift leaves 2.
    QTest::newRow("long shift out sign") << 69 << 6000 << "18=12" << "ll" << "-2147483647,1:1" << 2.0;
    QTest::newRow("analog multiply") << 26 << 5000 << "24=2" << "ff" << "1.5,2:3" << 3.0;
}

void TstEngineMath::writeBack()
{
    QFETCH(int, type);
    QFETCH(int, blockNo);
    QFETCH(QString, fields);
    QFETCH(QString, inputs);
    QFETCH(QString, sequence);
    QFETCH(double, inputAfter);
    // Option 0x2000 turns on the write-back to the block connected to input 1.
    runBlock(type, blockNo, 0x2000, fields, inputs, sequence);
    const quint16 input1 = SourcedBlock::source(inputs[0], 0);
    // Longs are read as longs because a float cannot hold every 32-bit value exactly.
    const double got = fbd_get_pathtype(input1) == FbdKindLong ? double(fbd_get_longs(input1)) : double(fbd_get_analogs(input1));
    QCOMPARE(got, inputAfter);
}

void TstEngineMath::enableEdge()
{
    // Option bit 14: word math runs once per rising edge of input 3.
    runBlock(51, 3000, 0x4000, QStringLiteral("16=0"), QStringLiteral("wwb"),
             QStringLiteral("1,1,0:0 1,1,1:2 5,1,1:2 5,1,0:2 5,1,1:6"));
    // Point calibrator: enable input 6.
    runBlock(102, 5000, 0x4000, QStringLiteral("f28=1 f32=1"), QStringLiteral("f----b"),
             QStringLiteral("3,0,0,0,0,0:0 3,0,0,0,0,1:3 4,0,0,0,0,1:3 4,0,0,0,0,0:3 4,0,0,0,0,1:4"));
}

void TstEngineMath::comparators_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("sequence");

    // Inputs A, B, C, enable. Word: +16 B, +18 C, +20 mode; long: +16, +20, +24;
    // analog: +16, +20, +24.
    QTest::newRow("word 0 between") << 16 << "20=0" << "wwwb" << "5,1,9,1:1 9,1,9,1:0";
    QTest::newRow("word 1 greater") << 16 << "20=1" << "wwwb" << "5,1,0,1:1 1,1,0,1:0";
    QTest::newRow("word 2 less") << 16 << "20=2" << "wwwb" << "0,1,0,1:1";
    // 3 lies between 1 and 5 and gives 0, while 0 and 6 lie beyond the limits and give 1.
    QTest::newRow("word 3 outside") << 16 << "20=3" << "wwwb" << "0,1,5,1:1 3,1,5,1:0 6,1,5,1:1";
    QTest::newRow("word 4 equal") << 16 << "20=4" << "wwwb" << "4,4,0,1:1";
    QTest::newRow("word 5 at most") << 16 << "20=5" << "wwwb" << "4,4,0,1:1 5,4,0,1:0";
    QTest::newRow("word 6 at least") << 16 << "20=6" << "wwwb" << "4,4,0,1:1 3,4,0,1:0";
    QTest::newRow("word 7 differs") << 16 << "20=7" << "wwwb" << "4,4,0,1:0 3,4,0,1:1";
    QTest::newRow("word 8 unknown") << 16 << "20=8" << "wwwb" << "4,4,0,1:0";
    // In the second step A is no longer greater, but with the enable at 0 the output keeps its 1
    // until the block is enabled again.
    QTest::newRow("word disabled keeps") << 16 << "20=1" << "wwwb" << "5,1,0,1:1 0,1,0,0:1 0,1,0,1:0";
    // The values given for the unconnected B and C inputs have no effect; the fields 2 and 8 are
    // the limits.
    QTest::newRow("word fields") << 16 << "20=0 16=2 18=8" << "w--b" << "5,0,0,1:1 9,0,0,1:0";
    // An unconnected enable counts as off: 4 is at least 4, yet the output stays 0.
    QTest::newRow("word unconnected enable") << 16 << "20=6" << "ww--" << "4,4:0";
    QTest::newRow("long signed") << 70 << "24=2" << "lllb" << "-5,3,0,1:1 5,-3,0,1:0";
    QTest::newRow("long fields") << 70 << "24=0 l16=-10 l20=10" << "l--b" << "-5,0,0,1:1 10,0,0,1:0";
    QTest::newRow("analog between") << 25 << "24=0 f16=1.5 f20=2.5" << "f--b" << "2,0,0,1:1 2.5,0,0,1:0";
    QTest::newRow("analog equal") << 25 << "24=4" << "ffb1" << "0.25,0.25:1";
}

void TstEngineMath::comparators()
{
    QFETCH(int, type);
    QFETCH(QString, fields);
    QFETCH(QString, inputs);
    QFETCH(QString, sequence);
    runBlock(type, 10, 0, fields, inputs, sequence);
}

void TstEngineMath::analog_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("sequence");

    // Analog record: +16 user0, +20 user1, +24 operation.
    QTest::newRow("slope calibrator") << 24 << "f16=3 f20=1" << "f" << "2:7 -1:-2";
    QTest::newRow("math 0 add") << 26 << "24=0" << "ff" << "1.5,2:3.5";
    QTest::newRow("math 1 subtract") << 26 << "24=1" << "ff" << "1.5,2:-0.5";
    QTest::newRow("math 2 multiply") << 26 << "24=2" << "ff" << "1.5,2:3";
    QTest::newRow("math 3 divide") << 26 << "24=3" << "ff" << "3,2:1.5 3,0:0";
    QTest::newRow("math 4 absolute") << 26 << "24=4" << "ff" << "-3,0:3";
    QTest::newRow("math 5 zero") << 26 << "24=5" << "ff" << "3,1:0";
    // Input 3 picks A when it is 1 and B when it is 0.
    QTest::newRow("math 6 select") << 26 << "24=6" << "ffb" << "3,4,1:3 3,4,0:4";
    QTest::newRow("math 14 max") << 26 << "24=14" << "ff" << "3,4:4";
    QTest::newRow("math 15 min") << 26 << "24=15" << "ff" << "3,4:3";
    QTest::newRow("math 17 signed word") << 26 << "24=17" << "wf" << "65534,0:-2";
    QTest::newRow("math unknown") << 26 << "24=9" << "ff" << "3,4:0";
    QTest::newRow("math B field") << 26 << "24=0 f16=0.5" << "f-" << "1:1.5";
    // The output turns on above 20 and off below 10. Anything from 10 to 20 keeps the last state,
    // so 15 gives 0 on the way up and 1 on the way down, and exactly 10 still holds.
    QTest::newRow("hysteresis") << 27 << "f16=10 f20=20" << "f" << "5:0 15:0 21:1 15:1 10:1 9:0";
}

void TstEngineMath::analog()
{
    QFETCH(int, type);
    QFETCH(QString, fields);
    QFETCH(QString, inputs);
    QFETCH(QString, sequence);
    // Type 27 has a bit output, so it is placed at block 10 (5000 - 4990); the other types stay at
    // 5000.
    runBlock(type, 5000 + (type == 27 ? -4990 : 0), 0, fields, inputs, sequence);
}

void TstEngineMath::ramp_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("sequence");

    // Ramp: 1 Strt/Stp, 2 Reset, 3 start, 4 stop, 5 time; +18 time, +30 start, +34 stop.
    QTest::newRow("0 to 100 in 1 s") << "l18=1000 f30=0 f34=100" << "bb"
        << "1000/1,0:0 1500/1,0:50 2000/1,0:100 2500/1,0:100 3000/0,1:0";
    // Time passing up to a scan with input 1 at 0 is not counted: from 1200 to 1800 the value
    // stays 20. The scan at 1900 adds only the 100 ms since 1800, which is 10.
    QTest::newRow("pause keeps value") << "l18=1000 f30=0 f34=100" << "bb"
        << "1000/1,0:0 1200/1,0:20 1300/0,0:20 1800/0,0:20 1900/1,0:30";
    // A stop value below the start value ramps down: after 50 of 100 ms, 10 has fallen to 5, and
    // it does not go below 0.
    QTest::newRow("downwards") << "l18=100 f30=10 f34=0" << "bb"
        << "1000/1,0:10 1050/1,0:5 1200/1,0:0 1300/1,0:0";
    QTest::newRow("inputs replace fields") << "" << "bbffl"
        << "1000/1,0,0,10,100:0 1050/1,0,0,10,100:5 1200/1,0,0,10,100:10";
}

void TstEngineMath::ramp()
{
    QFETCH(QString, fields);
    QFETCH(QString, inputs);
    QFETCH(QString, sequence);
    runBlock(36, 5000, 0, fields, inputs, sequence);
}

void TstEngineMath::multiplexers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("blockNo");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("sequence");

    // The two bits form the index, the first one worth 1 and the second worth 2. Index 1 selects
    // the unconnected second input, so field 24 supplies 7.5 rather than the 0 in the sequence.
    QTest::newRow("quart") << 55 << 5000 << "f24=7.5" << "f-ffbb"
        << "1,0,3,4,0,0:1 1,0,3,4,1,0:7.5 1,0,3,4,0,1:3 1,0,3,4,1,1:4";
    QTest::newRow("dual word") << 91 << 3000 << "" << "wwb" << "1,2,0:1 1,2,1:2";
    // 70000 does not fit 16 bits, so this needs the long path all the way through.
    QTest::newRow("dual long") << 92 << 6000 << "" << "llb" << "-1,70000,1:70000";
    QTest::newRow("dual analog") << 93 << 5000 << "" << "ffb" << "0.5,2,0:0.5";
}

void TstEngineMath::multiplexers()
{
    QFETCH(int, type);
    QFETCH(int, blockNo);
    QFETCH(QString, fields);
    QFETCH(QString, inputs);
    QFETCH(QString, sequence);
    runBlock(type, blockNo, 0, fields, inputs, sequence);
}

void TstEngineMath::pointCalibrator_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("sequence");

    // +20 x1, +24 y1, +28 x2, +32 y2; inputs 2-5 overwrite them.
    QTest::newRow("line") << "f20=0 f24=0 f28=10 f32=100" << "f" << "5:50 -1:-10";
    // The slope is (100 - 20) / (20 - 4) = 5, so 12 gives 20 + 8 * 5 = 60.
    QTest::newRow("offset line") << "f20=4 f24=20 f28=20 f32=100" << "f" << "4:20 12:60";
    QTest::newRow("points from inputs") << "" << "fffff" << "5,0,0,10,20:10";
    // Both points have x = 2, so no slope exists; the output is left at its initial 0 instead of
    // dividing by zero.
    QTest::newRow("equal x keeps output") << "f20=2 f24=0 f28=2 f32=5" << "f" << "3:0 4:0";
}

void TstEngineMath::pointCalibrator()
{
    QFETCH(QString, fields);
    QFETCH(QString, inputs);
    QFETCH(QString, sequence);
    runBlock(102, 5000, 0, fields, inputs, sequence);
}

void TstEngineMath::changeDetector_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("sequence");

    // +12 method (1 = percent), +14 level.
    QTest::newRow("bit") << "" << "b" << "0:0 1:1 1:0 0:1";
    QTest::newRow("word any change") << "" << "w" << "0:0 5:1 5:0 4:1";
    // The change must exceed the level, and it is measured from the value at the last detection,
    // not from the previous scan. From 0, 3 is not enough but 4 is; from 4, 6 is not enough but 8
    // is.
    QTest::newRow("word level 3") << "f14=3" << "w" << "3:0 4:1 6:0 8:1";
    // The percentage is taken of the last detected value: 110 is exactly 10 % above 100 and gives
    // 0, while 111 gives 1. Then 100 is 11 away, less than 10 % of 111, which is 11.1.
    QTest::newRow("long percent") << "12=1 f14=10" << "l" << "100:1 105:0 110:0 111:1 100:0";
    QTest::newRow("float level") << "f14=0.5" << "f" << "1:1 1.2:0 1.6:1 1.2:0";
    // With input 2 connected the level is 5: 14 is 4 away from 10 and gives 0, 16 is 6 away and
    // gives 1.
    QTest::newRow("level from input") << "" << "wf" << "10,5:1 14,5:0 16,5:1";
}

void TstEngineMath::changeDetector()
{
    QFETCH(QString, fields);
    QFETCH(QString, inputs);
    QFETCH(QString, sequence);
    runBlock(130, 10, 0, fields, inputs, sequence);
}

QTEST_GUILESS_MAIN(TstEngineMath)
#include "tst_engine_math.moc"
