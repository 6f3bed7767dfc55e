// Synchronising a project's diagrams and editing its project file.
//   BM_SyncAndChecks:     reading 50 diagrams of 2,000 blocks each (100,000 blocks),
//                         numbering them, then the three project checks (target < 1 s)
//   BM_SetProVariable:    one key written into a 5,000-line project file, with the
//                         synchronous evaluation that follows (target < 10 ms); the
//                         argument is how many lines name a file, each checked on disk

#include "../../tests/plugins/qmakeprojectmanager/compiler/compilefixture.h"
#include "model/blockloaddata.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/lumaflowmanager.h"
#include "project/lumaflwproject.h"
#include "project/profileeditor.h"
#include "project/qmakeprofilenode.h"
#include "projectfile/profilewriter.h"

#include <coreplugin/editormanager.h>
#include <coreplugin/icore.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/mimedatabase.h>
#include <extensionsystem/pluginmanager.h>
#include <texteditor/basetexteditor.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

using namespace QmakeProjectManager;

namespace {

void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
}

// A diagram of NOT gates in chains of ten, numbered from first.
QByteArray diagramOf(int blocks, int first)
{
    ProjectData diagram;
    for (int i = 0; i < blocks; ++i) {
        diagram.addBlock(CompileFixture::makeBlock(1, (first + i) % 3000, 100 * (i % 10), 100 * (i / 10)));
        if (i % 10)
            diagram.forceAddArrow((first + i - 1) % 3000, 0, (first + i) % 3000, 0);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    KvoFileProcessor::saveFileData(QStringLiteral("d.kvo"), &diagram, &buffer);
    diagram.erase();
    return buffer.data();
}

void BM_SyncAndChecks(benchmark::State &state)
{
    constexpr int Diagrams = 50;
    constexpr int BlocksEach = 2000;
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < Diagrams; ++i) {
        files.append(dir.filePath(QStringLiteral("d%1.kvo").arg(i)));
        writeFile(files.last(), diagramOf(BlocksEach, i * 60));
    }
    const QString projectFile = dir.filePath(QStringLiteral("p.kvopro"));
    double syncMs = 0;
    double checksMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto core = std::make_unique<LumaflwProjectCore>(projectFile);
        core->initRegisterTable();
        state.ResumeTiming();
        QElapsedTimer phase;
        phase.start();
        core->syncProjectData(files, {}, nullptr);
        syncMs += phase.restart();
        core->checkForDublicateLineLabels();
        core->fixBlockNoError();
        benchmark::DoNotOptimize(core->checkForCopyPasteError());
        checksMs += phase.elapsed();
        state.PauseTiming();
        core.reset();
        state.ResumeTiming();
    }
    state.counters["sync_ms"] = benchmark::Counter(syncMs, benchmark::Counter::kAvgIterations);
    state.counters["checks_ms"] = benchmark::Counter(checksMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SyncAndChecks)->Unit(benchmark::kMillisecond)->Iterations(3);

struct IdeHost
{
    IdeHost()
    {
        Core::ICore::setMainWindow(&window);
        const QString types = folder.filePath(QStringLiteral("types.xml"));
        writeFile(types, "<?xml version='1.0'?>\n"
                         "<mime-info xmlns='http://www.freedesktop.org/standards/shared-mime-info'>\n"
                         "  <mime-type type='application/vnd.qt.qmakeprofile'>\n"
                         "    <sub-class-of type='text/plain'/><glob pattern='*.kvopro'/>\n"
                         "  </mime-type>\n"
                         "</mime-info>\n");
        QString error;
        Core::MimeDatabase::addMimeTypes(types, &error);
        ExtensionSystem::PluginManager::addObject(&factory);
    }
    ~IdeHost()
    {
        Core::EditorManager::closeAllEditors(false);
        ExtensionSystem::PluginManager::removeObject(&factory);
        Core::ICore::setMainWindow(nullptr);
    }
    QTemporaryDir folder;
    Core::MainWindow window;
    Pravane::Internal::ProFileEditorFactory factory;
};

// A project file of the given length: every tenth line assigns the key (with a
// continuation line); of the others, the first fileLines list files, the rest are comments.
QByteArray longProjectFile(int lines, const QByteArray &key, int fileLines)
{
    QByteArray text("MAIN_DEVICE = CPU\nDEVICE_IP = 10.0.0.1\n");
    int files = 0;
    for (int i = 0; i < lines; ++i) {
        if (i % 10 == 0)
            text += key + " += value" + QByteArray::number(i) + " \\\n    more\n";
        else if (files++ < fileLines)
            text += "OTHER_FILES += notes/file" + QByteArray::number(i) + ".txt\n";
        else
            text += "# note " + QByteArray::number(i) + "\n";
    }
    return text;
}

void BM_SetProVariable(benchmark::State &state)
{
    IdeHost host;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.kvopro"));
    writeFile(path, longProjectFile(5000, "DATA_VIEW", int(state.range(0))));
    LumaflowManager manager;
    QString error;
    std::unique_ptr<LumaflwProject> project(static_cast<LumaflwProject *>(manager.openProject(path, &error)));
    project->openRootNode();
    QmakeProFileNode *root = project->rootQmakeProjectNode();
    int round = 0;
    for (auto _ : state) {
        // A different address each time, as typed into the connection panel.
        const QString ip = QStringLiteral("10.0.%1.%2").arg(round / 250).arg(round % 250 + 2);
        ++round;
        root->setProVariable(QStringLiteral("DEVICE_IP"), {ip}, QString(), ProFileWriter::ReplaceExisting);
    }
}
// The argument: how many of the 5,000 lines name a file (each is looked up on disk).
BENCHMARK(BM_SetProVariable)->Arg(500)->Arg(4500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
