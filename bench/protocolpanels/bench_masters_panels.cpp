// The IEC 103 master panel over large tables.
//   BM_Export:           exporting 200 slaves and 10,000 data objects (target < 1 s)
//   BM_Import:           importing that workbook (target < 1 s)
//   BM_SelectSlave:      choosing a slave among 20,000 data objects (target < 10 ms)
//   BM_AddAndContinue:   one data object added at 10,000 rows (target < 20 ms)
//   BM_RemoveConnection: removing a connection with 200 slaves and 10,000 data objects
//                        (target < 100 ms)

#include "workbookfixture.h"

#include "protocolpanels/mastertableform.h"
#include "protocolpanels/workbookexport.h"

#include "masters/iec103mastertabledata.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

using Kind = MasterTableForm::Table;

// A project with the given number of connections and the form over it. Each connection brings 200
// slaves and 200 * 50 = 10,000 data objects, so the constructor argument sets the scale of a
// benchmark.
struct Panel : WorkbookFixture
{
    std::unique_ptr<IEC103MasterTableForm> form;
    IEC103MasterTableData *table;

    // Connections of 200 slaves each, 50 data objects per slave.
    explicit Panel(int connections)
    {
        WorkbookExport::setPause(0);
        table = core->projectTree()->iec103Table;
        table->runInTransaction([this, connections] {
            // Runs on across connections, because data objects refer to a slave by its id in the
            // whole table: the first slave of connection 2 has id 201, not 1.
            int slaveId = 0;
            for (int c = 1; c <= connections; ++c) {
                pIEC103Master_ConnectionRow_t connection;
                connection.ip_address = QStringLiteral("10.0.0.%1").arg(c);
                table->addConnectionRow(connection);
                for (int s = 0; s < 200; ++s) {
                    pIEC103Master_SlaveRow_t slave;
                    slave.con_id = c;
                    // Addresses 0 to 199 start again in every connection, so a slave is told apart
                    // by con_id together with its address.
                    slave.asdu_address = quint16(s);
                    table->addSlaveRow(slave);
                    // Raised after the slave is added and before its objects are, so that s_id
                    // below names this slave; ids count from 1.
                    ++slaveId;
                    for (int o = 0; o < 50; ++o) {
                        pIEC103Master_DataObjectRow_t object;
                        object.s_id = slaveId;
                        object.information_number = quint8(o);
                        table->addDataObjectRow(object);
                    }
                }
            }
            return true;
        });
        form = std::make_unique<IEC103MasterTableForm>(core.get(), nullptr);
    }
    void choose(int kind, int row)
    {
        // Indexed by the Kind values, so the order must stay connections, slaves, data objects. A
        // kind outside 0 to 2 would read past the array.
        const char *names[] = {"treeView_IEC103Master", "treeView_slaves", "treeView_dataObjects"};
        auto *view = form->findChild<QTreeView *>(QLatin1String(names[kind]));
        view->setCurrentIndex(view->model()->index(row, 0));
    }
};

void BM_Export(benchmark::State &state)
{
    Panel panel(1);
    const QString path = panel.dir.filePath(QStringLiteral("bench.xlsx"));
    for (auto _ : state)
        panel.form->start_export(path);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import(benchmark::State &state)
{
    Panel panel(1);
    const QString path = panel.dir.filePath(QStringLiteral("bench.xlsx"));
    // Exported once, outside the loop, to give the import its input without timing the export.
    panel.form->start_export(path);
    UserPrompt::setScriptedPath(path);
    for (auto _ : state)
        panel.form->on_toolButton_import_clicked();
    // The panel started with the same 10,000 objects, so an import that kept the old rows would
    // show up as a larger count.
    if (panel.table->model(Kind::DataObjects)->rowCount() != 10000)
        state.SkipWithError("the workbook did not import whole");
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectSlave(benchmark::State &state)
{
    // Two connections give 20,000 data objects, of which one slave owns only 50; the cost measured
    // is that of narrowing the whole table to those few.
    Panel panel(2);
    // The connection comes first, so that the rows chosen below are slaves of connection 1.
    panel.choose(Kind::Connections, 0);
    int row = 0;
    for (auto _ : state) {
        panel.choose(Kind::Slaves, row);
        // Wraps at 200, the number of slaves in one connection, so row never leaves the list of
        // the chosen connection.
        row = (row + 1) % 200;
    }
}
BENCHMARK(BM_SelectSlave)->Unit(benchmark::kMillisecond);

void BM_AddAndContinue(benchmark::State &state)
{
    Panel panel(1);
    panel.choose(Kind::Connections, 0);
    // The object inserted below carries no s_id of its own; the connection and then the slave are
    // made current beforehand.
    panel.choose(Kind::Slaves, 0);
    pIEC103Master_DataObjectRow_t object;
    for (auto _ : state)
        panel.form->insertDataObjectRow(object);
}
BENCHMARK(BM_AddAndContinue)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RemoveConnection(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The second connection is there to be kept: it shows that the removal takes only the
        // children of the chosen one.
        auto panel = std::make_unique<Panel>(2);
        panel->choose(Kind::Connections, 0);
        state.ResumeTiming();
        panel->form->on_pushButton_remove_clicked();
        state.PauseTiming();
        // Of 20,000 objects, the 10,000 of connection 2 must be left.
        if (panel->table->model(Kind::DataObjects)->rowCount() != 10000)
            state.SkipWithError("the children were not removed");
        // Torn down while the timer is paused, so that only the click is measured.
        panel.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveConnection)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication exists, since the platform is chosen in its constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Skips static destructors and exit handlers.
    std::_Exit(0);
}
