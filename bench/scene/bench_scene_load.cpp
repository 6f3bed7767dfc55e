// Loading, pasting and deleting in a large diagram.
//   BM_LoadDiagram:   a 10,000-item diagram (4,000 blocks, 5,000 links, 600 labels,
//                     200 notes, 200 groups) from file bytes to a finished scene,
//                     log off (target < 1.5 s)
//   BM_PasteBlocks:   pasting 1,000 labelled blocks with 1,500 links (target < 1 s)
//   BM_DeleteAndUndo: deleting 2,000 items and undoing it (target < 300 ms each)

#include "editfixture.h"

#include "model/textitemloaddata.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

// Builds one large diagram as file bytes, then times loading it, pasting part of it, and deleting
// part of it with undo. largeDiagram() fills a ProjectData with records and serialises it, and
// diagramBytes() keeps the result, so the benchmarks work from the same input. BM_PasteBlocks and
// BM_DeleteAndUndo go through loadedWithSelection(), which loads those bytes and selects blocks
// with links between them. Block numbers tie the pieces together: AND blocks are 0 to 1999 and
// word registers 3000 to 4999, and links, labels and selections rely on these ranges.
constexpr int AndCount = 2000;
constexpr int RegisterCount = 2000;

QByteArray largeDiagram()
{
    ProjectData data;
    data.scene = new SceneLoadData_t;
    data.scene->sceneRectWidth = 20000;
    data.scene->sceneRectHeight = 20000;
    for (int i = 0; i < AndCount; ++i)
        data.addBlock(BlockProjectRecords::record(Gate::And, i, (i % 50) * 150, (i / 50) * 120));
    // The registers start at x 8000, right of the AND grid, whose last column is at 49 * 150 =
    // 7350.
    for (int i = 0; i < RegisterCount; ++i)
        data.addBlock(BlockProjectRecords::record(Gate::WordRegister, 3000 + i, 8000 + (i % 50) * 150, (i / 50) * 120));
    int links = 0;
    const auto link = [&](int from, int to, int input) {
        auto *record = new ArrowLoadData_t;
        record->startItemNo = from;
        record->endItemNo = to;
        record->endIndexNo = quint32(input);
        data.arrows.append(record);
        ++links;
    };
    // This pass makes 3,997 links: two for each i up to 1997 and one for i = 1998, which has no
    // block two places on.
    for (int i = 0; i + 1 < AndCount && links < 5000; ++i) {
        link(i, i + 1, 0);
        if (i + 2 < AndCount)
            link(i, i + 2, 1);
    }
    // Chains registers until 5,000 links exist. The 1,003 still wanted run from 3000 -> 3001 to
    // 4002 -> 4003. Only the link count stops this loop, so RegisterCount must stay large enough
    // for it.
    for (int i = 0; links < 5000; ++i)
        link(3000 + i, 3001 + i, 0);
    for (int i = 0; i < 600; ++i) {
        data.blocks.at(i)->lineDescription = QStringLiteral("TAG%1").arg(i);
        auto *label = new LLabelLoadData_t;
        // Ids start at 1 but parent block numbers at 0: label 1 belongs to block 0, described as
        // TAG0.
        label->lineLabelId = i + 1;
        label->parentBlockNo = i;
        label->itemPosX = (i % 50) * 150 + 60;
        label->itemPosY = 12000 + (i / 50) * 60;
        data.lineLabels.append(label);
    }
    for (int i = 0; i < 200; ++i) {
        auto *note = new TextItemLoadData_t;
        note->itemText = QStringLiteral("note %1").arg(i);
        note->svgElement = QStringLiteral("yellow-notes");
        note->width = 200;
        note->height = 100;
        note->itemPosX = (i % 20) * 250;
        note->itemPosY = 14000 + (i / 20) * 150;
        data.textItems.append(note);
        auto *group = new BlockGroupRectLoadData_t;
        group->width = 140;
        group->height = 110;
        // A 140 x 110 group shifted by -5 frames AND block i and leaves 10 units to its neighbours
        // in the 150 x 120 grid.
        group->itemPosX = (i % 50) * 150 - 5;
        group->itemPosY = (i / 50) * 120 - 5;
        data.groupRects.append(group);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    KvoFileProcessor::saveFileData(QStringLiteral("large.kvo"), &data, &buffer);
    // The model is erased only after its records have been written; the buffer holds its own
    // bytes.
    data.erase();
    return buffer.data();
}

const QByteArray &diagramBytes()
{
    static const QByteArray bytes = largeDiagram();
    return bytes;
}

void BM_LoadDiagram(benchmark::State &state)
{
    int items = 0;
    for (auto _ : state) {
        ProjectData *model = KvoFileProcessor::loadFileData(diagramBytes());
        auto diagram = std::make_unique<EditDiagram>(model);
        ItemCreator::buildScene(model, diagram->scene(), diagram->stack());
        items = diagram->scene()->items().size();
        state.PauseTiming();
        // Tearing down the scene is kept out of the measured time.
        diagram.reset();
        state.ResumeTiming();
    }
    state.counters["scene_items"] = items;
    state.counters["records_per_s"] = benchmark::Counter(10000, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadDiagram)->Unit(benchmark::kMillisecond)->Iterations(3);

// A loaded diagram with 1,000 of its first blocks (and the links among them) selected.
std::unique_ptr<EditDiagram> loadedWithSelection(int blocks)
{
    ProjectData *model = KvoFileProcessor::loadFileData(diagramBytes());
    auto diagram = std::make_unique<EditDiagram>(model);
    ItemCreator::buildScene(model, diagram->scene(), diagram->stack());
    QSet<BaseItem *> chosen;
    for (ChildItem *item : diagram->itemsOfType<ChildItem>(ItemType::Block))
        if (item->blockNo() < blocks)
            chosen.insert(item);
    QList<QGraphicsItem *> selection;
    for (BaseItem *item : qAsConst(chosen))
        selection << item;
    int links = 0;
    // With 1,000 blocks there are 999 + 998 = 1,997 links among them, of which 1,500 are taken.
    // With 2,000 blocks it is 1,500 of 3,997.
    for (Arrow *link : diagram->itemsOfType<Arrow>(ItemType::Link))
        if (links < 1500 && chosen.contains(link->startBlock()) && chosen.contains(link->endBlock())) {
            selection << link;
            ++links;
        }
    diagram->select(selection);
    return diagram;
}

void BM_PasteBlocks(benchmark::State &state)
{
    int pasted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto diagram = loadedWithSelection(1000);
        ClipboardActions::copySelection(diagram->scene());
        state.ResumeTiming();
        pasted = ClipboardActions::paste(diagram->scene(), diagram->stack()).size();
        state.PauseTiming();
        // Empties the shared clipboard before the diagram goes, so nothing copied carries over to
        // the next iteration.
        GateClipBoard::instance()->setItems({});
        diagram.reset();
        state.ResumeTiming();
    }
    state.counters["pasted"] = pasted;
    state.counters["items_per_s"] = benchmark::Counter(2500, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PasteBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteAndUndo(benchmark::State &state)
{
    auto diagram = loadedWithSelection(2000);
    const int selected = diagram->scene()->selectedItems().size();
    double deleting = 0;
    double undoing = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The push runs the command at once. The undo below steps back over it, so the next push
        // replaces it and the stack does not grow.
        diagram->stack()->push(new DeleteCommand(diagram->scene()));
        deleting += timer.nsecsElapsed() / 1e6;
        timer.restart();
        diagram->stack()->undo();
        undoing += timer.nsecsElapsed() / 1e6;
        // DeleteCommand is given only the scene, so the selection left by the undo is handed on to
        // the next iteration.
        diagram->select(diagram->scene()->selectedItems());
    }
    state.counters["selected"] = selected;
    state.counters["delete_ms"] = benchmark::Counter(deleting, benchmark::Counter::kAvgIterations);
    state.counters["undo_ms"] = benchmark::Counter(undoing, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DeleteAndUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UserPrompt::startRecording();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::_Exit(0);
}
