// Diagram file speed: saving and loading a diagram of 5,000 blocks and 6,000
// links with the event log off, each beside the way it was done before: the
// document built as a DOM and read from it, and written by QXmlStreamWriter
// straight into the file. Targets: load 3 times, save 2 times as fast as that.

#include "model/arrowloaddata.h"
#include "model/blockloaddata.h"
#include "model/eventlogger.h"
#include "model/kvofileprocessor.h"
#include "model/llabelloaddata.h"
#include "model/projectdata.h"
#include "model/sceneloaddata.h"
#include "records/blockrecords.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// The load benchmarks compare what they read back with these two counts, and makeDiagram() builds
// from them, so changing one here changes both sides together.
constexpr int BlockCount = 5000;
constexpr int LinkCount = 6000;

struct GateKind
{
    int category;
    int type;
};

// A mix of everyday gates: logic, timers, registers, analogue maths, PID, Modbus.
const GateKind kinds[] = {{2, 5}, {2, 2}, {2, 1}, {7, 17}, {11, 11}, {4, 26}, {22, 35}, {14, 14}, {9, 23},
                          {12, 28}, {12, 29}, {3, 16}};

// Deleter of Diagram. The contents go through erase() before the object itself is deleted, so a
// plain delete would skip that step. Null is accepted.
void deleteDiagram(ProjectData *data)
{
    if (data) {
        data->erase();
        delete data;
    }
}
using Diagram = std::unique_ptr<ProjectData, decltype(&deleteDiagram)>;

// Builds the same diagram on each call, with no random part, so both writers and both readers work
// on equal data. The caller owns the result through Diagram, whose deleter releases it.
Diagram makeDiagram()
{
    Diagram d(new ProjectData, &deleteDiagram);
    d->scene = new SceneLoadData_t;
    d->scene->sceneRectWidth = 20000;
    d->scene->sceneRectHeight = 20000;
    for (int i = 0; i < BlockCount; ++i) {
        // Cycles through the table by its own length of 12: block 0 and block 12 are both of
        // kinds[0], block 13 is of kinds[1]. A row added to the table joins the mix with no change
        // here.
        const GateKind &kind = kinds[i % (sizeof kinds / sizeof kinds[0])];
        auto *b = new BlockLoadData_t;
        b->blockCategory = kind.category;
        // Has to come before the writes through fblock and outputs below: it is handed the
        // addresses of these pointers for the block's category.
        BlockRecords::initGateData(kind.category, &b->fblock, &b->inputs, &b->outputs, false);
        b->viewsReady = true;
        // The casts to quint16 lose nothing as long as BlockCount stays at or below 65536; the
        // highest number here is 4999.
        b->fblock->fbdType = quint16(kind.type);
        b->fblock->blockNo = quint16(i);
        b->outputs[0] = quint16(i);
        b->localBlockNo = i;
        b->customBlockName = QStringLiteral("Block %1").arg(i);
        b->lineDescription = QStringLiteral("#LINE_%1").arg(i);
        // A grid of 100 blocks a row: block 250 lands at x = 50 * 150 = 7500, y = 2 * 120 = 240.
        // The last block, 4999, is at 14850, 5880, inside the scene of 20000 by 20000.
        b->itemPosX = (i % 100) * 150;
        b->itemPosY = (i / 100) * 120;
        d->blocks.append(b);
    }
    for (int i = 0; i < LinkCount; ++i) {
        auto *a = new ArrowLoadData_t;
        // Links 5000 to 5999 wrap round and start at blocks 0 to 999 a second time.
        a->startItemNo = i % BlockCount;
        // Spreads the ends over the diagram: link 1 ends at block 8, link 1000 at 7001 % 5000 =
        // 2001. As 7 and 5000 share no factor, the first 5,000 links reach each block once, and no
        // link ends at the block it starts from.
        a->endItemNo = (i * 7 + 1) % BlockCount;
        a->endIndexNo = quint32(i % 2);
        a->startLLID = -1;
        // One link in three, 2,000 of the 6,000, carries a route, so both forms of a link are
        // saved and loaded. The two lists give x and y steps in pairs and must stay equally long.
        if (i % 3 == 0) {
            a->hasRoute = true;
            a->routeDx = {40.0, 0.0, 25.5};
            a->routeDy = {0.0, -60.0, 0.0};
        }
        d->arrows.append(a);
    }
    // One label on each of the first 200 blocks; the label's id equals its block's number.
    for (int i = 0; i < 200; ++i) {
        auto *l = new LLabelLoadData_t;
        l->lineLabelId = i;
        l->parentBlockNo = i;
        d->lineLabels.append(l);
    }
    return d;
}

// The writer as it was: QXmlStreamWriter straight into the file, item by item.
bool saveThroughStreamWriter(const QString &path, ProjectData *d)
{
    // QSaveFile collects the output in a temporary file and replaces the target only in commit().
    // Each return before that leaves an earlier file at this path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QXmlStreamWriter xml(&file);
    // Indentation and the element order below are part of the comparison: Fixture checks this
    // output byte for byte against saveFileData(), so a change of format in one writer has to be
    // made in the other.
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("DiagramFile"));
    xml.writeTextElement(QStringLiteral("DiagramVersion"), QStringLiteral("18.0.04"));
    xml.writeStartElement(QStringLiteral("ItemList"));
    // Blocks, then labels, then links: another order would give the same items but different
    // bytes.
    for (BlockLoadData_t *block : qAsConst(d->blocks))
        KvoFileProcessor::baseItemToXML(xml, block);
    for (const LLabelLoadData_t *label : qAsConst(d->lineLabels))
        KvoFileProcessor::linelabelItemToXML(xml, label);
    for (ArrowLoadData_t *arrow : qAsConst(d->arrows))
        KvoFileProcessor::arrowItemToXML(xml, arrow);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Scene"));
    xml.writeTextElement(QStringLiteral("SceneRectWidth"), QString::number(d->scene->sceneRectWidth));
    xml.writeTextElement(QStringLiteral("SceneRectHeight"), QString::number(d->scene->sceneRectHeight));
    xml.writeTextElement(QStringLiteral("ItemCount"), QString::number(d->scene->itemCount));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // commit() is reached only if the XML writer met no error, so a failed write does not replace
    // the file.
    return !xml.hasError() && file.commit();
}

