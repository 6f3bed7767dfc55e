// The meter-reading and input tables.
//   BM_InputsInit:   the project's input work (count, load, binding) on 64 analogue and
//                    64 RTD inputs with 128 bound blocks (target < 10 ms)
//   BM_MeterSection: the meter section of 255 meters with 100 OBIS codes and 20
//                    commands each (target < 10 ms)
//   BM_AddObisRows:  1,000 addObisRow calls in one transaction (target < 100 ms)

#include "database/sqliteconnector.h"
#include "metering/ainconfigtabledata.h"
#include "metering/sayacdatatable.h"
#include "model/blockloaddata.h"
#include "model/gateconfigreader.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "records/blockrecords.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Makes a block of the given type whose input 1 holds the channel number. initGateData() comes
// before the setters, as it is what fills in fblock. The type must be known to GateConfigReader,
// whose answer is used unchecked. The caller receives the block and has to hand it on or delete
// it.
BlockLoadData_t *inputBlock(int type, int number, int channel)
{
    auto *block = new BlockLoadData_t;
    block->blockCategory = GateConfigReader::instance()->getGenericGateDataByFbdtype(type)->category;
    quint16 *inputs = nullptr;
    quint16 *outputs = nullptr;
    BlockRecords::initGateData(block->blockCategory, &block->fblock, &inputs, &outputs, false);
    block->setBlockType(type);
    block->setBlockNo(number);
    block->setInput(1, quint16(channel));
    return block;
}

// Sets up one diagram and two tables ahead of the loop, then repeats the count, load and binding
// steps. Only the first pass meets freshly created tables; the later ones repeat the work on
// tables already set to 64.
void BM_InputsInit(benchmark::State &state)
{
    QTemporaryDir dir;
    SqliteConnector connector;
    connector.setDatabaseName(dir.filePath(QStringLiteral("p.data")));
    connector.open();
    ProjectDataTree tree;
    auto *diagram = new ProjectData;
    for (int i = 0; i < 64; ++i) {
        // Types 30 and 34 get separate number ranges, 5000 to 5063 and 5100 to 5163, so no number
        // occurs twice. Both use channels 0 to 63, each meant for its own table.
        diagram->blocks.append(inputBlock(30, 5000 + i, i));
        diagram->blocks.append(inputBlock(34, 5100 + i, i));
    }
    tree.insertKvoData(QStringLiteral("main.kvo"), diagram);
    // Both tables share the tree and the database connection; the flag tells the analogue table
    // from the RTD one. They are declared after both and so are destroyed before them.
    AinConfigTableData analog(&tree, &connector, false, nullptr);
    AinConfigTableData rtd(&tree, &connector, true, nullptr);
    analog.createTables();
    rtd.createTables();
    for (auto _ : state) {
        analog.maxCountChanged(64);
        analog.initTableModels();
        rtd.maxCountChanged(64);
        rtd.initTableModels();
        // Binding comes last, when both tables have their count and their models.
        analog.bindProjectBlocks();
        rtd.bindProjectBlocks();
    }
    tree.selfDestruct();
}
BENCHMARK(BM_InputsInit)->Unit(benchmark::kMillisecond);

// An empty meter database in its own temporary directory. Declaration order keeps the connector
// alive until the table object is gone, and the directory until the connector is.
struct Meters
{
    QTemporaryDir dir;
    SqliteConnector connector;
    std::unique_ptr<SayacDataTable> table;
    Meters()
    {
        connector.setDatabaseName(dir.filePath(QStringLiteral("p.data")));
        connector.open();
        table = std::make_unique<SayacDataTable>(&connector, nullptr);
        table->createTables();
    }
};

// Fills the tables once, in a single transaction, and then times only the making of the section:
// 255 meters, 25,500 codes and 5,100 commands.
void BM_MeterSection(benchmark::State &state)
{
    Meters m;
    m.table->runInTransaction([&m] {
        for (int meter = 0; meter < 255; ++meter) {
            pSayac_DataRow_t row;
            row.prefix = QStringLiteral("MTR");
            row.serial = quint32(meter);
            // The id given to the new meter is what its codes and commands are stored under, so
            // the meter has to be added first.
            const int id = m.table->addSayacRow(row);
            for (int c = 0; c < 100; ++c) {
                pObisCodeObjectRow_t code;
                code.say_id = id;
                code.obis_name = QStringLiteral("1.8.%1").arg(c);
                m.table->addObisRow(code);
            }
            for (int c = 0; c < 20; ++c)
                m.table->addCommandRow({0, id, QStringLiteral("06 30 35 31 0D 0A")});
        }
        return true;
    });
    int size = 0;
    for (auto _ : state)
        size = m.table->toByteArray().size();
    state.counters["bytes"] = size;
}
BENCHMARK(BM_MeterSection)->Unit(benchmark::kMillisecond);

void BM_AddObisRows(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto m = std::make_unique<Meters>();
        // The meter is added before timing starts, leaving only the codes to be measured.
        const int id = m->table->addSayacRow(pSayac_DataRow_t());
        state.ResumeTiming();
        // The whole transaction is timed, from its start to its end, and not just the 1,000 calls
        // within it.
        m->table->runInTransaction([&m, id] {
            for (int c = 0; c < 1000; ++c) {
                pObisCodeObjectRow_t code;
                code.say_id = id;
                code.obis_name = QStringLiteral("1.8.%1").arg(c);
                m->table->addObisRow(code);
            }
            return true;
        });
        state.PauseTiming();
        // A new database for each pass keeps the row count at the start equal; deleting the old
        // one is not timed.
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddObisRows)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Read while QApplication is constructed, so it has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Leaves without unwinding main() or running static destructors.
    std::_Exit(0);
}
