// The meter-reading and input panels.
//   BM_DuplicateMeter: duplicating a meter with 1,000 OBIS codes and 100 commands (target < 200 ms)
//   BM_OpenInputPanel: opening an input panel over 64 inputs with 64 bound blocks (target < 30 ms)
//   BM_CommandKey:     one keystroke at the end of a 600-character command (target < 1 ms)

#include "workbookfixture.h"

#include "meteringpanels/inputconfigform.h"
#include "meteringpanels/modcsettingswidget.h"

#include "metering/ainconfigtabledata.h"
#include "metering/meterrowdialogs.h"
#include "metering/sayacdatatable.h"
#include "model/gateconfigreader.h"
#include "records/blockrecords.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

// Only the trigger() call is timed. Each pass gets a new workbook, because the copy stays in the
// tables: on a second pass over the same one the row counts checked at the end would be wrong.
void BM_DuplicateMeter(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<WorkbookFixture>();
        SayacDataTable *meters = fixture->core->projectTree()->meterTable;
        meters->runInTransaction([meters] {
            pSayac_DataRow_t meter;
            meter.prefix = QStringLiteral("M");
            meters->addSayacRow(meter);
            for (int i = 0; i < 1000; ++i) {
                pObisCodeObjectRow_t code;
                // The codes and the commands below refer to meter 1, so they rely on the one meter
                // added above getting that id.
                code.say_id = 1;
                code.obis_name = QStringLiteral("1.8.%1").arg(i);
                meters->addObisRow(code);
            }
            for (int i = 0; i < 100; ++i)
                meters->addCommandRow({0, 1, QStringLiteral("01 52 31 02")});
            return true;
        });
        // Created once the rows are in place, so its list already has the meter that is selected
        // next.
        ModcSettingsWidget form(fixture->core.get(), nullptr);
        auto *list = form.findChild<QTreeView *>(QStringLiteral("treeView_sayac"));
        // The current row is set ahead of the action: row 0 is the only meter there is.
        list->setCurrentIndex(list->model()->index(0, 1));
        state.ResumeTiming();
        form.duplicateAction()->trigger();
        state.PauseTiming();
        // The original's 1,000 codes and 100 commands plus as many for the copy. This also catches
        // an action that did nothing, which would otherwise look very fast.
        if (meters->obisModel()->rowCount() != 2000 || meters->commandModel()->rowCount() != 200)
            state.SkipWithError("the meter was not copied whole");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DuplicateMeter)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenInputPanel(benchmark::State &state)
{
    WorkbookFixture fixture;
    AinConfigTableData *inputs = fixture.core->projectTree()->ainTable;
    inputs->maxCountChanged(64);
    // The type has to be known to GateConfigReader, as the result is used unchecked for the
    // category.
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(30);
    for (int channel = 0; channel < 64; ++channel) {
        auto *block = new BlockLoadData_t;
        block->blockCategory = gate->category;
        quint16 *in = nullptr;
        quint16 *out = nullptr;
        // Sets up fblock for the category ahead of the setters below. The two local pointers only
        // receive the input and output arrays; the input is written through setInput().
        BlockRecords::initGateData(block->blockCategory, &block->fblock, &in, &out, false);
        block->setBlockType(30);
        // Numbers 500 to 563, one for each channel 0 to 63. The channel goes to input 1, which
        // ties the block to its analogue input.
        block->setBlockNo(500 + channel);
        block->setInput(1, quint16(channel));
        fixture.diagram->addBlock(block);
    }
    for (auto _ : state) {
        // The form lives for one pass, so the time covers closing it as well as opening it.
        AinConfig form(fixture.core.get(), nullptr);
        benchmark::DoNotOptimize(form.view());
    }
}
BENCHMARK(BM_OpenInputPanel)->Unit(benchmark::kMillisecond);

void BM_CommandKey(benchmark::State &state)
{
    DialogCommand dialog;
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_cmd"));
    field->setText(QString(400, QLatin1Char('a')));
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the text back to its starting length, otherwise each pass would type into a longer
        // command than the last. The 400 digits show as 200 pairs with 199 blanks between them,
        // 599 characters.
        field->setText(QString(400, QLatin1Char('a')));
        // Moves the cursor to the end without selecting; with the text selected, the key would
        // replace it.
        field->end(false);
        state.ResumeTiming();
        // Delivers the key press and release directly to the field, so its handling is finished
        // when the call returns and falls inside the measured time.
        QTest::keyClick(field, Qt::Key_B);
    }
    // 400 digits show as 599 characters; the key adds a blank and a digit.
    if (field->text().size() != 601)
        state.SkipWithError("the key was not taken");
}
BENCHMARK(BM_CommandKey)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::_Exit(0);
}
