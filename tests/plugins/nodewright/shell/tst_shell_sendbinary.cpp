#include "shellfixture.h"

#include "standindevice.h"

#include "shell/bsendwin.h"

#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "records/netheader.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <cstring>

namespace {

// A device image as the compiler writes it: the header's magics, then some records.
QByteArray deviceImage()
{
    pNetHeader_t header;
    std::memset(&header, 0, sizeof header);
    header.headMagic = NetImage::HeadMagic;
    header.tailMagic = NetImage::TailMagic;
    return QByteArray(reinterpret_cast<const char *>(&header), sizeof header) + QByteArray(600, '\x5a');
}

} // namespace

// The window that sends a compiled image file to the device.
class TestShellSendBinary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void window();
    void noFileChosen();
    void notAnImage_data();
    void notAnImage();
    void usbProgressAndEnd();
    void tcpTransferFreesTheWindow();
    void fileKeptBetweenShowings();

private:
    template <typename T>
    T *child(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    void choose(const QString &path);
    std::unique_ptr<ShellHost> m_host;
    LumaflwProject *m_plant = nullptr;
    BsendWin *m_window = nullptr;
};

void TestShellSendBinary::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    m_plant = m_host->openProject(QStringLiteral("plant"), QStringLiteral("plant"));
    QVERIFY(m_plant);
    m_window = m_host->plugin->sendBinaryWindow();
    QVERIFY(m_window);
}

void TestShellSendBinary::cleanupTestCase()
{
    m_host.reset();
}

void TestShellSendBinary::init()
{
    UserPrompt::startRecording();
    ProjectExplorer::SessionManager::setStartupProject(m_plant);
}

void TestShellSendBinary::cleanup()
{
    m_plant->communicator()->disconnectFromdevice();
    QTest::qWait(20);
    UserPrompt::stopRecording();
}

void TestShellSendBinary::choose(const QString &path)
{
    UserPrompt::setScriptedPath(path);
    child<QToolButton>("openFile")->click();
}

void TestShellSendBinary::window()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Send Binary File"));
    QCOMPARE(m_window->windowFlags() & ~Qt::Dialog & ~Qt::Window,
             Qt::WindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint));
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 0);
    // Without a project the action opens nothing.
    ProjectExplorer::SessionManager::setStartupProject(nullptr);
    m_host->plugin->changeStartupProject(nullptr);
    m_host->plugin->showSendBinaryWin();
    QVERIFY(UserPrompt::recorded().isEmpty());
    m_host->plugin->changeStartupProject(m_plant);
}

void TestShellSendBinary::noFileChosen()
{
    m_window->setCommunicator(m_plant->communicator());
    child<QToolButton>("sendtoDev")->click();
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("No Files Selected"));
}

void TestShellSendBinary::notAnImage_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("text") << QByteArray("echo hello\n");
    QTest::newRow("short") << deviceImage().left(100);
    QByteArray wrongTail = deviceImage();
    wrongTail[180] = 0;
    QTest::newRow("wrong tail") << wrongTail;
}

void TestShellSendBinary::notAnImage()
{
    QFETCH(QByteArray, contents);
    m_window->setCommunicator(m_plant->communicator());
    choose(m_host->write(QStringLiteral("images/other.bin"), contents));
    UserPrompt::clearRecorded();
    child<QToolButton>("sendtoDev")->click();
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("other.bin is not a device image."));
    QVERIFY(child<QToolButton>("sendtoDev")->isEnabled());
}

void TestShellSendBinary::usbProgressAndEnd()
{
    InterCommunicator *communicator = m_plant->communicator();
    communicator->setComInterface(ComSerial);
    m_window->setCommunicator(communicator);
    m_window->setCommunicator(communicator);
    m_window->show();
    SerialCommunicator *serial = communicator->serialcomm();
    emit serial->advance(0);
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 100);
    emit serial->advance(40);
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 60);
    emit serial->advance(100);
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 0);
    emit serial->finished();
    QVERIFY(!m_window->isVisible());
    QVERIFY(child<QPushButton>("closeSendWin")->isEnabled());
}

void TestShellSendBinary::tcpTransferFreesTheWindow()
{
    StandInDevice device;
    InterCommunicator *communicator = m_plant->communicator();
    communicator->setComInterface(ComTcp);
    communicator->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
    communicator->tcpcomm()->connection()->port = device.port();
    QSignalSpy up(communicator, &InterCommunicator::connected);
    communicator->connectToDevice();
    QVERIFY(QTest::qWaitFor([&] { return up.count() == 1 && device.hasClient(); }, 5000));
    m_window->setCommunicator(communicator);
    const QByteArray image = deviceImage();
    choose(m_host->write(QStringLiteral("images/plant.bin"), image));
    QCOMPARE(child<QLineEdit>("binaryName")->text(), m_host->dir.filePath(QStringLiteral("images/plant.bin")));
    child<QToolButton>("sendtoDev")->click();
    QVERIFY(!child<QToolButton>("sendtoDev")->isEnabled());
    QVERIFY(!child<QPushButton>("closeSendWin")->isEnabled());
    // The device receives the image as file 2; the window is usable again afterwards.
    QTRY_COMPARE(device.received.value(2), image);
    QTRY_VERIFY(child<QPushButton>("closeSendWin")->isEnabled());
    QVERIFY(child<QToolButton>("openFile")->isEnabled());
}

void TestShellSendBinary::fileKeptBetweenShowings()
{
    const QString path = m_host->write(QStringLiteral("images/kept.bin"), deviceImage());
    choose(path);
    // A cancelled file dialog keeps the file chosen before.
    choose(QString());
    QCOMPARE(m_window->filePath(), path);
    UserPrompt::clearRecorded();
    m_host->plugin->showSendBinaryWin();
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(child<QLineEdit>("binaryName")->text(), path);
}

QTEST_MAIN(TestShellSendBinary)
#include "tst_shell_sendbinary.moc"
