// 1 MB sent through TcpCommunicator to the loopback stand-in device.
#include "comm/connectionsettings.h"
#include "comm/tcpcommunicator.h"
#include "standindevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

static void BM_SendOneMegabyte(benchmark::State &state)
{
    StandInDevice device;
    TcpCommunicator comm;
    comm.connection()->host = QStringLiteral("127.0.0.1");
    comm.connection()->port = device.port();
    {
        QEventLoop loop;
        QObject::connect(&comm, &TcpCommunicator::connected, &loop, &QEventLoop::quit);
        // Ends the wait if no connection comes. The loop is the timer's receiver, so a timeout
        // still pending when the loop is destroyed has no effect.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        comm.connectToServer();
        loop.exec();
    }
    QByteArray file(1024 * 1024, 0);
    // The shifted term makes neighbouring 256-byte stretches differ: byte 0 is 0, byte 256 is 1. A
    // misplaced piece is therefore likely to show up in the comparison.
    for (int i = 0; i < file.size(); ++i)
        file[i] = char(i * 31 + (i >> 8));
    bool intact = true;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&comm, &TcpCommunicator::sendCompleted, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        comm.sendFile(4, reinterpret_cast<const u8_t *>(file.constData()), u32_t(file.size()));
        loop.exec();
        intact = intact && device.received.value(4) == file;
    }
    state.counters["intact"] = intact ? 1 : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
}
// Wall-clock time is used because the wait inside the event loop costs little processor time.
BENCHMARK(BM_SendOneMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
