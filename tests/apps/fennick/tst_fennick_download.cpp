// Streaming a firmware image to a stand-in boot loader over a pty pair.

#include "bootloaderstandin.h"
#include "comm/myserialportinfo.h"
#include "comm/serialport.h"
#include "fennick/mainwindow.h"
#include "fennicktestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Null when no child has this type and object name; the callers use the result unchecked.
template<typename T>
T *child(MainWindow &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

// Since 31 is odd, each run of 256 bytes holds every byte value once, starting 7, 38, 69. An image
// of that size therefore contains a '\r' (at index 58), which the device must take as data and not
// as the end of a line.
QByteArray imageOf(int size)
{
    QByteArray image(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 31 + 7) & 0xFF);
    return image;
}

} // namespace

class TestFennickDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void download_data();
    void download();
    void severalAcknowledgementsInOneRead();
    void acknowledgementWithNothingToSend();
    void endOfFlashText_data();
    void endOfFlashText();
    void portClosedMidDownloadStops();
    void unreadableFileReleasesControls_data();
    void unreadableFileReleasesControls();

private:
    std::unique_ptr<MainWindow> openWindow(const QByteArray &image);

    // One folder for the whole run: it holds the settings, image.za3 and, as the current
    // directory, echo_output.za3.
    QTemporaryDir m_home;
    std::unique_ptr<BootLoaderStandIn> m_device;
};

void TestFennickDownload::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home);
}

void TestFennickDownload::init()
{
    m_device.reset(new BootLoaderStandIn);
    QVERIFY(m_device->start());
    // The port must be listed before the window is built, because openWindow() looks it up in the
    // port box right afterwards.
    MySerialPortInfo::setExtraPorts({m_device->pcPort()});
}

void TestFennickDownload::cleanup()
{
    m_device.reset();
    MySerialPortInfo::setExtraPorts({});
}

