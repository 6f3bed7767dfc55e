// IoT tables against a 5,000-block project:
//   BM_MqttReload:       the MQTT models reloaded with 10,000 published blocks (target < 50 ms)
//   BM_MqttSection:      the MQTT section of 1,000 topics and 10,000 blocks (target < 15 ms)
//   BM_RestSection:      the REST section of 500 servers and 5,000 queries (target < 15 ms)
//   BM_WithIdAdds:       10,000 published blocks added with their ids in one transaction
//                        (target < 300 ms)
// Each prints items per second.

#include "iot/mqtttabledata.h"
#include "iot/resttabledata.h"
#include "model/blockloaddata.h"
#include "model/gateconfigreader.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "records/blockrecords.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <memory>

namespace {

// Measures the MQTT and REST tables of one project whose diagram holds this many blocks. The
// project is built on first use, by saving a generated diagram and letting the project core read
// it back, and is then shared by all the benchmarks here. Because rows therefore outlive a
// benchmark, each one clears the tables it is about to fill. Rows are stored first, the models are
// loaded from them, and the sections are built after that. The block numbers in the rows are
// derived from this constant so that they point at blocks in the diagram.
constexpr int BlockCount = 5000;

// The directory is declared first because the core works on files inside it and must be destroyed
// before it. The accessors hand out tables that belong to the core's project tree.
struct Project
{
    QTemporaryDir dir;
    std::unique_ptr<LumaflwProjectCore> core;

    Project()
    {
        ProjectData diagram;
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(2);
        for (int i = 0; i < BlockCount; ++i) {
            auto *block = new BlockLoadData_t;
            block->blockCategory = gate->category;
            block->outputType = gate->outputType;
            quint16 *inputs = nullptr;
            quint16 *outputs = nullptr;
            // Prepares the block record for the gate's category before the type and number are set
            // on it. The two pointers are outputs of the call that are not needed here.
            BlockRecords::initGateData(block->blockCategory, &block->fblock, &inputs, &outputs, false);
            block->setBlockType(2);
            // Numbers run from 100 to 5099, the range that the MQTT and REST rows refer to.
            block->setBlockNo(100 + i);
            block->lineDescription = QStringLiteral("Label%1").arg(i);
            diagram.addBlock(block);
        }
        KvoFileProcessor::saveFileData(dir.filePath("main.kvo"), &diagram);
        // The diagram has been saved by now; the core below gets its blocks from main.kvo, not
        // from this object.
        diagram.erase();
        core = std::make_unique<LumaflwProjectCore>(dir.filePath("p.kvopro"));
        core->syncProjectData({dir.filePath("main.kvo")}, {}, nullptr);
    }
    MqttTableData *mqtt() const { return core->projectTree()->mqttTable; }
    RestTableData *rest() const { return core->projectTree()->restTable; }
};

// Built on the first call, which the benchmarks make before their timed loop, so the set-up of
// 5,000 blocks is not measured.
Project &project()
{
    static Project instance;
    return instance;
}

// Makes a message row for a topic whose block numbers wrap within the diagram: i = 5000 publishes
// block 100 again, and i = 1000 is triggered by block 100 + 7000 % 5000 = 2100. The caller
// supplies the row's own id.
pMQTT_PubMessageObjectRow_t published(int topic, int i)
{
    pMQTT_PubMessageObjectRow_t row;
    row.pto_id = topic;
    row.blockNumber = quint16(100 + i % BlockCount);
    row.qualityBlockNumber = 0xFFFF;
    row.trigBlockNumber = quint16(100 + (i * 7) % BlockCount);
    row.object_properties = 0x81;
    row.changeValues = 0.5f;
    return row;
}

void fillMqtt(MqttTableData *table)
{
    // The ids below are fixed, and the library may call a benchmark function several times while
    // it settles on an iteration count, so rows from an earlier call have to go first.
    table->clearTables();
    table->runInTransaction([table] {
        for (int t = 1; t <= 1000; ++t) {
            pMQTT_PubTopicObjectRow_t topic;
            topic.topicName = QStringLiteral("plant/area%1/values").arg(t);
            topic.onChangeSendEnabBlockNumber = 0xFFFF;
            topic.periodSendEnabBlockNumber = 0xFFFF;
            // The lambda is called on the spot; it puts the id t into the row and returns it as
            // the argument.
            table->addPubTopicRowWithIdtoDatabase([&] { topic.pto_id = t; return topic; }());
        }
        for (int i = 0; i < 10000; ++i) {
            // Topics 1 to 1000 get ten messages each: i = 0 and i = 1000 both go to topic 1, with
            // the row ids 1 and 1001.
            pMQTT_PubMessageObjectRow_t row = published(1 + i % 1000, i);
            row.pmo_id = i + 1;
            table->addPubMessageRowWithIdtoDatabase(row);
        }
        return true;
    });
}

void BM_MqttReload(benchmark::State &state)
{
    MqttTableData *table = project().mqtt();
    fillMqtt(table);
    for (auto _ : state)
        table->initTableModels();
    // 1,000 topics and 10,000 messages are read per iteration.
    state.SetItemsProcessed(state.iterations() * 11000);
}
BENCHMARK(BM_MqttReload)->Unit(benchmark::kMillisecond);

void BM_MqttSection(benchmark::State &state)
{
    MqttTableData *table = project().mqtt();
    fillMqtt(table);
    // The rows were written to the database, so the models are loaded once before the section is
    // built from the table.
    table->initTableModels();
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = table->toByteArray().size();
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * 11000);
}
BENCHMARK(BM_MqttSection)->Unit(benchmark::kMillisecond);

