/*
 * Runs a single PID block, number 5000, through the engine's scan and checks its record, its
 * output and its trace text. Each test writes parameters into an image, loads it, sets the source
 * values of the inputs, moves a simulated clock and calls fbd_cycle_network. The clock must stand
 * at its start value before the load, because the load derives the first sample deadline from it.
 * A scan computes a new output only when the clock is strictly past that deadline, which is why
 * the tests step by 1001 ms for a sample time of 1 s.
 */
#include "imagebuilder.h"

#include "engine/fbdtrace.h"
#include "platform/millisecondclock.h"

#include <QtTest>

#include <cmath>

// PID record: +32 pvNorm, +36 set point, +40 sample time (s), +44 Kp, +48 Ti,
// +52 Td, +56/+60 input range, +64/+68 output range, +72 mode, +74 direction,
// +76 outNorm, +80 integral, +84 previous PV, +88 next sample.
class TstEnginePid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loadNormalisesAndStartsInPidMode();
    void normalisation_data();
    void normalisation();
    void proportionalWithSlowIntegral_data();
    void proportionalWithSlowIntegral();
    void integralSaturates();
    void derivativeOnMeasurement();
    void sampleTimeGatesOutput();
    void zeroSampleTimeStaysFinite();
    void inputsReplaceParameters();
    void otherModeGivesOutputMinimum();
    void unconnectedPvDoesNothing();
    void autoTuneRelayAndBand();
    void autoTuneFinishes();
    void autoTuneResumesAfterOtherMode();
    void sampleTimeAcrossClockWrap();

private:
    FBlock_t *load(const QString &fields, const QString &inputs = QStringLiteral("f"));
    // Looks the record up by number on each call, so it needs a successful load first and keeps no
    // pointer across a reload.
    float field(int offset) const { return FbdEngine::readF32(fbd_get_block(nullptr, 5000), offset); }
    QStringList m_trace;
};

void TstEnginePid::initTestCase()
{
    // Engine time now stands still until a test writes testClock(), so deadlines can be hit to the
    // millisecond.
    MillisecondClock::setHook([] { return testClock(); });
}

void TstEnginePid::init()
{
    clearValueMemory();
    // Has to precede any load: with a sample time of 1 s the first deadline becomes 1000 + 1000 =
    // 2000.
    testClock() = 1000;
    // Emptied for each test and data row, so a contains() check cannot be met by text from an
    // earlier one.
    m_trace.clear();
    FbdTrace::setSink([this](const char *text) { m_trace << QString::fromUtf8(text); });
}

void TstEnginePid::cleanupTestCase()
{
    MillisecondClock::clearHook();
    // The sink's lambda captures this object, so it must not stay installed after the tests.
    FbdTrace::setSink(nullptr);
}

// Builds a one-block network of type 35 and returns its record, or null when the load does not
// report 100, so callers can wrap the call in QVERIFY. In fields, "f36=25" writes a float at
// offset 36 and "72=7" an integer. In inputs, each character stands for one input and '-' leaves
// it unconnected; SourcedBlock::set later takes the same character with the zero-based position.
FBlock_t *TstEnginePid::load(const QString &fields, const QString &inputs)
{
    SourcedBlock net(35, 5000, inputs);
    applyFields(net.builder, net.index, fields);
    if (loadImage(net.builder.build()) != 100)
        return nullptr;
    return fbd_get_block(nullptr, 5000);
}

static const char kRange[] = "f40=1 f56=0 f60=100 f64=0 f68=10";

void TstEnginePid::loadNormalisesAndStartsInPidMode()
{
    // Mode, integral and previous PV start with values the load must overwrite; the set point 25
    // becomes 25 / 100 = 0.25.
    FBlock_t *b = load(QStringLiteral("f36=25 72=7 f80=0.7 f84=0.3 ") + kRange);
    QVERIFY(b);
    QCOMPARE(FbdEngine::readU16(b, 72), quint16(1));
    QCOMPARE(field(36), 0.25f);
    QCOMPARE(field(80), 0.0f);
    QCOMPARE(field(84), 0.0f);
    QCOMPARE(FbdEngine::readU32(b, 88), 2000u);
}