std::unique_ptr<MainWindow> TestFennickDownload::openWindow(const QByteArray &image)
{
    const QString path = m_home.filePath(QStringLiteral("image.za3"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(image);
    file.close();
    // The window takes the path from the settings when it is built, so the file and the setting
    // come first.
    storeFirmwarePath(path);
    auto window = std::make_unique<MainWindow>();
    window->serialPort()->setOpenSettleMs(0);
    window->serialPort()->setCloseSettleMs(0);
    auto *ports = child<QComboBox>(*window, "comboBox_ports");
    ports->setCurrentIndex(ports->findText(m_device->pcPort()));
    QMetaObject::invokeMethod(child<QPushButton>(*window, "pushButton_openPort"), "click");
    return window;
}

void TestFennickDownload::download_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("chunks");
    // The image size less its last chunk: a '+' follows every chunk but the last, which gets the
    // end text instead. So 1000 - 232 = 768, and 256 - 256 = 0.
    QTest::addColumn<int>("acknowledged");
    QTest::newRow("1 byte") << 1 << QList<int> {1} << 0;
    QTest::newRow("256 bytes") << 256 << QList<int> {256} << 0;
    QTest::newRow("1000 bytes") << 1000 << QList<int> {256, 256, 256, 232} << 768;
    // This row would need 4096 chunk sizes, so the list stays empty and download() skips that
    // comparison.
    QTest::newRow("1 MB") << 1024 * 1024 << QList<int>() << 1024 * 1024 - 256;
}

void TestFennickDownload::download()
{
    QFETCH(int, size);
    QFETCH(QList<int>, chunks);
    QFETCH(int, acknowledged);
    const QByteArray image = imageOf(size);
    std::unique_ptr<MainWindow> window = openWindow(image);
    QVERIFY(window->isPortOpen());
    QVERIFY(child<QPushButton>(*window, "pushButton_start")->isEnabled());
    // A disabled button ignores click(), hence the check above. The click is handled before
    // invokeMethod() returns, so isLoading() can be checked at once.
    QMetaObject::invokeMethod(child<QPushButton>(*window, "pushButton_start"), "click");
    QVERIFY(window->isLoading());
    // A loaded machine streams the megabyte slowly; this waits for the end while the
    // device keeps receiving, it measures nothing.
    QVERIFY(runWhileProgressing([&] { return !window->isLoading(); }, [&] { return qint64(m_device->raw.size()); },
                                30000));
    QTRY_COMPARE(m_device->firmware.size(), size);
    QCOMPARE(QCryptographicHash::hash(m_device->firmware, QCryptographicHash::Sha256),
             QCryptographicHash::hash(image, QCryptographicHash::Sha256));
    QCOMPARE(m_device->lines.first(), QStringLiteral("AT+FIRMWARE=%1").arg(size));
    if (!chunks.isEmpty())
        QCOMPARE(m_device->chunks, chunks);
    const QString log = child<QPlainTextEdit>(*window, "plainTextEdit")->toPlainText();
    // The blank after the number keeps a size of 1 from matching 1000.
    QVERIFY2(log.contains(QStringLiteral("FirmwareFileSize: %1 ").arg(size)), qPrintable(log.left(300)));
    QVERIFY2(log.contains(QStringLiteral("Loading Finished: %1 ").arg(acknowledged)), qPrintable(log.right(300)));
    // the echo file holds every byte received, in order; the end-of-flash text
    // may still be on its way when the last chunk has gone out
    QByteArray echoed;
    const bool ended = runUntil([&] {
        QFile echo(QStringLiteral("echo_output.za3"));
        echoed = echo.open(QIODevice::ReadOnly) ? echo.readAll() : QByteArray();
        return echoed.endsWith(m_device->doneText);
    }, 5000);
    QVERIFY2(ended, echoed.right(40).constData());
    // One '+' answers the announcement and one each chunk but the last, which makes as many as
    // there are chunks: for 1000 bytes, 1 + 3 = 4. This needs a doneText without a '+'.
    QCOMPARE(echoed.count('+'), m_device->chunks.size());
}

void TestFennickDownload::severalAcknowledgementsInOneRead()
{
    m_device->answer = false;
    std::unique_ptr<MainWindow> window = openWindow(imageOf(1000));
    QMetaObject::invokeMethod(child<QPushButton>(*window, "pushButton_start"), "click");
    QTRY_COMPARE(m_device->lines.size(), 1);
    m_device->write("+++");
    // Three '+' release 3 * 256 = 768 bytes; the remaining 232 wait for the fourth.
    QTRY_COMPARE(m_device->firmware.size(), 768);
    QCOMPARE(window->bytesSent(), 768);
    QVERIFY(window->isLoading());
    m_device->write("+");
    QTRY_VERIFY(!window->isLoading());
    // The last chunk may still be on its way through the pseudo-terminal.
    QTRY_COMPARE(m_device->firmware.size(), 1000);
}

void TestFennickDownload::acknowledgementWithNothingToSend()
{
    std::unique_ptr<MainWindow> window = openWindow(imageOf(10));
    // No transfer was started, so this '+' finds nothing to send: the log gets its finished line,
    // but the device must receive nothing.
    m_device->write("+");
    QTRY_VERIFY(child<QPlainTextEdit>(*window, "plainTextEdit")->toPlainText().contains(QStringLiteral("Loading Finished:")));
    QTest::qWait(100);
    QVERIFY(m_device->raw.isEmpty());
}

void TestFennickDownload::endOfFlashText_data()
{
    QTest::addColumn<bool>("autoClose");
    QTest::newRow("auto-close") << true;
    QTest::newRow("kept open") << false;
}

void TestFennickDownload::endOfFlashText()
{
    QFETCH(bool, autoClose);
    std::unique_ptr<MainWindow> window = openWindow(imageOf(300));
    child<QCheckBox>(*window, "checkBox_autoClosePort")->setChecked(autoClose);
    auto *log = child<QPlainTextEdit>(*window, "plainTextEdit");
    // Taken after the port was opened, so the opening message is already in it and any later line
    // makes a difference.
    const QString before = log->toPlainText();
    m_device->write("program end_flash\r\n");
    if (autoClose) {
        QTRY_VERIFY(!window->isPortOpen());
        QVERIFY(log->toPlainText().contains(QStringLiteral("DETECTED: end_program_flash_itself, PORT CLOSED automatically"
                                                           "OPEN the port manually after a few minutes")));
    } else {
        QTRY_VERIFY(QFile(QStringLiteral("echo_output.za3")).size() > 0);
        QCOMPARE(log->toPlainText(), before);
        QVERIFY(window->isPortOpen());
    }
}

// Closing the port mid-transfer ends the download: a '+' after reopening must not
// flash the rest of an image whose start the device never saw announced.
void TestFennickDownload::portClosedMidDownloadStops()
{
    m_device->answer = false;
    std::unique_ptr<MainWindow> window = openWindow(imageOf(1000));
    QMetaObject::invokeMethod(child<QPushButton>(*window, "pushButton_start"), "click");
    QTRY_COMPARE(m_device->lines.size(), 1);
    m_device->write("+");
    QTRY_COMPARE(m_device->firmware.size(), 256);
    QMetaObject::invokeMethod(child<QPushButton>(*window, "pushButton_closePort"), "click");
    QVERIFY(!window->isPortOpen());
    QVERIFY(!window->isLoading());
    QVERIFY(child<QPlainTextEdit>(*window, "plainTextEdit")->toPlainText().contains(QStringLiteral("Download stopped: port closed")));
    QVERIFY(child<QPushButton>(*window, "pushButton_Firmware")->isEnabled());
    auto *bar = child<QProgressBar>(*window, "progressBar_Firmware");
    // 256 of 1000 bytes is 25.6 percent; the text drops the fraction.
    QCOMPARE(bar->text(), QStringLiteral("Download stopped at 25%"));
    // reopened, a late '+' sends nothing more and finishes nothing
    QMetaObject::invokeMethod(child<QPushButton>(*window, "pushButton_openPort"), "click");
    QVERIFY(window->isPortOpen());
    m_device->write("+");
    QTRY_VERIFY(QFile(QStringLiteral("echo_output.za3")).size() > 0);
    QTest::qWait(100);
    QCOMPARE(m_device->firmware.size(), 256);
    QVERIFY(!child<QPlainTextEdit>(*window, "plainTextEdit")->toPlainText().contains(QStringLiteral("Loading Finished")));
    QCOMPARE(bar->text(), QStringLiteral("Download stopped at 25%"));
    QVERIFY(!window->isLoading());
}

void TestFennickDownload::unreadableFileReleasesControls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("empty") << "empty";
}

void TestFennickDownload::unreadableFileReleasesControls()
{
    QFETCH(QString, kind);
    std::unique_ptr<MainWindow> window = openWindow(QByteArray());
    // The file goes only after the window is built: with a path already missing by then, start
    // would stay disabled and the click below would do nothing.
    if (kind == QLatin1String("missing"))
        QFile::remove(m_home.filePath(QStringLiteral("image.za3")));
    QMetaObject::invokeMethod(child<QPushButton>(*window, "pushButton_start"), "click");
    QVERIFY(!window->isLoading());
    QVERIFY(child<QPushButton>(*window, "pushButton_start")->isEnabled());
    const QString log = child<QPlainTextEdit>(*window, "plainTextEdit")->toPlainText();
    if (kind == QLatin1String("missing"))
        QVERIFY(log.contains(QStringLiteral("Cannot read firmware file ")));
    else
        QVERIFY(log.contains(QStringLiteral("FirmwareFileSize: 0 ")));
    QTest::qWait(100);
    QVERIFY(m_device->raw.isEmpty()); // no announcement, no chunk
}

QTEST_MAIN(TestFennickDownload)
#include "tst_fennick_download.moc"
