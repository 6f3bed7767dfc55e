// Building and packing a project.
//   BM_Build/0:   a project of 5 diagrams of 153 gates (765 blocks, as many as the device's
//                 block memory holds) compiled and its image written
//   BM_Build/191: a diagram of 191 pack instances (as many as the block memory holds), each
//                 linked in and out, numbered (its links bound to the packs' connections) and built
//   BM_Pack:    50 diagrams and a 20 MB database packed into the archive (target < 1.5 s)
//   BM_Unpack:  that archive unpacked into a folder (target < 0.5 s)

#include "../../tests/plugins/qmakeprojectmanager/compiler/compilefixture.h"

#include "model/kvofileprocessor.h"
#include "model/projectdatatree.h"
#include "project/archive/foldercompressor.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectarchiver.h"
#include "records/fbdcommondef.h"

#include "userprompt/userprompt.h"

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

// Logic gates in chains of ten, numbered from first; five gate types in turn, so that
// no type passes the device's limit.
QByteArray diagramOf(int blocks, int first)
{
    ProjectData diagram;
    for (int i = 0; i < blocks; ++i) {
        const int type = 1 + (first + i) % 5; // NOT, OR, NOR, NAND, AND
        diagram.addBlock(CompileFixture::makeBlock(type, first + i, 100 * (i % 10), 100 * (i / 10)));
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
        open(files);
    }
    // One diagram of the given pack instances.
    explicit Project(int packs)
    {
        writeFile(dir.filePath(QStringLiteral("p/lib/two.skvo")), twoChannelPack());
        const QString main = dir.filePath(QStringLiteral("p/main.kvo"));
        writeFile(main, packDiagramOf(packs));
        open({main});
    }
    void open(const QStringList &files)
    {
        writeFile(dir.filePath(QStringLiteral("p/p.kvopro")), "KVO_FILES += d0.kvo\n");
        core = std::make_unique<LumaflwProjectCore>(dir.filePath(QStringLiteral("p/p.kvopro")));
        core->projectTree()->mainDeviceCode = CompileFixture::DefaultCpu;
        this->files = files;
        core->syncProjectData(files, {}, nullptr);
    }

    // In0 -> XOR -> Out0 and In1 -> NAND -> Out1.
    static QByteArray twoChannelPack()
    {
        QByteArray items;
        for (int i = 0; i < 2; ++i)
            items += QByteArray("<Item><ItemType>BaseItem</ItemType><BlockType>") + (i ? "4" : "6")
                     + "</BlockType><BlockCategory>2</BlockCategory><Options>0</Options><FunctionNo>"
                     + QByteArray::number(i) + "</FunctionNo><LocalBlockNo>0</LocalBlockNo></Item>";
        for (int side = 0; side < 2; ++side) {
            items += "<Item><ItemType>LibraryIOConnector</ItemType><LibConnectorType>" + QByteArray::number(side)
                     + "</LibConnectorType>";
            for (int c = 0; c < 8; ++c)
                items += "<Connection" + QByteArray::number(c) + " name=\"" + (side ? "Out" : "In")
                         + QByteArray::number(c) + "\" isConnected=\"" + (c < 2 ? "1" : "0") + "\"/>";
            items += "</Item>";
        }
        for (int i = 0; i < 2; ++i) {
            const QByteArray n = QByteArray::number(i);
            items += "<Item><ItemType>Arrow</ItemType><StartLineLabelId>-1</StartLineLabelId><StartItemBlockNo>65000"
                     "</StartItemBlockNo><EndItemBlockNo>" + n + "</EndItemBlockNo><InpConnectPoint>0</InpConnectPoint>"
                     "<OutConnectPoint>" + n + "</OutConnectPoint></Item>";
            items += "<Item><ItemType>Arrow</ItemType><StartLineLabelId>-1</StartLineLabelId><StartItemBlockNo>" + n
                     + "</StartItemBlockNo><EndItemBlockNo>65001</EndItemBlockNo><InpConnectPoint>" + n
                     + "</InpConnectPoint><OutConnectPoint>0</OutConnectPoint></Item>";
        }
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DiagramFile><DiagramVersion>18.0.04</DiagramVersion>"
               "<ItemList>" + items + "</ItemList></DiagramFile>";
    }

    // Per instance: a NOT feeding In0, and Out0 feeding a NOT; the inner blocks of the
    // instances take numbers of their own, as the numbering gives them.
    static QByteArray packDiagramOf(int packs)
    {
        QByteArray items;
        const auto gate = [](int number) {
            return "<Item><ItemType>BaseItem</ItemType><BlockType>1</BlockType><BlockCategory>2</BlockCategory>"
                   "<Options>0</Options><FunctionNo>" + QByteArray::number(number) + "</FunctionNo><LocalBlockNo>"
                   + QByteArray::number(number) + "</LocalBlockNo></Item>";
        };
        for (int i = 0; i < packs; ++i) {
            const QByteArray pack = QByteArray::number(35000 + 8 * i);
            const QByteArray xorNo = QByteArray::number(1000 + 2 * i);
            items += gate(2 * i) + gate(2 * i + 1);
            items += "<Item><ItemType>BlockPackBlock</ItemType><BlockType>0</BlockType><FunctionNo>" + pack
                     + "</FunctionNo><LocalBlockNo>" + QByteArray::number(i)
                     + "</LocalBlockNo><SubRoutineName>two.skvo</SubRoutineName></Item>";
            // The last connector link of the pack is pin 0: In0 and Out0 are pin 1.
            items += "<Item><ItemType>Arrow</ItemType><StartLineLabelId>-1</StartLineLabelId><EndSubroutineBlockNo>"
                     + pack + "</EndSubroutineBlockNo><EndSubroutineIndexNo>1</EndSubroutineIndexNo>"
                     "<EndSubroutineConnection>0</EndSubroutineConnection><StartItemBlockNo>"
                     + QByteArray::number(2 * i) + "</StartItemBlockNo><EndItemBlockNo>" + xorNo
                     + "</EndItemBlockNo><InpConnectPoint>0</InpConnectPoint><OutConnectPoint>0</OutConnectPoint></Item>";
            items += "<Item><ItemType>Arrow</ItemType><StartLineLabelId>-1</StartLineLabelId><StartSubroutineBlockNo>"
                     + pack + "</StartSubroutineBlockNo><StartSubroutineIndexNo>1</StartSubroutineIndexNo>"
                     "<StartSubroutineConnection>0</StartSubroutineConnection><StartItemBlockNo>" + xorNo
                     + "</StartItemBlockNo><EndItemBlockNo>" + QByteArray::number(2 * i + 1)
                     + "</EndItemBlockNo><InpConnectPoint>0</InpConnectPoint><OutConnectPoint>0</OutConnectPoint></Item>";
        }
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DiagramFile><DiagramVersion>18.0.04</DiagramVersion>"
               "<ItemList>" + items + "</ItemList></DiagramFile>";
    }

    QTemporaryDir dir;
    QStringList files;
    std::unique_ptr<LumaflwProjectCore> core;
};

