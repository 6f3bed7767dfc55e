#include "shellfixture.h"

#include "serialstandin.h"
#include "standindevice.h"

#include "shell/bsendwin.h"

#include "comm/appprotocol.h"
#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectdevicelink.h"
#include "project/dialogs/sendingprogressdialog.h"
#include "records/netheader.h"

#include <coreplugin/icore.h>
#include <coreplugin/id.h>
#include <coreplugin/mainwindow.h>
#include <coreplugin/messagemanager.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <cstring>

namespace {

// A device image as the compiler writes it: the header's magics, then some records.
QByteArray deviceImage(int records = 600)
{
    pNetHeader_t header;
    std::memset(&header, 0, sizeof header);
    header.headMagic = NetImage::HeadMagic;
    header.tailMagic = NetImage::TailMagic;
    return QByteArray(reinterpret_cast<const char *>(&header), sizeof header) + QByteArray(records, '\x5a');
}

// The parameter file of a device of this product with firmware 18.02, without login.
QByteArray parameterFile(int product)
{
    QByteArray record(452, '\0');
    auto *bytes = reinterpret_cast<uchar *>(record.data());
    bytes[22] = uchar(product & 0xFF);
    bytes[23] = uchar(product >> 8);
    bytes[25] = 18;
    bytes[26] = 2;
    return record;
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
    void transferBrokenOffFails_data();
    void transferBrokenOffFails();
    void linkGoneBeforeTheFirstChunk_data();
    void linkGoneBeforeTheFirstChunk();
    void windowLeavesTheIdeFreeAndCancelIsReachable();
    void failedDialogIsNotTakenOverByTheNextLink();
    void usbTransferEndsAsTheDeviceSays_data();
    void usbTransferEndsAsTheDeviceSays();
    void aTransferHoldsTheLink_data();
    void aTransferHoldsTheLink();
    void exitAsksWhileATransferRuns_data();
    void exitAsksWhileATransferRuns();
    void closingTheProjectEndsItsTransfer();
    void usbUploadCutShortIsWaitedOut_data();
    void usbUploadCutShortIsWaitedOut();

private:
    template <typename T>
    T *child(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    void choose(const QString &path);
    // The plant's link to the device over TCP, up (again, when it was up before).
    bool connectDevice(const StandInDevice &device);
    // The Output pane's lines from now on, as plain text.
    struct Output
    {
        QSignalSpy written{Core::MessageManager::instance(), &Core::MessageManager::messageWritten};
        QStringList lines() const
        {
            QStringList out;
            for (const QList<QVariant> &line : written)
                out << QTextDocumentFragment::fromHtml(line.at(0).toString()).toPlainText();
            return out;
        }
    };
    // The protocol's resends run often and never run out, so any left over would reach
    // the next link; the one-second wait of Run is short.
    void resendOftenAndForEver();
    void enableRun();
    QLabel *dialogLine() const
    {
        return SendingProgressDialog::instance()->findChild<QLabel *>(QStringLiteral("label_state"));
    }
    QPushButton *dialogButton() const
    {
        return SendingProgressDialog::instance()->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"));
    }
    // The plant's link to the stand-in over USB, up and its parameters read.
    bool connectUsb(SerialStandIn &device);
    // The window opened from its action over a link up to a device that never answers
    // a chunk; resends run often.
    bool openOverASilentDevice(StandInDevice &device);
    AppProtocol::Timings m_usualTimings;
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
    m_usualTimings = m_plant->communicator()->tcpcomm()->protocolTimings();
}

void TestShellSendBinary::resendOftenAndForEver()
{
    AppProtocol::Timings timings = m_usualTimings;
    timings.uploadMs = 10;
    timings.resendLimit = 1000000;
    m_plant->communicator()->tcpcomm()->setProtocolTimings(timings);
    m_plant->core()->deviceLink()->setSecondLength(1);
}

void TestShellSendBinary::enableRun()
{
    m_plant->projectTree()->versionCompatible = true;
    m_plant->projectTree()->deviceCompatible = true;
    m_host->plugin->updateRunActions();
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
    m_window->hide();
    m_plant->communicator()->tcpcomm()->setProtocolTimings(m_usualTimings);
    m_plant->communicator()->disconnectFromdevice();
    QTest::qWait(20);
    UserPrompt::stopRecording();
}

void TestShellSendBinary::choose(const QString &path)
{
    UserPrompt::setScriptedPath(path);
    child<QToolButton>("openFile")->click();
}

bool TestShellSendBinary::connectDevice(const StandInDevice &device)
{
    InterCommunicator *communicator = m_plant->communicator();
    communicator->setComInterface(ComTcp);
    communicator->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
    communicator->tcpcomm()->connection()->port = device.port();
    communicator->tcpcomm()->setStopOnlineWaitMs(10);
    QSignalSpy up(communicator, &InterCommunicator::connected);
    QSignalSpy parameters(communicator, &InterCommunicator::onFileRecv);
    communicator->connectToDevice();
    return QTest::qWaitFor([&] { return up.count() == 1 && device.hasClient() && parameters.count() == 1; }, 5000);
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
    QVERIFY(!m_window->isVisible());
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
    QVERIFY(connectDevice(device));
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
    QVERIFY(m_window->isVisible());
    QCOMPARE(child<QLineEdit>("binaryName")->text(), path);
}

void TestShellSendBinary::transferBrokenOffFails_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Run") << "Run";
    QTest::newRow("Send Binary") << "Send Binary";
}

// The device closes the link after confirming 256 bytes of the image: the Output pane
// and the transfer dialog say the image did not arrive, nothing asks to go on, and the
// next link carries nothing of the old transfer.
void TestShellSendBinary::transferBrokenOffFails()
{
    QFETCH(QString, command);
    StandInDevice device;
    device.closeAfterAcking = 256;
    InterCommunicator *communicator = m_plant->communicator();
    TcpCommunicator *tcp = communicator->tcpcomm();
    // Unconfirmed chunks are resent often and without end: any left over would reach the next link.
    const AppProtocol::Timings usual = tcp->protocolTimings();
    AppProtocol::Timings timings = usual;
    timings.uploadMs = 10;
    timings.resendLimit = 1000000;
    tcp->setProtocolTimings(timings);
    m_plant->core()->deviceLink()->setSecondLength(1);
    QVERIFY(connectDevice(device));
    m_plant->projectTree()->versionCompatible = true;
    m_plant->projectTree()->deviceCompatible = true;
    m_host->plugin->updateRunActions();
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    UserPrompt::clearRecorded();
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    const auto output = [&written] {
        QStringList lines;
        for (const QList<QVariant> &line : qAsConst(written))
            lines << QTextDocumentFragment::fromHtml(line.at(0).toString()).toPlainText();
        return lines;
    };

    QByteArray image;
    if (command == QLatin1String("Run")) {
        QVERIFY(ShellHost::commandAction("ProjectExplorer.Run")->isEnabled());
        ShellHost::commandAction("ProjectExplorer.Run")->trigger();
        image = m_plant->core()->deviceImage();
    } else {
        m_window->setCommunicator(communicator);
        image = deviceImage();
        choose(m_host->write(QStringLiteral("images/broken.bin"), image));
        child<QToolButton>("sendtoDev")->click();
    }
    QVERIFY(image.size() > 256);
    const QString failure =
        QStringLiteral("Sending the project binary failed: the device disconnected after 256 of %1 bytes")
            .arg(image.size());
    QTRY_VERIFY(output().contains(QStringLiteral("> ") + failure));
    QTRY_VERIFY(!communicator->isConnected());
    QCOMPARE(output().filter(QStringLiteral("failed")), QStringList{QStringLiteral("> ") + failure});
    QVERIFY(!output().contains(QStringLiteral("> %1 of %1 bytes of project binary file sent").arg(image.size())));
    QVERIFY(!output().contains(QStringLiteral("> Project file sent.")));
    QVERIFY(device.received.value(2).startsWith(image.left(256)));
    // The transfer dialog says so and stays until it is closed.
    SendingProgressDialog *dialog = SendingProgressDialog::instance();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("label_state"))->text(), failure);
    auto *close = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"));
    QCOMPARE(close->text(), QStringLiteral("Close"));
    close->click();
    QVERIFY(!dialog->isVisible());
    if (command == QLatin1String("Send Binary"))
        QTRY_VERIFY(child<QPushButton>("closeSendWin")->isEnabled());
    // Nothing asks to send the project files or to reboot.
    for (const UserPrompt::Record &box : UserPrompt::recorded())
        QVERIFY2(!box.text.contains(QStringLiteral("Download the project files"))
                     && !box.text.contains(QStringLiteral("Reboot the device")),
                 qPrintable(box.text));

    // Connected again and logged in: nothing of the old transfer goes over the new link.
    const int before = device.frames.size();
    QVERIFY(connectDevice(device));
    QSignalSpy reply(communicator, &InterCommunicator::cmdReplyReceived);
    communicator->sendCommand(PlcCmdLogin, 1u);
    QTRY_COMPARE(reply.count(), 1);
    QTest::qWait(100); // ten resend periods
    for (const StandInDevice::Frame &frame : device.frames.mid(before))
        QVERIFY2(frame.command != 3, "a chunk of the old transfer went over the new link");
    QCOMPARE(output().filter(QStringLiteral("failed")).size(), 1);
    tcp->setProtocolTimings(usual);
}

