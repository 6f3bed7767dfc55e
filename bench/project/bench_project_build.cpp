// Building and packing a project.
//   BM_Build:   a project of 5,000 blocks compiled and its image written (target < 250 ms)
//   BM_Pack:    50 diagrams and a 20 MB database packed into the archive (target < 1.5 s)
//   BM_Unpack:  that archive unpacked into a folder (target < 0.5 s)

#include "../../tests/plugins/qmakeprojectmanager/compiler/compilefixture.h"

#include "model/kvofileprocessor.h"
#include "project/archive/foldercompressor.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectarchiver.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
}

// Logic gates in chains of ten, numbered from first.
QByteArray diagramOf(int blocks, int first)
{
    ProjectData diagram;
    for (int i = 0; i < blocks; ++i) {
        diagram.addBlock(CompileFixture::makeBlock(1, first + i, 100 * (i % 10), 100 * (i / 10)));
        if (i % 10)
            diagram.forceAddArrow(first + i - 1, 0, first + i, 0);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    KvoFileProcessor::saveFileData(QStringLiteral("d.kvo"), &diagram, &buffer);
    diagram.erase();
    return buffer.data();
}

struct Project
{
    Project(int diagrams, int blocksEach)
    {
        QStringList files;
        for (int i = 0; i < diagrams; ++i) {
            files.append(dir.filePath(QStringLiteral("p/d%1.kvo").arg(i)));
            writeFile(files.last(), diagramOf(blocksEach, i * blocksEach));
        }
        writeFile(dir.filePath(QStringLiteral("p/p.kvopro")), "KVO_FILES += d0.kvo\n");
        core = std::make_unique<LumaflwProjectCore>(dir.filePath(QStringLiteral("p/p.kvopro")));
        core->projectTree()->mainDeviceCode = CompileFixture::DefaultCpu;
        core->syncProjectData(files, {}, nullptr);
    }
    QTemporaryDir dir;
    std::unique_ptr<LumaflwProjectCore> core;
};

void BM_Build(benchmark::State &state)
{
    Project project(5, 1000);
    for (auto _ : state) {
        if (!project.core->buildImage())
            state.SkipWithError("the build failed");
    }
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);

// 50 diagrams and a database grown to 20 MB of mixed text and noise.
struct PackedProject : Project
{
    PackedProject()
        : Project(50, 40)
    {
        QFile database(LumaflwProjectCore::databaseFileName(core->projectFilePath()));
        database.open(QIODevice::Append);
        QByteArray chunk;
        for (int i = 0; i < 1024 * 1024 / 8; ++i)
            chunk += i % 2 ? QByteArray::number(quint64(QRandomGenerator::global()->generate64()), 16).left(8)
                           : QByteArray("row text");
        while (database.size() < 20 * 1024 * 1024)
            database.write(chunk);
    }
};

void BM_Pack(benchmark::State &state)
{
    PackedProject project;
    for (auto _ : state) {
        if (!project.core->archiver()->createProjectZip())
            state.SkipWithError("packing failed");
    }
}
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond);

void BM_Unpack(benchmark::State &state)
{
    PackedProject project;
    project.core->archiver()->createProjectZip();
    const QString archive = project.core->archiver()->archiveFilePath();
    int round = 0;
    for (auto _ : state) {
        FolderCompressor compressor;
        if (!compressor.unpackArchive(archive, project.dir.filePath(QStringLiteral("out%1").arg(round++)), true))
            state.SkipWithError("unpacking failed");
    }
}
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond);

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
