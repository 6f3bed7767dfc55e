// Block numbering and block lookup on large projects.
//   BM_InitFiveDiagrams: BlockNoManager::init on 5,000 blocks in 5 diagrams with 10% clashes
//   BM_AssignBlockNo:    1,000 successive assignBlockNo after that init (avg_us, max_us per call)
//   BM_TreeGetBlock:     ProjectDataTree::getBlock by number (time per lookup vs. project size)

#include "model/blocknomanager.h"
#include "model/blockloaddata.h"
#include "model/category.h"
#include "model/gateconfigreader.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "records/blockrecords.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <random>
#include <vector>

namespace {

// Makes a block that is in no diagram yet; the caller has to put it into one or delete it. The
// category and output type come from the gate's configuration, so the type must be known there.
// fblock is set up by initGateData() before the number and type are set.
BlockLoadData_t *makeBlock(int fbdType, int number)
{
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(fbdType);
    auto *b = new BlockLoadData_t;
    b->blockCategory = gate->category;
    b->outputType = gate->outputType;
    quint16 *in = nullptr;
    quint16 *out = nullptr;
    BlockRecords::initGateData(b->blockCategory, &b->fblock, &in, &out, false);
    b->setBlockType(fbdType);
    b->setBlockNo(number);
    b->localBlockNo = 0;
    return b;
}

// 5 diagrams of 1,000 blocks: logic, word, float and long blocks with numbers
// unique per kind, except that 10% of the blocks outside main.kvo repeat a number
// of main.kvo. Each block is fed by the one before it.
struct Project
{
    ProjectDataTree tree;
    // All blocks in the order they were made. numbers runs alongside: numbers[i] is the number
    // blocks[i] started with, which reset() and the "renumbered" counter rely on.
    std::vector<BlockLoadData_t *> blocks;
    std::vector<int> numbers;
    std::vector<std::vector<int>> arrowEnds;

    Project()
    {
        struct Kind { int type; int base; int count; };
        // The counts add up to 5,000, exactly the five diagrams of 1,000 that the loop below takes
        // from the pool. The ranges do not overlap: 0 to 2399, 3000 to 4599, 5000 to 5899 and 6000
        // to 6099.
        const Kind kinds[] = {{5, 0, 2400}, {11, 3000, 1600}, {42, 5000, 900}, {68, 6000, 100}};
        std::vector<std::pair<int, int>> pool;   // (type, number)
        for (const Kind &k : kinds)
            for (int i = 0; i < k.count; ++i)
                pool.emplace_back(k.type, k.base + i);
        // A fixed seed gives the same mixture on each run, so times can be compared.
        std::mt19937 rng(7);
        std::shuffle(pool.begin(), pool.end(), rng);
        for (int d = 0; d < 5; ++d) {
            auto *data = new ProjectData;
            const QString name = d == 0 ? QStringLiteral("/p/main.kvo") : QStringLiteral("/p/d%1.kvo").arg(d);
            for (int i = 0; i < 1000; ++i) {
                // Each diagram takes its own stretch of the pool: diagram 2 uses entries 2000 to
                // 2999. The first 1,000 entries are therefore those of main.kvo.
                auto [type, number] = pool[size_t(d * 1000 + i)];
                // Every tenth block of the four other diagrams, 400 in all.
                if (d > 0 && i % 10 == 0) {
                    // repeat a number of the main diagram of the same kind
                    for (int j = i;; ++j) {
                        // Starts at entry i of the main diagram and wraps at 1,000 until it meets
                        // the same type. The loop has no other end, so main.kvo must hold at least
                        // one block of each type that is looked for. A number can be repeated in
                        // more than one diagram.
                        if (pool[size_t(j % 1000)].first == type) {
                            number = pool[size_t(j % 1000)].second;
                            break;
                        }
                    }
                }
                BlockLoadData_t *b = makeBlock(type, number);
                data->blocks.append(b);
                blocks.push_back(b);
                numbers.push_back(number);
                // The first block has none before it. The link names its ends by block number, so
                // the number used here is the one after a possible clash was put in.
                if (i > 0)
                    data->forceAddArrow(data->blocks.at(i - 1)->blockNo(), 0, number, 0);
            }
            tree.insertKvoData(name, data);
        }
        tree.mainDeviceCode = 55;
    }

