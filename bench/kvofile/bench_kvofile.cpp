// Diagram file speed: saving and loading a diagram of 5,000 blocks and 6,000
// links with the event log off. Target: under 300 ms each.

#include "model/arrowloaddata.h"
#include "model/blockloaddata.h"
#include "model/eventlogger.h"
#include "model/kvofileprocessor.h"
#include "model/llabelloaddata.h"
#include "model/projectdata.h"
#include "model/sceneloaddata.h"
#include "records/blockrecords.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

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

void deleteDiagram(ProjectData *data)
{
    if (data) {
        data->erase();
        delete data;
    }
}
using Diagram = std::unique_ptr<ProjectData, decltype(&deleteDiagram)>;

Diagram makeDiagram()
{
    Diagram d(new ProjectData, &deleteDiagram);
    d->scene = new SceneLoadData_t;
    d->scene->sceneRectWidth = 20000;
    d->scene->sceneRectHeight = 20000;
    for (int i = 0; i < BlockCount; ++i) {
        const GateKind &kind = kinds[i % (sizeof kinds / sizeof kinds[0])];
        auto *b = new BlockLoadData_t;
        b->blockCategory = kind.category;
        BlockRecords::initGateData(kind.category, &b->fblock, &b->inputs, &b->outputs, false);
        b->viewsReady = true;
        b->fblock->fbdType = quint16(kind.type);
        b->fblock->blockNo = quint16(i);
        b->outputs[0] = quint16(i);
        b->localBlockNo = i;
        b->customBlockName = QStringLiteral("Block %1").arg(i);
        b->lineDescription = QStringLiteral("#LINE_%1").arg(i);
        b->itemPosX = (i % 100) * 150;
        b->itemPosY = (i / 100) * 120;
        d->blocks.append(b);
    }
    for (int i = 0; i < LinkCount; ++i) {
        auto *a = new ArrowLoadData_t;
        a->startItemNo = i % BlockCount;
        a->endItemNo = (i * 7 + 1) % BlockCount;
        a->endIndexNo = quint32(i % 2);
        a->startLLID = -1;
        if (i % 3 == 0) {
            a->hasRoute = true;
            a->routeDx = {40.0, 0.0, 25.5};
            a->routeDy = {0.0, -60.0, 0.0};
        }
        d->arrows.append(a);
    }
    for (int i = 0; i < 200; ++i) {
        auto *l = new LLabelLoadData_t;
        l->lineLabelId = i;
        l->parentBlockNo = i;
        d->lineLabels.append(l);
    }
    return d;
}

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
        KvoFileProcessor::saveFileData(path, diagram.get());
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_SaveDiagram(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (!KvoFileProcessor::saveFileData(f.path, f.diagram.get()))
            state.SkipWithError("save failed");
    }
    state.counters["bytes"] = double(f.bytes.size());
}

void BM_LoadDiagram(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        Diagram loaded(KvoFileProcessor::loadFileData(f.bytes), &deleteDiagram);
        if (!loaded || loaded->blocks.size() != BlockCount || loaded->arrows.size() != LinkCount)
            state.SkipWithError("load failed");
        state.PauseTiming(); // releasing the diagram is not part of loading it
        loaded.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_SaveDiagram)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadDiagram)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    EventLogger::deactivate();
    std::printf("Diagram of %d blocks and %d links; target: load and save under 300 ms each\n", BlockCount,
                LinkCount);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