void TestShellSendBinary::linkGoneBeforeTheFirstChunk_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("connectAgain");
    QTest::newRow("Run, gone in its wait") << "Run" << false;
    QTest::newRow("Run, gone and connected again in its wait") << "Run" << true;
    QTest::newRow("Send Binary, gone before the click") << "Send Binary" << false;
}

// The device goes away between the command and the first chunk (in the second Run
// waits after stopping the online view, or with the Send Binary window open): the
// send fails at once with one line, and no link, this one or the next, gets a chunk.
void TestShellSendBinary::linkGoneBeforeTheFirstChunk()
{
    QFETCH(QString, command);
    QFETCH(bool, connectAgain);
    StandInDevice device;
    InterCommunicator *communicator = m_plant->communicator();
    resendOftenAndForEver();
    QVERIFY(connectDevice(device));
    enableRun();
    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    UserPrompt::clearRecorded();
    Output output;
    const auto goAway = [&] {
        device.closeClient();
        QVERIFY(QTest::qWaitFor([&] { return !communicator->isConnected(); }, 5000));
        if (connectAgain)
            QVERIFY(connectDevice(device));
    };

    QByteArray image;
    if (command == QLatin1String("Run")) {
        const QMetaObject::Connection during =
            connect(m_plant->core()->deviceLink(), &ProjectDeviceLink::stopOnlinePlugin, this, goAway);
        ShellHost::commandAction("ProjectExplorer.Run")->trigger();
        disconnect(during);
        image = m_plant->core()->deviceImage();
    } else {
        m_host->plugin->showSendBinaryWin();
        image = deviceImage();
        choose(m_host->write(QStringLiteral("images/gone.bin"), image));
        goAway();
        child<QToolButton>("sendtoDev")->click();
    }
    const QString failure =
        QStringLiteral("Sending the project binary failed: the device is not connected; none of its %1 bytes were sent")
            .arg(image.size());
    QTRY_VERIFY(output.lines().contains(QStringLiteral("> ") + failure));
    QCOMPARE(output.lines().filter(QStringLiteral("failed")), QStringList{QStringLiteral("> ") + failure});
    QVERIFY(dialogLine()->isVisible());
    QCOMPARE(dialogLine()->text(), failure);
    QCOMPARE(dialogButton()->text(), QStringLiteral("Close"));
    QVERIFY(child<QToolButton>("sendtoDev")->isEnabled());

    // Connected again and logged in: no chunk of the send goes anywhere.
    if (!communicator->isConnected())
        QVERIFY(connectDevice(device));
    QSignalSpy reply(communicator, &InterCommunicator::cmdReplyReceived);
    communicator->sendCommand(PlcCmdLogin, 1u);
    QTRY_COMPARE(reply.count(), 1);
    QTest::qWait(100); // ten resend periods
    QVERIFY2(device.framesWith(3).isEmpty(), "a chunk of the send went to the device");
    QVERIFY(!output.lines().contains(QStringLiteral("> Project file sent.")));
    for (const UserPrompt::Record &box : UserPrompt::recorded())
        QVERIFY2(!box.text.contains(QStringLiteral("Download the project files"))
                     && !box.text.contains(QStringLiteral("Reboot the device")),
                 qPrintable(box.text));
    QCOMPARE(output.lines().filter(QStringLiteral("failed")).size(), 1);
    dialogButton()->click();
}

