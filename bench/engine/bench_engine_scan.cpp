// Scan and load time of a mixed 10,000-block network, and the scan of the same
// network written as plain C statements beside it.

#include "engine/fbdengine.h"
#include "engine/fbdinternal.h"
#include "engine/fbdtrace.h"
#include "mixednetwork.h"
#include "plainscan.h"
#include "platform/millisecondclock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Counts calls of the replaced operator new below. It is never reset, so a reader takes the
// difference between two loads.
std::atomic<long> g_allocations{0};

// Built on the first call and kept for the life of the program, so the pointer given to
// fbd_set_image stays valid and repeated loads don't pay for building the image.
std::vector<uint8_t> &network()
{
    static std::vector<uint8_t> image = buildMixedNetwork(10000);
    return image;
}

// The one clock of both sides: the engine gets it through the hook set in main, plainScan as its
// argument. It must start at the clock the generator loaded with, because start deadlines are
// folded into the plain code.
uint32_t g_clock = kPlainScanLoadClock;

void loadNetwork()
{
    fbd_set_image(network().data(), uint32_t(network().size()));
    if (NetLoadsNetworks() != 100) {
        std::fprintf(stderr, "mixed network did not load\n");
        std::exit(1);
    }
}

void BM_Scan(benchmark::State &state)
{
    loadNetwork();
    for (auto _ : state) {
        // Each scan is 100 ms after the last, so timers and PID samples fall due as they would in
        // a running network.
        g_clock += 100;
        benchmark::DoNotOptimize(fbd_cycle_network());
    }
    state.counters["blocks"] = vPLCMain.blockCount;
    // The rate is blocks per second; inverting it gives seconds per block, printed with an SI
    // prefix.
    state.counters["ns_per_block"] = benchmark::Counter(double(vPLCMain.blockCount) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                        benchmark::Counter::kIs1000);
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMicrosecond);

void BM_PlainScan(benchmark::State &state)
{
    for (auto _ : state) {
        g_clock += 100;
        plainScan(g_clock);
        // plainScan returns nothing, so this makes the compiler treat its stores as observed.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMicrosecond);

void BM_Load(benchmark::State &state)
{
    for (auto _ : state)
        loadNetwork();
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

} // namespace

void *operator new(std::size_t n)
{
    // Plain array new ends up here too, as its default form calls this operator.
    ++g_allocations;
    // malloc(0) may return null, which would look like a failure, so at least one byte is
    // requested.
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

int main(int argc, char **argv)
{
    FbdTrace::setSink([](const char *) {});
    // Must be in place before the first load, which already takes start times from the clock.
    MillisecondClock::setHook([] { return g_clock; });
    // Before anything else runs, both start from the freshly loaded network:
    // their value memories must agree after every scan.
    loadNetwork();
    const int checkedScans = 50;
    int disagreeing = 0;
    for (int i = 0; i < checkedScans; ++i) {
        g_clock += 100;
        fbd_cycle_network();
        plainScan(g_clock);
        const PlainValues plain = plainScanValues();
        // The whole chain of comparisons yields 0 or 1, so a scan counts once however many of the
        // four memories differ.
        disagreeing += std::memcmp(plain.bits, vFBDMemmoryBits, sizeof vFBDMemmoryBits) != 0
            || std::memcmp(plain.words, vFBDMemmoryWords, sizeof vFBDMemmoryWords) != 0
            || std::memcmp(plain.floats, vFBDMemmoryFloats, sizeof vFBDMemmoryFloats) != 0
            || std::memcmp(plain.longs, vFBDMemmoryLongs, sizeof vFBDMemmoryLongs) != 0;
    }
    // The registered benchmarks come after the comparison because they reload and scan each side a
    // different number of times, after which the memories no longer correspond.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // The figures the speed target names, measured directly.
    using Clock = std::chrono::steady_clock;
    network();
    auto t0 = Clock::now();
    loadNetwork();
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // Engine and plain C take turns; the best round of each counts, so that a
    // loaded machine hurts both alike.
    const int rounds = 20;
    const int scans = 100;
    int failures = 0;
    // One scan ahead of the baseline keeps what only the first scan after a load does out of the
    // figures.
    fbd_cycle_network();
    const long allocationsBefore = g_allocations.load();
    double scanNs = 1e300;
    double plainNs = 1e300;
    for (int round = 0; round < rounds; ++round) {
        t0 = Clock::now();
        for (int i = 0; i < scans; ++i) {
            g_clock += 100;
            failures += fbd_cycle_network() < 0;
        }
        scanNs = std::min(scanNs, std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / scans);
        t0 = Clock::now();
        for (int i = 0; i < scans; ++i) {
            g_clock += 100;
            plainScan(g_clock);
        }
        plainNs = std::min(plainNs, std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / scans);
    }
    // Spans the loops of both sides, but is later divided by the 20 * 100 = 2000 engine scans.
    const long allocations = g_allocations.load() - allocationsBefore;
    if (failures)
        std::printf("failing block: %d (type %d), blocks left %d\n", int(fbd_get_error_block()),
                    fbd_get_block(nullptr, fbd_get_error_block()) ? int(fbd_get_block(nullptr, fbd_get_error_block())->fbdType) : -1,
                    int(vPLCMain.blocksToEvaluate));
    const int blocks = vPLCMain.blockCount;
    std::printf("blocks: %d, scan: %.1f us, %.1f ns per block per scan, failed scans: %d, "
                "allocations per scan: %.2f, load: %.2f ms\n",
                blocks, scanNs / 1000.0, scanNs / blocks, failures, double(allocations) / (rounds * scans), loadMs);
    std::printf("plain C: %.1f us, %.2f ns per block per scan (value memory as the engine's in %d of %d scans); "
                "engine / plain C: %.1f x (target: at most 6 x)\n",
                plainNs / 1000.0, plainNs / blocks, checkedScans - disagreeing, checkedScans, scanNs / plainNs);
    return 0;
}