    ~Project() { tree.selfDestruct(); }

    // Gives the blocks back their starting numbers. init() changes the clashing ones, so without
    // this a second pass would find the clashes already settled and measure less work.
    void reset()
    {
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i]->setBlockNo(numbers[i]);
    }
};

void BM_InitFiveDiagrams(benchmark::State &state)
{
    Project project;
    BlockNoManager manager;
    for (auto _ : state) {
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
        manager.init(&project.tree);
    }
    // Compares the state after the last init() with the starting numbers; each comparison adds 0
    // or 1.
    int renumbered = 0;
    for (size_t i = 0; i < project.blocks.size(); ++i)
        renumbered += project.blocks[i]->blockNo() != project.numbers[i];
    state.counters["renumbered"] = renumbered;
    state.counters["blocks"] = double(project.blocks.size());
}
BENCHMARK(BM_InitFiveDiagrams)->Unit(benchmark::kMillisecond);

void BM_AssignBlockNo(benchmark::State &state)
{
    Project project;
    BlockNoManager manager;
    manager.init(&project.tree);
    std::vector<BlockLoadData_t *> fresh;
    for (int i = 0; i < 1000; ++i)
        fresh.push_back(makeBlock(i < 500 ? 5 : (i < 900 ? 11 : 42), 0));
    // max_us: slowest single call of the first 1,000 (later passes add only
    // scheduler noise); avg_us over every call
    double maxUs = 0;
    double totalUs = 0;
    long calls = 0;
    for (auto _ : state) {
        for (BlockLoadData_t *b : fresh) {
            // Each call is timed on its own, as the library's figure is for a whole pass of 1,000
            // calls and would hide a single slow one. That figure also contains the reading of the
            // clock.
            const auto t0 = std::chrono::steady_clock::now();
            const int n = manager.assignBlockNo(b);
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(n);
            if (calls < 1000)
                maxUs = std::max(maxUs, us);
            totalUs += us;
            ++calls;
        }
        state.PauseTiming();
        // Hands the numbers back outside the measured time, so that later passes do not use up
        // more and more of them.
        for (BlockLoadData_t *b : fresh)
            manager.unAssisgnBlockNo(b);
        state.ResumeTiming();
    }
    state.counters["avg_us"] = totalUs / double(calls);
    state.counters["max_us"] = maxUs;
    for (BlockLoadData_t *b : fresh)
        delete b;
}
BENCHMARK(BM_AssignBlockNo)->Unit(benchmark::kMillisecond);

void BM_TreeGetBlock(benchmark::State &state)
{
    const int count = int(state.range(0));
    ProjectDataTree tree;
    for (int d = 0; d < 4; ++d) {
        auto *data = new ProjectData;
        // Deals the numbers out in turn: diagram 1 gets 1, 5, 9 and so on. With 2,000 blocks that
        // makes 500 in each diagram, and a number says nothing about its place in the project's
        // list.
        for (int i = d; i < count; i += 4)
            data->blocks.append(makeBlock(5, i));
        tree.insertKvoData(QStringLiteral("d%1.kvo").arg(d), data);
    }
    std::mt19937 rng(3);
    // Both bounds are included, so each number drawn belongs to an existing block and only
    // successful lookups are timed.
    std::uniform_int_distribution<int> pick(0, count - 1);
    std::vector<int> wanted(4096);
    for (int &w : wanted)
        w = pick(rng);
    size_t i = 0;
    for (auto _ : state) {
        // The numbers were drawn ahead of the loop to keep the generator out of the time. The mask
        // works as a wrap because the list has 4096 entries, a power of two: lookup 4096 takes
        // entry 0 again.
        BlockLoadData_t *b = tree.getBlock(wanted[i++ & 4095]);
        benchmark::DoNotOptimize(b);
    }
    tree.selfDestruct();
}
// Two sizes a factor of ten apart show whether the time for one lookup grows with the project.
BENCHMARK(BM_TreeGetBlock)->Arg(2000)->Arg(20000);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
