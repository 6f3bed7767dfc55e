/*
 * Drives the engine's I/O, motor, manager and packet blocks through small networks built in
 * memory. A test adds and wires blocks in an ImageBuilder, loads the resulting image, sets the
 * physical arrays and the value memory by hand, runs scans and compares both sides. The loader
 * result must be 100 before a scan means anything, since the physical arrays belong to the loaded
 * image. Time comes from testClock(), so timed blocks move only when a test changes it. Network,
 * value memory and clock are shared by the tests, so init() resets the values and the clock.
 */
#include "imagebuilder.h"

#include "engine/fbdtrace.h"
#include "platform/millisecondclock.h"

#include <QtTest>

class TstEngineIo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void inputs();
    void outputs();
    void noArraysNoChannels();
    void lockedInputs_data();
    void lockedInputs();
    void lockedOutputs();
    void floatingMotor();
    void agingManager();
    void packets();
};

void TstEngineIo::initTestCase()
{
    // With the hook in place the engine reads testClock(), which makes travel times and run times
    // exact instead of dependent on the speed of the machine.
    MillisecondClock::setHook([] { return testClock(); });
}

void TstEngineIo::init()
{
    // A load keeps the value memory, so results of the previous test or data row would otherwise
    // show up as block values here.
    clearValueMemory();
    testClock() = 1000;
    FbdTrace::setSink([](const char *) {});
}

void TstEngineIo::cleanupTestCase()
{
    MillisecondClock::clearHook();
    FbdTrace::setSink(nullptr);
}

void TstEngineIo::inputs()
{
    ImageBuilder b;
    // The counts are digital inputs, digital outputs, analog inputs, analog outputs, relays and
    // temperature inputs, in that order. Here there are two digital and two analog inputs.
    b.io(2, 0, 2, 0, 0, 0);
    b.in(b.add(28, 10), 2, 1);
    b.in(b.add(28, 12), 2, 2); // channel == count: no such input
    b.in(b.add(30, 5000), 2, 0);
    // Input slot 2 holds the zero-based channel. Channel 7 lies beyond the two analog inputs, so
    // block 5001 has to keep the 9.0 it is given below.
    b.in(b.add(30, 5001), 2, 7);
    QCOMPARE(loadImage(b.build()), 100);
    vPtrPHYDI[1] = 1;
    vPtrPHYAI[0] = 2.25f;
    fbd_update_bits(12, 1);
    fbd_update_analogs(5001, 9.0f);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_bits(10), quint8(1));
    QCOMPARE(fbd_get_bits(12), quint8(1));
    QCOMPARE(fbd_get_analogs(5000), 2.25f);
    QCOMPARE(fbd_get_analogs(5001), 9.0f);
    // Going back to 0 shows that the input is read again on the next scan and not latched.
    vPtrPHYDI[1] = 0;
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_bits(10), quint8(0));
}

void TstEngineIo::outputs()
{
    ImageBuilder b;
    b.io(0, 2, 0, 2, 2, 0);
    // Blocks of type 72 serve as sources: the scan leaves their value as the test set it, and
    // other blocks read it through their number.
    b.add(72, 5);
    // b.count() - 1 is the index of the block that the inner add() has just appended, so both in()
    // calls wire the same block. This relies on the left part of the chain running before the
    // argument, as C++17 guarantees.
    b.in(b.add(29, 11), 1, 5).in(b.count() - 1, 2, 0);
    // Without input 1, the block sends out its own bit, which is how a value set by hand on block
    // 13 reaches channel 1.
    b.in(b.add(29, 13), 2, 1);
    b.in(b.add(32, 14), 1, 5).in(b.count() - 1, 2, 1);
    b.in(b.add(32, 15), 2, 0);
    b.add(72, 5100);
    b.in(b.add(31, 5001), 1, 5100).in(b.count() - 1, 2, 1);
    b.in(b.add(31, 5002), 2, 0);
    // The loader refuses falling block numbers, and 5100 was added before 5001. Sort after wiring,
    // because in() addresses blocks by the position at which they were added.
    b.sortByNumber();
    QCOMPARE(loadImage(b.build()), 100);
    QCOMPARE(vPtrPHYDQ[0], quint8(0));
    fbd_update_bits(5, 1);
    fbd_update_bits(13, 1);  // set by the user in the simulator
    fbd_update_bits(15, 1);
    fbd_update_analogs(5100, 4.5f);
    fbd_update_analogs(5002, 7.5f);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(vPtrPHYDQ[0], quint8(1));
    QCOMPARE(fbd_get_bits(11), quint8(1));
    QCOMPARE(vPtrPHYDQ[1], quint8(1));
    QCOMPARE(vPtrPHYRLY[1], quint8(1));
    QCOMPARE(fbd_get_bits(14), quint8(1));
    QCOMPARE(vPtrPHYRLY[0], quint8(1));
    QCOMPARE(vPtrPHYAQ[1], 4.5f);
    QCOMPARE(fbd_get_analogs(5001), 4.5f);
    QCOMPARE(vPtrPHYAQ[0], 7.5f);
    fbd_update_bits(5, 0);
    fbd_update_bits(13, 0);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(vPtrPHYDQ[0], quint8(0));
    QCOMPARE(vPtrPHYDQ[1], quint8(0));
}

