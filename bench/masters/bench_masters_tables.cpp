// The protocol masters' tables and sections.
//   BM_Section:  a section of 200 slaves and 20,000 data objects (target < 15 ms each)
//   BM_Import:   10,000 data objects and 1,000 slaves imported under their ids in one
//                transaction (target < 400 ms)
//   BM_Load:     loading 20,000 rows into the models (target < 300 ms)

#include "database/sqliteconnector.h"
#include "masters/dnp3mastertabledata.h"
#include "masters/iec103mastertabledata.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A project database in its own temporary directory with the tables of one protocol. Members are
// destroyed in reverse order: first the table object, which was given the connector's address,
// then the connector, then the directory with the file.
struct Database
{
    QTemporaryDir dir;
    SqliteConnector connector;
    std::unique_ptr<MasterTableData> table;
    bool iec103;

    explicit Database(bool iec)
        : iec103(iec)
    {
        connector.setDatabaseName(dir.filePath(QStringLiteral("p.data")));
        connector.open();
        if (iec)
            table = std::make_unique<IEC103MasterTableData>(&connector, nullptr);
        else
            table = std::make_unique<Dnp3MasterTableData>(&connector, nullptr);
        table->createTables();
    }
    // This row and the two below are lists of values by position, and their lengths differ by
    // protocol: 7 or 6 values for a connection, 7 or 8 for a slave, 9 or 6 for a data object. A
    // change of columns in a table has to be followed here.
    QVariantList connection() const
    {
        return iec103 ? QVariantList{QStringLiteral("10.0.0.1"), 2404, 0, 0, 1, 0, 0}
                      : QVariantList{QStringLiteral("10.0.0.1"), 20000, 0, 0, 1, 0};
    }
    QVariantList slave(int parent) const
    {
        return iec103 ? QVariantList{parent, 1, 60, 120, 65535, 65535, 65535}
                      : QVariantList{parent, 1, 60, 120, 600, 65535, 65535, 65535};
    }
    QVariantList object(int parent) const
    {
        return iec103 ? QVariantList{parent, 1, 1, 160, 3001, 65535, 65535, 23, 0}
                      : QVariantList{parent, 7, 30, 3001, 65535, 65535};
    }
    // Adds rows under ids chosen here, counting from 1, parents ahead of their children. slaves
    // must be above 0 when there are objects, because it is the divisor that spreads them.
    void fill(int slaves, int objects)
    {
        table->importInOneTransaction([&] {
            for (int c = 1; c <= 10; ++c)
                table->addRow(MasterTableData::Connections, connection(), c);
            // 1 + s % 10 stays within the connection ids 1 to 10: slave 9 goes to connection 10,
            // slave 10 to connection 1. Objects are shared out over the slaves in the same way.
            for (int s = 1; s <= slaves; ++s)
                table->addRow(MasterTableData::Slaves, slave(1 + s % 10), s);
            for (int o = 1; o <= objects; ++o)
                table->addRow(MasterTableData::DataObjects, object(1 + o % slaves), o);
        });
    }
    // toByteArray() takes different arguments in the two classes, hence the casts. They hold
    // because iec103 is the same flag that chose the class in the constructor.
    QByteArray section()
    {
        return iec103 ? static_cast<IEC103MasterTableData *>(table.get())->toByteArray()
                      : static_cast<Dnp3MasterTableData *>(table.get())->toByteArray(false);
    }
};

// Argument 0 measures IEC 103, argument 1 DNP3, here and in the two benchmarks below. The filling
// is done once, ahead of the loop.
void BM_Section(benchmark::State &state)
{
    Database db(state.range(0) == 0);
    db.fill(200, 20000);
    int size = 0;
    for (auto _ : state)
        size = db.section().size();
    state.SetLabel(db.iec103 ? "IEC 103" : "DNP3");
    state.counters["bytes"] = size;
}
BENCHMARK(BM_Section)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State &state)
{
    for (auto _ : state) {
        // Creating the database and tables, and deleting them below, is kept out of the time. Each
        // pass needs an empty database because fill() uses the same ids again.
        state.PauseTiming();
        auto db = std::make_unique<Database>(state.range(0) == 0);
        state.ResumeTiming();
        db->fill(1000, 10000);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Import)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Load(benchmark::State &state)
{
    Database db(state.range(0) == 0);
    // 19,000 objects and 1,000 slaves make the 20,000 rows of the target; the 10 connections come
    // on top and are not in the "rows" counter.
    db.fill(1000, 19000);
    int rows = 0;
    for (auto _ : state) {
        db.table->initTableModels();
        rows = db.table->model(MasterTableData::DataObjects)->rowCount() + db.table->model(MasterTableData::Slaves)->rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, since the platform plugin is chosen there.
    // It lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Ends the process at once, without running the destructors of app and of static objects.
    std::_Exit(0);
}