void TstEnginePid::normalisation_data()
{
    QTest::addColumn<double>("pv");
    QTest::addColumn<double>("norm");
    QTest::newRow("above max") << 150.0 << 1.0;
    QTest::newRow("at max") << 100.0 << 1.0;
    QTest::newRow("at min") << 0.0 << 0.0;
    QTest::newRow("below min") << -5.0 << 0.0;
    QTest::newRow("inside") << 40.0 << 0.4;
}

void TstEnginePid::normalisation()
{
    QFETCH(double, pv);
    QFETCH(double, norm);
    QVERIFY(load(QStringLiteral("f36=50 f44=1 f48=1000000 ") + kRange));
    SourcedBlock::set(QLatin1Char('f'), 0, pv);
    // One millisecond past the deadline of 2000; at exactly 2000 the block would not sample yet.
    testClock() = 2001;
    QVERIFY(fbd_cycle_network() >= 0);
    QVERIFY(qAbs(field(32) - norm) < 1e-6);
}

void TstEnginePid::proportionalWithSlowIntegral_data()
{
    QTest::addColumn<double>("pv");
    QTest::addColumn<int>("direction");
    QTest::addColumn<double>("output");
    // (50 - 20) / 100 = 0.3, times the output span of 10, gives 3.0. Ti of 1000000 leaves an
    // integral share of about 0.000003, well inside the tolerance.
    QTest::newRow("below set point") << 20.0 << 0 << 3.0;
    QTest::newRow("above set point") << 80.0 << 0 << 0.0;
    QTest::newRow("reverse above") << 80.0 << 1 << 3.0;
    // PV is clamped to 0 before the error is formed, so the error is 0.5 and not 1.0.
    QTest::newRow("far below saturates") << -50.0 << 0 << 5.0;
}

void TstEnginePid::proportionalWithSlowIntegral()
{
    QFETCH(double, pv);
    QFETCH(int, direction);
    QFETCH(double, output);
    QVERIFY(load(QStringLiteral("f36=50 f44=1 f48=1000000 74=%1 ").arg(direction) + kRange));
    SourcedBlock::set(QLatin1Char('f'), 0, pv);
    testClock() = 2001;
    QVERIFY(fbd_cycle_network() >= 0);
    QVERIFY2(qAbs(fbd_get_analogs(5000) - output) < 1e-3, qPrintable(QString::number(fbd_get_analogs(5000))));
}

void TstEnginePid::integralSaturates()
{
    // Kp 1, Ti 1 s, Ts 1 s: ki = 1; a steady error of 0.5 fills the integral.
    QVERIFY(load(QStringLiteral("f36=50 f44=1 f48=1 ") + kRange));
    SourcedBlock::set(QLatin1Char('f'), 0, 0);
    QList<float> integral;
    for (int i = 1; i <= 4; ++i) {
        // The next deadline is the time of the sample plus 1000, so 1001 ms steps make every scan
        // a sample: 2001, 3002, 4003, 5004.
        testClock() = 1000 + 1001 * quint32(i);
        QVERIFY(fbd_cycle_network() >= 0);
        integral << field(80);
    }
    QCOMPARE(integral, (QList<float>{0.5f, 1.0f, 1.0f, 1.0f}));
    QCOMPARE(fbd_get_analogs(5000), 10.0f);
    // The error turns negative: the integral empties but never goes below 0.
    SourcedBlock::set(QLatin1Char('f'), 0, 100);
    // The error is now -0.5, so the integral goes 1.0, 0.5, 0 and then stays at 0 for the last two
    // samples.
    for (int i = 5; i <= 8; ++i) {
        testClock() = 1000 + 1001 * quint32(i);
        QVERIFY(fbd_cycle_network() >= 0);
    }
    QCOMPARE(field(80), 0.0f);
    QCOMPARE(fbd_get_analogs(5000), 0.0f);
}