void TstEngineIo::noArraysNoChannels()
{
    // No channels in the image: every I/O block leaves its value alone.
    ImageBuilder b;
    b.in(b.add(28, 10), 2, 0);
    b.in(b.add(29, 11), 2, 0);
    b.in(b.add(118, 20), 2, 0);
    b.in(b.add(121, 30), 2, 0);
    b.in(b.add(122, 5000), 2, 0);
    QCOMPARE(loadImage(b.build()), 100);
    // With zero channels the array pointers stay null, so the scan below also proves that the I/O
    // blocks do not go through them.
    QVERIFY(!vPtrPHYDI && !vPtrPHYDQ);
    fbd_update_bits(10, 1);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_bits(10), quint8(1));
}

void TstEngineIo::lockedInputs_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("locked");
    QTest::addColumn<float>("lockValue");
    QTest::addColumn<float>("physical");
    QTest::addColumn<float>("output");

    QTest::newRow("DI unlocked") << 118 << 0 << 0.0f << 1.0f << 1.0f;
    QTest::newRow("DI locked to 0") << 118 << 1 << 0.0f << 1.0f << 0.0f;
    QTest::newRow("DI locked to 1") << 118 << 1 << 1.0f << 0.0f << 1.0f;
    QTest::newRow("AI mode 0") << 119 << 0 << 1.5f << 2.0f << 2.0f;
    QTest::newRow("AI mode 1") << 119 << 1 << 1.5f << 2.0f << 1.5f;
    // Mode 2 adds the lock value to the physical one: 1.5 + 2.0 = 3.5. Mode 3 in the next row acts
    // like mode 0.
    QTest::newRow("AI mode 2") << 119 << 2 << 1.5f << 2.0f << 3.5f;
    QTest::newRow("AI mode 3") << 119 << 3 << 1.5f << 2.0f << 2.0f;
}

void TstEngineIo::lockedInputs()
{
    QFETCH(int, type);
    QFETCH(int, locked);
    QFETCH(float, lockValue);
    QFETCH(float, physical);
    QFETCH(float, output);
    // The number decides the value's type: 20 is a bit for the digital block, 5000 a float for the
    // analog one. fbd_get_analogs() converts the bit, so one comparison serves both types.
    const quint16 no = type == 118 ? 20 : 5000;
    ImageBuilder b;
    b.io(1, 0, 1, 0, 0, 0);
    const int block = b.add(quint16(type), no);
    b.in(block, 2, 0).u16(block, 16, quint16(locked)).f32(block, 18, lockValue);
    QCOMPARE(loadImage(b.build()), 100);
    vPtrPHYDI[0] = physical != 0;
    vPtrPHYAI[0] = physical;
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_analogs(no), output);
}

