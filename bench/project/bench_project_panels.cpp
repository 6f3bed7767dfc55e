// The project panels.
//   BM_ConfiguratorOpen:  the device configurator over the full catalogue (target < 50 ms)
//   BM_NinetyNinthModule: the 99th module of one group added to the rail (target < 1 ms)
//   BM_ProjectPanels:     a project's panel forms built, offscreen (target < 300 ms)

#include "model/pproductfeature.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/panels/connectionform.h"
#include "project/panels/deviceconfigform.h"
#include "project/panels/doptions.h"
#include "project/panels/plcscene.h"
#include "userprompt/userprompt.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

// The form is built, asked for its device code and destroyed within each timed pass.
void BM_ConfiguratorOpen(benchmark::State &state)
{
    for (auto _ : state) {
        // BM_ProjectPanels passes a core as this argument; null opens the form without a project.
        DeviceConfigForm form(nullptr);
        benchmark::DoNotOptimize(form.mainDeviceCode());
    }
    // No event loop runs here, so objects given to deleteLater wait for this explicit flush. After
    // the loop, it adds nothing to the time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_ConfiguratorOpen)->Unit(benchmark::kMillisecond);

// Each pass needs a fresh scene: with a shared one the second pass would time module 100, not 99.
void BM_NinetyNinthModule(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<PlcScene>();
        scene->addDevice(getProductFeature(62));
        // These 98 untimed additions make the timed call below the 99th with code 2054.
        for (int i = 0; i < 98; ++i)
            scene->addDevice(getProductFeature(2054));
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene->addDevice(getProductFeature(2054)));
        state.PauseTiming();
        scene.reset();
        // Follows the reset so that deletions deferred by the scene's teardown are also done
        // before the next pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NinetyNinthModule)->Unit(benchmark::kMicrosecond);

void BM_ProjectPanels(benchmark::State &state)
{
    QTemporaryDir dir;
    LumaflwProjectCore core(dir.filePath(QStringLiteral("p.kvopro")));
    // The device codes are set before the forms are built from this core.
    core.projectTree()->mainDeviceCode = 99;
    core.projectTree()->extDeviceCodes = {2077, 2078, 2079, 2080};
    for (auto _ : state) {
        // The window is the parent of the three forms and deletes them when it leaves scope, which
        // falls inside the timed pass.
        QWidget window;
        new ConnectionForm(&core, &window);
        new DeviceConfigForm(&core, &window);
        new ProjectExplorer::Internal::dOptions(&core, &window);
        window.show();
        // Delivers the events that show() leaves queued, so their handling counts in the
        // measurement.
        QApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_ProjectPanels)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    // Has to precede the runs: offscreen, nobody could answer a prompt that waits.
    UserPrompt::startRecording();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
