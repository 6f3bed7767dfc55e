// Block packs and notes.
//   BM_BuildPackBlocks:   200 blocks of one 500-block pack, from a cold pack cache
//                         (target < 300 ms)
//   BM_UnrelatedEvent:    an event to an unrelated object with 0 and with 1,000 notes
//                         open (target: within 5% of each other)
//   BM_NoteResizeStep:    one grip-drag step of a note in a 10,000-item scene
//                         (target < 1 ms)

#include "model/arrowloaddata.h"
#include "model/blockloaddata.h"
#include "model/kvofileprocessor.h"
#include "model/libioconnectorloaddata.h"
#include "model/programsettings.h"
#include "model/projectdata.h"
#include "records/blocklayoutdata.h"
#include "scene/blockpackblock.h"
#include "scene/editorscene.h"
#include "scene/textitem.h"
#include "userprompt/userprompt.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QTemporaryDir>

#include <memory>

namespace {

// Times three costs in the block scene: building blocks from a large library pack, sending events
// while notes are open, and dragging a note's grip. main() makes the temporary directory held here
// the library directory and writes the pack into it before the benchmarks run, because
// BM_BuildPackBlocks names the pack by file name alone. Each benchmark makes its own Scene, so
// items from one do not weigh on another, and the note drag is driven by mouse events built in
// sendMouse().
QTemporaryDir &libDir()
{
    static QTemporaryDir dir;
    return dir;
}

// 500 OR blocks in a chain; four connections in and four out.
void writeLargePack(const QString &path)
{
    ProjectData data;
    constexpr int orType = 2;
    for (int i = 0; i < 500; ++i) {
        auto *block = new BlockLoadData_t;
        block->blockCategory = BlockLayoutData::typeCategory[orType];
        block->setBlockType(orType);
        block->setBlockNo(100 + i);
        data.addBlock(block);
    }
    for (int type = 0; type < 2; ++type) {
        auto *connector = new LibIOConnectorLoadData_t;
        connector->connectorType = type;
        for (int i = 0; i < 8; ++i) {
            connector->connectionNames.append(QStringLiteral("C%1").arg(i));
            // The first four of eight connections are flagged as connected, matching the link
            // indexes 0 to 3 used below.
            connector->connectedFlags.append(i < 4);
        }
        data.libConnectors.append(connector);
    }
    const auto link = [&data](int start, int startIndex, int end, int endIndex) {
        auto *record = new ArrowLoadData_t;
        record->startItemNo = start;
        record->startIndexNo = quint32(startIndex);
        record->endItemNo = end;
        record->endIndexNo = quint32(endIndex);
        data.arrows.append(record);
    };
    // 65000 is only ever a start and 65001 only an end: the pack's incoming and outgoing sides.
    // Connection i feeds input 0 of block 100 + i, and the last four blocks, 596 to 599, feed
    // connections 0 to 3 on the way out.
    for (int i = 0; i < 4; ++i) {
        link(65000, i, 100 + i, 0);
        link(596 + i, 0, 65001, i);
    }
    // The chain uses input 1, because input 0 of blocks 100 to 103 is taken above. Its 499 links
    // run from 100 -> 101 to 598 -> 599.
    for (int i = 0; i + 1 < 500; ++i)
        link(100 + i, 0, 101 + i, 1);
    KvoFileProcessor::saveFileData(path, &data);
    data.erase();
}

// The menus are declared before the scene because members are built in that order and the scene is
// given their addresses; on destruction the scene goes first.
struct Scene
{
    QMenu itemMenu;
    QMenu backgroundMenu;
    EditorScene scene{&itemMenu, &backgroundMenu, nullptr};
    Scene() { scene.setSceneRect(0, 0, 20000, 12000); }
};

void BM_BuildPackBlocks(benchmark::State &state)
{
    Scene s;
    int valid = 0;
    for (auto _ : state) {
        // Cleared in every iteration, so the first of the 200 blocks always meets an empty pack
        // cache.
        BlockPackBlock::clearPackCache();
        // Reset so that the counter shows one iteration: 200 when every block is valid.
        valid = 0;
        for (int i = 0; i < 200; ++i) {
            BlockPackBlock block(QStringLiteral("large.skvo"), &s.scene);
            valid += block.isValid();
        }
    }
    state.counters["valid"] = valid;
}
BENCHMARK(BM_BuildPackBlocks)->Unit(benchmark::kMillisecond);

void BM_UnrelatedEvent(benchmark::State &state)
{
    Scene s;
    for (int i = 0; i < state.range(0); ++i) {
        auto *note = new TextItem(&s.scene);
        s.scene.addItem(note);
        note->setPos(300 + (i % 50) * 250, 300 + (i / 50) * 250);
    }
    QObject unrelated;
    QEvent event(QEvent::User);
    // An iteration sends 1,000 events, so a result of 50 us means 50 ns per event. sendEvent()
    // consults event filters on the application whoever the receiver is, so any such filter adds
    // to this time.
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            QCoreApplication::sendEvent(&unrelated, &event);
    state.counters["notes"] = double(state.range(0));
}
BENCHMARK(BM_UnrelatedEvent)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

void sendMouse(QGraphicsScene *scene, QEvent::Type type, const QPointF &pos, Qt::MouseButton button)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(pos);
    event.setButtonDownScenePos(button, pos);
    event.setButton(button);
    // Gives the buttons held after the event: none on release, otherwise the given one. A move
    // with NoButton is therefore a hover, and one with LeftButton a drag.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    QCoreApplication::sendEvent(scene, &event);
}

void BM_NoteResizeStep(benchmark::State &state)
{
    Scene s;
    for (int i = 0; i < 9999; ++i) {
        auto *item = new QGraphicsRectItem(0, 0, 60, 30);
        item->setPos(100 + (i % 100) * 180, 100 + (i / 100) * 110);
        s.scene.addItem(item);
    }
    auto *note = new TextItem(&s.scene);
    s.scene.addItem(note);
    note->setPos(10000, 6000);
    QPointF grip(10095, 6095);
    sendMouse(&s.scene, QEvent::GraphicsSceneMouseMove, grip, Qt::NoButton);
    // The press comes before the loop, so each timed step is a move within one drag that the
    // release ends.
    sendMouse(&s.scene, QEvent::GraphicsSceneMousePress, grip, Qt::LeftButton);
    qreal dx = 10;
    for (auto _ : state) {
        grip += QPointF(dx, dx);
        // The grip goes from 10095 to 10105 and back, so it does not wander however many
        // iterations run.
        dx = -dx;
        sendMouse(&s.scene, QEvent::GraphicsSceneMouseMove, grip, Qt::LeftButton);
    }
    sendMouse(&s.scene, QEvent::GraphicsSceneMouseRelease, grip, Qt::LeftButton);
    state.counters["width"] = note->rect().width();
}
BENCHMARK(BM_NoteResizeStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    UserPrompt::startRecording();
    ProgramSettings::instance()->setCurrentProjectLibDir(libDir().path());
    // The pack must exist, and the library directory be set, before BM_BuildPackBlocks runs.
    writeLargePack(libDir().path() + QStringLiteral("/large.skvo"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::_Exit(0);
}