// Fills servers and queries directly in the database, loads the models once and then times the
// building of the section.
void BM_RestSection(benchmark::State &state)
{
    RestTableData *table = project().rest();
    // Empties both tables first, since the servers are inserted with the fixed ids 1 to 500.
    table->executeQuery(QStringLiteral("delete from rest_servers"));
    table->executeQuery(QStringLiteral("delete from rest_queries"));
    table->runInTransaction([table] {
        for (int s = 0; s < 500; ++s) {
            pREST_ServerObjectRow_t server;
            server.rootUrl = QStringLiteral("https://host%1.example.org").arg(s);
            server.authRoutePath = QStringLiteral("/login");
            server.expectedTokenName = QStringLiteral("access_token");
            server.rsrv_id = s + 1;
            table->executeQuery(QStringLiteral("INSERT INTO rest_servers(rsrv_id, rootUrl, authRoutePath, "
                                               "expectedTokenName) VALUES (?, ?, ?, ?)"),
                                {server.rsrv_id, server.rootUrl, server.authRoutePath, server.expectedTokenName});
        }
        for (int q = 0; q < 5000; ++q) {
            pREST_QueryObjectRow_t query;
            // Gives each server ten queries and stays within the ids 1 to 500 stored above.
            query.rsrv_id = 1 + q % 500;
            query.trigBlockNumber = quint16(100 + q % BlockCount);
            // Takes the block after the trigger block and wraps at the end: q = 4999 has trigger
            // 5099 and status 100.
            query.statusBlockNumber = quint16(100 + (q + 1) % BlockCount);
            query.routePath = QStringLiteral("/values/%1").arg(q);
            query.requestBody = QStringLiteral("{\"value\": %1}").arg(q);
            table->addQueryRowtoDatabase(query);
        }
        return true;
    });
    table->initTableModels();
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = table->toByteArray().size();
    state.counters["bytes"] = double(bytes);
    // 500 servers and 5,000 queries per iteration.
    state.SetItemsProcessed(state.iterations() * 5500);
}
BENCHMARK(BM_RestSection)->Unit(benchmark::kMillisecond);

// Times the adds together with the end of their transaction. Clearing the tables and reloading the
// models is done with the timer paused.
void BM_WithIdAdds(benchmark::State &state)
{
    MqttTableData *table = project().mqtt();
    for (auto _ : state) {
        state.PauseTiming();
        // The same ids 1 to 10,000 are added on every pass, so the previous rows must be gone.
        table->clearTables();
        table->initTableModels();
        state.ResumeTiming();
        table->runInTransaction([table] {
            for (int i = 0; i < 10000; ++i)
                table->addPubMessageRowWithId(published(1, i), i + 1);
            return true;
        });
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_WithIdAdds)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Ends the process without running static destructors, so the shared project is not torn down
    // at exit.
    std::_Exit(0);
}
