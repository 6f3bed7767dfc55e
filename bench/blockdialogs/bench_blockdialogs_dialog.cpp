// The block items and their parameter dialog.
//   BM_OpenEveryDialog: opening the dialog of every block type (build, field rules,
//                       fill, string table and free-number lists), closing it again;
//                       the slowest type is reported (target < 30 ms for each type)
//   BM_PaintOnline:     painting one block with its online value box (target < 25 us)
//   BM_OnlineTick:      new online values for 4,000 blocks, 200 of them in view, and
//                       the repaint of their value boxes (target < 8 ms; nothing out
//                       of view is painted)

#include "blockfixture.h"
#include "ui_geneldialogform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <benchmark/benchmark.h>

namespace {

// A block that counts its paints, split by whether it lies in the view.
class CountedItem : public ChildItem
{
public:
    CountedItem(int type, EditorScene *scene, const QRectF *visible, int *inView, int *outOfView)
        : ChildItem(type, scene), m_visible(visible), m_inView(inView), m_outOfView(outOfView)
    {
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        ++(m_visible->intersects(sceneBoundingRect()) ? *m_inView : *m_outOfView);
        ChildItem::paint(painter, option, widget);
    }

private:
    const QRectF *m_visible;
    int *m_inView;
    int *m_outOfView;
};

void BM_OpenEveryDialog(benchmark::State &state)
{
    BlockProject project;
    QList<ChildItem *> items;
    for (int type = 0; type <= 140; ++type)
        if (type != 134 && ChildItem::isKnownType(type))
            items << project.inScene(type);
    double slowest = 0;
    int slowestType = -1;
    for (auto _ : state) {
        for (ChildItem *item : qAsConst(items)) {
            QElapsedTimer timer;
            timer.start();
            item->showDialog();
            const double ms = timer.nsecsElapsed() / 1e6;
            if (ms > slowest) {
                slowest = ms;
                slowestType = item->blockType();
            }
            dialogButton(item, QDialogButtonBox::Cancel)->click();
            settle();
        }
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["slowest_type"] = slowestType;
}
BENCHMARK(BM_OpenEveryDialog)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PaintOnline(benchmark::State &state)
{
    BlockProject project;
    ChildItem *item = project.inScene(42);
    project.scene()->setRunState(RunState::Online);
    item->loadData()->setOnlineValue(1234.5);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    for (auto _ : state)
        item->paint(&painter, &option, nullptr);
}
BENCHMARK(BM_PaintOnline)->Unit(benchmark::kMicrosecond);

void BM_OnlineTick(benchmark::State &state)
{
    BlockProject project;
    project.scene()->setRunState(RunState::Online);
    QRectF visible;
    int inView = 0;
    int outOfView = 0;
    QList<ChildItem *> items;
    // 80 columns of 50 blocks, 120 x 120 apart; the view shows 20 x 10 of them.
    for (int i = 0; i < 4000; ++i) {
        auto *item = new CountedItem(42, project.scene(), &visible, &inView, &outOfView);
        project.scene()->addItem(item);
        item->setPos((i % 80) * 120, (i / 80) * 120);
        items << item;
    }
    QGraphicsView view(project.scene());
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(20 * 120, 10 * 120);
    view.show();
    view.centerOn(10 * 120, 5 * 120);
    QCoreApplication::processEvents();
    visible = view.mapToScene(view.viewport()->rect()).boundingRect();
    double value = 0;
    inView = outOfView = 0;
    qint64 marking = 0;
    for (auto _ : state) {
        value += 1;
        QElapsedTimer timer;
        timer.start();
        for (ChildItem *item : qAsConst(items)) {
            item->loadData()->setOnlineValue(value);
            item->updateLiveValue();
        }
        marking += timer.nsecsElapsed();
        // The scene gathers the changes, then the view paints what it shows.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    state.counters["painted_per_tick"] = benchmark::Counter(inView + outOfView, benchmark::Counter::kAvgIterations);
    state.counters["painted_out_of_view"] = outOfView;
    state.counters["marking_ms"] = benchmark::Counter(marking / 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OnlineTick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    UserPrompt::startRecording();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::_Exit(0);
}