// Send Binary as the user sees it: the window stands beside the IDE, not above it; while
// the device is silent the transfer's Cancel can be clicked, and it ends the transfer
// with one line and gives the window back.
bool TestShellSendBinary::openOverASilentDevice(StandInDevice &device)
{
    device.dropAcks = 1000000;
    resendOftenAndForEver();
    if (!connectDevice(device))
        return false;
    enableRun();
    if (!m_host->plugin->sendBinaryAction()->isEnabled())
        return false;
    m_host->plugin->sendBinaryAction()->trigger();
    return QTest::qWaitForWindowExposed(m_window);
}

void TestShellSendBinary::windowLeavesTheIdeFreeAndCancelIsReachable()
{
    StandInDevice device;
    InterCommunicator *communicator = m_plant->communicator();
    QVERIFY(openOverASilentDevice(device));
    QVERIFY(!m_window->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    const QByteArray image = deviceImage();
    choose(m_host->write(QStringLiteral("images/silent.bin"), image));
    Output output;
    QTest::mouseClick(child<QToolButton>("sendtoDev"), Qt::LeftButton);
    QTRY_VERIFY(device.framesWith(3).size() >= 3); // resent, unanswered
    QVERIFY(!child<QToolButton>("sendtoDev")->isEnabled());
    // Nothing holds the rest of the IDE, and the transfer's Cancel is there to click.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QPushButton *cancel = dialogButton();
    QVERIFY(cancel->isVisible());
    QVERIFY(cancel->isEnabled());
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    const QString failure =
        QStringLiteral("Sending the project binary failed: it was cancelled after 0 of %1 bytes").arg(image.size());
    QTRY_COMPARE(output.lines().filter(QStringLiteral("failed")), QStringList{QStringLiteral("> ") + failure});
    QTRY_COMPARE(device.framesWith(5).size(), 1);
    const int chunks = device.framesWith(3).size();
    QTest::qWait(100); // ten resend periods
    QCOMPARE(device.framesWith(3).size(), chunks);
    QVERIFY(child<QToolButton>("sendtoDev")->isEnabled());
    QVERIFY(child<QPushButton>("closeSendWin")->isEnabled());
    QVERIFY(communicator->isConnected());
    QTest::mouseClick(child<QPushButton>("closeSendWin"), Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
}

// A failed transfer's dialog, left open, keeps its line when the user connects again and
// the device's parameter file is read.
void TestShellSendBinary::failedDialogIsNotTakenOverByTheNextLink()
{
    StandInDevice device;
    device.closeAfterAcking = 256;
    device.files.insert(0, QByteArray(400, '\x01'));
    resendOftenAndForEver();
    QVERIFY(connectDevice(device));
    m_window->setCommunicator(m_plant->communicator());
    const QByteArray image = deviceImage();
    choose(m_host->write(QStringLiteral("images/left.bin"), image));
    child<QToolButton>("sendtoDev")->click();
    const QString failure =
        QStringLiteral("Sending the project binary failed: the device disconnected after 256 of %1 bytes").arg(image.size());
    QTRY_COMPARE(dialogLine()->text(), failure);
    QTRY_VERIFY(!m_plant->communicator()->isConnected());
    const int requests = device.framesWith(4).size();
    QVERIFY(connectDevice(device));
    QTRY_COMPARE(device.framesWith(4).size(), requests + 1);
    QTest::qWait(20);
    QVERIFY(dialogLine()->isVisible());
    QCOMPARE(dialogLine()->text(), failure);
    QCOMPARE(dialogButton()->text(), QStringLiteral("Close"));
    dialogButton()->click();
}

void TestShellSendBinary::usbTransferEndsAsTheDeviceSays_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("records"); // of the image Send Binary sends
    QTest::addColumn<QString>("end");  // "refused", "silent", "unplugged"
    QTest::addColumn<int>("pieces");   // pieces the device takes before it ends the upload
    QTest::newRow("Run, refused at the first piece") << "Run" << 0 << "refused" << 1;
    QTest::newRow("Run, unplugged after the first piece") << "Run" << 0 << "unplugged" << 1;
    QTest::newRow("Run, silent from the start") << "Run" << 0 << "silent" << 0;
    QTest::newRow("Send Binary, refused at the second piece") << "Send Binary" << 600 << "refused" << 2;
    QTest::newRow("Send Binary, unplugged after the second piece") << "Send Binary" << 600 << "unplugged" << 2;
    QTest::newRow("Send Binary, silent after the last piece") << "Send Binary" << 600 << "silent" << 4;
    QTest::newRow("Send Binary, one piece, silent from the start") << "Send Binary" << 16 << "silent" << 0;
    QTest::newRow("Send Binary, one piece, silent after it") << "Send Binary" << 16 << "silent" << 1;
}

// Over USB the device ends an upload with "-", by falling silent or by going away: the
// Output pane says so in one line naming what the device confirmed, the transfer dialog
// says the same and offers Close, nothing asks to go on, and "transfer completed" is
// never said.
void TestShellSendBinary::usbTransferEndsAsTheDeviceSays()
{
    QFETCH(QString, command);
    QFETCH(int, records);
    QFETCH(QString, end);
    QFETCH(int, pieces);
    SerialCommunicator *serial = SerialCommunicator::instance();
    const SerialCommunicator::Timings usual = serial->timings();
    // The device's silence is the test's to call; no late answer is taken for it.
    SerialStandIn::useAnsweringTimings();
    SerialStandIn device;
    QVERIFY(device.start());
    device.files.insert(0, parameterFile(m_plant->projectTree()->mainDeviceCode));
    if (end == QLatin1String("refused"))
        device.minusAtPiece = pieces;
    else if (end == QLatin1String("unplugged"))
        device.unplugAfterPiece = pieces;
    else
        device.silentAfterPiece = pieces;
    InterCommunicator *communicator = m_plant->communicator();
    communicator->setComInterface(ComSerial);
    QSignalSpy up(communicator, &InterCommunicator::connected);
    communicator->connectToDevice(device.pcPort());
    QTRY_COMPARE(up.count(), 1);
    // The device's parameters have come and been read.
    QTRY_VERIFY(serial->getSerialState() == SerialIdle && device.commands.contains(QStringLiteral("AT+FILEREAD=0,0,256")));
    QTRY_VERIFY(m_plant->projectTree()->loggedIn);
    m_plant->core()->deviceLink()->setSecondLength(1);
    enableRun();
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    UserPrompt::clearRecorded();
    Output output;

    QByteArray image;
    if (command == QLatin1String("Run")) {
        QVERIFY(ShellHost::commandAction("ProjectExplorer.Run")->isEnabled());
        ShellHost::commandAction("ProjectExplorer.Run")->trigger();
        image = m_plant->core()->deviceImage();
    } else {
        m_window->setCommunicator(communicator);
        image = deviceImage(records);
        choose(m_host->write(QStringLiteral("images/usb.bin"), image));
        child<QToolButton>("sendtoDev")->click();
        QVERIFY(!child<QPushButton>("closeSendWin")->isEnabled());
    }
    QVERIFY(!image.isEmpty());
    // Run builds the image first.
    QTRY_COMPARE_WITH_TIMEOUT(
        device.pieceSizes.size() + (device.commands.filter(QStringLiteral("AT+FILEWRITE")).isEmpty() ? -1 : 0), pieces,
        30000);
    QCOMPARE(device.commands.filter(QStringLiteral("AT+FILEWRITE")),
             QStringList{QStringLiteral("AT+FILEWRITE=2,%1").arg(image.size())});
    if (end == QLatin1String("silent")) {
        // The device says nothing more: the silence time runs out.
        QTRY_VERIFY(serial->commandTimer()->isActive());
        QVERIFY(output.lines().filter(QStringLiteral("failed")).isEmpty());
        serial->onTimeout();
    }
    const int confirmed = qMax(0, pieces - 1) * 256;
    const QString why = end == QLatin1String("refused")     ? QStringLiteral("the device refused it")
                        : end == QLatin1String("unplugged") ? QStringLiteral("the device disconnected")
                                                            : QStringLiteral("the device did not answer");
    const QString failure = QStringLiteral("Sending the project binary failed: %1 after %2 of %3 bytes")
                                .arg(why)
                                .arg(confirmed)
                                .arg(image.size());
    QTRY_VERIFY(output.lines().contains(QStringLiteral("> ") + failure));
    QCOMPARE(output.lines().filter(QStringLiteral("failed")), QStringList{QStringLiteral("> ") + failure});
    QVERIFY(output.lines().filter(QStringLiteral("transfer completed")).isEmpty());
    QVERIFY(!output.lines().contains(QStringLiteral("> Completed \u2713")));
    if (confirmed > 0)
        QVERIFY(output.lines().contains(QStringLiteral("> %1 of %2 bytes of the file sent").arg(confirmed).arg(image.size())));
    // What the device holds is the image's start, piece by piece.
    QCOMPARE(device.uploaded.value(2), image.left(device.uploaded.value(2).size()));
    QCOMPARE(device.uploaded.value(2).size(), qMin(pieces * 256, image.size()));
    // The transfer dialog says so and stays until it is closed.
    QVERIFY(dialogLine()->isVisible());
    QCOMPARE(dialogLine()->text(), failure);
    QCOMPARE(dialogButton()->text(), QStringLiteral("Close"));
    QVERIFY(dialogButton()->isEnabled());
    QVERIFY(SendingProgressDialog::instance()->findChild<QPushButton *>(QStringLiteral("pushButton_reset"))->isHidden());
    dialogButton()->click();
    QVERIFY(!SendingProgressDialog::isShown());
    if (command == QLatin1String("Send Binary")) {
        QTRY_VERIFY(child<QPushButton>("closeSendWin")->isEnabled());
        child<QPushButton>("closeSendWin")->click();
    }
    // Nothing asks to send the project files or to reboot.
    for (const UserPrompt::Record &box : UserPrompt::recorded())
        QVERIFY2(!box.text.contains(QStringLiteral("Download the project files"))
                     && !box.text.contains(QStringLiteral("Reboot the device")),
                 qPrintable(box.text));
    QCOMPARE(communicator->isConnected(), end != QLatin1String("unplugged"));
    serial->setTimings(usual);
}

bool TestShellSendBinary::connectUsb(SerialStandIn &device)
{
    SerialCommunicator *serial = SerialCommunicator::instance();
    SerialStandIn::useAnsweringTimings();
    if (!device.start())
        return false;
    device.files.insert(0, parameterFile(m_plant->projectTree()->mainDeviceCode));
    InterCommunicator *communicator = m_plant->communicator();
    communicator->setComInterface(ComSerial);
    communicator->connectToDevice(device.pcPort());
    return QTest::qWaitFor([&] {
        return communicator->isConnected() && serial->getSerialState() == SerialIdle
               && device.commands.contains(QStringLiteral("AT+FILEREAD=0,0,256")) && m_plant->projectTree()->loggedIn;
    }, 10000);
}

void TestShellSendBinary::aTransferHoldsTheLink_data()
{
    QTest::addColumn<bool>("usb");
    QTest::newRow("TCP") << false;
    QTest::newRow("USB") << true;
}

// While Send Binary's transfer runs, nothing else starts one on the link: Run and Send
// Binary are off; Run reached anyway is refused in one line, and the running transfer's
// bytes and dialog are left as they are. Once it ends, both come back.
void TestShellSendBinary::aTransferHoldsTheLink()
{
    QFETCH(bool, usb);
    StandInDevice tcp;
    SerialStandIn serial;
    InterCommunicator *communicator = m_plant->communicator();
    QVERIFY(usb ? connectUsb(serial) : connectDevice(tcp));
    m_plant->core()->deviceLink()->setSecondLength(1);
    enableRun();
    QAction *run = ShellHost::commandAction("ProjectExplorer.Run");
    QVERIFY(run->isEnabled());
    QVERIFY(m_host->plugin->sendBinaryAction()->isEnabled());
    m_window->setCommunicator(communicator);
    const QByteArray image = deviceImage(900);
    choose(m_host->write(QStringLiteral("images/held.bin"), image));
    UserPrompt::setScriptedAnswer(QMessageBox::No);
    UserPrompt::clearRecorded();
    if (usb)
        serial.holding = true;
    else
        tcp.coalesce = true;
    Output output;
    child<QToolButton>("sendtoDev")->click();
    QVERIFY(communicator->transferRunning());
    QVERIFY(!run->isEnabled());
    QVERIFY(!m_host->plugin->sendBinaryAction()->isEnabled());
    QVERIFY(!child<QToolButton>("sendtoDev")->isEnabled());
    QPushButton *online = m_host->plugin->onlineWidget()->findChild<QPushButton *>(QStringLiteral("startOnline"));
    QVERIFY(!online->isEnabled());
    const QString following = dialogLine()->text();

    // Run reached anyway: refused before the build's image can take the link.
    const QString refusal = QStringLiteral("> Sending the project binary was refused: the link is still sending the "
                                           "project binary; nothing of it was started");
    m_plant->sendProject();
    QTRY_COMPARE(output.lines().filter(QStringLiteral("refused")), QStringList{refusal});
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(dialogLine()->text(), following);
    QCOMPARE(dialogButton()->text(), QStringLiteral("Cancel"));

    if (usb)
        serial.release();
    else {
        tcp.coalesce = false;
        tcp.flushHeld();
    }
    QTRY_VERIFY(!communicator->transferRunning());
    QCOMPARE(usb ? serial.uploaded.value(2) : tcp.received.value(2), image);
    if (usb)
        QCOMPARE(serial.commands.filter(QStringLiteral("AT+FILEWRITE")).size(), 1);
    QTRY_VERIFY(run->isEnabled());
    QVERIFY(m_host->plugin->sendBinaryAction()->isEnabled());
    QTRY_VERIFY(child<QPushButton>("closeSendWin")->isEnabled());
    QVERIFY(child<QToolButton>("sendtoDev")->isEnabled());
    QVERIFY(online->isEnabled());
    QCOMPARE(output.lines().filter(QRegularExpression(QStringLiteral("refused|failed"))), QStringList{refusal});
}

void TestShellSendBinary::exitAsksWhileATransferRuns_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No keeps the IDE and the transfer") << int(QMessageBox::No);
    QTest::newRow("Yes ends the transfer, then the IDE") << int(QMessageBox::Yes);
}