void TstEnginePid::derivativeOnMeasurement()
{
    // Kp 1, Td 2 s, Ts 1 s: u = e - 2 * (pv - prevPv); the set point's jump does
    // not kick the derivative.
    QVERIFY(load(QStringLiteral("f36=50 f44=1 f48=1000000 f52=2 ") + kRange, QStringLiteral("ff")));
    SourcedBlock::set(QLatin1Char('f'), 0, 40);
    SourcedBlock::set(QLatin1Char('f'), 1, 50);
    testClock() = 2001;
    QVERIFY(fbd_cycle_network() >= 0);
    // First sample: prevPv 0 -> derivative 2 * 0.4 pushes the output to 0.
    QCOMPARE(fbd_get_analogs(5000), 0.0f);
    SourcedBlock::set(QLatin1Char('f'), 1, 80);
    testClock() = 3002;
    QVERIFY(fbd_cycle_network() >= 0);
    // PV has not moved, so the derivative is 0 and the output is (0.8 - 0.4) * 10 = 4.0.
    QVERIFY(qAbs(fbd_get_analogs(5000) - 4.0f) < 1e-3);
    SourcedBlock::set(QLatin1Char('f'), 0, 45);
    testClock() = 4003;
    QVERIFY(fbd_cycle_network() >= 0);
    // Error 0.35 minus 2 * (0.45 - 0.40) = 0.25, which is 2.5 at the output.
    QVERIFY(qAbs(fbd_get_analogs(5000) - 2.5f) < 1e-3);
}

void TstEnginePid::sampleTimeGatesOutput()
{
    QVERIFY(load(QStringLiteral("f36=50 f44=1 f48=1000000 f40=2 f56=0 f60=100 f64=0 f68=10")));
    QList<float> outputs;
    for (int i = 1; i <= 12; ++i) {
        // PV falls by 1 on every scan, so an output computed between samples would differ from the
        // held one.
        SourcedBlock::set(QLatin1Char('f'), 0, 50 - i);
        testClock() = 1000 + 500 * quint32(i);
        QVERIFY(fbd_cycle_network() >= 0);
        outputs << fbd_get_analogs(5000);
    }
    // Samples at 3500 (i = 5), 6000 (i = 10): next sample 2 s after each.
    QCOMPARE(outputs.mid(0, 4), (QList<float>{0, 0, 0, 0}));
    QVERIFY(qAbs(outputs[4] - 0.5f) < 1e-3);
    QCOMPARE(outputs.mid(5, 4), (QList<float>{outputs[4], outputs[4], outputs[4], outputs[4]}));
    QVERIFY(qAbs(outputs[9] - 1.0f) < 1e-3);
}

void TstEnginePid::zeroSampleTimeStaysFinite()
{
    // Ti and the sample time are both 0, so neither can be used as a divisor without a guard.
    QVERIFY(load(QStringLiteral("f36=50 f44=1 f48=0 f52=3 f40=0 f56=0 f60=100 f64=0 f68=10")));
    for (int i = 1; i <= 3; ++i) {
        SourcedBlock::set(QLatin1Char('f'), 0, 10 * i);
        testClock() = 1000 + quint32(i);
        QVERIFY(fbd_cycle_network() >= 0);
        QVERIFY(std::isfinite(fbd_get_analogs(5000)));
        QVERIFY(std::isfinite(field(80)));
    }
    // Only the proportional part remains: (50 - 30) / 100 * 10 = 2.0, although Td is 3 and PV
    // moves on each scan.
    QVERIFY(qAbs(fbd_get_analogs(5000) - 2.0f) < 1e-3);
}

void TstEnginePid::inputsReplaceParameters()
{
    // Inputs 3-12 replace the parameters; a negative Kp becomes 0.
    QVERIFY(load(QStringLiteral("f36=0 f44=1 f48=1000000 ") + kRange, QStringLiteral("ffffffffffwb")));
    // In input order: PV, set point, sample time, Kp, Ti, Td, input range, output range, mode,
    // direction.
    const QList<double> values{30, 60, 1, -2, 1000000, 0, 0, 100, 0, 10, 1, 0};
    for (int i = 0; i < values.size(); ++i)
        SourcedBlock::set(QStringLiteral("ffffffffffwb")[i], i, values[i]);
    testClock() = 2001;
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(field(44), 0.0f);
    QCOMPARE(field(36), 0.6f);
    QCOMPARE(fbd_get_analogs(5000), 0.0f);
    // Position 3 is Kp; raising it to 1 gives (0.6 - 0.3) * 10 = 3.0, so inputs are taken over
    // again after the load.
    SourcedBlock::set(QLatin1Char('f'), 3, 1);
    testClock() = 3002;
    QVERIFY(fbd_cycle_network() >= 0);
    QVERIFY(qAbs(fbd_get_analogs(5000) - 3.0f) < 1e-3);
}

