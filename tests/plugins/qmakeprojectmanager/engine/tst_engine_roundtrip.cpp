// A diagram compiled by the compiler and run by the engine.

#include "compiler/compilableproject.h"
#include "compiler/kvocompiler.h"
#include "database/registervartabledata.h"
#include "database/sqliteconnector.h"
#include "engine/fbdengine.h"
#include "engine/fbdtrace.h"
#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "records/blockrecords.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

class Project : public CompilableProject
{
public:
    Project()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
        m_connector.reset(new SqliteConnector);
        m_connector->setDatabaseName(m_dir.filePath(QStringLiteral("plant.data")));
        m_connector->open();
        m_tree = new ProjectDataTree;
        m_tree->mainDeviceCode = 62;
        m_registers = new RegisterVarTableData(m_connector.get(), m_tree);
        m_registers->createTables();
        m_tree->registerTable = m_registers;
        m_tree->insertKvoData(QStringLiteral("main.kvo"), m_diagram = new ProjectData);
    }

    ~Project() override
    {
        m_tree->selfDestruct();
        delete m_tree;
        m_connector.reset();
    }

    ProjectDataTree *projectTree() const override { return m_tree; }
    BlockNoManager *blockNumberManager() const override { return const_cast<BlockNoManager *>(&m_numbers); }
    QString projectFilePath() const override { return m_dir.filePath(QStringLiteral("plant.kvopro")); }

    // A block as the editor makes it: record defaults, then its number (which
    // fills the output slots).
    BlockLoadData_t *add(int fbdType, int number)
    {
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(fbdType);
        auto *block = new BlockLoadData_t;
        block->blockCategory = gate->category;
        block->outputType = gate->outputType;
        quint16 *inputs = nullptr;
        quint16 *outputs = nullptr;
        BlockRecords::initGateData(block->blockCategory, &block->fblock, &inputs, &outputs, false);
        block->setBlockType(fbdType);
        m_numbers.setBlockNo(block, number);
        m_diagram->addBlock(block);
        return block;
    }

    void link(int start, int output, int end, int input) { m_diagram->forceAddArrow(start, output, end, input); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SqliteConnector> m_connector;
    ProjectDataTree *m_tree = nullptr;
    ProjectData *m_diagram = nullptr;
    RegisterVarTableData *m_registers = nullptr;
    BlockNoManager m_numbers;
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

    std::memset(vFBDMemmoryBits, 0, sizeof vFBDMemmoryBits);
    std::memset(vFBDMemmoryWords, 0, sizeof vFBDMemmoryWords);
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