// File > Exit while Send Binary's transfer runs asks first. No keeps all as it was; Yes
// ends the transfer with its one line, and the windows of the link go with the main
// window: none is left to keep the program running.
void TestShellSendBinary::exitAsksWhileATransferRuns()
{
    QFETCH(int, answer);
    StandInDevice device;
    InterCommunicator *communicator = m_plant->communicator();
    QVERIFY(openOverASilentDevice(device));
    // The window is the main window's.
    QCOMPARE(m_window->parentWidget(), Core::ICore::mainWindow());
    const QByteArray image = deviceImage();
    choose(m_host->write(QStringLiteral("images/exit.bin"), image));
    QTest::mouseClick(child<QToolButton>("sendtoDev"), Qt::LeftButton);
    QTRY_VERIFY(device.framesWith(3).size() >= 2);
    QVERIFY(SendingProgressDialog::isShown());
    UserPrompt::setScriptedAnswer(answer);
    UserPrompt::clearRecorded();
    Output output;
    const bool quits = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false); // the test goes on after the Exit
    ShellHost::commandAction(Core::Constants::EXIT)->trigger();
    QGuiApplication::setQuitOnLastWindowClosed(quits);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("A transfer with the device is running. End it and exit?"));
    if (answer == QMessageBox::No) {
        QVERIFY(m_window->isVisible());
        QVERIFY(communicator->transferRunning());
        QVERIFY(output.lines().filter(QStringLiteral("failed")).isEmpty());
        communicator->cancelFileTransfer();
        return;
    }
    const QString failure =
        QStringLiteral("> Sending the project binary failed: it was cancelled after 0 of %1 bytes").arg(image.size());
    QCOMPARE(output.lines().filter(QStringLiteral("failed")), QStringList{failure});
    QVERIFY(!communicator->transferRunning());
    QTRY_COMPARE(device.framesWith(5).size(), 1);
    QVERIFY(!m_host->window->isVisible());
    QVERIFY(!m_window->isVisible());
    QTRY_VERIFY(!SendingProgressDialog::isShown());
    QStringList left;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            left << QString::fromLatin1(widget->metaObject()->className());
    QCOMPARE(left, QStringList());
    // The fixture's main window comes back for the tests after this one.
    m_host->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host->window.get()));
}

