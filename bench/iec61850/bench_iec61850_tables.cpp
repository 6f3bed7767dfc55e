// The IEC 61850 client tables and section.
//   BM_StoreUnderIds: 20,000 dataset members and 5,000 data objects stored under their
//                     ids in one transaction (target < 700 ms)
//   BM_Load:          loading them back into the models (target < 300 ms)
//   BM_Section:       the section of 50 connections with 20,000 children (target < 20 ms)
//   BM_FreeIdStores:  5,000 stores under free ids into a table of 20,000 rows
//                     (target < 50 ms)

#include "database/sqliteconnector.h"
#include "iec61850/iec61850tabledata.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Measures storing, loading and serialising the IEC 61850 client tables on a real SQLite file in a
// temporary directory. This struct opens the database, then builds the table object on that
// connection and creates the tables; the member order makes the table object go away before the
// connector, and the connector before the directory. fill() writes the common data set that three
// of the benchmarks use, parents before children. Benchmarks that change the tables take a new
// client per iteration, while those that merely read fill one client and reuse it.
struct Client
{
    QTemporaryDir dir;
    SqliteConnector connector;
    std::unique_ptr<Iec61850TableData> table;
    Client()
    {
        connector.setDatabaseName(dir.filePath(QStringLiteral("p.data")));
        connector.open();
        table = std::make_unique<Iec61850TableData>(&connector, nullptr);
        table->createTables();
    }
    void fill()
    {
        // One transaction around all the stores saves SQLite a commit, and with it a disk sync,
        // per row.
        table->importInOneTransaction([this] {
            for (int c = 1; c <= 50; ++c) {
                pIEC61850_ConnectionRow_t connection;
                connection.con_name = QStringLiteral("IED%1").arg(c);
                connection.ip_address = QStringLiteral("10.0.0.%1").arg(c);
                table->addConnectionRowWithId(connection, c);
            }
            for (int d = 1; d <= 200; ++d) {
                pIEC61850_DataSetRow_t set;
                // Spreads the sets over connections 1 to 50: d = 49 gives 50, d = 50 wraps to 1.
                // That is four sets per connection, and the id always belongs to a connection
                // stored above.
                set.con_id = 1 + d % 50;
                set.dataset_reference = QStringLiteral("IED1LD0/LLN0.DataSet%1").arg(d);
                table->addDataSetRowWithId(set, d);
            }
            for (int m = 1; m <= 20000; ++m) {
                pIEC61850_DataSetObjectRow_t member;
                // The same scheme over 200 sets: ids stay within 1 to 200 and each set receives
                // 100 members.
                member.ds_id = 1 + m % 200;
                member.object_type = 1;
                member.result_block = 3000;
                table->addDataSetObjectRowWithId(member, m);
            }
            for (int o = 1; o <= 5000; ++o) {
                pIEC61850_DataObjectRow_t object;
                // Gives each of the 50 connections 100 data objects.
                object.con_id = 1 + o % 50;
                object.attr_reference = QStringLiteral("IED1LD0/MMXU1.TotW.mag.f%1").arg(o);
                table->addDataObjectRowWithId(object, o);
            }
        });
    }
};

// Times fill() alone. A new client each time is required because fill() uses fixed ids, which
// would meet their own rows on a second run over the same tables.
void BM_StoreUnderIds(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto client = std::make_unique<Client>();
        state.ResumeTiming();
        client->fill();
        state.PauseTiming();
        client.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StoreUnderIds)->Unit(benchmark::kMillisecond)->Iterations(3);

// Fills the tables once, then loads the models again and again from the same unchanged rows.
void BM_Load(benchmark::State &state)
{
    Client client;
    client.fill();
    for (auto _ : state)
        client.table->initTableModels();
    // Puts the loaded row count into the output, so a load that found nothing is noticed next to
    // its time.
    state.counters["members"] = client.table->dataSetObjectsModel()->rowCount();
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Section(benchmark::State &state)
{
    Client client;
    client.fill();
    int size = 0;
    for (auto _ : state)
        size = client.table->toByteArray(0).size();
    // The size of the last section built, which also keeps the result of the loop in use.
    state.counters["bytes"] = size;
}
BENCHMARK(BM_Section)->Unit(benchmark::kMillisecond);

// Prepares ids 1 to 20,000 untimed, then times 5,000 stores that pass no id of their own, so the
// cost of finding a free one in a well-filled table is included.
void BM_FreeIdStores(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto client = std::make_unique<Client>();
        client->table->importInOneTransaction([&client] {
            for (int m = 1; m <= 20000; ++m)
                client->table->addDataSetObjectRowWithId(pIEC61850_DataSetObjectRow_t(), m);
        });
        state.ResumeTiming();
        client->table->importInOneTransaction([&client] {
            for (int i = 0; i < 5000; ++i)
                client->table->importDataSetObjectRow(pIEC61850_DataSetObjectRow_t(), 1);
        });
        state.PauseTiming();
        client.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FreeIdStores)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Switches off debug messages of the lumaflow categories before a table is created, so that
    // logging does not enter the times.
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Leaves at once, without running the destructors of app or of static objects.
    std::_Exit(0);
}
