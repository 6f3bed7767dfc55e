// A firmware file streamed by Fennick to a stand-in boot loader at the far end of
// a pseudo-terminal pair: whatever the file holds, the device is told its size and
// receives exactly its bytes, and the window ends the download.

#include "bootloaderstandin.h"
#include "fennicktestsupport.h"

#include "fennick/mainwindow.h"
#include "comm/myserialportinfo.h"
#include "comm/serialport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        fprintf(stderr, "%s\n", what);
        abort();
    }
}

template<typename T>
T *child(MainWindow &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

struct Bench
{
    Bench()
    {
        useTemporaryHome(home);
        require(device.start(), "socat is missing");
        MySerialPortInfo::setExtraPorts({device.pcPort()});
        storeFirmwarePath(imagePath());
        write(QByteArray(1, '\0'));
        window = std::make_unique<MainWindow>();
        window->serialPort()->setOpenSettleMs(0);
        window->serialPort()->setCloseSettleMs(0);
        // The end-of-flash text must not close the port between two files.
        child<QCheckBox>(*window, "checkBox_autoClosePort")->setChecked(false);
        auto *ports = child<QComboBox>(*window, "comboBox_ports");
        ports->setCurrentIndex(ports->findText(device.pcPort()));
        QMetaObject::invokeMethod(child<QPushButton>(*window, "pushButton_openPort"), "click");
        require(window->isPortOpen(), "the port does not open");
    }
    QString imagePath() const { return home.filePath(QStringLiteral("image.za3")); }
    void write(const QByteArray &image) const
    {
        QFile file(imagePath());
        require(file.open(QIODevice::WriteOnly) && file.write(image) == image.size(), "cannot write the image");
    }

    QTemporaryDir home;
    BootLoaderStandIn device;
    std::unique_ptr<MainWindow> window;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static Bench bench;

    const QByteArray image(reinterpret_cast<const char *>(data), int(size));
    bench.write(image);
    bench.device.raw.clear();
    bench.device.firmware.clear();
    bench.device.chunks.clear();
    bench.device.lines.clear();
    bool finished = false;
    QObject guard;
    QObject::connect(&bench.device, &BootLoaderStandIn::finished, &guard, [&] { finished = true; });

    QMetaObject::invokeMethod(child<QPushButton>(*bench.window, "pushButton_start"), "click");
    require(runUntil([&] { return !bench.window->isLoading(); }, 10000), "the download does not end");
    if (image.isEmpty()) {
        require(bench.device.raw.isEmpty(), "an empty file was announced");
        return 0;
    }
    require(runUntil([&] { return finished; }, 10000), "the device did not receive the whole file");
    require(bench.device.lines.value(0) == QStringLiteral("AT+FIRMWARE=%1").arg(image.size()), "the size announced is wrong");
    require(bench.device.firmware == image, "the device received other bytes than the file's");
    // Let the end-of-flash text reach the window before the next file.
    runUntil([] { return false; }, 5);
    return 0;
}
