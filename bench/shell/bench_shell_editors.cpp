// Editors in the host.
//   BM_BuildMainWidget:  a main widget built and its actions registered with the host
//                        (target < 20 ms)
//   BM_SwitchEditors:    making each of 20 open diagram editors current in turn; the
//                        time per switch (target < 5 ms)

#include "shellfixture.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

ShellHost *s_host = nullptr;

void BM_BuildMainWidget(benchmark::State &state)
{
    for (auto _ : state) {
        MainWidget widget;
        widget.registerActions();
        benchmark::DoNotOptimize(widget.scene());
    }
}
BENCHMARK(BM_BuildMainWidget)->Unit(benchmark::kMillisecond);

void BM_SwitchEditors(benchmark::State &state)
{
    QList<Core::IEditor *> editors;
    const QByteArray diagram = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
    for (int i = 0; i < 20; ++i)
        editors << ShellHost::openDiagram(s_host->write(QStringLiteral("switch/d%1.kvo").arg(i), diagram));
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        timer.start();
        for (Core::IEditor *editor : qAsConst(editors))
            Core::EditorManager::activateEditor(editor);
        nanoseconds += timer.nsecsElapsed();
    }
    state.counters["ms_per_switch"] = nanoseconds / 1e6 / double(state.iterations() * editors.size());
    Core::EditorManager::closeAllEditors(false);
}
BENCHMARK(BM_SwitchEditors)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShellHost host;
    s_host = &host;
    UserPrompt::startRecording();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
