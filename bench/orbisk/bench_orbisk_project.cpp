// Orbisk's stand-alone project.
//   BM_OpenProject:     opening a data file of 30 diagrams with 1,000 blocks each (target < 1 s)
//   BM_ResyncUnchanged: synchronising that project again with nothing changed (target < 50 ms)

#include "largedata.h"

#include "orbisk/lumaflowmanager.h"
#include "orbisk/lumaflwproject.h"

#include "model/projectdatatree.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_OpenProject(benchmark::State &state)
{
    // The data file is written once and opened again in each pass.
    LargeData data(30, 1000);
    Orbisk::LumaflowManager manager;
    for (auto _ : state) {
        std::unique_ptr<Orbisk::LumaflwProject> project(manager.openProject(data.dataFile));
        state.PauseTiming();
        // Checked with the clock stopped; null is tested first, so a failed opening is reported
        // and not followed. Closing the project is left out of the time too.
        if (!project || project->projectTree()->getData()->size() != 30)
            state.SkipWithError("the project did not open whole");
        project.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ResyncUnchanged(benchmark::State &state)
{
    LargeData data(30, 1000);
    Orbisk::LumaflowManager manager;
    // Opened ahead of the loop, which then calls only syncProjectData(). Nothing here alters the
    // project between passes.
    std::unique_ptr<Orbisk::LumaflwProject> project(manager.openProject(data.dataFile));
    for (auto _ : state)
        project->syncProjectData();
}
BENCHMARK(BM_ResyncUnchanged)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, as the platform is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::_Exit(0);
}
