// The cost of one edit through the main widget, in a small and in a large diagram.
//   BM_Drop/N:   the drop (mouse release on the viewport) of a moved 100-block selection
//   BM_Insert/N: inserting one block through the main widget
//   BM_Delete/N: deleting that block with the Delete command
// N is the number of blocks besides the 100 moved ones (50 and 5,000, with 1.6 links a
// block). After the runs each edit is printed at both sizes with their ratio
// (target: ratio < 1.5, and < 16 ms at 5,000 blocks).

#include "shellfixture.h"

#include <coreplugin/modemanager.h>

#include "scene/baseitem.h"
#include "scene/diagramview.h"
#include "scene/editorscene.h"

#include "blockdialogs/childitem.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Times single edits made through the real main widget and compares them between a small and a
// large diagram. diagram() writes the file text, open() loads it into an editor and collects the
// blocks to move, and the two benchmarks replay user actions on it, timing only the edit itself.
// record() stores each median in s_medians, from which main() prints the comparison once the runs
// are over. main() must set s_host and show the window before the benchmarks start, as they open
// files and send mouse events through them.
constexpr int MovedBlocks = 100;
constexpr int WordRegister = 11;

// Points to the host that lives in main(), so it is valid only while main() runs.
ShellHost *s_host = nullptr;
// Median milliseconds by edit and diagram size.
std::map<std::string, std::map<int, double>> s_medians;

// The moved group (blocks 1 to 100, chained) in the top-left corner, then the other
// blocks in a grid below it, each feeding the next and the one after that.
QByteArray diagram(int others)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DiagramFile>\n"
                     "<DiagramVersion>18.0.04</DiagramVersion>\n<ItemList>\n";
    const auto block = [&xml](int number, int x, int y) {
        xml += "<Item><ItemType>BaseItem</ItemType><BlockType>5</BlockType><BlockCategory>2</BlockCategory>"
               "<Options>0</Options><FunctionNo>" + QByteArray::number(number) + "</FunctionNo>"
               "<LocalBlockNo>-1</LocalBlockNo><LineDescription></LineDescription><ItemPosX>" + QByteArray::number(x)
               + "</ItemPosX><ItemPosY>" + QByteArray::number(y) + "</ItemPosY></Item>\n";
    };
    const auto link = [&xml](int from, int to, int input) {
        xml += "<Item><ItemType>Arrow</ItemType><StartLineLabelId>-1</StartLineLabelId><StartItemBlockNo>"
               + QByteArray::number(from) + "</StartItemBlockNo><EndItemBlockNo>" + QByteArray::number(to)
               + "</EndItemBlockNo><InpConnectPoint>" + QByteArray::number(input)
               + "</InpConnectPoint><OutConnectPoint>0</OutConnectPoint></Item>\n";
    };
    for (int i = 0; i < MovedBlocks; ++i)
        block(i + 1, 40 + (i % 10) * 120, 40 + (i / 10) * 160);
    // Numbers start at 1001, clear of the moved blocks' 1 to 100, and y at 1800, below their last
    // row at 40 + 9 * 160 = 1480. No link joins the two sets, so the moved group has the same 99
    // links at either size.
    for (int i = 0; i < others; ++i)
        block(1001 + i, 40 + (i % 50) * 120, 1800 + (i / 50) * 160);
    for (int i = 0; i + 1 < MovedBlocks; ++i)
        link(i + 1, i + 2, 0);
    int links = 0;
    const int wanted = others * 8 / 5;
    // The first pass links neighbours on input 0 and the second links blocks two apart on input 1
    // until the count is met. For 50 blocks that is 49 + 31 = 80 links, for 5,000 it is 4,999 +
    // 3,001 = 8,000.
    for (int step = 1; step <= 2 && links < wanted; ++step)
        for (int i = 0; i + step < others && links < wanted; ++i, ++links)
            link(1001 + i, 1001 + i + step, step - 1);
    xml += "</ItemList>\n<Scene><SceneRectWidth>7000</SceneRectWidth><SceneRectHeight>20000</SceneRectHeight>"
           "<ItemCount>0</ItemCount></Scene>\n</DiagramFile>\n";
    return xml;
}

// What a benchmark needs of an opened diagram. When the opening fails, editor and main stay null
// and moved is empty, so callers check editor first.
struct OpenDiagram
{
    Nodewright *editor = nullptr;
    MainWidget *main = nullptr;
    QList<BaseItem *> moved;
};

OpenDiagram open(int others)
{
    OpenDiagram open;
    open.editor = ShellHost::openDiagram(
        s_host->write(QStringLiteral("edits/d%1.kvo").arg(others), diagram(others)));
    if (!open.editor)
        return open;
    Core::EditorManager::activateEditor(open.editor);
    open.main = open.editor->editorWidget()->mainWidget();
    for (int number = 1; number <= MovedBlocks; ++number)
        open.moved.append(open.editor->scene()->findBlockItem(0, number, 0));
    // As in the IDE, the event loop runs between the opening and the edits.
    QApplication::processEvents();
    return open;
}

