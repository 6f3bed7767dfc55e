// 1 MB sent to the loopback stand-in device through the IDE: the project's send path
// (transfer dialog, Output pane) over the communication facade, beside the same
// megabyte through the comm layer alone. The IDE's figure is to be at most twice the
// comm layer's.
//   BM_SendThroughCommLayer: TcpCommunicator alone
//   BM_SendThroughIde:       LumaflwProject's send (ProjectDeviceLink::proceedSendfile)
//   BM_SendBinaryWindow:     Send Binary to Device, its window shown

#include "shellfixture.h"
#include "standindevice.h"

#include "shell/bsendwin.h"

#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/tcpcommunicator.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectdevicelink.h"
#include "records/netheader.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QToolButton>

#include <cstring>

#include <benchmark/benchmark.h>

namespace {

ShellHost *s_host = nullptr;
// Opened once in main and shared by the two benchmarks that send through the IDE; main returns
// before running anything if it is null.
LumaflwProject *s_project = nullptr;
constexpr int Megabyte = 1024 * 1024;

// A megabyte that starts as a device image does, so the Send Binary window takes it.
QByteArray megabyte()
{
    QByteArray file(Megabyte, 0);
    // Adding i >> 8 shifts the pattern from one 256-byte block to the next: byte 0 is 0 and byte
    // 256 is 1, where i * 31 alone would give 0 for both. A block that arrives out of place
    // therefore shows up when the received data is compared.
    for (int i = 0; i < file.size(); ++i)
        file[i] = char(i * 31 + (i >> 8));
    pNetHeader_t header;
    // Cleared first so that padding and the fields not set below are the same zeros in each image
    // built.
    std::memset(&header, 0, sizeof header);
    header.headMagic = NetImage::HeadMagic;
    header.tailMagic = NetImage::TailMagic;
    // The header overwrites the first bytes of the pattern instead of being put in front, so the
    // size stays exactly one megabyte.
    std::memcpy(file.data(), &header, sizeof header);
    return file;
}

// Runs start, then spins a local event loop until the signal arrives or two minutes pass, and
// returns whether it arrived. The signal's u8_t argument is ignored, so callers compare the
// received data themselves. The start function should only begin the transfer: a quit() issued
// before exec() has no effect, and the wait would then last until the timeout.
template <typename Sender>
bool waitFor(Sender *sender, void (Sender::*signal)(u8_t), const std::function<void()> &start)
{
    QEventLoop loop;
    bool done = false;
    // Connected before start() so that no completion is missed. With the loop as context object
    // the connection ends with it, and a late signal cannot reach the captured locals.
    QObject::connect(sender, signal, &loop, [&] {
        done = true;
        loop.quit();
    });
    // The loop is also the timer's receiver, so a timeout left over from a finished wait does
    // nothing once the loop is gone.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    start();
    loop.exec();
    return done;
}

// Points the shared project's communicator at this benchmark's own device and waits up to five
// seconds. The result comes from isConnected(), not from which event ended the loop, so a timeout
// is reported as false.
bool connectProject(StandInDevice &device)
{
    InterCommunicator *communicator = s_project->communicator();
    communicator->setComInterface(ComTcp);
    communicator->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
    communicator->tcpcomm()->connection()->port = device.port();
    communicator->tcpcomm()->setStopOnlineWaitMs(0);
    QEventLoop loop;
    QObject::connect(communicator, &InterCommunicator::connected, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    communicator->connectToDevice();
    loop.exec();
    return communicator->isConnected();
}

void BM_SendThroughCommLayer(benchmark::State &state)
{
    StandInDevice device;
    TcpCommunicator comm;
    comm.connection()->host = QStringLiteral("127.0.0.1");
    comm.connection()->port = device.port();
    {
        QEventLoop loop;
        QObject::connect(&comm, &TcpCommunicator::connected, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        comm.connectToServer();
        loop.exec();
    }
    const QByteArray file = megabyte();
    bool intact = true;
    for (auto _ : state) {
        // The lambda captures file by reference and passes its raw bytes; file outlives the loop,
        // so the pointer stays valid for the whole transfer.
        const bool done = waitFor(&comm, &TcpCommunicator::sendCompleted, [&] {
            comm.sendFile(4, reinterpret_cast<const u8_t *>(file.constData()), u32_t(file.size()));
        });
        // The 4 is the same number that was given to sendFile. Once false, intact stays false, so
        // a single bad transfer marks the whole run.
        intact = intact && done && device.received.value(4) == file;
    }
    state.counters["intact"] = intact ? 1 : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
}

void BM_SendThroughIde(benchmark::State &state)
{
    StandInDevice device;
    const bool up = connectProject(device);
    const QByteArray file = megabyte();
    // Starting from the connection result makes a failed connection show up as intact = 0.
    bool intact = up;
    for (auto _ : state) {
        const bool done = waitFor(s_project->communicator(), &InterCommunicator::sendCompleted, [&] {
            s_project->core()->deviceLink()->proceedSendfile(file, FileProjectArchive, true);
        });
        intact = intact && done && device.received.value(4) == file;
    }
    // The project outlives this benchmark but the device does not, so the link is dropped here and
    // the next benchmark connects to its own device and port.
    s_project->communicator()->disconnectFromdevice();
    state.counters["intact"] = intact ? 1 : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
}

void BM_SendBinaryWindow(benchmark::State &state)
{
    StandInDevice device;
    const bool up = connectProject(device);
    const QByteArray file = megabyte();
    // The image must be on disk and set as the scripted path before openFile is clicked below.
    UserPrompt::setScriptedPath(s_host->write(QStringLiteral("images/megabyte.bin"), file));
    s_host->plugin->showSendBinaryWin();
    BsendWin *window = s_host->plugin->sendBinaryWindow();
    window->findChild<QToolButton *>(QStringLiteral("openFile"))->click();
    bool intact = up;
    for (auto _ : state) {
        const bool done = waitFor(s_project->communicator(), &InterCommunicator::sendCompleted, [&] {
            window->findChild<QToolButton *>(QStringLiteral("sendtoDev"))->click();
        });
        // Sent from this window, the image is looked up under 2, not under 4 as in the other two
        // benchmarks.
        intact = intact && done && device.received.value(2) == file;
    }
    window->close();
    s_project->communicator()->disconnectFromdevice();
    state.counters["intact"] = intact ? 1 : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
}

} // namespace

// Wall-clock time is used because much of a transfer is spent waiting in the event loop, which CPU
// time would leave out; the byte rate then follows from elapsed time too.
BENCHMARK(BM_SendThroughCommLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SendThroughIde)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SendBinaryWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ShellHost host;
    s_host = &host;
    s_project = host.openProject(QStringLiteral("plant"), QStringLiteral("plant"));
    // Checked before the project is used, since both the startup setting and the IDE benchmarks
    // dereference it.
    if (!s_project)
        return 1;
    ProjectExplorer::SessionManager::setStartupProject(s_project);
    // Boxes after a send (reboot question) are answered No without showing.
    UserPrompt::startRecording();
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    UserPrompt::stopRecording();
    return 0;
}