void TstEngineIo::lockedOutputs()
{
    ImageBuilder b;
    b.io(0, 2, 0, 2, 1, 0);
    b.add(72, 5);
    // A lockable block also owns the two numbers after its own: 31 holds the lock mode and 32 the
    // lock value. The next digital output is therefore numbered 33.
    const int doLocked = b.add(121, 30);
    b.in(doLocked, 1, 5).in(doLocked, 2, 0).u16(doLocked, 16, 1).f32(doLocked, 18, 1.0f);
    const int doOpen = b.add(121, 33);
    b.in(doOpen, 2, 1);
    const int relay = b.add(123, 36);
    b.in(relay, 1, 5).in(relay, 2, 0);
    b.add(72, 5100);
    // The same spacing applies to floats: 5201 is the lock mode of this block, so other blocks
    // must stay clear of it.
    const int ao = b.add(122, 5200);
    b.in(ao, 1, 5100).in(ao, 2, 0).u16(ao, 16, 2).f32(ao, 18, 0.5f);
    const int aoOpen = b.add(122, 5210);
    b.in(aoOpen, 2, 1);
    QCOMPARE(loadImage(b.build()), 100);
    fbd_update_bits(5, 0);
    fbd_update_bits(33, 1);
    fbd_update_analogs(5100, 2.0f);
    fbd_update_analogs(5210, 6.0f);
    QVERIFY(fbd_cycle_network() >= 0);
    // Locked: the lock value wins over input 1.
    QCOMPARE(vPtrPHYDQ[0], quint8(1));
    QCOMPARE(fbd_get_bits(30), quint8(1));
    // Unlocked without input: the block's own bit goes out.
    QCOMPARE(vPtrPHYDQ[1], quint8(1));
    QCOMPARE(vPtrPHYRLY[0], quint8(0));
    // Mode 2: lock value plus input.
    QCOMPARE(vPtrPHYAQ[0], 2.5f);
    QCOMPARE(fbd_get_analogs(5200), 2.5f);
    QCOMPARE(vPtrPHYAQ[1], 6.0f);
    // Unlocking through the lock output follows input 1 again.
    fbd_update_bits(31, 0);
    fbd_update_bits(5, 0);
    // Writing mode 0 to 5201 takes effect although the record was loaded with mode 2, so the
    // running mode is the one in the value memory.
    fbd_update_analogs(5201, 0);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(vPtrPHYDQ[0], quint8(0));
    QCOMPARE(fbd_get_bits(30), quint8(0));
    QCOMPARE(vPtrPHYAQ[0], 2.0f);
    // Mode 1 drops the input of 2.0 and sends the lock value 0.5 alone.
    fbd_update_analogs(5201, 1);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(vPtrPHYAQ[0], 0.5f);
}

void TstEngineIo::floatingMotor()
{
    // +16 travel time 60 s, +20 dead band 1 s; demand 50 %.
    SourcedBlock net(77, 40, QStringLiteral("f"));
    net.builder.u32(net.index, 16, 60000).u32(net.index, 20, 1000);
    QCOMPARE(loadImage(net.builder.build()), 100);
    FBlock_t *motor = fbd_get_block(nullptr, 40);
    fbd_update_analogs(5100, 50.0f);
    int openScans = 0;
    // Half of the 60 s travel needs 30 scans of 1000 ms. The ten further scans show that the motor
    // stops at the target.
    for (int i = 0; i < 40; ++i) {
        testClock() = 1000 + 1000 * quint32(i);
        QVERIFY(fbd_cycle_network() >= 0);
        openScans += fbd_get_bits(40);
        QCOMPARE(fbd_get_bits(41), quint8(0));
    }
    QCOMPARE(openScans, 30);
    QCOMPARE(FbdEngine::readU32(motor, 24), 30000u);
    QCOMPARE(fbd_get_bits(40), quint8(0));

    // Closing to 0 and resting there.
    fbd_update_analogs(5100, -20.0f);
    int closeScans = 0;
    for (int i = 40; i < 80; ++i) {
        testClock() = 1000 + 1000 * quint32(i);
        QVERIFY(fbd_cycle_network() >= 0);
        closeScans += fbd_get_bits(41);
    }
    // A demand of -20 acts as 0. Closing starts at 41000 and the position field at +24 reaches 0
    // at 71000, which gives 30 scans with output 41 on.
    QCOMPARE(closeScans, 30);
    QCOMPARE(FbdEngine::readU32(motor, 24), 0u);
    // After four travel times at the end stop, the motor is driven into it again.
    testClock() = 71000 + 240001; // the last move ended at 71000
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_bits(41), quint8(1));
    // The position field reads 1000 again, equal to the dead band set above, although the motor
    // was already at 0.
    QCOMPARE(FbdEngine::readU32(motor, 24), 1000u);
}

