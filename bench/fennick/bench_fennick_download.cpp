// A 1 MB firmware image through a pty pair to an answering stand-in boot loader;
// target: under 5 s (the chunk round trip sets the pace, not a poll).

#include "bootloaderstandin.h"
#include "comm/myserialportinfo.h"
#include "comm/serialport.h"
#include "fennick/mainwindow.h"
#include "fennicktestsupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

static void BM_DownloadOneMegabyte(benchmark::State &state)
{
    QTemporaryDir home;
    useTemporaryHome(home);
    const QString path = home.filePath(QStringLiteral("image.za3"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(1024 * 1024, 'x'));
    file.close();
    storeFirmwarePath(path);
    for (auto _ : state) {
        // Declared before the window, so the window is destroyed first and the device outlives
        // whatever the window still holds open.
        BootLoaderStandIn device;
        if (!device.start()) {
            state.SkipWithError("socat did not start");
            return;
        }
        // Has to come before the window is built, so that the port list can already contain the
        // pty when findText() looks for it.
        MySerialPortInfo::setExtraPorts({device.pcPort()});
        MainWindow window;
        window.serialPort()->setOpenSettleMs(0);
        auto *ports = window.findChild<QComboBox *>(QStringLiteral("comboBox_ports"));
        ports->setCurrentIndex(ports->findText(device.pcPort()));
        QMetaObject::invokeMethod(window.findChild<QPushButton *>(QStringLiteral("pushButton_openPort")), "click");
        QMetaObject::invokeMethod(window.findChild<QPushButton *>(QStringLiteral("pushButton_start")), "click");
        if (!runUntil([&] { return !window.isLoading(); }, 60000))
            state.SkipWithError("the download did not finish");
        window.findChild<QPushButton *>(QStringLiteral("pushButton_closePort"))->click();
    }
    state.SetLabel("target: under 5 s per 1 MB");
}
BENCHMARK(BM_DownloadOneMegabyte)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
