// Register-map speed: storing 10,000 imported rows, and building the register-map
// section of 2,000 rows against a project of 5,000 blocks.

#include "database/registervartabledata.h"
#include "database/sqliteconnector.h"
#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A project on a temporary database: one diagram of labelled blocks numbered from 3000, and an
// empty register table. The table is given both the connector and the tree, so it is created last,
// after the database is open.
struct Project
{
    // Declared first and so destroyed last: the connector is gone before the folder with its
    // database file is removed.
    QTemporaryDir dir;
    std::unique_ptr<SqliteConnector> connector;
    ProjectDataTree *tree = nullptr;
    RegisterVarTableData *table = nullptr;

    explicit Project(int blockCount)
    {
        connector.reset(new SqliteConnector);
        connector->setDatabaseName(dir.filePath(QStringLiteral("bench.data")));
        connector->open();
        tree = new ProjectDataTree;
        auto *diagram = new ProjectData;
        tree->insertKvoData(QStringLiteral("main.kvo"), diagram);
        for (int i = 0; i < blockCount; ++i) {
            auto *b = new BlockLoadData_t;
            b->blockCategory = 2;
            b->setBlockNo(3000 + i);
            b->lineDescription = QStringLiteral("#LABEL_%1").arg(i);
            diagram->addBlock(b);
        }
        table = new RegisterVarTableData(connector.get(), tree);
        table->createTables();
    }
    ~Project()
    {
        // The tree's contents are released through selfDestruct() before the tree object itself is
        // deleted.
        tree->selfDestruct();
        delete tree;
    }
};

// Makes rows that refer to existing blocks, provided the project was built with the same
// blockCount.
QList<pVarAddressTableRow_t> makeRows(int count, int blockCount)
{
    QList<pVarAddressTableRow_t> rows;
    for (int i = 0; i < count; ++i) {
        pVarAddressTableRow_t r;
        r.alias = QStringLiteral("VAR_%1").arg(i);
        r.description = QStringLiteral("imported row %1").arg(i);
        // Stepping by 7 spreads the labels over the blocks: row 1000 gives 7000 % 5000 = 2000, so
        // block 5000. As 7 and 5,000 share no factor, 10,000 rows hit each block exactly twice.
        r.line_label = quint16(3000 + (i * 7) % blockCount);
        r.protocol_type = quint8(i % 4);
        // Addresses wrap at 65,536 but do not repeat within 10,000 rows; row 9 gives 71271 - 65536
        // = 5735.
        r.start_address = quint32((i * 7919) % 65536);
        r.points_count = 1;
        r.object_type = r.protocol_type == 1 ? 30 : 1;
        r.setFlags(i & 1, 0, i % 4);
        rows << r;
    }
    return rows;
}

void BM_ImportTenThousandRegisterRows(benchmark::State &state)
{
    const QList<pVarAddressTableRow_t> rows = makeRows(10000, 5000);
    for (auto _ : state) {
        state.PauseTiming();
        // A new project for each round, so the rows go into an empty table every time; building it
        // is off the clock.
        Project project(5000);
        state.ResumeTiming();
        const int stored = project.table->addAdrRows(rows);
        benchmark::DoNotOptimize(stored);
        state.PauseTiming();
        // A run that stored fewer rows would look fast, so it is reported as an error rather than
        // a time.
        if (stored != rows.size())
            state.SkipWithError("rows not stored");
        state.ResumeTiming();
    }
    state.SetLabel("target: under 300 ms per 10,000 rows");
}
BENCHMARK(BM_ImportTenThousandRegisterRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RegisterMapSection2000Rows5000Blocks(benchmark::State &state)
{
    Project project(5000);
    for (const pVarAddressTableRow_t &r : makeRows(2000, 5000))
        project.table->addAdrRowtoModel(r);
    for (auto _ : state) {
        const QByteArray section = project.table->toByteArray(false);
        benchmark::DoNotOptimize(section.data());
        // Each row takes 36 bytes in the section, 72,000 in all. A change to the record size has
        // to be carried over here.
        if (section.size() != 2000 * 36)
            state.SkipWithError("wrong section size");
    }
    state.SetLabel("target: under 20 ms");
}
BENCHMARK(BM_RegisterMapSection2000Rows5000Blocks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Debug output of the database category would otherwise add to the measured times.
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
