/*
 * Runs short macro texts through the engine and checks what they leave in the macro variables, the
 * outputs, vPLCMain.macroLastError and the trace. A test usually calls load() to build and load a
 * one-block image, sets operands or inputs, runs one scan with fbd_cycle_network() and then reads
 * the results. These values live in engine globals, so init() clears value memory and the
 * collected trace before each test function and data row. The trace reaches the tests through a
 * sink that appends to m_trace.
 */
#include "imagebuilder.h"

#include "engine/fbdtrace.h"

#include <QtTest>

#include <limits>

// Macro block 3000 (outputs 3000 and 3001) with word inputs 3100-3103 and its
// enable on bit 104; the text is carried in the image after the records.
class TstEngineMacro : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void statements_data();
    void statements();
    void operators_data();
    void operators();
    void loopExample();
    void endlessLoopIsCapped();
    void lastErrorIsTheLastRuns();
    void farBackwardJumpGoesToTheFirst();
    void enableEdge();
    void secondBlockHasOwnText();
    void trace();

private:
    void load(const QByteArray &text, quint16 options = 0);
    // Text pieces received by the sink since init() or the last clear(), in order of arrival.
    QStringList m_trace;
};

void TstEngineMacro::init()
{
    clearValueMemory();
    m_trace.clear();
    FbdTrace::setSink([this](const char *text) { m_trace << QString::fromLatin1(text); });
}

// The sink lambda captures this, so it must be removed before the test object goes away.
void TstEngineMacro::cleanupTestCase()
{
    FbdTrace::setSink(nullptr);
}

// Gives block 3000 four word inputs and one bit input, then attaches the text. With options left
// at 0 the text runs on every scan, whatever the enable bit holds; 0x4000 ties it to the enable
// edge, see enableEdge().
void TstEngineMacro::load(const QByteArray &text, quint16 options)
{
    SourcedBlock net(100, 3000, QStringLiteral("wwwwb"));
    net.builder.options(net.index, options);
    net.builder.macro(net.index, text);
    // A mismatch returns from load() only; the calling test goes on.
    QCOMPARE(loadImage(net.builder.build()), 100);
}

