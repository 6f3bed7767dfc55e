// A diagram compiled by the compiler and run by the engine.

#include "compilefixture.h"
#include "compiler/kvocompiler.h"
#include "engine/fbdengine.h"
#include "engine/fbdtrace.h"

#include <QtTest>


namespace {

// One diagram, "main.kvo", of a project built in memory.
class Project : public CompileFixture
{
public:
    BlockLoadData_t *add(int fbdType, int number)
    {
        return addNumberedBlock(QStringLiteral("main.kvo"), fbdType, number);
    }
    void link(int start, int output, int end, int input)
    {
        CompileFixture::link(QStringLiteral("main.kvo"), start, output, end, input);
    }
};

} // namespace

class TstEngineRoundtrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void compiledDiagramRuns();
};

void TstEngineRoundtrip::initTestCase()
{
    FbdTrace::setSink([](const char *) {});
}

void TstEngineRoundtrip::cleanupTestCase()
{
    FbdTrace::setSink(nullptr);
}

void TstEngineRoundtrip::compiledDiagramRuns()
{
    // HIGH 1 -> AND 2 -> NOT 3 -> bit flag 10; a counter made of word register
    // 3000 (copies while HIGH), word flag 3004 (last scan's register) and word
    // math 3002 (flag + 1); macro 3010 doubles the register; an edge gate 20
    // fires on the NOT gate's falling edge.
    Project project;
    project.add(7, 1);
    project.add(5, 2);
    project.add(1, 3);
    project.add(57, 10);
    BlockLoadData_t *edge = project.add(0, 20);
    project.add(11, 3000);
    BlockLoadData_t *math = project.add(51, 3002);
    project.add(58, 3004);
    BlockLoadData_t *macro = project.add(100, 3010);
    // The whole record is there; write through a byte pointer to the parameters.
    uchar *mathRecord = reinterpret_cast<uchar *>(math->fblock);
    const uchar parameters[4] = {1, 0, 0, 0}; // B = 1, operation 0 (A + B)
    std::memcpy(mathRecord + 14, parameters, sizeof parameters);
    macro->blockText = QStringLiteral("[o0 = i0 * 2][E]");
    Q_UNUSED(edge);
    project.link(1, 0, 2, 0);
    project.link(2, 0, 3, 0);
    project.link(3, 0, 10, 0);
    project.link(3, 0, 20, 0);
    project.link(3004, 0, 3002, 0);
    project.link(3002, 0, 3000, 0);
    project.link(1, 0, 3000, 1);
    project.link(3000, 0, 3004, 0);
    project.link(3000, 0, 3010, 0);

    fbd_clear_values();
    QVERIFY(KvoCompiler::instance()->compileProject(&project, 18));
    QVERIFY(KvoCompiler::instance()->lastConnectionErrors().isEmpty());
    // The compiler hands the simulator image to the engine.
    QCOMPARE(NetLoadsNetworks(), 100);
    QCOMPARE(vPLCMain.blockCount, quint16(9));
    for (int scan = 1; scan <= 3; ++scan) {
        QVERIFY(fbd_cycle_network() >= 0);
        QCOMPARE(fbd_get_words(3000), quint16(scan));
        QCOMPARE(fbd_get_words(3010), quint16(2 * scan));
        QCOMPARE(fbd_get_words(3004), quint16(scan - 1));
    }
    QCOMPARE(fbd_get_bits(1), quint8(1));
    QCOMPARE(fbd_get_bits(2), quint8(1));
    QCOMPARE(fbd_get_bits(3), quint8(0));
    QCOMPARE(fbd_get_bits(10), quint8(0));
    // The edge gate's first scan only remembered the NOT gate's level.
    QCOMPARE(fbd_get_bits(20), quint8(0));
}

QTEST_GUILESS_MAIN(TstEngineRoundtrip)
#include "tst_engine_roundtrip.moc"
