// The firmware updater's window: controls, port list, opening and the boot switch.

#include "bootloaderstandin.h"
#include "comm/myserialportinfo.h"
#include "comm/serialport.h"
#include "fennick/mainwindow.h"
#include "fennicktestsupport.h"
#include "userprompt/userprompt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

template<typename T>
T *child(MainWindow &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

// Looks for a QAbstractButton, so it serves push buttons and tool buttons alike. A disabled button
// ignores the click without any error, so a test sees a failed step only in the state it checks
// afterwards.
void click(MainWindow &window, const char *name)
{
    QMetaObject::invokeMethod(child<QAbstractButton>(window, name), "click");
}

// The eight entries stand in the order of the lists the tests compare with; a new entry must go
// into all of those at the same place.
QList<bool> enabledStates(MainWindow &w)
{
    return {child<QPushButton>(w, "pushButton_sendCommand")->isEnabled(), child<QPushButton>(w, "pushButton_start")->isEnabled(),
            child<QPushButton>(w, "pushButton_openPort")->isEnabled(), child<QPushButton>(w, "pushButton_closePort")->isEnabled(),
            child<QPushButton>(w, "pushButton_stopBoot")->isEnabled(), child<QPushButton>(w, "pushButton_Firmware")->isEnabled(),
            child<QComboBox>(w, "comboBox_ports")->isEnabled(), child<QPushButton>(w, "pushButton_switchToBoot")->isEnabled()};
}

} // namespace

class TestFennickWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formAndInitialStates();
    void openCloseAndEnableTable();
    void noPortToOpen();
    void storedMissingFileKeepsStartDisabled();
    void commandsAndBootSwitch();

private:
    std::unique_ptr<MainWindow> window();

    QTemporaryDir m_home;
    std::unique_ptr<BootLoaderStandIn> m_device;
};

void TestFennickWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Comes before any window is built, so that the settings and files of these tests stay in the
    // temporary folder.
    useTemporaryHome(m_home);
    UserPrompt::startRecording();
}

void TestFennickWindow::init()
{
    m_device.reset(new BootLoaderStandIn);
    QVERIFY(m_device->start());
    MySerialPortInfo::setExtraPorts({m_device->pcPort()});
    UserPrompt::clearRecorded();
    // The settings outlast a test, so a path stored by storedMissingFileKeepsStartDisabled() is
    // cleared here.
    storeFirmwarePath(QString());
}

void TestFennickWindow::cleanup()
{
    m_device.reset();
    MySerialPortInfo::setExtraPorts({});
}

std::unique_ptr<MainWindow> TestFennickWindow::window()
{
    auto w = std::make_unique<MainWindow>();
    w->serialPort()->setOpenSettleMs(0);
    w->serialPort()->setCloseSettleMs(0);
    return w;
}

void TestFennickWindow::formAndInitialStates()
{
    std::unique_ptr<MainWindow> w = window();
    QCOMPARE(w->windowTitle(), QStringLiteral("Corvanta Firmware Updater 1.4 (USB)"));
    QCOMPARE(child<QLineEdit>(*w, "lineEdit_sendCmd")->text(), QStringLiteral("AT+VERSION=?"));
    QVERIFY(child<QLineEdit>(*w, "lineEdit_delay")->isHidden());
    QCOMPARE(child<QLineEdit>(*w, "lineEdit_delay")->text(), QStringLiteral("0"));
    // sendCommand, start, open, close, stopBoot, firmware, ports, switchToBoot
    QCOMPARE(enabledStates(*w), (QList<bool> {false, false, true, false, false, true, true, true}));
    QVERIFY(child<QComboBox>(*w, "comboBox_ports")->findText(m_device->pcPort()) >= 0);
}