void TstEnginePid::otherModeGivesOutputMinimum()
{
    // The load forces mode 1, so another mode has to come through the input at position 10. The
    // output minimum is 2 here to tell it apart from a plain 0.
    QVERIFY(load(QStringLiteral("f36=50 f44=1 f48=1000000 f40=1 f56=0 f60=100 f64=2 f68=10"), QStringLiteral("f---------w")));
    SourcedBlock::set(QLatin1Char('w'), 10, 5);
    testClock() = 2001;
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_analogs(5000), 2.0f);
    QCOMPARE(FbdEngine::readU16(fbd_get_block(nullptr, 5000), 72), quint16(5));
}

void TstEnginePid::unconnectedPvDoesNothing()
{
    QVERIFY(load(QStringLiteral("f36=50 f44=1 ") + kRange, QStringLiteral("-")));
    // A value the block would not produce by itself, so any write to the output shows.
    fbd_update_analogs(5000, 7.0f);
    testClock() = 2001;
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_analogs(5000), 7.0f);
    // The deadline still moves on, to 2001 + 1000, even though no output is computed.
    QCOMPARE(FbdEngine::readU32(fbd_get_block(nullptr, 5000), 88), 3001u);
}

void TstEnginePid::autoTuneRelayAndBand()
{
    QVERIFY(load(QStringLiteral("f36=0.5 f40=1 f56=0 f60=1 f64=0 f68=10"), QStringLiteral("f---------w")));
    SourcedBlock::set(QLatin1Char('w'), 10, 100);
    // Below the set point of 0.5 the relay gives 9, above it 1. At 0.505 the PV is inside the band
    // around the set point, so the previous 9 is kept.
    const QList<double> pv{0.3, 0.505, 0.6};
    const QList<float> expected{9.0f, 9.0f, 1.0f};
    for (int i = 0; i < pv.size(); ++i) {
        SourcedBlock::set(QLatin1Char('f'), 0, pv[i]);
        testClock() = 1000 + 1001 * quint32(i + 1);
        QVERIFY(fbd_cycle_network() >= 0);
        QVERIFY2(qAbs(fbd_get_analogs(5000) - expected[i]) < 1e-4, qPrintable(QString::number(i)));
    }
    QVERIFY(m_trace.contains(QStringLiteral("pid_autotune_loop \n")));
    QVERIFY(m_trace.contains(QStringLiteral("pid->ProcessInput: 0.30 \n")));
    QVERIFY(m_trace.contains(QStringLiteral("kararsız bölgede \n")));
}

