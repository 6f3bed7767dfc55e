// Links in a large diagram: 4,000 blocks, 5,000 links and 1,000 line labels in an
// offscreen 1920 x 1080 view at zoom 1.0.
//   BM_DragBlockWithLinks:  one block with 20 links moved, re-routed and repainted
//                           (target: median frame under 16 ms)
//   BM_DragSceneWork:       the move and the 20 re-routes alone (target < 1 ms)
//   BM_RouteAllLinks:       every link routed again (target < 50 ms)
//   BM_LiveTick:            an online tick repainting 300 live links and 100 label
//                           value boxes (target < 8 ms)
//   BM_RelinkLabel:         a label with 50 links bound to another block once its
//                           dialog is accepted (target < 2 ms)
//   BM_PickerKeystroke:     one keystroke filtering 20,000 picker entries (target < 10 ms)

#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "pickers/tagselectbox.h"
#include "pickers/tagselector.h"
#include "records/blocklayoutdata.h"
#include "scene/arrow.h"
#include "scene/baseitem.h"
#include "scene/connectionwidget.h"
#include "document/diagramfile.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"
#include "scene/editorshell.h"
#include "scene/linelabelwidget.h"
#include "scene/portwidget.h"
#include "userprompt/userprompt.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>

#include <memory>

namespace {

// The least an EditorShell needs to carry a scene: the scene, document and run state are passed
// through to m_scene, and the other overrides do nothing or return a fixed result.
class Shell : public EditorShell
{
public:
    Shell()
        : m_scene(&m_itemMenu, &m_backgroundMenu, this)
    {
    }
    // scene() is const, which makes m_scene const here, while the interface hands out a pointer
    // that callers may change the scene through.
    EditorScene *scene() const override { return const_cast<EditorScene *>(&m_scene); }
    void setDocument(DiagramFile *document) override { m_scene.setDocument(document); }
    void loadData(ProjectData *) override {}
    void setRunMode(int state) override { m_scene.setRunState(state); }
    void focusOnItem(int) override {}
    void updateSideBars() override {}
    void setFileName(const QString &) override {}
    // Touches neither the data nor the error string. open() reports failure, while save() below
    // reports success without writing.
    bool open(const QByteArray &, const QString &, QString *) override { return false; }
    bool save(const QString &, bool, QString *) override { return true; }
    Core::IEditor *editor() const override { return nullptr; }
    void setTitle(const QString &) override {}
    void contentSaved() override {}

private:
    QMenu m_itemMenu;
    QMenu m_backgroundMenu;
    // Declared after the menus because its constructor takes their addresses; it is also destroyed
    // before them.
    EditorScene m_scene;
};

// An eight-input block (bit merge) so that many links can end on one block.
class Block : public BaseItem
{
public:
    Block(EditorScene *scene, int type, int number)
        : BaseItem(scene)
    {
        // The category follows from the type, and createPorts() runs only after both are set,
        // since the ports are expected to fit the type.
        loadData()->blockCategory = BlockLayoutData::typeCategory[type];
        loadData()->setBlockNo(number);
        loadData()->setBlockType(type);
        createPorts();
    }
    int type() const override { return ItemType::Block; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override { painter->drawRect(body()); }
};

// The order of members matters: document takes the address of shell and scene is read from it, so
// shell comes first. The view is created last in the constructor and is destroyed before the shell
// that holds its scene.
struct Diagram
{
    Shell shell;
    DiagramFile document{&shell};
    EditorScene *scene = shell.scene();
    std::unique_ptr<DiagramView> view;
    QList<Block *> blocks;
    QList<Arrow *> links;
    QList<LineLabelWidget *> labels;
    Block *hub = nullptr;
    LineLabelWidget *busyLabel = nullptr;
    ProjectData *data = new ProjectData;