// The reader as it was: a DOM of the whole document first.
ProjectData *loadThroughDom(const QByteArray &bytes)
{
    // Bytes that do not parse give null, which loadDiagram() reports as a failed load. Parsing and
    // reading the tree are both inside the measured time, and the caller takes over the result.
    QDomDocument document;
    if (!document.setContent(bytes))
        return nullptr;
    return KvoFileProcessor::loadXmlData(document);
}

// The diagram, its file and its bytes, shared by all four benchmarks. The order of the members
// matters: they are initialised in the order declared, and path is formed from dir. The directory
// and the file in it go when the fixture is destroyed.
struct Fixture
{
    QTemporaryDir dir;
    QString path;
    Diagram diagram;
    QByteArray bytes;

    Fixture()
        : path(dir.filePath(QStringLiteral("big.kvo")))
        , diagram(makeDiagram())
    {
        // Both writers save to the same path in turn. The bytes of the first are read before the
        // second replaces the file, and they are also what the load benchmarks read from memory,
        // so no disk access counts in loading.
        KvoFileProcessor::saveFileData(path, diagram.get());
        bytes = read(path);
        saveThroughStreamWriter(path, diagram.get());
        sameBytes = read(path) == bytes;
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    bool sameBytes = false; // both writers write the same file
};

// Built on the first call and kept until the program ends. The benchmarks call it ahead of their
// loops, so building the diagram and the two first saves stay out of the measured time.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_SaveDiagram(benchmark::State &state)
{
    Fixture &f = fixture();
    // A ratio between writers with different output would mean nothing. An error set before the
    // loop keeps the loop from running at all.
    if (!f.sameBytes)
        state.SkipWithError("the two writers differ");
    for (auto _ : state) {
        if (!KvoFileProcessor::saveFileData(f.path, f.diagram.get()))
            state.SkipWithError("save failed");
    }
    state.counters["bytes"] = double(f.bytes.size());
}

void BM_SaveDiagramAsBefore(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (!saveThroughStreamWriter(f.path, f.diagram.get()))
            state.SkipWithError("save failed");
    }
}

// The measuring loop for both readers; only the function given as template argument differs. A
// load counts as good when it returns a diagram with the expected numbers of blocks and links; the
// contents of the items are not compared.
template<ProjectData *(*load)(const QByteArray &)>
void loadDiagram(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        Diagram loaded(load(f.bytes), &deleteDiagram);
        if (!loaded || loaded->blocks.size() != BlockCount || loaded->arrows.size() != LinkCount)
            state.SkipWithError("load failed");
        state.PauseTiming(); // releasing the diagram is not part of loading it
        loaded.reset();
        state.ResumeTiming();
    }
}

// Has exactly the function type that the template parameter of loadDiagram() asks for.
ProjectData *loadFileData(const QByteArray &bytes)
{
    return KvoFileProcessor::loadFileData(bytes);
}

void BM_LoadDiagram(benchmark::State &state)
{
    loadDiagram<loadFileData>(state);
}

void BM_LoadDiagramAsBefore(benchmark::State &state)
{
    loadDiagram<loadThroughDom>(state);
}

// The ratios at the end are looked up by these function names: each benchmark is paired with the
// one called the same plus "AsBefore". Renaming one of a pair makes its ratio line vanish without
// an error.
BENCHMARK(BM_SaveDiagram)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveDiagramAsBefore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadDiagram)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadDiagramAsBefore)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's time a run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    using ConsoleReporter::ConsoleReporter;
    // Notes the times, then passes the runs on so that the usual table still appears. The key is
    // the bare function name, without suffixes such as the minimum time, which lets printRatio()
    // find it. If a name is reported more than once, the last run stays.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            times[QString::fromStdString(run.run_name.function_name)] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    QMap<QString, double> times;
};

void printRatio(const RatioReporter &reporter, const char *what, const QString &now, double target)
{
    // value() gives 0 for a name that is not in the map, as when a command-line filter left out
    // one of the pair. The check below then prints nothing and avoids a division by zero.
    const double after = reporter.times.value(now);
    const double before = reporter.times.value(now + QStringLiteral("AsBefore"));
    if (after <= 0 || before <= 0)
        return;
    // With 20 ms now and 50 ms before, this prints 2.50 times as fast, which meets a target of 2
    // and misses one of 3. The "ms" holds because all four benchmarks are registered in
    // milliseconds.
    std::printf("%s: %.1f ms, before %.1f ms: %.2f times as fast (target %.0f) %s\n", what, after, before,
                before / after, target, before / after >= target ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Comes before the first benchmark, as the fixture already saves while it is being built.
    EventLogger::deactivate();
    std::printf("Diagram of %d blocks and %d links; targets: load 3 times, save 2 times as fast as before\n",
                BlockCount, LinkCount);
    // Takes the benchmark library's own options out of argv and has to run before the benchmarks
    // do.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "save", QStringLiteral("BM_SaveDiagram"), 2.0);
    printRatio(reporter, "load", QStringLiteral("BM_LoadDiagram"), 3.0);
    benchmark::Shutdown();
    return 0;
}
