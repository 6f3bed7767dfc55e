// The IEC 61850 panel over large tables.
//   BM_Export:          exporting 5 x 4,000 rows into the workbook (target < 1 s)
//   BM_ImportTables:    Import Tables of that workbook (target < 1 s)
//   BM_SelectConnection: choosing a connection among 20,000 child rows (target < 20 ms)
//   BM_RemoveConnection: removing a connection with 10,000 children (target < 150 ms)
//   BM_AddAndContinue:  one data object added at 10,000 rows, columns refitted
//                       (target < 20 ms)

#include "iec61850panelfixture.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

using Kind = Iec61850TableData::Table;

// Two connections, each with half of perTable rows of every child table, and one
// member per dataset. Rows go straight to the table: ids count from 1.
void fill(Iec61850Panel &panel, int perTable)
{
    Iec61850TableData *table = panel.table;
    table->runInTransaction([&] {
        for (const char *name : {"IED1", "IED2"}) {
            pIEC61850_ConnectionRow_t connection;
            connection.con_name = QLatin1String(name);
            table->addConnectionRow(connection);
        }
        for (int i = 0; i < perTable; ++i) {
            // Even rows go to connection 1 and odd rows to connection 2, so an even perTable
            // splits into equal halves.
            const int con = 1 + i % 2;
            pIEC61850_DataObjectRow_t object;
            object.con_id = con;
            object.attr_reference = QStringLiteral("LD0/GGIO1.Ind%1.stVal").arg(i);
            object.result_block = object.status_block = object.trig_block = 0xFFFF;
            table->addDataObjectRow(object);
            pIEC61850_ReportRow_t report;
            report.con_id = con;
            report.report_reference = QStringLiteral("RP%1").arg(i);
            table->addReportRow(report);
            pIEC61850_DataSetRow_t set;
            set.con_id = con;
            set.dataset_reference = QStringLiteral("DS%1").arg(i);
            table->addDataSetRow(set);
            pIEC61850_DataSetObjectRow_t member;
            // Row i of the datasets has id i + 1, which holds only while the tables are empty when
            // fill() starts; a second call on the same panel would attach its members to the first
            // call's datasets.
            member.ds_id = i + 1;
            table->addDataSetObjectRow(member);
        }
        return true;
    });
    // The rows went in past the form, so it has to be refreshed before a benchmark works through
    // it.
    panel.form->refreshTables(0);
}

void BM_Export(benchmark::State &state)
{
    Iec61850Panel panel;
    fill(panel, 4000);
    const QString path = panel.dir.filePath(QStringLiteral("bench.xlsx"));
    for (auto _ : state)
        panel.form->exportTables(path);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportTables(benchmark::State &state)
{
    Iec61850Panel panel;
    fill(panel, 4000);
    const QString path = panel.dir.filePath(QStringLiteral("bench.xlsx"));
    // The workbook is written before the loop, which leaves only the import in the measured time.
    panel.form->exportTables(path);
    // The import handler takes no path argument, so the path is set ahead of the click.
    UserPrompt::setScriptedPath(path);
    for (auto _ : state)
        panel.form->on_toolButton_import_clicked();
    // fill() already left 4,000 rows here, so the exact count also catches an import that adds to
    // the old rows: three such passes would end at 16,000.
    if (panel.model(Kind::DataObjects)->rowCount() != 4000)
        state.SkipWithError("the workbook did not import whole");
}
BENCHMARK(BM_ImportTables)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectConnection(benchmark::State &state)
{
    Iec61850Panel panel;
    // 5,000 rows in each of the four child tables make the 20,000 child rows.
    fill(panel, 5000);
    int next = 1;
    for (auto _ : state) {
        panel.chooseConnection(next);
        // Alternates between 1 and 2 (3 - 1 = 2, 3 - 2 = 1), so each pass changes the choice
        // instead of repeating the current one.
        next = 3 - next;
    }
}
BENCHMARK(BM_SelectConnection)->Unit(benchmark::kMillisecond);

void BM_RemoveConnection(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Removal uses up the data, so each pass needs a newly filled panel; building it happens
        // with the timer paused.
        auto panel = std::make_unique<Iec61850Panel>();
        fill(*panel, 5000);
        panel->chooseConnection(1);
        state.ResumeTiming();
        panel->form->on_pushButton_remove_clicked();
        state.PauseTiming();
        // Half of the 5,000 data objects belonged to the removed connection, so the 2,500 of the
        // other one must remain.
        if (panel->model(Kind::DataObjects)->rowCount() != 2500)
            state.SkipWithError("the children were not removed");
        // Destroyed before the timer resumes, otherwise tearing down the panel would count as
        // removal time.
        panel.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveConnection)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddAndContinue(benchmark::State &state)
{
    Iec61850Panel panel;
    // The table grows by one row per pass; the 20 fixed iterations keep it between 10,000 and
    // 10,020 rows, so the later passes measure nearly the same size as the first.
    fill(panel, 10000);
    panel.chooseConnection(1);
    pIEC61850_DataObjectRow_t row;
    row.attr_reference = QStringLiteral("LD0/NEW");
    row.result_block = row.status_block = row.trig_block = 0xFFFF;
    for (auto _ : state)
        panel.form->insertDataObjectRow(row);
}
BENCHMARK(BM_AddAndContinue)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable while QApplication is constructed, so it has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Ends the process without running static destructors or exit handlers.
    std::_Exit(0);
}