void send(QWidget *viewport, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    // A move has no button that caused it, so button() is NoButton there, while the buttons
    // argument tells what is held. The event is delivered synchronously: when send() returns, the
    // viewport has handled it, which lets BM_Drop time a release.
    QMouseEvent event(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

double median(QList<double> values)
{
    // Sorts its own copy, so the caller's samples keep their order. With 31 samples the result is
    // the one at index 15; an even count gives the upper of the middle two, and no samples give 0.
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

void record(benchmark::State &state, const char *edit, const QList<double> &times)
{
    // The table keeps edits apart by name and size, while the counter holds the last median
    // recorded in a run.
    s_medians[edit][int(state.range(0))] = median(times);
    state.counters["median_ms"] = median(times);
}

void BM_Drop(benchmark::State &state)
{
    OpenDiagram d = open(int(state.range(0)));
    if (!d.editor) {
        state.SkipWithError("the diagram did not open");
        return;
    }
    EditorScene *scene = d.editor->scene();
    QWidget *viewport = d.main->view()->viewport();
    QList<double> times;
    int direction = 1;
    for (auto _ : state) {
        // Lets work left over from the previous drop finish outside the timed part.
        QApplication::processEvents();
        scene->clearSelection();
        for (BaseItem *item : qAsConst(d.moved))
            item->setSelected(true);
        BaseItem *grabbed = d.moved.first();
        d.main->view()->centerOn(grabbed);
        // Mapped only after centerOn(), because scrolling changes where the block lies in the
        // viewport.
        const QPoint from = d.main->view()->mapFromScene(grabbed->mapToScene(QRectF(grabbed->body()).center()));
        const QPoint to = from + QPoint(0, 40 * direction);
        // Drags go 40 pixels down, then 40 up, so the group does not drift away over the
        // iterations.
        direction = -direction;
        const QPointF before = grabbed->pos();
        send(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(viewport, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(viewport, QEvent::MouseMove, to, Qt::LeftButton);
        QElapsedTimer timer;
        timer.start();
        send(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
        const double ms = timer.nsecsElapsed() / 1e6;
        // A drop that moved nothing would be timed as a very fast one, so it fails the run.
        // SkipWithError() does not leave the loop by itself, hence the break.
        if (grabbed->pos() == before) {
            state.SkipWithError("the selection did not move");
            break;
        }
        // Manual time is given in seconds. The selecting, scrolling and dragging before the
        // release do not count.
        state.SetIterationTime(ms / 1000);
        times.append(ms);
    }
    record(state, "drop of 100 moved blocks", times);
    Core::EditorManager::closeAllEditors(false);
}
BENCHMARK(BM_Drop)->Arg(50)->Arg(5000)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InsertDelete(benchmark::State &state)
{
    OpenDiagram d = open(int(state.range(0)));
    if (!d.editor) {
        state.SkipWithError("the diagram did not open");
        return;
    }
    EditorScene *scene = d.editor->scene();
    QAction *remove = d.main->findChild<QAction *>(QStringLiteral("deleteAction"));
    QList<double> inserts;
    QList<double> deletes;
    for (auto _ : state) {
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        // The point is free of other blocks: the moved group's last column is at x 1120 and the
        // rest start at y 1800.
        ChildItem *item = d.main->itemInserted(WordRegister, QPointF(1500, 400));
        const double insertMs = timer.nsecsElapsed() / 1e6;
        if (!item) {
            // value(0) gives an empty entry instead of failing when no prompt was recorded.
            state.SkipWithError(qPrintable(QStringLiteral("the block was not inserted: ") + UserPrompt::recorded().value(0).text));
            break;
        }
        // Only the new block may be selected, so that the delete removes just that one and the
        // next iteration starts with the same number of blocks.
        scene->clearSelection();
        item->setSelected(true);
        // Keeps work queued by the insertion and the selection out of the delete time.
        QApplication::processEvents();
        timer.restart();
        remove->trigger();
        const double deleteMs = timer.nsecsElapsed() / 1e6;
        // The benchmark's own time is the sum of both edits; the separate figures go through
        // record().
        state.SetIterationTime((insertMs + deleteMs) / 1000);
        inserts.append(insertMs);
        deletes.append(deleteMs);
    }
    record(state, "insert of a block", inserts);
    record(state, "delete of a block", deletes);
    // With false, the editors close without asking about the changes made here.
    Core::EditorManager::closeAllEditors(false);
}
BENCHMARK(BM_InsertDelete)->Arg(50)->Arg(5000)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShellHost host;
    s_host = &host;
    UserPrompt::startRecording();
    Core::ModeManager::activateMode(Core::Id(Core::Constants::MODE_EDIT));
    host.window->resize(1600, 1000);
    host.window->show();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nOne edit through the main widget, median of 31 (target: ratio < 1.5, < 16 ms at 5,000 blocks):\n");
    for (const auto &edit : s_medians) {
        // A size that did not run, for example because of a benchmark filter, shows as 0, and the
        // ratio is then 0 instead of a division by zero. Medians of 4 ms and 5 ms give a ratio of
        // 1.25.
        const double small = edit.second.count(50) ? edit.second.at(50) : 0;
        const double large = edit.second.count(5000) ? edit.second.at(5000) : 0;
        std::printf("  %-26s at 50 blocks %7.2f ms, at 5,000 blocks %7.2f ms, ratio %5.2f\n", edit.first.c_str(), small,
                    large, small > 0 ? large / small : 0.0);
    }
    // _Exit() does not flush stdio buffers, so without this the table could be lost when output
    // goes to a file or pipe.
    std::fflush(stdout);
    std::_Exit(0);
}
