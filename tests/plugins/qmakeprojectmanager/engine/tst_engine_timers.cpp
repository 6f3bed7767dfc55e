/*
 * Runs timer, counter, controller and calendar blocks against a simulated clock and compares their
 * outputs scan by scan. A hook installed once makes MillisecondClock return testClock(), so a test
 * sets the time, runs a scan and reads the result without waiting. Most timed cases are data rows:
 * the block is built with its fields, loaded, and driven by runTimed through a text sequence.
 * Clock, hook and value memory are shared, so init resets the clock and the memory before each
 * test function or data row.
 */
#include "imagebuilder.h"

#include "engine/engineclock.h"
#include "engine/fbdtrace.h"
#include "platform/millisecondclock.h"

#include <QtTest>

// Sequences: "ms/inputs:output" tokens (see runTimed); fields: see applyFields.
class TstEngineTimers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void timeBlocks_data();
    void timeBlocks();
    void timersAcrossClockWrap_data();
    void timersAcrossClockWrap();
    void timerStateResetAtLoad();
    void firstScanBit();
    void calendar_data();
    void calendar();
    void hourMinute();
    void epochFollowsTickWrap();
    void saveTimeTracksTrigger();
};

void TstEngineTimers::initTestCase()
{
    // The lambda reads testClock() on each call, so later assignments to it take effect at once.
    MillisecondClock::setHook([] { return testClock(); });
}

void TstEngineTimers::init()
{
    clearValueMemory();
    testClock() = 0;
    FbdTrace::setSink([](const char *) {});
}

void TstEngineTimers::cleanupTestCase()
{
    // The hook is global and must not outlive the tests.
    MillisecondClock::clearHook();
    FbdTrace::setSink(nullptr);
}