void TstEnginePid::autoTuneFinishes()
{
    QVERIFY(load(QStringLiteral("f36=0.5 f40=1 f56=0 f60=1 f64=0 f68=10"), QStringLiteral("f---------w")));
    SourcedBlock::set(QLatin1Char('w'), 10, 100);
    // A steady oscillation: six samples per period, swing 0.2 .. 0.8.
    const double wave[6] = {0.2, 0.4, 0.6, 0.8, 0.6, 0.4};
    int samples = 0;
    FBlock_t *b = fbd_get_block(nullptr, 5000);
    // The count is raised after the wave value is picked, so sample 1 uses wave[0] and the 0.8
    // peak falls on sample 4. The limit of 200 ends the loop if the tune never finishes.
    do {
        SourcedBlock::set(QLatin1Char('f'), 0, wave[samples % 6]);
        testClock() = 1000 + 1001 * quint32(++samples);
        QVERIFY(fbd_cycle_network() >= 0);
    } while (FbdEngine::readU16(b, 72) == 100 && samples < 200);
    // Peaks complete at samples 5, 11, ...; the first two are skipped, the eighth
    // stored one (sample 65) finishes.
    QCOMPARE(samples, 65);
    QCOMPARE(FbdEngine::readU16(b, 72), quint16(0));
    const float ku = 0.509296255667308f / 0.3f;
    QVERIFY(qAbs(field(44) - ku * 0.45f) < 1e-3);
    // Six samples of 1 s count as 6000, giving 5000. The clock itself moves 6006 ms per period,
    // which would give 5005 and miss the tolerance.
    QVERIFY(qAbs(field(48) - 6000.0f / 1.2f) < 1e-1);
    QCOMPARE(field(52), 0.0f);
    QVERIFY(m_trace.contains(QStringLiteral("AUTO PID TUNNING FINISIHED \n")));
    QVERIFY(m_trace.contains(QStringLiteral("PI PARAMETERS \n")));
    QVERIFY(m_trace.contains(QStringLiteral("Tepe 8. detected \n")));
    // Amplitude is (0.8 - 0.2) / 2 = 0.3; the trace prints it, the period and both extremes
    // multiplied by 1000.
    QVERIFY(m_trace.contains(QStringLiteral("A:300, P:6000000, minPoint:200 maxPoint:800 \n")));
}

void TstEnginePid::autoTuneResumesAfterOtherMode()
{
    // Only a load or a finished tune starts the tune afresh: a pause in another
    // mode keeps the tracked point.
    QVERIFY(load(QStringLiteral("f36=0.5 f40=1 f56=0 f60=1 f64=0 f68=10"), QStringLiteral("f---------w")));
    SourcedBlock::set(QLatin1Char('f'), 0, 0.3);
    const QList<int> modes{100, 1, 100};
    for (int i = 0; i < modes.size(); ++i) {
        SourcedBlock::set(QLatin1Char('w'), 10, modes[i]);
        testClock() = 1000 + 1001 * quint32(i + 1);
        QVERIFY(fbd_cycle_network() >= 0);
    }
    // The scan in mode 1 prints no such line. A restart on the return to mode 100 would print 0.00
    // again instead of 0.30.
    QCOMPARE(m_trace.filter(QStringLiteral("tepePoint:")),
             (QStringList{QStringLiteral("tepePoint: 0.00 \n"), QStringLiteral("tepePoint: 0.30 \n")}));
}

void TstEnginePid::sampleTimeAcrossClockWrap()
{
    // Sample time 1 s loaded 300 ms before the 32-bit clock wraps: the next sample
    // falls 700 ms after the wrap, and the one after that 1 s later.
    testClock() = 0xFFFFFFFFu - 299;
    QVERIFY(load(QStringLiteral("f36=50 f44=1 f48=1000000 ") + kRange));
    SourcedBlock::set(QLatin1Char('f'), 0, 20);
    // The deadlines are 700, then 701 + 1000 = 1701, and each is tried exactly and one past. A
    // plain unsigned comparison would already sample at the first time, which is numerically far
    // above 700.
    const QList<quint32> times{0xFFFFFFFFu - 100, 100, 700, 701, 1500, 1701, 1702};
    const QList<float> outputs{0, 0, 0, 3, 3, 3, 4};
    QList<float> got;
    for (int i = 0; i < times.size(); ++i) {
        // PV changes at 1500, between samples, so the output must hold 3 until 1702 before it
        // becomes 4.
        SourcedBlock::set(QLatin1Char('f'), 0, i < 4 ? 20 : 10);
        testClock() = times[i];
        QVERIFY(fbd_cycle_network() >= 0);
        // Rounding to three decimals drops the tiny integral share, so the lists can be compared
        // exactly.
        got << float(qRound(fbd_get_analogs(5000) * 1000) / 1000.0);
    }
    QCOMPARE(got, outputs);
    QCOMPARE(FbdEngine::readU32(fbd_get_block(nullptr, 5000), 88), 2702u);
}

QTEST_GUILESS_MAIN(TstEnginePid)
#include "tst_engine_pid.moc"
