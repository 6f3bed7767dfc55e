// Opening and closing a project whose file includes N other files, each watched by the
// host as a document of its own.
//   BM_OpenIncludes/N:  the project opened (the evaluation in the worker pool included)
//                       until it is read; "silence_ms" is the GUI thread's longest time
//                       away from its event loop meanwhile (target < 1000 ms at 1,000
//                       files; the fourfold size within 4.5x of the time)
//   BM_CloseIncludes/N: the project, read, deleted

#include "project/lumaflowmanager.h"
#include "project/lumaflwproject.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace QmakeProjectManager;

namespace {

struct IncludingProject
{
    explicit IncludingProject(int count)
    {
        QByteArray text("MAIN_DEVICE = CPU\n");
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("inc/d%1/part%2.pri").arg(i / 50).arg(i);
            QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write("PART_" + QByteArray::number(i) + " = " + QByteArray::number(i) + '\n');
            text += "include(" + name.toUtf8() + ")\n";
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
    // Opened until read; the longest call that kept the GUI thread from its events.
    static qint64 openRootNode(LumaflwProject *project)
    {
        QElapsedTimer away;
        away.start();
        project->openRootNode();
        qint64 longest = away.elapsed();
        while (project->isOpening()) {
            away.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = qMax(longest, away.elapsed());
        }
        return longest;
    }
    QTemporaryDir dir;
    QString path;
    LumaflowManager manager;
};

void BM_OpenIncludes(benchmark::State &state)
{
    IncludingProject big(int(state.range(0)));
    qint64 silence = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<LumaflwProject> project(big.open());
        state.ResumeTiming();
        silence = qMax(silence, IncludingProject::openRootNode(project.get()));
        state.PauseTiming();
        project.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["silence_ms"] = double(silence);
}
BENCHMARK(BM_OpenIncludes)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_CloseIncludes(benchmark::State &state)
{
    IncludingProject big(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<LumaflwProject> project(big.open());
        IncludingProject::openRootNode(project.get());
        state.ResumeTiming();
        project.reset();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CloseIncludes)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