// Each sequence probes both sides of a limit. The delays expire only when more than the set time
// has passed: an on-delay of 5 s started at 1000 is still off at 6000 and on at 6001.
void TstEngineTimers::timeBlocks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("blockNo");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("sequence");

    // Timers: +16 time, +18 second time, +20 time base (0 ms, 1 s, 2 min, 3 h).
    QTest::newRow("on-delay 5 s") << 17 << 10 << 0 << "16=5 20=1" << "b"
        << "1000/1:0 5999/1:0 6000/1:0 6001/1:1 9000/1:1 9100/0:0 9200/1:0";
    // Dropping the input at 3000 discards the 2 s already counted, and the rise at 8000 starts
    // again from zero.
    QTest::newRow("on-delay short pulse") << 17 << 10 << 0 << "16=5 20=1" << "b"
        << "1000/1:0 3000/0:0 7000/0:0 8000/1:0";
    // The time comes from input 2 instead of +16: 2 minutes are 120000 ms, so the output is still
    // off at 121000 and on at 121001.
    QTest::newRow("on-delay T from input, minutes") << 17 << 10 << 0 << "20=2" << "bw"
        << "1000/1,2:0 121000/1,2:0 121001/1,2:1";
    // The output follows a rise at once, and the delay counts from the fall at 2000.
    QTest::newRow("off-delay") << 18 << 10 << 0 << "16=2 20=1" << "b"
        << "1000/1:1 2000/0:1 3999/0:1 4000/0:1 4001/0:0";
    // The rise at 3000 cancels the running delay. It starts afresh with the fall at 5500 and ends
    // after 7500.
    QTest::newRow("off-delay retriggered") << 18 << 10 << 0 << "16=2 20=1" << "b"
        << "1000/1:1 2000/0:1 3000/1:1 5000/1:1 5500/0:1 7400/0:1 7600/0:0";
    // The two delays are separate: 2 s from the rise at 1000, then 3 s from the fall at 4000. The
    // half-second pulse at 8000 is too short to switch the output on.
    QTest::newRow("on/off delay") << 19 << 10 << 0 << "16=2 18=3 20=1" << "b"
        << "1000/1:0 3000/1:0 3001/1:1 4000/0:1 7000/0:1 7001/0:0 8000/1:0 8500/0:0 11000/0:0";
    // The second input is the reset. Once on, the output survives the trigger's fall at 4000 until
    // the reset at 5000. Unfinished time is not kept: the second from 6000 to 7000 is lost, and
    // 7500 starts a full 2 s.
    QTest::newRow("retentive on-delay") << 20 << 10 << 0 << "16=2 20=1" << "bb"
        << "1000/1,0:0 3001/1,0:1 4000/0,0:1 5000/0,1:0 6000/1,0:0 7000/0,0:0 7500/1,0:0 9501/1,0:1";
    // The pulse ends after 2 s even while the input stays high, and a new one needs a low scan
    // first, as at 5000.
    QTest::newRow("output relay pulse") << 21 << 10 << 0 << "16=2 20=1" << "b"
        << "1000/1:1 2000/1:1 3001/1:0 4000/1:0 5000/0:0 6000/1:1";
    // Here exactly 500 ms is enough: started at 100, the output rises at 600 and falls at 1100.
    // The next low phase counts from the following scan, at 1200, so 1600 is still low and 1700
    // high. A low input switches the output off at once.
    QTest::newRow("pulse generator 500 ms") << 22 << 10 << 0 << "16=500" << "b"
        << "100/1:0 200/1:0 500/1:0 600/1:1 1000/1:1 1100/1:0 1200/1:0 1600/1:0 1700/1:1 1800/0:0";

    // Up/down counter 1: 1 Trg, 2 Reset, 3 Dir; output a long.
    QTest::newRow("counter 1") << 23 << 6000 << 0 << "" << "bbb"
        << "1,0,1:1 0,0,1:1 1,0,1:2 0,0,0:2 1,0,0:1 0,1,0:0 1,0,0:-1";
    // The dash leaves the direction input unconnected. The counter then counts down by default, or
    // up with option 0x4000 as in the next row.
    QTest::newRow("counter 1 default down") << 23 << 6000 << 0 << "" << "bb-"
        << "1,0:-1 0,0:-1 1,0:-2";
    QTest::newRow("counter 1 option up") << 23 << 6000 << 0x4000 << "" << "bb-"
        << "1,0:1 1,0:1 0,0:1 1,0:2";
    // Up/down counter 2: 1 Up, 2 Down, 3 Reset.
    QTest::newRow("counter 2") << 129 << 6000 << 0 << "" << "bbb"
        << "1,0,0:1 0,0,0:1 0,1,0:0 0,0,0:0 1,1,0:0 0,0,0:0 1,0,0:1 0,0,1:0";

    // Run time: 1 Active, 2 Reset; +12 count period (ms).
    QTest::newRow("run time") << 79 << 6000 << 0 << "12=1000" << "bb"
        << "1000/1,0:0 1500/1,0:0 2000/1,0:1 2999/1,0:1 3000/1,0:2 3500/0,0:2 4000/1,0:2 5000/1,0:3 5100/0,1:0";

    // On/off controller: +24 compare type, +28 bottom threshold, +36 hysteresis.
    QTest::newRow("controller type 1") << 52 << 10 << 0 << "b24=1 f28=50 f36=2" << "f"
        << "1000/52:0 1100/53:0 1200/53:1 1300/49:1 1400/48:1 1500/48:0 1600/53:0 1700/53:1";
    // The on-delay of 500 ms runs from 1000, so 1400 is off and 1501 on. When the value falls to 5
    // the output holds for one scan and drops on the next.
    QTest::newRow("controller ON delay") << 52 << 10 << 0 << "b24=6 f28=10 20=500" << "f"
        << "1000/20:0 1400/20:0 1501/20:1 1600/5:1 1700/5:0";
    // 15 lies within 10 to 20 and switches on at the second scan; 25 lies outside and switches off
    // one scan after it appears.
    QTest::newRow("controller band") << 52 << 10 << 0 << "b24=0 f28=10 f32=20" << "fff-ll"
        << "1000/15,10,20,0,0,0:0 1100/15:1 1200/25:1 1300/25:0";
    // Compare types with TLw 10, THi 20, no hysteresis and no delays: the output is
    // on after the second scan exactly when the condition holds.
    const struct { int type; int value; int on; } compares[] = {
        {0, 15, 1}, {0, 25, 0}, {1, 11, 1}, {1, 10, 0}, {2, 9, 1}, {2, 10, 0},
        {3, 21, 1}, {3, 15, 0}, {4, 10, 1}, {4, 11, 0}, {5, 10, 1}, {5, 11, 0},
        {6, 10, 1}, {6, 9, 0}, {7, 9, 1}, {7, 10, 0}, {8, 15, 0}};
    // Each entry expands to two scans with the same value, the first still off. Entry {6, 10, 1}
    // becomes "1000/10:0 1100/10:1". The value 10 sits on the limit: types 1, 2 and 7 exclude it,
    // while 4, 5 and 6 include it.
    for (const auto &c : compares) {
        QTest::addRow("controller compare %d, value %d", c.type, c.value)
            << 52 << 10 << 0 << QStringLiteral("b24=%1 f28=10 f32=20").arg(c.type) << "f"
            << QStringLiteral("1000/%1:0 1100/%1:%2").arg(c.value).arg(c.on);
    }
}