// Build refuses blocks whose records take more than the device's block memory, so each
// project is sized to fill it. Without packs: five diagrams of gates (types 1 to 5).
constexpr int BuildDiagrams = 5;
int gatesPerDiagram()
{
    int record = 0;
    for (int type = 1; type <= 5; ++type)
        record = qMax(record, int(vFbdCommonDefTable[type].recordSize));
    return ProjectDataTree::BlockMemoryBytes / (BuildDiagrams * record);
}

// Per instance: its two NOTs and the XOR and NAND inside it (the pack block takes no record).
int packsThatFit()
{
    const auto record = [](int type) { return int(vFbdCommonDefTable[type].recordSize); };
    return ProjectDataTree::BlockMemoryBytes / (2 * record(1) + record(6) + record(4));
}

// Without packs, the image of a full block memory; with packs, the numbering that binds
// their links too, as each Build syncs first.
void BM_Build(benchmark::State &state)
{
    const int packs = int(state.range(0));
    std::unique_ptr<Project> project = packs ? std::make_unique<Project>(packs)
                                             : std::make_unique<Project>(BuildDiagrams, gatesPerDiagram());
    const int used = project->core->projectTree()->usedBlockMemory();
    if (used > ProjectDataTree::BlockMemoryBytes) {
        state.SkipWithError(qPrintable(QStringLiteral("%1 bytes of blocks pass the block memory").arg(used)));
        return;
    }
    state.counters["block_bytes"] = used;
    for (auto _ : state) {
        if (packs)
            project->core->syncProjectData(project->files, {}, nullptr);
        if (!project->core->buildImage()) {
            state.SkipWithError("the build failed");
            break;
        }
    }
}
BENCHMARK(BM_Build)->Arg(0)->Arg(packsThatFit())->Unit(benchmark::kMillisecond);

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
    // A refusal box is recorded, never waited on: the benchmark says the build failed.
    UserPrompt::startRecording();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