// Expected numbers rest on the inputs that statements() sets: i0 = 7, i1 = 2 and i3 = 3. Checks
// are split at single spaces, so a row may name several results.
void TstEngineMacro::statements_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expect"); // "name=value" checks: vN, oN, $N

    QTest::newRow("literal sum") << QByteArray("[v1 = 2 + 3][E]") << "v1=5 o0=0 o1=0";
    QTest::newRow("input times ten") << QByteArray("[o0 = i0 * 10][E]") << "o0=70";
    QTest::newRow("second output") << QByteArray("[o1 = i1 + i3][E]") << "o1=5 o0=0";
    QTest::newRow("leading x does nothing") << QByteArray("x[v1 = 2 + 3][E]") << "v1=0";
    // The store to v60 is dropped and reading v60 gives 0, so v1 = 0 + 1; the run itself goes on.
    QTest::newRow("v60 stores nothing") << QByteArray("[v60 = 1 + 1][v1 = v60 + 1]") << "v1=1";
    QTest::newRow("blanks between") << QByteArray("  \r\n[v1 = 1 + 1]\r\n  [v2 = v1 * 3]  [E]") << "v1=2 v2=6";
    // The destination's block kind decides the stored form: 2.7 is cut to 2 in word 3050, 3 stays
    // 3 in analog 5050, and the non-zero 2 becomes 1 in bit 20.
    QTest::newRow("block value destination") << QByteArray("[$3050 = 2.7 + 0][$5050 = 1.5 * 2][$20 = 5 - 3]")
        << "$3050=2 $5050=3 $20=1";
    QTest::newRow("block value source") << QByteArray("[v1 = $3100 + $6327]") << "v1=7";
    QTest::newRow("out of range operands read 0") << QByteArray("[v1 = i7 + $9999][v2 = o5 + v77]") << "v1=0 v2=0";
    QTest::newRow("input destination stores nothing") << QByteArray("[i0 = 1 + 1]") << "$3100=7";
    QTest::newRow("end stops") << QByteArray("[v1 = 1 + 0][E][v1 = 9 + 0]") << "v1=1";
    QTest::newRow("unknown statement skipped") << QByteArray("[# comment][v1 = 4 + 0]") << "v1=4";
    // Statements before the bad one keep their effect, so v1 stays 2, while nothing after it runs.
    QTest::newRow("bad operator ends run") << QByteArray("[v1 = 1 + 1][v2 = 1 @ 2][v3 = 1 + 0]") << "v1=2 v2=0 v3=0";
    QTest::newRow("missing = ends run") << QByteArray("[v1 1 + 1][v3 = 1 + 0]") << "v1=0 v3=0";
    QTest::newRow("text without end") << QByteArray("[v1 = 1 + 2]") << "v1=3";
    QTest::newRow("signed literals") << QByteArray("[v1 = -2.5 * +4]") << "v1=-10";
    // A float near this size can only hold multiples of 8, so 123456789 is stored as 123456792.
    QTest::newRow("long literal cut at 9") << QByteArray("[v1 = 123456789 + 0]") << "v1=123456792";
    // Jump distances count statements from the IF itself: IF is statement 0, so 3 lands on the v3
    // statement. The jump is taken when the condition is 0.
    QTest::newRow("forward jump skips") << QByteArray("[IF, 0, 3][v1 = 1 + 0][v2 = 1 + 0][v3 = 1 + 0][E]") << "v1=0 v2=0 v3=1";
    QTest::newRow("jump 1 is next") << QByteArray("[IF, 0, 1][v1 = 1 + 0][E]") << "v1=1";
    QTest::newRow("true condition goes on") << QByteArray("[IF, 1, 3][v1 = 1 + 0][v2 = 1 + 0][E]") << "v1=1 v2=1";
    // A target past the last statement ends the run normally, leaving v1 at 0.
    QTest::newRow("jump beyond the end") << QByteArray("[IF, 0, 9][v1 = 1 + 0]") << "v1=0";
}

// Turns a check name into its current value: v5 is macro variable 5, o1 is block 3001, and $20 is
// block 20. Bits and words are read through fbd_get_analogs() too, so one float comparison serves
// every kind.
static float valueOf(const QString &name)
{
    const int n = name.mid(1).toInt();
    switch (name[0].toLatin1()) {
    case 'v': return vFBDMacroVariables[n];
    case 'o': return fbd_get_analogs(quint16(3000 + n));
    default: return fbd_get_analogs(quint16(n));
    }
}

void TstEngineMacro::statements()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expect);
    load(text);
    fbd_update_words(3100, 7);
    fbd_update_words(3101, 2);
    fbd_update_words(3103, 3);
    QVERIFY(fbd_cycle_network() >= 0);
    for (const QString &check : expect.split(QLatin1Char(' '))) {
        const QString name = check.section(QLatin1Char('='), 0, 0);
        const float want = check.section(QLatin1Char('='), 1).toFloat();
        QVERIFY2(qAbs(valueOf(name) - want) < 1e-4, qPrintable(QStringLiteral("%1 is %2").arg(name).arg(valueOf(name))));
    }
}