void TestFennickWindow::openCloseAndEnableTable()
{
    std::unique_ptr<MainWindow> w = window();
    child<QComboBox>(*w, "comboBox_ports")->setCurrentIndex(child<QComboBox>(*w, "comboBox_ports")->findText(m_device->pcPort()));
    click(*w, "pushButton_openPort");
    QVERIFY(w->isPortOpen());
    QVERIFY(child<QPlainTextEdit>(*w, "plainTextEdit")->toPlainText().contains(m_device->pcPort() + QStringLiteral(" Port Opened ")));
    // Start, the second entry, stays false even with the port open, because init() stored an empty
    // path.
    QCOMPARE(enabledStates(*w), (QList<bool> {true, false, false, true, true, true, true, true}));
    // opening again only warns
    QMetaObject::invokeMethod(w.get(), "on_pushButton_openPort_clicked");
    // The open button is disabled by now, which is why the slot is called by name. init() emptied
    // the record, so the count is this warning alone.
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Fennick"));
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Port is already Open\n"));
    click(*w, "pushButton_closePort");
    QVERIFY(!w->isPortOpen());
    // Only the last entry differs from a fresh window: switchToBoot is enabled before the first
    // opening and disabled after a close.
    QCOMPARE(enabledStates(*w), (QList<bool> {false, false, true, false, false, true, true, false}));
}

void TestFennickWindow::noPortToOpen()
{
    MySerialPortInfo::setExtraPorts({});
    std::unique_ptr<MainWindow> w = window();
    // Serial ports of the machine itself may still be listed, so the box is emptied by hand.
    child<QComboBox>(*w, "comboBox_ports")->clear();
    QMetaObject::invokeMethod(w.get(), "on_pushButton_openPort_clicked");
    QVERIFY(!w->isPortOpen());
    QVERIFY(child<QPlainTextEdit>(*w, "plainTextEdit")->toPlainText().contains(QStringLiteral("No serial port selected")));
}

void TestFennickWindow::storedMissingFileKeepsStartDisabled()
{
    // Replaces the empty path from init() and must come before window(), which shows the stored
    // path at once.
    storeFirmwarePath(m_home.filePath(QStringLiteral("gone.za3")));
    std::unique_ptr<MainWindow> w = window();
    QCOMPARE(child<QLineEdit>(*w, "lineEdit_Firmware")->text(), m_home.filePath(QStringLiteral("gone.za3")));
    child<QComboBox>(*w, "comboBox_ports")->setCurrentIndex(child<QComboBox>(*w, "comboBox_ports")->findText(m_device->pcPort()));
    click(*w, "pushButton_openPort");
    QVERIFY(w->isPortOpen());
    QVERIFY(!child<QPushButton>(*w, "pushButton_start")->isEnabled());
}

void TestFennickWindow::commandsAndBootSwitch()
{
    std::unique_ptr<MainWindow> w = window();
    w->setBootTimes(300, 100, 10);
    child<QComboBox>(*w, "comboBox_ports")->setCurrentIndex(child<QComboBox>(*w, "comboBox_ports")->findText(m_device->pcPort()));
    click(*w, "pushButton_openPort");
    click(*w, "pushButton_sendCommand");
    QTRY_COMPARE(m_device->lines, QStringList {QStringLiteral("AT+VERSION=?")});
    click(*w, "pushButton_stopBoot");
    QTRY_VERIFY(m_device->raw.endsWith("$"));
    // Leaves just the bytes of the boot switch for the comparison with raw below.
    m_device->raw.clear();
    // reset, wait, reopen the same row, "$", the boot prompt
    click(*w, "pushButton_switchToBoot");
    QTRY_VERIFY_WITH_TIMEOUT(child<QPlainTextEdit>(*w, "plainTextEdit")->toPlainText().contains(QStringLiteral("BootCmd>")), 5000);
    QVERIFY(w->isPortOpen());
    // The reset command ends in '\r' and the "$" sent after the reopening does not; the wait
    // covers bytes still on their way.
    QTRY_COMPARE(m_device->raw, QByteArray("AT+RESET=1\r$"));
    QCOMPARE(child<QProgressBar>(*w, "progressBar_Firmware")->format(), QStringLiteral("Switched to Boot Mode"));
    click(*w, "toolButton_clearLog");
    QVERIFY(child<QPlainTextEdit>(*w, "plainTextEdit")->toPlainText().isEmpty());
}

QTEST_MAIN(TestFennickWindow)
#include "tst_fennick_window.moc"
