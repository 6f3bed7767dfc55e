// Editing a large diagram: 10,000 items (4,000 blocks with ports, the rest labels,
// notes and groups) in an offscreen 1920 x 1080 view at zoom 1.0.
//   BM_DragSelection:   moving a 50-item selection and repainting the viewport
//                       (target: median under 16 ms, p95 under 25 ms)
//   BM_DragSceneWork:   the move alone, without painting (target < 1 ms)
//   BM_RubberBand:      a selection band over 2,000 items (target < 50 ms)
//   BM_FindBlockItem:   a block found by its number (target < 0.5 ms)

#include "model/blockloaddata.h"
#include "records/blocklayoutdata.h"
#include "scene/baseitem.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/itemtypes.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A block with a minimal paint(): one filled rectangle. Repaint times therefore reflect the scene
// and view rather than the drawing of detailed blocks.
class Block : public BaseItem
{
public:
    Block(EditorScene *scene, int number)
        : BaseItem(scene)
    {
        // The category is looked up with the same type that is set below, so both 11s have to
        // change together. createPorts() comes last, when category, number and type are in place.
        loadData()->blockCategory = BlockLayoutData::typeCategory[11];
        loadData()->setBlockNo(number);
        loadData()->setBlockType(11);
        createPorts();
    }
    int type() const override { return ItemType::Block; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setBrush(Qt::yellow);
        painter->drawRect(body());
    }
};

// The menus are declared before the scene that takes their addresses, and the view after the scene
// it shows. Members are destroyed in reverse, so the view goes first and the menus last.
struct Diagram
{
    QMenu itemMenu;
    QMenu backgroundMenu;
    EditorScene scene{&itemMenu, &backgroundMenu, nullptr};
    std::unique_ptr<DiagramView> view;
    QList<Block *> blocks;

    Diagram()
    {
        scene.setSceneRect(0, 0, 20000, 12000);
        for (int i = 0; i < 10000; ++i) {
            // A grid of 100 by 100 cells. The last item lands at 100 + 99 * 180 = 17,920 and 100 +
            // 99 * 110 = 10,990, inside the scene rectangle.
            const QPointF at(100 + (i % 100) * 180, 100 + (i / 100) * 110);
            // True for two of every five items, which gives 4,000 blocks and 6,000 plain
            // rectangles.
            if (i % 5 < 2) {
                // The list size before the append serves as a running number, so blocks are
                // numbered 3000 to 6999 without gaps. BM_FindBlockItem depends on that range.
                auto *block = new Block(&scene, 3000 + int(blocks.size()));
                block->setPos(at);
                scene.addItem(block);
                blocks.append(block);
            } else {
                auto *other = new QGraphicsRectItem(0, 0, 60, 30);
                other->setFlags(QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsMovable);
                other->setPos(at);
                scene.addItem(other);
            }
        }
        view = std::make_unique<DiagramView>(&scene);
        view->resize(1920, 1080);
        view->show();
        // Lets the view handle its show and first paint events here, so they do not fall into the
        // first measured pass.
        QApplication::processEvents();
        for (int i = 0; i < 50; ++i)
            blocks.at(i)->setSelected(true);
    }
};

Diagram &diagram()
{
    // Built on the first call and then shared by the benchmarks, so QApplication must exist by
    // then, and a benchmark that changes the selection has to put it back.
    static Diagram instance;
    return instance;
}

void moveSelection(Diagram &d, qreal dx)
{
    for (QGraphicsItem *item : d.scene.selectedItems())
        item->moveBy(dx, 0);
}

void BM_DragSelection(benchmark::State &state)
{
    Diagram &d = diagram();
    qreal dx = 10;
    for (auto _ : state) {
        moveSelection(d, dx);
        // Each step undoes the one before, so the selection stays within 10 units of its place
        // however many passes run.
        dx = -dx;
        // repaint() paints before it returns; update() would only queue the work, and the loop
        // runs no events.
        d.view->viewport()->repaint();
    }
}
BENCHMARK(BM_DragSelection)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95", [](const std::vector<double> &v) {
        // The values arrive as a const reference, so a copy is sorted. With 20 repetitions the
        // index is 0.95 * 19 = 18.05, cut to 18: the second largest value.
        std::vector<double> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        return sorted[size_t(0.95 * double(sorted.size() - 1))];
    });

void BM_DragSceneWork(benchmark::State &state)
{
    Diagram &d = diagram();
    qreal dx = 10;
    for (auto _ : state) {
        moveSelection(d, dx);
        dx = -dx;
    }
}
BENCHMARK(BM_DragSceneWork)->Unit(benchmark::kMicrosecond);

void BM_RubberBand(benchmark::State &state)
{
    Diagram &d = diagram();
    // 20 rows of 100 items.
    QPainterPath band;
    // Covers y from 50 to 2,250. Row 19 starts at 100 + 19 * 110 = 2,190 and is touched, row 20 at
    // 2,300 is not.
    band.addRect(QRectF(50, 50, 100 * 180 + 50, 20 * 110));
    for (auto _ : state) {
        d.scene.setSelectionArea(band);
        benchmark::DoNotOptimize(d.scene.selectedItems().size());
    }
    // Restores the selection of 50 blocks that the drag benchmarks expect from the shared diagram.
    d.scene.clearSelection();
    for (int i = 0; i < 50; ++i)
        d.blocks.at(i)->setSelected(true);
}
BENCHMARK(BM_RubberBand)->Unit(benchmark::kMillisecond);

void BM_FindBlockItem(benchmark::State &state)
{
    Diagram &d = diagram();
    int number = 3000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.scene.findBlockItem(0, number, 0));
        // Steps through the numbers 3000 to 6999 in scattered order: 3000, 3997, 4994, 5991, 6988,
        // then 3985. 997 and 4,000 share no factor, so all 4,000 blocks are looked up before one
        // repeats.
        number = 3000 + (number - 3000 + 997) % 4000;
    }
}
BENCHMARK(BM_FindBlockItem)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The shared diagram's view must not be destroyed after the application.
    std::fflush(stdout);
    // _Exit() flushes no streams, which is why stdout is flushed just before.
    std::_Exit(0);
}