// The operands are written straight into v1 and v2, so a row can use values such as minus infinity
// without a literal in the text.
void TstEngineMacro::operators_data()
{
    QTest::addColumn<QByteArray>("op");
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("b");
    QTest::addColumn<float>("result");

    QTest::newRow("+") << QByteArray("+") << 7.5f << 2.0f << 9.5f;
    QTest::newRow("-") << QByteArray("-") << 7.5f << 2.0f << 5.5f;
    QTest::newRow("*") << QByteArray("*") << 7.5f << 2.0f << 15.0f;
    QTest::newRow("/") << QByteArray("/") << 7.5f << 2.0f << 3.75f;
    // Operands are cut to integers first: 7.5 becomes 7, and 7 % 2 is 1.
    QTest::newRow("%") << QByteArray("%") << 7.5f << 2.0f << 1.0f;
    QTest::newRow("% by 0") << QByteArray("%") << 7.0f << 0.0f << 0.0f;
    // The truncated operand saturates at the 64-bit minimum: no overflow trap.
    QTest::newRow("% of -inf by -1") << QByteArray("%") << -std::numeric_limits<float>::infinity() << -1.0f << 0.0f;
    // The 64-bit minimum divided by -1 gives 2^63, which does not fit a signed 64-bit integer; the
    // expected remainder is still 0.
    QTest::newRow("% of huge by -1") << QByteArray("%") << -1e30f << -1.0f << 0.0f;
    // 12.9 is cut to 12, and 1100 & 1010 is 1000, which is 8.
    QTest::newRow("&") << QByteArray("&") << 12.9f << 10.0f << 8.0f;
    QTest::newRow("|") << QByteArray("|") << 12.0f << 10.0f << 14.0f;
    QTest::newRow("^") << QByteArray("^") << 12.0f << 10.0f << 6.0f;
    QTest::newRow("<") << QByteArray("<") << 1.0f << 2.0f << 1.0f;
    QTest::newRow("< equal") << QByteArray("<") << 2.0f << 2.0f << 0.0f;
    QTest::newRow(">") << QByteArray(">") << 3.0f << 2.0f << 1.0f;
    // On equal operands b and k give 1, where < gives 0.
    QTest::newRow("b") << QByteArray("b") << 2.0f << 2.0f << 1.0f;
    QTest::newRow("b less") << QByteArray("b") << 1.0f << 2.0f << 0.0f;
    QTest::newRow("k") << QByteArray("k") << 2.0f << 2.0f << 1.0f;
    QTest::newRow("k more") << QByteArray("k") << 3.0f << 2.0f << 0.0f;
    QTest::newRow("e") << QByteArray("e") << 2.0f << 2.0f << 1.0f;
    QTest::newRow("n") << QByteArray("n") << 2.0f << 2.0f << 0.0f;
}

void TstEngineMacro::operators()
{
    QFETCH(QByteArray, op);
    QFETCH(float, a);
    QFETCH(float, b);
    QFETCH(float, result);
    load("[v0 = v1 " + op + " v2][E]");
    vFBDMacroVariables[1] = a;
    vFBDMacroVariables[2] = b;
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(vFBDMacroVariables[0], result);
}

void TstEngineMacro::loopExample()
{
    // IF is statement 2, so -2 leads back to statement 0 as long as v2 is 0. The fifth pass makes
    // v0 5 and v2 1, and the run falls through to [E].
    load("[v0 = v0 + 1][v2 = v0 b 5][IF, v2, -2][E]");
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(vFBDMacroVariables[0], 5.0f);
    QCOMPARE(vFBDMacroVariables[2], 1.0f);
    // Variables persist: the next scan goes on from 5.
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(vFBDMacroVariables[0], 6.0f);
}

void TstEngineMacro::endlessLoopIsCapped()
{
    // The condition is a constant 0, so only the statement cap can stop this loop. The jump counts
    // as a statement too: two are used for each increment, hence half the cap in v0. The scan
    // still succeeds, and error 2 marks the capped run.
    load("[v0 = v0 + 1][IF, 0, -1][E]");
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(vFBDMacroVariables[0], float(vPLCMain.macroStatementCap / 2));
    bool reported = false;
    for (const QString &line : m_trace)
        reported = reported || line.contains(QLatin1String("statement limit"));
    QVERIFY(reported);
    QCOMPARE(vPLCMain.macroLastError, quint16(2));
}

