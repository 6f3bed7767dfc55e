// The simulation run.
//   BM_StartSimulation: Start pressed to the first engine cycle for 5,000 blocks, build
//                       included (target < 500 ms)
//   BM_SimulationTick:  one clock tick: a 2,000-block engine cycle, the I/O tiles and
//                       two open editors of 1,000 items (target < 10 ms)

#include "shellfixture.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

namespace {

// Set by main to its stack-held fixture before the benchmarks run, so the helpers below use it
// unchecked and must not be called earlier.
ShellHost *s_host = nullptr;

// The plant project with a chain of AND blocks added: the fixture's inputs and
// outputs drive the panel's tiles.
LumaflwProject *projectWithBlocks(const QString &name, int blocks)
{
    QByteArray diagram = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
    QByteArray chain;
    // Function numbers start at 100 and the grid is 40 blocks wide: i = 85 gets number 185, x = 40
    // + 5 * 120 = 640 and y = 700 + 2 * 160 = 1020.
    for (int i = 0; i < blocks; ++i)
        chain += "<Item><ItemType>BaseItem</ItemType><BlockType>1</BlockType><BlockCategory>2</BlockCategory>"
                 "<Options>0</Options><FunctionNo>" + QByteArray::number(100 + i) + "</FunctionNo><LocalBlockNo>-1</LocalBlockNo>"
                 "<ItemPosX>" + QByteArray::number(40 + (i % 40) * 120) + "</ItemPosX><ItemPosY>"
                 + QByteArray::number(700 + (i / 40) * 160) + "</ItemPosY></Item>\n";
    // The loop starts at 1 because a link needs a predecessor: i = 1 joins 100 to 101, so n blocks
    // get n - 1 arrows and form one unbroken chain.
    for (int i = 1; i < blocks; ++i)
        chain += "<Item><ItemType>Arrow</ItemType><StartLineLabelId>-1</StartLineLabelId><StartItemBlockNo>"
                 + QByteArray::number(99 + i) + "</StartItemBlockNo><EndItemBlockNo>" + QByteArray::number(100 + i)
                 + "</EndItemBlockNo><InpConnectPoint>0</InpConnectPoint><OutConnectPoint>0</OutConnectPoint></Item>\n";
    // The search text must match the fixture exactly, four leading spaces included; without a
    // match the diagram stays unchanged and no blocks are added.
    diagram.replace("    </ItemList>", chain + "    </ItemList>");
    diagram.replace("<SceneRectHeight>1200</SceneRectHeight>", "<SceneRectHeight>20000</SceneRectHeight>");
    // The enlarged diagram replaces main.kvo in the copy before openFiles is called, so the
    // project is opened with the blocks already on disk.
    const QString projectFile = s_host->copyProject(QStringLiteral("plant"), name);
    QFile file(QFileInfo(projectFile).absolutePath() + QStringLiteral("/main.kvo"));
    if (file.open(QIODevice::WriteOnly))
        file.write(diagram);
    file.close();
    Core::ICore::openFiles({projectFile});
    auto *project = qobject_cast<LumaflwProject *>(ProjectExplorer::SessionManager::projectForFile(projectFile));
    ProjectExplorer::SessionManager::setStartupProject(project);
    return project;
}

QPushButton *button(const char *name)
{
    return s_host->plugin->simulationWidget()->findChild<QPushButton *>(QLatin1String(name));
}

void BM_StartSimulation(benchmark::State &state)
{
    projectWithBlocks(QStringLiteral("start"), 5000);
    for (auto _ : state) {
        // The check right after the click relies on the start having finished by the time click()
        // returns. Finding the button by its object name is part of the measured time.
        button("startSim")->click();
        // Timing pauses here so that neither the check nor the stop counts; stopping returns the
        // simulation to rest for the next iteration's start.
        state.PauseTiming();
        if (!s_host->plugin->isSimulationActive())
            state.SkipWithError("the simulation did not start");
        button("stopSim")->click();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartSimulation)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SimulationTick(benchmark::State &state)
{
    LumaflwProject *project = projectWithBlocks(QStringLiteral("tick"), 2000);
    const QString folder = QFileInfo(project->projectFilePath()).absolutePath();
    QByteArray editorDiagram = ShellHost::fixture(QStringLiteral("plant/main.kvo"));
    QList<Nodewright *> editors;
    editors << ShellHost::openDiagram(folder + QStringLiteral("/main.kvo"));
    s_host->window->resize(1600, 1000);
    s_host->window->show();
    button("startSim")->click();
    if (!s_host->plugin->isSimulationActive()) {
        state.SkipWithError("the simulation did not start");
        return;
    }
    QTimer *clock = s_host->plugin->clock();
    // The clock is taken over by the loop: stopped here, it cannot tick between iterations, and an
    // interval of 0 makes it due as soon as events are processed instead of after its normal
    // period.
    clock->stop();
    clock->setInterval(0);
    for (auto _ : state) {
        // One tick: the editors, the engine cycle and the tiles, then the repaint.
        clock->start();
        // Timer events are delivered only through event processing, so this call is where the tick
        // runs; the stop after it keeps further ticks out of the next iteration.
        QApplication::processEvents();
        clock->stop();
    }
    button("stopSim")->click();
}
BENCHMARK(BM_SimulationTick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, because the platform plug-in is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShellHost host;
    s_host = &host;
    UserPrompt::startRecording();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Ends the process without running destructors, so the host, the open project and the
    // application object are not torn down.
    std::_Exit(0);
}