void TstEngineTimers::timeBlocks()
{
    QFETCH(int, type);
    QFETCH(int, blockNo);
    QFETCH(int, options);
    QFETCH(QString, fields);
    QFETCH(QString, inputs);
    QFETCH(QString, sequence);
    SourcedBlock net(quint16(type), quint16(blockNo), inputs);
    // Options and fields go into the image, so they must be set before build().
    net.builder.options(net.index, quint16(options));
    applyFields(net.builder, net.index, fields);
    QCOMPARE(loadImage(net.builder.build()), 100);
    // An empty string means that the whole sequence matched; otherwise the text becomes the
    // failure message.
    const QString error = runTimed(inputs, sequence, quint16(blockNo));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// The millisecond counter wraps at 4294967296, so elapsed time must be taken modulo 2^32. The
// on-delay starts 4096 ms before the wrap: at 904 exactly 5000 ms have passed and it is still off,
// at 905 it is on.
void TstEngineTimers::timersAcrossClockWrap_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("sequence");

    QTest::newRow("on-delay") << 17 << "16=5 20=1" << "4294963200/1:0 4294967295/1:0 903/1:0 904/1:0 905/1:1";
    QTest::newRow("off-delay") << 18 << "16=5000" << "4294960000/1:1 4294966000/0:1 4294967295/0:1 3703/0:1 3705/0:0";
    // The rise comes 296 ms before the wrap, so the 1000 ms high phase ends at 704.
    QTest::newRow("pulse generator") << 22 << "16=1000" << "4294966000/1:0 4294967000/1:1 703/1:1 704/1:0";
    QTest::newRow("output relay") << 21 << "16=2000" << "4294966296/1:1 999/1:1 1001/1:0";
    // The on-delay crosses the wrap while the off-delay runs wholly after it, from 1100 to 4100.
    QTest::newRow("on/off delay") << 19 << "16=2000 18=3000"
        << "4294966296/1:0 4294967295/1:0 1000/1:0 1001/1:1 1100/0:1 4100/0:1 4101/0:0";
}