// Closing a project while its transfer runs ends the transfer with its one line; the
// dialog says so and offers Close instead of staying at "Sending".
void TestShellSendBinary::closingTheProjectEndsItsTransfer()
{
    QPointer<LumaflwProject> closing = m_host->openProject(QStringLiteral("plant"), QStringLiteral("closing"));
    QVERIFY(closing);
    ProjectExplorer::SessionManager::setStartupProject(closing);
    m_host->plugin->changeStartupProject(closing);
    StandInDevice device;
    device.dropAcks = 1000000;
    InterCommunicator *communicator = closing->communicator();
    communicator->setComInterface(ComTcp);
    communicator->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
    communicator->tcpcomm()->connection()->port = device.port();
    communicator->tcpcomm()->setStopOnlineWaitMs(10);
    QSignalSpy up(communicator, &InterCommunicator::connected);
    communicator->connectToDevice();
    // Up, and the read of its parameters over.
    QTRY_VERIFY(up.count() == 1 && device.hasClient() && !communicator->tcpcomm()->protocol()->receiveRunning());
    const QByteArray image = deviceImage();
    Output output;
    QCOMPARE(communicator->sendProjectBinary(image.size(), image.constData()), ErrNone);
    QTRY_VERIFY(!device.framesWith(3).isEmpty());
    QVERIFY(communicator->transferRunning());
    ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
    QTRY_VERIFY(closing.isNull());
    const QString failure =
        QStringLiteral("Sending the project binary failed: it was cancelled after 0 of %1 bytes").arg(image.size());
    QCOMPARE(output.lines().filter(QStringLiteral("failed")), QStringList{QStringLiteral("> ") + failure});
    QTRY_COMPARE(device.framesWith(5).size(), 1);
    if (SendingProgressDialog::isShown()) {
        QCOMPARE(dialogLine()->text(), failure);
        QCOMPARE(dialogButton()->text(), QStringLiteral("Close"));
        SendingProgressDialog::instance()->closeAndDelete();
    }
    ProjectExplorer::SessionManager::setStartupProject(m_plant);
    m_host->plugin->changeStartupProject(m_plant);
}