void TstEngineMacro::farBackwardJumpGoesToTheFirst()
{
    // A jump further back than the text goes to its first statement, even for a
    // target that saturates the integer range.
    load("[v0 = v0 + 1][IF, 0, v1][E]");
    // If the saturated target ended the run instead of leading back, v0 would stop at 1.
    vFBDMacroVariables[1] = -std::numeric_limits<float>::infinity();
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(vFBDMacroVariables[0], float(vPLCMain.macroStatementCap / 2));
}

void TstEngineMacro::lastErrorIsTheLastRuns()
{
    // Input 1 at 0 jumps over the bad statement.
    load("[IF, i0, 2][v1 = 1 @ 2][E]");
    // Checked before this test runs a scan, so the loaded block starts with no error.
    QCOMPARE(vPLCMain.macroLastError, quint16(0));
    fbd_update_words(3100, 1);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(vPLCMain.macroLastError, quint16(1));
    fbd_update_words(3100, 0);
    QVERIFY(fbd_cycle_network() >= 0);
    // A run that meets no bad statement sets the error back to 0 rather than keeping the earlier
    // 1.
    QCOMPARE(vPLCMain.macroLastError, quint16(0));

    // Text that starts with something other than a blank or a bracket ends the run with error 1.
    load("x[v1 = 1 + 1]");
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(vPLCMain.macroLastError, quint16(1));
}

void TstEngineMacro::enableEdge()
{
    // With option 0x4000 the text runs only when the enable goes from 0 to 1. Levels 0, 1, 1, 0, 1
    // hold two such edges, so v0 ends at 2 and does not move while the level stays high.
    load("[v0 = v0 + 1][E]", 0x4000);
    QList<float> seen;
    for (int level : {0, 1, 1, 0, 1}) {
        fbd_update_bits(104, quint16(level));
        QVERIFY(fbd_cycle_network() >= 0);
        seen << vFBDMacroVariables[0];
    }
    QCOMPARE(seen, (QList<float>{0, 1, 1, 1, 2}));
}

void TstEngineMacro::secondBlockHasOwnText()
{
    ImageBuilder b;
    b.macro(b.add(100, 3000), "[o0 = 1 + 0][E]");
    // If this block ran the first one's text, 3002 would be 1 and 3003 would be 0.
    b.macro(b.add(100, 3002), "[o0 = 2 + 0][o1 = 3 + 0]");
    QCOMPARE(loadImage(b.build()), 100);
    QVERIFY(fbd_cycle_network() >= 0);
    QCOMPARE(fbd_get_words(3000), quint16(1));
    QCOMPARE(fbd_get_words(3001), quint16(0));
    QCOMPARE(fbd_get_words(3002), quint16(2));
    QCOMPARE(fbd_get_words(3003), quint16(3));
}

void TstEngineMacro::trace()
{
    load("[v1 = 2 + 3][IF, v1, 2][E]");
    // Tracing lasts for one scan: the run puts 0xFFFF back, so the second scan below must send
    // nothing.
    vPLCMain.macroTraceBlock = 3000;
    QVERIFY(fbd_cycle_network() >= 0);
    // Joined without a separator so that a line sent in several pieces still matches.
    const QString all = m_trace.join(QString());
    QVERIFY2(all.contains(QLatin1String("[v1 = 2 + 3]  ... ( 5.00 = 2.00 + 3.00  ) \n")), qPrintable(all));
    // The target is printed although the jump is not taken: v1 is 5, so the run goes on to [E],
    // which would not be traced after a jump of 2.
    QVERIFY(all.contains(QLatin1String("[IF, v1, 2]  ... IF(5.00) go to 2.00 \n")));
    QVERIFY(all.contains(QLatin1String("[E]  ...  \n")));
    QCOMPARE(vPLCMain.macroTraceBlock, quint16(0xFFFF));
    m_trace.clear();
    QVERIFY(fbd_cycle_network() >= 0);
    QVERIFY(m_trace.isEmpty());
}

QTEST_GUILESS_MAIN(TstEngineMacro)
#include "tst_engine_macro.moc"