void TstEngineTimers::timersAcrossClockWrap()
{
    QFETCH(int, type);
    QFETCH(QString, fields);
    QFETCH(QString, sequence);
    SourcedBlock net(quint16(type), 10, QStringLiteral("b"));
    applyFields(net.builder, net.index, fields);
    QCOMPARE(loadImage(net.builder.build()), 100);
    const QString error = runTimed(QStringLiteral("b"), sequence, 10);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TstEngineTimers::timerStateResetAtLoad()
{
    SourcedBlock net(17, 10, QStringLiteral("b"));
    // The image carries a leftover state of 2 at +22, which loading must replace with 0. The time
    // base is unset, so 16=5 means 5 ms.
    applyFields(net.builder, net.index, QStringLiteral("16=5 22=2 l24=0"));
    QCOMPARE(loadImage(net.builder.build()), 100);
    QCOMPARE(FbdEngine::readU16(fbd_get_block(nullptr, 10), 22), quint16(0));
    // State 0 after the load: a rising trigger starts timing rather than holding.
    const QString error = runTimed(QStringLiteral("b"), QStringLiteral("1000/1:0 1005/1:0 1006/1:1"), 10);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// The bit is 0 on the first scan after a load and 1 from then on; four scans show that it stays
// set.
void TstEngineTimers::firstScanBit()
{
    ImageBuilder b;
    b.add(80, 10);
    QCOMPARE(loadImage(b.build()), 100);
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
        QVERIFY(fbd_cycle_network() >= 0);
        seen << fbd_get_bits(10);
    }
    QCOMPARE(seen, (QList<int>{0, 1, 1, 1}));
}

void TstEngineTimers::calendar_data()
{
    QTest::addColumn<qint64>("epochMs");
    QTest::addColumn<int>("weekday");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("dayOfYear");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");

    // Weekdays count from Sunday as 0, so this Thursday is 4.
    QTest::newRow("1970-01-01") << qint64(0) << 4 << 1 << 1 << 1 << 1970;
    // A leap day: 31 + 29 = day 60 of the year.
    QTest::newRow("2024-02-29 13:45:30.250") << qint64(1709214330250) << 4 << 29 << 60 << 2 << 2024;
    // 2000 is a leap year because it divides by 400, hence day 366.
    QTest::newRow("2000-12-31 23:59:59") << qint64(978307199000) << 0 << 31 << 366 << 12 << 2000;
    QTest::newRow("2026-12-13") << qint64(1797120000000) << 0 << 13 << 347 << 12 << 2026;
    // 2100 is not a leap year, so 1 March is 31 + 28 + 1 = day 60. Its second count exceeds the
    // signed 32-bit maximum.
    QTest::newRow("2100-03-01") << qint64(4107542400000) << 1 << 1 << 60 << 3 << 2100;
}

void TstEngineTimers::calendar()
{
    QFETCH(qint64, epochMs);
    QFETCH(int, weekday);
    QFETCH(int, day);
    QFETCH(int, dayOfYear);
    QFETCH(int, month);
    QFETCH(int, year);
    ImageBuilder b;
    // Each block gets the number 3000 plus its type, so the word at 3085 belongs to type 85.
    for (int type : {85, 86, 87, 88, 89, 112})
        b.add(quint16(type), quint16(3000 + type));
    b.add(82, 6000);
    b.add(83, 6001);
    QCOMPARE(loadImage(b.build()), 100);
    // The epoch time is the base plus the clock ticks, so the clock must be 0 for the scan to see
    // exactly epochMs.
    testClock() = 0;
    EngineClock::setEpochBase(epochMs);
    // The preset 7 shows that block 3112 really writes its 0.
    fbd_update_words(3112, 7);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(int(fbd_get_words(3085)), weekday);
    QCOMPARE(int(fbd_get_words(3086)), day);
    QCOMPARE(int(fbd_get_words(3087)), dayOfYear);
    QCOMPARE(int(fbd_get_words(3088)), month);
    QCOMPARE(int(fbd_get_words(3089)), year);
    QCOMPARE(fbd_get_words(3112), quint16(0));
    // The outputs are signed longs, so both sides are compared as unsigned. Seconds still fit in
    // 2100, while the milliseconds below keep just their low 32 bits.
    QCOMPARE(quint32(fbd_get_longs(6000)), quint32(quint64(epochMs) / 1000));
    QCOMPARE(quint32(fbd_get_longs(6001)), quint32(quint64(epochMs)));
}

void TstEngineTimers::hourMinute()
{
    ImageBuilder b;
    b.add(84, 3000);
    QCOMPARE(loadImage(b.build()), 100);
    testClock() = 0;
    EngineClock::setEpochBase(1709214330250); // 13:45:30.250
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_words(3000), quint16(45));
    // One block fills two words: the minutes at its own number and the hours at the next.
    QCOMPARE(fbd_get_words(3001), quint16(13));
    // Written again only on a whole minute.
    testClock() = 20000; // 13:45:50
    // Zero serves as a marker: if it survives the scan, the block did not write.
    fbd_update_words(3000, 0);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_words(3000), quint16(0));
    // The time is now 13:46:00.250, so the extra quarter second does not prevent the write.
    testClock() = 30000; // 13:46:00
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_words(3000), quint16(46));
}

void TstEngineTimers::epochFollowsTickWrap()
{
    testClock() = 0xFFFFFFF0u;
    // Setting the base does not make the current tick the new zero: the ticks already on the clock
    // are added to it.
    EngineClock::setEpochBase(1000000);
    QCOMPARE(EngineClock::epochMs(), quint64(1000000) + 0xFFFFFFF0u);
    // The tick falls from 0xFFFFFFF0 to 0x10, which must count as one wrap: 2^32 + 16 ms after the
    // base. nowMs keeps returning the plain 32-bit tick.
    testClock() = 0x10;
    QCOMPARE(EngineClock::epochMs(), quint64(1000000) + 0x100000010ull);
    QCOMPARE(EngineClock::nowMs(), 0x10u);
}

void TstEngineTimers::saveTimeTracksTrigger()
{
    SourcedBlock net(90, 10, QStringLiteral("b"));
    QCOMPARE(loadImage(net.builder.build()), 100);
    SourcedBlock::set(QLatin1Char('b'), 0, 1);
    QVERIFY(fbd_cycle_network() >= 0);
    // Option bit 8 of the block follows the trigger within the same scan, in both directions.
    QVERIFY(FbdEngine::optionBit(fbd_get_block(nullptr, 10), 8));
    SourcedBlock::set(QLatin1Char('b'), 0, 0);
    QVERIFY(fbd_cycle_network() >= 0);
    QVERIFY(!FbdEngine::optionBit(fbd_get_block(nullptr, 10), 8));
}

QTEST_GUILESS_MAIN(TstEngineTimers)
#include "tst_engine_timers.moc"
