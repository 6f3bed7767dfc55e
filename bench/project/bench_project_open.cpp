// Opening a project of one large diagram, as the first Build does: the diagrams read,
// numbered and checked. (A diagram past the logic numbers repeats them, which Build
// refuses; the build is not timed.)
//   BM_OpenDiagram/N: main.kvo of N blocks (1,000, 5,000, 20,000) whose chains start at
//                     line labels of the blocks of a small io.kvo; each fourfold size
//                     should take at most 4.5 times the time (linear)

#include "../../tests/plugins/qmakeprojectmanager/compiler/compilefixture.h"

#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "project/core/lumaflwprojectcore.h"

#include "userprompt/userprompt.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

constexpr int NotGate = 1;
constexpr int IoBlocks = 40;

void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
}

QByteArray fileBytes(const QString &name, ProjectData *diagram)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    KvoFileProcessor::saveFileData(name, diagram, &buffer);
    diagram->erase();
    return buffer.data();
}

// NOT gates in chains of five, each chain fed by a line label of an io.kvo block; past
// the logic numbers they repeat, as a main diagram keeps them.
QByteArray mainOf(int blocks)
{
    ProjectData diagram;
    for (int i = 0; i < blocks; ++i) {
        diagram.addBlock(CompileFixture::makeBlock(NotGate, i % 3000, 100 * (i % 5), 100 * (i / 5)));
        if (i % 5) {
            diagram.forceAddArrow((i - 1) % 3000, 0, i % 3000, 0);
            continue;
        }
        auto *label = new LLabelLoadData_t;
        label->lineLabelId = i / 5;
        label->parentBlockNo = 3000 + (i / 5) % IoBlocks;
        label->itemPosX = -100;
        label->itemPosY = 100 * (i / 5);
        diagram.lineLabels.append(label);
        diagram.forceAddArrow(label->parentBlockNo, 0, i % 3000, 0)->startLLID = label->lineLabelId;
    }
    return fileBytes(QStringLiteral("main.kvo"), &diagram);
}

// Word registers, numbered from 3000, each with a line description.
QByteArray ioDiagram()
{
    ProjectData diagram;
    for (int i = 0; i < IoBlocks; ++i) {
        BlockLoadData_t *block = CompileFixture::makeBlock(11, 3000 + i, 0, 100 * i);
        block->lineDescription = QStringLiteral("IO%1").arg(i);
        diagram.addBlock(block);
    }
    return fileBytes(QStringLiteral("io.kvo"), &diagram);
}

void BM_OpenDiagram(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString projectFile = dir.filePath(QStringLiteral("p.kvopro"));
    const QStringList files{dir.filePath(QStringLiteral("main.kvo")), dir.filePath(QStringLiteral("io.kvo"))};
    writeFile(projectFile, "KVO_FILES += main.kvo io.kvo\n");
    writeFile(files.at(0), mainOf(int(state.range(0))));
    writeFile(files.at(1), ioDiagram());
    for (auto _ : state) {
        state.PauseTiming();
        auto core = std::make_unique<LumaflwProjectCore>(projectFile);
        core->projectTree()->mainDeviceCode = CompileFixture::DefaultCpu;
        core->initRegisterTable();
        state.ResumeTiming();
        core->syncProjectData(files, {}, nullptr);
        core->checkForDublicateLineLabels();
        core->fixBlockNoError();
        benchmark::DoNotOptimize(core->checkForCopyPasteError());
        state.PauseTiming();
        core.reset();
        QFile::remove(LumaflwProjectCore::databaseFileName(projectFile));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDiagram)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The diagrams are asked in the order of their hash: the same order in every run.
    qputenv("QT_HASH_SEED", "0");
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    QApplication app(argc, argv);
    // A box is recorded, never waited on.
    UserPrompt::startRecording();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
