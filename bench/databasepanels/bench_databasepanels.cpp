// The database panels and the workbook importers.
//   BM_BlockPropertiesRefresh: the Block Properties table of 20,000 blocks in 20 diagrams
//                              (target < 250 ms)
//   BM_OnlineViewForAll:       the online view switched for all 20,000 blocks, the diagrams
//                              saved (target < 500 ms)
//   BM_ExportRegisterRows:     5,000 register rows into the workbook (target < 500 ms)
//   BM_ImportRegisterRows:     5,000 workbook rows stored (target < 1 s)
//   BM_ReadIec61850Workbook:   a 20,000-row IEC 61850 workbook read with its label lookups
//                              (target < 1 s)

#include "database/registervartabledata.h"
#include "database/sqliteconnector.h"
#include "databasepanels/exportprogress.h"
#include "databasepanels/exporttags.h"
#include "databasepanels/importiec61850fromexcell.h"
#include "databasepanels/importtagsfromcsv.h"
#include "databasepanels/varaddresstableform.h"
#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "userprompt/userprompt.h"
#include "xlsx/document.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLoggingCategory>
#include <QStandardItemModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace {

// A project in a temporary folder, filled with labelled blocks. The folder is declared before the
// core, so it outlives the core and whatever the core keeps open in it.
struct Project
{
    QTemporaryDir dir;
    std::unique_ptr<LumaflwProjectCore> core;

    Project(int diagrams, int blocksEach)
    {
        core = std::make_unique<LumaflwProjectCore>(dir.filePath(QStringLiteral("p.kvopro")));
        int number = 3000;
        for (int d = 0; d < diagrams; ++d) {
            auto *diagram = new ProjectData;
            // The diagram's key is a path in the temporary folder, so diagrams saved under it
            // disappear with the project.
            core->projectTree()->insertKvoData(dir.filePath(QStringLiteral("d%1.kvo").arg(d)), diagram);
            for (int b = 0; b < blocksEach; ++b) {
                auto *block = new BlockLoadData_t;
                block->blockCategory = 11;
                // Numbers run on across the diagrams. The modulus keeps them within 16 bits; with
                // 20,000 blocks the last one is 22999, so it does not come into play.
                block->setBlockNo(number++ % 65000);
                block->setBlockType(11);
                // These names are the contract with registerRows() and the IEC 61850 workbook,
                // whose labels have to match blocks made here.
                block->lineDescription = QStringLiteral("TAG_%1_%2").arg(d).arg(b);
                diagram->addBlock(block);
            }
        }
    }
    // Each call runs initRegisterTable() again, so the benchmarks call this once per project and
    // before they build the panel.
    RegisterVarTableData *table()
    {
        core->initRegisterTable();
        return core->projectTree()->registerTable;
    }
};

QList<pVarAddressTableRow_t> registerRows(int count)
{
    QList<pVarAddressTableRow_t> rows;
    for (int i = 0; i < count; ++i) {
        pVarAddressTableRow_t row;
        row.alias = QStringLiteral("V%1").arg(i);
        // The labels belong to diagram 0 and repeat after 1,000 rows, so the project needs at
        // least 1,000 blocks per diagram for each to be found. With 5,000 rows, five rows share
        // one label.
        row.line_label_name = QStringLiteral("TAG_0_%1").arg(i % 1000);
        row.start_address = quint32(i * 2);
        row.protocol_type = quint8(i % 4);
        row.qualityregister = 0xFFFF;
        row.sendtrig_block = 0xFFFF;
        rows.append(row);
    }
    return rows;
}

void BM_BlockPropertiesRefresh(benchmark::State &state)
{
    Project project(20, 1000);
    ExportTags panel(project.core.get());
    for (auto _ : state)
        panel.updateTable();
}
BENCHMARK(BM_BlockPropertiesRefresh)->Unit(benchmark::kMillisecond);

