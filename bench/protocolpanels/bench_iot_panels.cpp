// The MQTT and time-sync panels over large tables.
//   BM_MqttExport:    exporting 1,000 publish topics with 10,000 blocks (target < 700 ms)
//   BM_MqttImport:    importing that workbook (target < 700 ms)
//   BM_AddEntry:      one published block added at 10,000 rows (target < 20 ms)
//   BM_SelectTopic:   choosing a topic among 10,000 blocks (target < 10 ms)
//   BM_MoveSource:    moving a time-sync source among 200 (target < 5 ms)

#include "workbookfixture.h"

#include "protocolpanels/mqtttableform.h"
#include "protocolpanels/timesyncsourcetableform.h"
#include "protocolpanels/workbookexport.h"

#include "iot/mqtttabledata.h"

#include <QAction>
#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

// A project filled with MQTT rows and the form over it. The form is a member of this struct while
// core belongs to the base, so the form is destroyed before the core it was given.
struct MqttPanel : WorkbookFixture
{
    std::unique_ptr<MqttTableForm> form;
    MqttTableData *mqtt;

    // 1,000 publish topics of ten labelled blocks each.
    MqttPanel()
    {
        WorkbookExport::setPause(0);
        // Blocks 3001 to 3010 are created before the rows that name them; all 1,000 topics share
        // these ten.
        for (int b = 0; b < 10; ++b)
            addBlock(3001 + b, QStringLiteral("TAG%1").arg(b));
        mqtt = core->projectTree()->mqttTable;
        mqtt->runInTransaction([this] {
            for (int t = 1; t <= 1000; ++t) {
                pMQTT_PubTopicObjectRow_t topic;
                topic.topicName = QStringLiteral("plant/%1").arg(t);
                topic.onChangeSendEnabBlockNumber = topic.periodSendEnabBlockNumber = 3001;
                mqtt->addPubTopicRow(topic);
                for (int b = 0; b < 10; ++b) {
                    pMQTT_PubMessageObjectRow_t block;
                    // Relies on topic ids counting from 1 in the order of insertion, so that the
                    // loop counter t is also the id of the topic just added.
                    block.pto_id = t;
                    block.blockNumber = block.qualityBlockNumber = block.trigBlockNumber = quint16(3001 + b);
                    mqtt->addPubMessageRow(block);
                }
            }
            return true;
        });
        // Created after the transaction, so the fill runs without a form on top of the table.
        form = std::make_unique<MqttTableForm>(core.get(), nullptr);
    }
    void chooseTopic(int row)
    {
        // The view is looked up by object name; if the form renames it, findChild() returns null
        // and the next line dereferences that.
        auto *view = form->findChild<QTreeView *>(QStringLiteral("treeView_pubsTopics"));
        view->setCurrentIndex(view->model()->index(row, 1));
    }
};

void BM_MqttExport(benchmark::State &state)
{
    MqttPanel panel;
    const QString path = panel.dir.filePath(QStringLiteral("bench.xlsx"));
    for (auto _ : state)
        panel.form->exportToExcel(path);
}
BENCHMARK(BM_MqttExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MqttImport(benchmark::State &state)
{
    MqttPanel panel;
    const QString path = panel.dir.filePath(QStringLiteral("bench.xlsx"));
    panel.form->exportToExcel(path);
    for (auto _ : state)
        panel.form->importFromExcel(path);
    // 1,000 topics of ten blocks. The panel held these rows before the import too, so a count
    // above 10,000 means that a pass added rows instead of replacing them.
    if (panel.mqtt->pubMessageTableModel()->rowCount() != 10000)
        state.SkipWithError("the workbook did not import whole");
}
BENCHMARK(BM_MqttImport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddEntry(benchmark::State &state)
{
    MqttPanel panel;
    // The block below sets no pto_id, so a topic is made current before the first insert.
    panel.chooseTopic(0);
    pMQTT_PubMessageObjectRow_t block;
    block.blockNumber = 3001;
    for (auto _ : state)
        panel.form->insertPubMessageRow(block);
}
BENCHMARK(BM_AddEntry)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SelectTopic(benchmark::State &state)
{
    MqttPanel panel;
    int row = 0;
    for (auto _ : state) {
        panel.chooseTopic(row);
        // 7 shares no factor with 1,000, so the steps reach every topic before one repeats: 0, 7,
        // ... 994, then 1, 8 and so on. Neighbouring passes never choose the same topic.
        row = (row + 7) % 1000;
    }
}
BENCHMARK(BM_SelectTopic)->Unit(benchmark::kMillisecond);

void BM_MoveSource(benchmark::State &state)
{
    WorkbookFixture fixture;
    // Declared after the fixture, and therefore destroyed before the core it points to.
    TimeSyncSourceTableForm form(fixture.core.get(), nullptr);
    for (int i = 0; i < 200; ++i)
        form.insertRow(pTimeSyncTableRow_t());
    auto *view = form.findChild<QTreeView *>(QStringLiteral("treeView_timeSyncOrder"));
    // Row 100 of 200 has neighbours on both sides, so the first move in either direction has
    // somewhere to go.
    view->setCurrentIndex(view->model()->index(100, 0));
    bool down = true;
    for (auto _ : state) {
        (down ? form.moveDownAction() : form.moveUpAction())->trigger();
        // Moving down every time would reach the last row after 99 passes and leave nothing to
        // measure; alternating keeps the source near the middle for any number of iterations.
        down = !down;
    }
}
BENCHMARK(BM_MoveSource)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which picks its platform plugin on construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Leaves at once, with no static destructors run after the benchmarks.
    std::_Exit(0);
}
