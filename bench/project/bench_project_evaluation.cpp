// Evaluating a project file that lists 500 diagrams.
//   BM_WorkerEvaluation: the evaluation a worker runs (parse and both evaluations)
//                        (target < 10 ms)
//   BM_ApplyUnchanged:   a synchronous update of an unchanged file: the evaluation above
//                        plus the GUI-thread application; the difference is the
//                        application (target < 5 ms)
//   BM_ApplyIntoEmpty:   opening into an empty tree, the evaluation in the worker pool
//                        included (target for the application < 30 ms)

#include "project/lumaflowmanager.h"
#include "project/lumaflwproject.h"
#include "project/profilereader.h"
#include "project/qmakeprofilenode.h"
#include "projectfile/profile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace QmakeProjectManager;

namespace {

struct BigProject
{
    BigProject()
    {
        QByteArray text("MAIN_DEVICE = CPU\n");
        for (int i = 0; i < 500; ++i) {
            const QString name = QStringLiteral("diagrams/d%1/diagram%2.kvo").arg(i / 50).arg(i);
            QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write("x");
            text += "KVO_FILES += " + name.toUtf8() + '\n';
        }
        path = dir.filePath(QStringLiteral("big.kvopro"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    LumaflwProject *open()
    {
        QString error;
        return static_cast<LumaflwProject *>(manager.openProject(path, &error));
    }
    // Opening evaluates in the worker pool: the result is applied when it arrives.
    static void openRootNode(LumaflwProject *project)
    {
        project->openRootNode();
        while (project->isOpening())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QTemporaryDir dir;
    QString path;
    LumaflowManager manager;
};

void BM_WorkerEvaluation(benchmark::State &state)
{
    BigProject big;
    std::unique_ptr<LumaflwProject> project(big.open());
    project->openRootNode();
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    for (auto _ : state) {
        state.PauseTiming();
        root->setParseInProgressRecursive(true);
        ProFileReader *exact = project->createProFileReader(root);
        ProFileReader *cumulative = project->createProFileReader(root);
        state.ResumeTiming();
        // What evaluate() does with its two readers.
        ProFile *pro = exact->parseFile(big.path);
        exact->evaluateProFile(pro, 3);
        cumulative->evaluateProFile(pro, 1);
        state.PauseTiming();
        pro->deref();
        project->destroyProFileReader(exact);
        project->destroyProFileReader(cumulative);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WorkerEvaluation)->Unit(benchmark::kMillisecond);

void BM_ApplyUnchanged(benchmark::State &state)
{
    BigProject big;
    std::unique_ptr<LumaflwProject> project(big.open());
    BigProject::openRootNode(project.get());
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    if (root->variableValue(KvoFilesVar).size() != 500)
        state.SkipWithError("the diagrams were not listed");
    for (auto _ : state)
        root->update();
}
BENCHMARK(BM_ApplyUnchanged)->Unit(benchmark::kMillisecond);

void BM_ApplyIntoEmpty(benchmark::State &state)
{
    BigProject big;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<LumaflwProject> project(big.open());
        state.ResumeTiming();
        BigProject::openRootNode(project.get()); // evaluation and first application
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApplyIntoEmpty)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
