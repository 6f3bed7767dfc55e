// Editors in the host.
//   BM_BuildMainWidget:  a main widget built and its actions registered with the host
//                        (target < 20 ms)
//   BM_SwitchEditors:    making each of 20 open diagram editors current in turn; the
//                        time per switch (target < 5 ms)
//   BM_GuiSilenceWhileReading: a project including a file of a million variables,
//                        opened and read twice more, each reading freed in the worker
//                        pool; the longest wait of a 0 ms timer on the GUI thread from the
//                        opening to the last reading's end (target < 500 ms)

#include "shellfixture.h"

#include "projectfile/prodeadline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>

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

QString millionProject()
{
    return s_host->copyProjectIncludingVariables(QStringLiteral("plant"), QStringLiteral("million"), 1000000);
}

bool readingEnded(LumaflwProject *project)
{
    return QTest::qWaitFor(
        [project] { return project->updateState() == LumaflwProject::Evaluated && !project->isOpening(); }, 300000);
}

void BM_GuiSilenceWhileReading(benchmark::State &state)
{
    const QString file = millionProject();
    // However slow the machine, the readings run their course.
    ProDeadline::setThreadClock([] { return qint64(0); });
    qint64 longest = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        qint64 silence = 0;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] { silence = qMax(silence, sinceTick.restart()); });
        Core::ICore::openFiles({file});
        auto *project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(file));
        // From here the project is read in the worker pool.
        sinceTick.start();
        tick.start();
        if (!project || !readingEnded(project)) {
            state.SkipWithError("the project was not read");
            break;
        }
        project->updateTimer()->setInterval(0);
        bool readAgain = true;
        for (int reading = 0; reading < 2 && readAgain; ++reading) {
            QSignalSpy evaluated(project, &LumaflwProject::proFilesEvaluated);
            project->scheduleAsyncUpdate();
            readAgain = evaluated.wait(300000) && readingEnded(project);
        }
        if (!readAgain) {
            state.SkipWithError("the project was not read again");
            break;
        }
        tick.stop();
        ProjectExplorer::ProjectExplorerPlugin::unloadProject(project);
        const bool freed =
            QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 300000);
        if (!freed) {
            state.SkipWithError("the readings were not freed");
            break;
        }
        longest = qMax(longest, silence);
    }
    ProDeadline::setThreadClock(nullptr);
    state.counters["longest_silence_ms"] = double(longest);
}
BENCHMARK(BM_GuiSilenceWhileReading)->Unit(benchmark::kMillisecond)->Iterations(3);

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