void BM_OnlineViewForAll(benchmark::State &state)
{
    Project project(20, 1000);
    ExportTags panel(project.core.get());
    bool on = true;
    for (auto _ : state) {
        panel.on_checkBox_online_clicked(on);
        // Switches between on and off, so each round asks for the opposite of the one before
        // instead of repeating a setting already made.
        on = !on;
    }
}
BENCHMARK(BM_OnlineViewForAll)->Unit(benchmark::kMillisecond);

void BM_ExportRegisterRows(benchmark::State &state)
{
    Project project(1, 1000);
    // The rows are stored before the panel is constructed and stay the same throughout; only the
    // export is timed.
    project.table()->addAdrRows(registerRows(5000));
    VarAddressTableForm panel(project.core.get());
    const QString path = project.dir.filePath(QStringLiteral("vars.xlsx"));
    for (auto _ : state)
        panel.exportToWorkbook(path);
}
BENCHMARK(BM_ExportRegisterRows)->Unit(benchmark::kMillisecond);

void BM_ImportRegisterRows(benchmark::State &state)
{
    Project project(1, 1000);
    RegisterVarTableData *table = project.table();
    table->addAdrRows(registerRows(5000));
    VarAddressTableForm panel(project.core.get());
    const QString path = project.dir.filePath(QStringLiteral("vars.xlsx"));
    panel.exportToWorkbook(path);
    ImportTagsFromCSV dialog;
    dialog.readWorkbook(path);
    // The rows make a round trip through the workbook, so importRows() gets them in the form the
    // import dialog produces. Reading the file happens once, outside the timing.
    const QList<pVarAddressTableRow_t> rows = dialog.getImportedRows();
    for (auto _ : state) {
        state.PauseTiming();
        QSqlDatabase database = project.core->connector()->database();
        // Both the database table and the model in memory are emptied before each round. Clearing
        // just one would leave the two out of step, and clearing neither would have each import
        // meet the rows of the last.
        database.exec(QStringLiteral("DELETE FROM varaddress_table"));
        table->getAdrVarTableModel()->setRowCount(0);
        state.ResumeTiming();
        panel.importRows(rows);
    }
}
BENCHMARK(BM_ImportRegisterRows)->Unit(benchmark::kMillisecond);

void BM_ReadIec61850Workbook(benchmark::State &state)
{
    Project project(20, 1000);
    const QString path = project.dir.filePath(QStringLiteral("iec61850.xlsx"));
    {
        // The template is a compiled-in resource, so main() has to register the resources before
        // this runs.
        QXlsx::Document workbook(QStringLiteral(":/templates/import_template_iec61850.xlsx"));
        workbook.selectSheet(QStringLiteral("DataObjects"));
        // Row 1 is left as the template has it; rows 2 to 20001 make 20,000 data rows.
        for (int row = 2; row < 20002; ++row) {
            workbook.write(row, 1, row);
            workbook.write(row, 2, 1);
            workbook.write(row, 3, QStringLiteral("LD0/GGIO1.Ind%1.stVal").arg(row));
            // Row 1023 gives TAG_3_23 here and TAG_4_23 in column 7. Both parts stay within the 20
            // diagrams and 1,000 blocks, so the labels exist. Since 20 divides 1,000, the pairs
            // repeat every 1,000 rows.
            workbook.write(row, 6, QStringLiteral("TAG_%1_%2").arg(row % 20).arg(row % 1000));
            workbook.write(row, 7, QStringLiteral("TAG_%1_%2").arg((row + 1) % 20).arg(row % 1000));
        }
        // The enclosing block ends after the save, so the workbook object is gone before the
        // importer opens the file.
        workbook.saveAs(path);
    }
    ImportIEC61850FromExcell importer(project.core.get());
    for (auto _ : state) {
        // One importer serves all rounds, so this measures repeated imports into the same object.
        importer.importFile(path);
        benchmark::DoNotOptimize(importer.dataObjects().size());
    }
}
BENCHMARK(BM_ReadIec61850Workbook)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    // Registers the resource file explicitly, which is needed when it is linked from a static
    // library; the workbook template is opened from it.
    Q_INIT_RESOURCE(templates);
    UserPrompt::startRecording();
    // Set before any benchmark runs, so that it holds for the export and import measurements.
    ExportProgress::setPauses(0, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