    Diagram()
    {
        scene->setDocument(&document);
        scene->setSceneRect(0, 0, 40000, 20000);
        document.projectTree()->insertKvoData(QStringLiteral("main.kvo"), data);
        for (int i = 0; i < 4000; ++i) {
            // Even indices become type 1, the sources, and odd indices type 62, the merge blocks
            // that receive links. The loops below choose their sources and targets by this parity.
            auto *block = new Block(scene, i % 2 ? 62 : 1, 3000 + i);
            scene->addItem(block);
            // 80 columns and 50 rows; the last block sits at 100 + 79 * 400 = 31,700 and 100 + 49
            // * 300 = 14,800, within the scene rectangle.
            block->setPos(100 + (i % 80) * 400, 100 + (i / 80) * 300);
            blocks.append(block);
            // Gives every block a distinct name, L0 to L3999. BM_RelinkLabel picks its targets by
            // two of them.
            block->loadData()->lineDescription = QStringLiteral("L%1").arg(i);
            data->addBlock(block->loadData());
        }
        // Links from each single-output block into the next merge blocks' inputs.
        int made = 0;
        // Steps over the even blocks only. Each one feeds up to four targets, so 5,000 links are
        // complete after 1,250 sources, and the blocks beyond them keep inputs free for the hub
        // and the label.
        for (int i = 0; made < 5000 && i < blocks.size(); i += 2) {
            Block *source = blocks.at(i);
            for (int j = 1; j < 8 && made < 5000; j += 2) {
                // An even i plus an odd j is always odd, so the target is a merge block. The
                // modulo would wrap the end of the list to its start: 3998 + 3 gives 1.
                const int targetIndex = (i + j) % blocks.size();
                Block *target = blocks.at(targetIndex);
                // The four sources of a target have consecutive values of i / 2, so they get
                // different inputs. Block 11 is fed by blocks 10, 8, 6 and 4 on inputs 5, 4, 3 and
                // 2.
                PortWidget *input = target->inputPort((i / 2) % 8);
                // Only an input whose value is still 0xFFFF is used, so no input gets a second
                // link; an index the block has no input for is passed over as well.
                if (!input || input->portValue() != 0xFFFF)
                    continue;
                auto *link = new Arrow(source->outputPort(0), input);
                scene->addItem(link);
                link->attach();
                links.append(link);
                ++made;
            }
        }
        // The dragged block drives 20 inputs in all.
        hub = blocks.at(2);
        // Block 2 already drives four links from the loop above, so 16 more bring it to 20. Its
        // link count is read again before each target, which relies on attach() having registered
        // the new link.
        for (int i = 200; hub->links().size() < 20 && i < blocks.size(); ++i) {
            for (int k = 0; k < 8; ++k) {
                PortWidget *input = blocks.at(i)->inputPort(k);
                if (!input || input->portValue() != 0xFFFF)
                    continue;
                auto *link = new Arrow(hub->outputPort(0), input);
                scene->addItem(link);
                link->attach();
                links.append(link);
                // One link per target block, which spreads the hub's links over many blocks
                // instead of filling the inputs of a few.
                break;
            }
        }
        for (int i = 0; i < 1000; ++i) {
            auto *label = new LineLabelWidget(scene);
            scene->addItem(label);
            // Uses the same column and row steps as the blocks, shifted by 200 and 150, so each
            // label falls between blocks.
            label->setPos(300 + (i % 80) * 400, 250 + (i / 80) * 300);
            labels.append(label);
        }
        // A label feeding 50 inputs.
        busyLabel = labels.first();
        int fed = 0;
        for (Block *block : blocks) {
            if (fed == 50)
                break;
            // Unlike the hub loop this one has no break after a link, so a block with several free
            // inputs takes several.
            for (int k = 0; k < 8 && fed < 50; ++k) {
                PortWidget *input = block->inputPort(k);
                if (!input || input->portValue() != 0xFFFF)
                    continue;
                // These links are not added to the links list, so BM_RouteAllLinks leaves them
                // out.
                auto *link = new Arrow(busyLabel->port(), input);
                scene->addItem(link);
                link->attach();
                ++fed;
            }
        }
        view = std::make_unique<DiagramView>(scene);
        view->resize(1920, 1080);
        view->show();
        // Gets showing and first painting done before any measurement starts.
        QApplication::processEvents();
    }
};

Diagram &diagram()
{
    // One diagram serves all benchmarks here. It is built on first use, after QApplication exists,
    // and keeps whatever a benchmark leaves changed.
    static Diagram instance;
    return instance;
}

void moveHub(Diagram &d, qreal dx)
{
    d.hub->moveBy(dx, 0);
    // Called after moveBy(), so that the position it stores is the new one.
    d.hub->storePosition();
}

void BM_DragBlockWithLinks(benchmark::State &state)
{
    Diagram &d = diagram();
    // The hub has to be inside the viewport, or the repaint would have none of its movement to
    // draw.
    d.view->centerOn(d.hub);
    qreal dx = 10;
    for (auto _ : state) {
        moveHub(d, dx);
        // The hub swings between two places 10 units apart, so a long run does not carry it out of
        // view.
        dx = -dx;
        d.view->viewport()->repaint();
    }
    // Reports the number of links actually made, which shows at once if the diagram was built with
    // fewer than 20.
    state.counters["links"] = double(d.hub->links().size());
}
BENCHMARK(BM_DragBlockWithLinks)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_DragSceneWork(benchmark::State &state)
{
    Diagram &d = diagram();
    qreal dx = 10;
    for (auto _ : state) {
        moveHub(d, dx);
        dx = -dx;
    }
}
BENCHMARK(BM_DragSceneWork)->Unit(benchmark::kMicrosecond);

void BM_RouteAllLinks(benchmark::State &state)
{
    Diagram &d = diagram();
    for (auto _ : state)
        for (Arrow *link : qAsConst(d.links))
            link->updatePath();
    state.counters["links"] = double(d.links.size());
}
BENCHMARK(BM_RouteAllLinks)->Unit(benchmark::kMillisecond);

void BM_LiveTick(benchmark::State &state)
{
    Diagram &d = diagram();
    // The state is set for the loop and changed again after it, because the scene is shared with
    // the benchmarks that follow.
    d.scene->setRunState(2);
    // Block 1000 stands in column 40 of row 12, surrounded by linked blocks, so the viewport is
    // filled with them.
    d.view->centerOn(d.blocks.at(1000));
    int value = 0;
    for (auto _ : state) {
        // Flips between 0 and 1, so each tick brings a changed value rather than the one already
        // shown.
        value = 1 - value;
        // All 4,000 blocks get the value, as in a real tick, though the repaint covers only the
        // viewport.
        for (Block *block : qAsConst(d.blocks))
            block->loadData()->onlineValue = value;
        d.view->viewport()->repaint();
    }
    d.scene->setRunState(5);
}
BENCHMARK(BM_LiveTick)->Unit(benchmark::kMillisecond);

void BM_RelinkLabel(benchmark::State &state)
{
    Diagram &d = diagram();
    LineLabelWidget *label = d.busyLabel;
    int target = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Has to come before dialog() is used below. Preparing the dialog is not part of the
        // measurement, so the timer is paused.
        label->allocAll();
        // Switches between L5 and L3, both odd and so merge blocks. Every pass thus binds the
        // label to another block than the pass before and has its links to update.
        const QString entry = QStringLiteral("L%1 :: ").arg(target % 2 ? 3 : 5);
        target++;
        label->dialog()->findChild<TagSelectBox *>(QStringLiteral("widgetLineLabels"))->setText(entry);
        state.ResumeTiming();
        label->on_buttonBox_accepted();
        // No event loop runs between passes, so objects released with deleteLater() would collect
        // over the run. Deleting them here, while the timer runs, counts their cost as part of
        // accepting the dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["links"] = double(label->port()->arrows().size());
}
BENCHMARK(BM_RelinkLabel)->Unit(benchmark::kMillisecond);

void BM_PickerKeystroke(benchmark::State &state)
{
    QStandardItemModel model;
    // Every seventh entry is a valve, the others are pumps, so 2,858 of the 20,000 entries contain
    // the text filtered for below.
    for (int i = 0; i < 20000; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("Label%1_%2 :: block").arg(i).arg(i % 7 ? "pump" : "valve")));
    TagSelector selector;
    selector.setModel(&model);
    bool longer = false;
    for (auto _ : state) {
        // The text differs from the previous pass every time, as with a letter typed or erased, so
        // the filter cannot skip the work as unchanged. Both texts occur in the same entries,
        // which keeps the passes comparable.
        selector.setFilterText(longer ? QStringLiteral("valv") : QStringLiteral("valve"));
        longer = !longer;
    }
}
BENCHMARK(BM_PickerKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // QApplication reads this on construction, so the order of these two lines matters.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    UserPrompt::startRecording();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The static diagram would otherwise be destroyed after app, when its view and menus no longer
    // have a QApplication.
    std::_Exit(0);
}