void TestShellSendBinary::usbUploadCutShortIsWaitedOut_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Close Project") << "Close Project";
    QTest::newRow("Exit") << "Exit";
}

// A USB upload ended by Close Project or Exit leaves the device inside it, and nothing
// on the line can end it: Exit says so before it ends it; the port is not written to
// until the device has dropped the file, a send meanwhile is refused in one line that
// says why, and the next send after it reaches a device that takes it whole.
void TestShellSendBinary::usbUploadCutShortIsWaitedOut()
{
    QFETCH(QString, how);
    SerialStandIn device;
    QVERIFY(connectUsb(device));
    InterCommunicator *communicator = m_plant->communicator();
    QPointer<LumaflwProject> sender = m_plant;
    if (how == QLatin1String("Close Project")) {
        sender = m_host->openProject(QStringLiteral("plant"), QStringLiteral("cut"));
        QVERIFY(sender);
        ProjectExplorer::SessionManager::setStartupProject(sender);
        m_host->plugin->changeStartupProject(sender);
        sender->communicator()->setComInterface(ComSerial);
        QVERIFY(sender->communicator()->isConnected());
    }
    device.silentAfterPiece = 1;
    const QByteArray image = deviceImage(900);
    QCOMPARE(sender->communicator()->sendProjectBinary(image.size(), image.constData()), ErrNone);
    QTRY_VERIFY(device.insideUpload() && device.pieceSizes.size() == 1);
    Output output;
    UserPrompt::setScriptedAnswer(QMessageBox::Yes);
    UserPrompt::clearRecorded();
    if (how == QLatin1String("Close Project")) {
        ShellHost::commandAction("ProjectExplorer.CloseProject")->trigger();
        QTRY_VERIFY(sender.isNull());
        ProjectExplorer::SessionManager::setStartupProject(m_plant);
        m_host->plugin->changeStartupProject(m_plant);
    } else {
        const bool quits = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(false); // the test goes on after the Exit
        ShellHost::commandAction(Core::Constants::EXIT)->trigger();
        QGuiApplication::setQuitOnLastWindowClosed(quits);
        QCOMPARE(UserPrompt::recorded().size(), 1);
        QCOMPARE(UserPrompt::recorded().first().text,
                 QStringLiteral("A transfer with the device is running. End it and exit?\n\nThe device keeps waiting "
                                "for the rest of the file for %1 s after it ends; wait that long before connecting to "
                                "it again.")
                     .arg((SerialCommunicator::instance()->timings().deviceDropsUploadMs + 999) / 1000));
        m_host->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host->window.get()));
    }
    QCOMPARE(output.lines().filter(QStringLiteral("failed")),
             QStringList{QStringLiteral("> Sending the project binary failed: it was cancelled after 0 of %1 bytes")
                             .arg(image.size())});
    // The device is still inside the file: the next send waits, and says why.
    device.silentAfterPiece = -1;
    const int written = device.raw.size();
    QCOMPARE(communicator->sendProjectBinary(image.size(), image.constData()), ErrSerialBusy);
    QCOMPARE(output.lines().filter(QStringLiteral("refused")).size(), 1);
    QVERIFY2(output.lines().filter(QStringLiteral("refused")).first().contains(
                 QStringLiteral("the device may still be inside the upload of the project binary that was cut short")),
             qPrintable(output.lines().filter(QStringLiteral("refused")).first()));
    QTRY_COMPARE_WITH_TIMEOUT(device.uploadsDropped, 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(communicator->linkHold().kind == LinkHold::None, 30000);
    QCOMPARE(device.raw.size(), written);
    QSignalSpy done(communicator, &InterCommunicator::sendCompleted);
    QCOMPARE(communicator->sendProjectBinary(image.size(), image.constData()), ErrNone);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(device.uploaded.value(2), image);
    if (SendingProgressDialog::isShown())
        SendingProgressDialog::instance()->closeAndDelete();
    communicator->disconnectFromdevice();
}

QTEST_MAIN(TestShellSendBinary)
#include "tst_shell_sendbinary.moc"
