// Upload over a socat pseudo-terminal pair, as a share of the 115200-baud line
// rate (8N1: 11520 bytes/s).
#include "comm/serialcommunicator.h"
#include "serialstandin.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

static void BM_UsbUpload(benchmark::State &state)
{
    SerialStandIn device;
    if (!device.start()) {
        state.SkipWithError("socat pty pair not available");
        return;
    }
    SerialCommunicator *sc = SerialCommunicator::instance();
    SerialCommunicator::Timings t;
    // Timings are set before openport(), so the shorter settle time is in place when the port
    // opens.
    t.openSettleMs = 20;
    sc->setTimings(t);
    if (!sc->openport(device.pcPort())) {
        state.SkipWithError("port did not open");
        return;
    }
    const int size = int(state.range(0));
    QByteArray file(size, 0);
    for (int i = 0; i < size; ++i)
        file[i] = char(i * 13);
    bool intact = true;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(sc, &SerialCommunicator::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        sc->sendFile(2, reinterpret_cast<const u8_t *>(file.constData()), u32_t(size));
        loop.exec();
        intact = intact && device.uploaded.value(2) == file;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    // Bytes divided by 11,520 are the seconds the line would need; the rate flag divides that by
    // the measured time. Three rounds of 65,536 bytes are worth 17.07 line seconds, so finishing
    // in that time gives 1.0.
    state.counters["times_line_rate"] = benchmark::Counter(double(state.iterations()) * size / 11520.0,
                                                           benchmark::Counter::kIsRate);
    state.counters["intact"] = intact ? 1 : 0;
    SerialCommunicator::resetInstance();
}
BENCHMARK(BM_UsbUpload)->Arg(64 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