void TstEngineIo::agingManager()
{
    // Manager 3000 (+12 WorkTogether); members 6000, 6010, 6020 with run times
    // 30, 10, 20 (+42); member inputs: 1 manager, 2 run feedback, 3 fault, 4 ready.
    ImageBuilder b;
    const int manager = b.add(113, 3000);
    b.in(manager, 1, 0xFFFE).u16(manager, 12, 2);
    const quint32 runTimes[3] = {30, 10, 20};
    for (int m = 0; m < 3; ++m) {
        b.add(72, quint16(200 + m));
        b.add(72, quint16(210 + m));
    }
    for (int m = 0; m < 3; ++m) {
        const int member = b.add(114, quint16(6000 + 10 * m));
        // Members find their manager through input 1. The constant 0xFFFE on input 4 keeps them
        // ready throughout.
        b.in(member, 1, 3000).in(member, 2, quint16(200 + m)).in(member, 3, quint16(210 + m)).in(member, 4, 0xFFFE);
        b.out(member, 2, quint16(100 + 2 * m)).out(member, 3, quint16(101 + 2 * m));
        b.u32(member, 42, runTimes[m]).u16(member, 30, 10).u16(member, 32, 60);
    }
    b.sortByNumber();
    QCOMPARE(loadImage(b.build()), 100);
    FBlock_t *mgr = fbd_get_block(nullptr, 3000);
    // Loading alone has already set this field to the number of members wired to the manager.
    QCOMPARE(FbdEngine::readU16(mgr, 16), quint16(3));
    auto start = [](int m) { return int(fbd_get_bits(quint16(100 + 2 * m))); };
    auto fault = [](int m) { return int(fbd_get_bits(quint16(101 + 2 * m))); };

    QVERIFY(fbd_cycle_network() >= 0); // members become available
    QVERIFY(fbd_cycle_network() >= 0); // the two with least run time are asked to start
    QCOMPARE((QList<int>{start(0), start(1), start(2)}), (QList<int>{0, 1, 1}));
    QCOMPARE(fbd_get_words(3000), quint16(0));
    fbd_update_bits(201, 1);
    fbd_update_bits(202, 1);
    QVERIFY(fbd_cycle_network() >= 0);
    QVERIFY(fbd_cycle_network() >= 0);
    // The manager's word has one bit per running member: 6 is binary 110, so members 1 and 2 run
    // and member 0 does not.
    QCOMPARE(fbd_get_words(3000), quint16(6));
    QCOMPARE(fbd_get_longs(6010), 10);

    // A fault on member 2 stops it; member 0 is started in its place.
    fbd_update_bits(212, 1);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fault(2), 1);
    QCOMPARE(start(2), 0);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(start(0), 1);

    // A minute of running counts into the run time.
    testClock() += 60001;
    // 60001 ms is just over one minute, so member 1 goes from 10 to 11.
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_longs(6010), 11);

    // Disabling the manager stops everything.
    FbdEngine::writeU16(mgr, FBlockSlotsOffset, 0xFFFF);
    QVERIFY(fbd_cycle_network() >= 0);
    // The fault output of member 2 goes off as well, although its fault input 212 is still 1.
    QCOMPARE((QList<int>{start(0), start(1), start(2), fault(2)}), (QList<int>{0, 0, 0, 0}));
    QCOMPARE(fbd_get_words(3000), quint16(0));
}

void TstEngineIo::packets()
{
    ImageBuilder b;
    b.add(72, 5);
    const int parser = b.add(108, 3000);
    b.in(parser, 1, 0xFFFF);
    const int tx = b.add(109, 3010);
    b.in(tx, 3, 5);
    b.sortByNumber();
    QCOMPARE(loadImage(b.build()), 100);
    // The 9 is a leftover that the parser, with input 1 unconnected, must replace by 0 in the
    // scan.
    fbd_update_words(3000, 9);
    fbd_update_bits(5, 1);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_words(3000), quint16(0));
    QVERIFY(FbdEngine::optionBit(fbd_get_block(nullptr, 3010), 8));
}

// The tests need no window system, so a core application is enough. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstEngineIo)
#include "tst_engine_io.moc"
