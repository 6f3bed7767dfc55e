// The editor's project tools over a large project.
//   BM_FindAll:       Find All by name and by block number over 20,000 blocks
//                     (target < 20 ms)
//   BM_InfoReport:    the project information report over 20,000 blocks (target < 20 ms)
//   BM_LoopBackRepair: the loop-back repair of 20,000 blocks and 30,000 links
//                     (target < 200 ms)

#include "shellfixture.h"

#include "shell/finddialog.h"
#include "shell/projectinfodialog.h"

#include "model/arrowloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "modeltestblocks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <benchmark/benchmark.h>

namespace {

const int BlockCount = 20000;
const int AndGate = 5;

ShellHost *s_host = nullptr;
LumaflwProject *s_project = nullptr;

// AND blocks, each fed by the two before it (two links each, 30,000 in all up to the
// last blocks); every tenth has a third input no link feeds.
ProjectData *largeDiagram()
{
    auto *data = new ProjectData;
    for (int i = 0; i < BlockCount; ++i) {
        BlockLoadData_t *block = makeBlock(AndGate, i + 1);
        block->customBlockName = QStringLiteral("AND%1").arg(i);
        block->lineDescription = QStringLiteral("line %1").arg(i);
        data->blocks.append(block);
    }
    for (int i = 2; i < BlockCount && data->arrows.size() < 30000; ++i) {
        data->forceAddArrow(i - 1, 0, i + 1, 0);
        data->forceAddArrow(i, 0, i + 1, 1);
    }
    return data;
}

void staleInputs(ProjectData *data)
{
    for (int i = 0; i < data->blocks.size(); i += 10)
        data->blocks.at(i)->setInput(2, quint16(i + 3));
}

void BM_FindAll(benchmark::State &state)
{
    FindDialog *dialog = FindDialog::instance(s_project);
    const bool byName = state.range(0) == 0;
    dialog->findChild<QRadioButton *>(byName ? QStringLiteral("radioButton_bname") : QStringLiteral("radioButton_bno"))
        ->click();
    dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_findWord"))
        ->setText(byName ? QStringLiteral("and1999") : QStringLiteral("15000"));
    QPushButton *findAll = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_findAll"));
    for (auto _ : state)
        findAll->click();
    delete dialog;
}
BENCHMARK(BM_FindAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_InfoReport(benchmark::State &state)
{
    ProjectInfoDialog dialog(s_project->projectTree());
    for (auto _ : state)
        benchmark::DoNotOptimize(dialog.buildReport());
}
BENCHMARK(BM_InfoReport)->Unit(benchmark::kMillisecond);

void BM_LoopBackRepair(benchmark::State &state)
{
    std::unique_ptr<ProjectData> data(largeDiagram());
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        staleInputs(data.get());
        timer.start();
        benchmark::DoNotOptimize(data->fixLoopBackError());
        nanoseconds += timer.nsecsElapsed();
    }
    state.counters["ms_per_repair"] = nanoseconds / 1e6 / double(state.iterations());
    data->erase();
}
BENCHMARK(BM_LoopBackRepair)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShellHost host;
    s_host = &host;
    UserPrompt::startRecording();
    s_project = host.openProject(QStringLiteral("plant"), QStringLiteral("large"));
    ProjectData *large = largeDiagram();
    s_project->projectTree()->insertKvoData(host.dir.filePath(QStringLiteral("large/large.kvo")), large);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::_Exit(0);
}
