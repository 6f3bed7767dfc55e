#include "shellfixture.h"

#include "serialstandin.h"
#include "standindevice.h"

#include "comm/connectionsettings.h"
#include "comm/intercommunicator.h"
#include "comm/onlineparser.h"
#include "comm/serialcommunicator.h"
#include "comm/tcpcommunicator.h"
#include "model/blockloaddata.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/panels/connectionform.h"

#include <coreplugin/messagemanager.h>

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextDocumentFragment>

namespace {
constexpr quint8 SetOnline = 18;
constexpr quint8 SendOnline = 19;
// Longer than any wait of the test (milliseconds).
constexpr int NeverWithinTheTest = 600000;

// Takes the first argument of each recorded signal, which is HTML, and strips the markup, so that
// a test can compare whole lines whatever colour they are written in.
QStringList plainLines(const QSignalSpy &written)
{
    QStringList lines;
    for (const QList<QVariant> &line : written)
        lines << QTextDocumentFragment::fromHtml(line.at(0).toString()).toPlainText();
    return lines;
}
} // namespace

// The Online View over TCP against a stand-in device.
class TestShellOnline : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these by name: the TestCase pair runs once around everything, init and cleanup
    // run around each test function and each data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void iconAndHeading_data();
    void iconAndHeading();
    void onlineStartsAndStops();
    void cancelledStartDoesNothing();
    void runActionsNeedBothFlags_data();
    void runActionsNeedBothFlags();
    void projectSwitchStopsTheView();
    void viewingAnotherProjectKeepsTheView();
    void toggleConnectsAndDisconnects();
    void onlineOverUsb();
    void droppedLinkWhileOnline();
    void valuesThatStopEndTheView();
    void resetEndsTheViewAtTheReset();
    void closedUsbPortReported();

private:
    // True once both ends agree that the TCP link is up. Callers wrap it in QVERIFY, since nothing
    // after it makes sense without a link.
    bool connectDevice();
    // Looks the button up by its object name in the Online widget. The result is null when no
    // child has that name, and callers use it directly, so the names here must match the form.
    QPushButton *button(const char *name) const
    {
        return m_host->plugin->onlineWidget()->findChild<QPushButton *>(QLatin1String(name));
    }
    std::unique_ptr<ShellHost> m_host;
    // Replaced for every test, so frames counted in one test never include those of another.
    std::unique_ptr<StandInDevice> m_device;
    // Opened through the host and not deleted here. Other projects come and go within a test, this
    // one stays.
    LumaflwProject *m_plant = nullptr;
};

// The second argument names the project's folder under the host's scratch directory, which lets
// later tests open the same plant again as "other" or "viewed".
void TestShellOnline::initTestCase()
{
    m_host = std::make_unique<ShellHost>();
    m_plant = m_host->openProject(QStringLiteral("plant"), QStringLiteral("plant"));
    QVERIFY(m_plant);
}

void TestShellOnline::cleanupTestCase()
{
    m_device.reset();
    m_host.reset();
}

void TestShellOnline::init()
{
    UserPrompt::startRecording();
    ProjectExplorer::SessionManager::setStartupProject(m_plant);
    m_host->plugin->changeStartupProject(m_plant);
    m_device = std::make_unique<StandInDevice>();
    // The stand-in streams no values unless a test sends them.
    m_host->plugin->setOnlineSilenceMs(NeverWithinTheTest);
}

// Undoes whatever the test left running, from the top down: the view while its link still exists,
// then the link, then the device.
void TestShellOnline::cleanup()
{
    if (m_host->plugin->isOnlineActive())
        m_host->plugin->stopOnline();
    m_plant->communicator()->disconnectFromdevice();
    QTest::qWait(20);
    m_device.reset();
    UserPrompt::stopRecording();
}

bool TestShellOnline::connectDevice()
{
    InterCommunicator *communicator = m_plant->communicator();
    communicator->setComInterface(ComTcp);
    communicator->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
    communicator->tcpcomm()->connection()->port = m_device->port();
    // Shortens the pause around the stop request so that the tests do not sit through the normal
    // one.
    communicator->tcpcomm()->setStopOnlineWaitMs(10);
    // Created before the connect call so that the signal cannot slip past it.
    QSignalSpy up(communicator, &InterCommunicator::connected);
    communicator->connectToDevice();
    return QTest::qWaitFor([&] { return up.count() == 1 && m_device->hasClient(); }, 5000);
}

// The first row is logged in but has no link and still expects "Disconnected": the state of the
// link takes precedence over the login.
void TestShellOnline::iconAndHeading_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("heading");
    QTest::newRow("disconnected") << false << true << "Disconnected";
    QTest::newRow("tcp, logged in") << true << true << "Logged In";
    QTest::newRow("tcp, logged out") << true << false << "Logged Out";
}

void TestShellOnline::iconAndHeading()
{
    QFETCH(bool, connected);
    QFETCH(bool, loggedIn);
    QFETCH(QString, heading);
    if (connected)
        QVERIFY(connectDevice());
    // The test emits the signal in the project's place, so no real login exchange with the device
    // is needed.
    emit m_plant->loginChanged(loggedIn);
    QAction *action = m_host->plugin->connectAction();
    QCOMPARE(action->property("heading").toString(), heading);
    const QString expectedIcon = !connected ? QStringLiteral(":/images/disconnected.png")
                                            : loggedIn ? QStringLiteral(":/images/ethernet_checked_unlocked.png")
                                                       : QStringLiteral(":/images/ethernet_checked_locked.png");
    // QIcon has no comparison of its own, so both icons are rendered at 32 pixels and the images
    // compared.
    QCOMPARE(action->icon().pixmap(32).toImage(), QIcon(expectedIcon).pixmap(32).toImage());
}

// Follows one full cycle: no link, link, view running at a chosen period, values arriving, view
// stopped. The buttons are checked at each stage because exactly one of start and stop may be
// enabled while the link is up.
void TestShellOnline::onlineStartsAndStops()
{
    QVERIFY(!button("startOnline")->isEnabled());
    QVERIFY(connectDevice());
    QVERIFY(button("startOnline")->isEnabled());
    QVERIFY(!button("stopOnline")->isEnabled());
    auto *period = m_host->plugin->onlineWidget()->findChild<QComboBox *>(QStringLiteral("freqCombo"));
    QCOMPARE(period->currentText(), QStringLiteral("250"));
    period->setCurrentText(QStringLiteral("500"));
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    button("startOnline")->click();
    QVERIFY(m_host->plugin->isOnlineActive());
    // The period picked in the combo box, 500 instead of the preset 250, becomes the clock's
    // interval.
    QCOMPARE(m_host->plugin->clock()->interval(), 500);
    QVERIFY(m_host->plugin->clock()->isActive());
    QVERIFY(m_plant->isOnline());
    QCOMPARE(UserPrompt::recorded().last().title, QStringLiteral("Online View Mode"));
    // The device is asked for a 500 ms stream (connecting asked it to stop first).
    const auto askedFor500 = [this] {
        // Every SetOnline frame is searched, since connecting has already sent one. The period is
        // looked for as four bytes, low byte first: 500 is 0x1F4, so f4 01 00 00.
        for (const StandInDevice::Frame &frame : m_device->framesWith(SetOnline))
            if (frame.payload.contains(StandInDevice::u32le(500)))
                return true;
        return false;
    };
    QTRY_VERIFY(askedFor500());
    QStringList lines;
    for (const QList<QVariant> &line : qAsConst(written))
        lines.append(line.at(0).toString());
    QVERIFY(lines.first().contains(QStringLiteral("Preparing for online viewing")));
    QCOMPARE(lines.filter(QStringLiteral(": Online viewing over TCP started.")).size(), 1);
    QVERIFY(!button("startOnline")->isEnabled());
    QVERIFY(button("stopOnline")->isEnabled());
    // The simulation cannot start while the view runs.
    QVERIFY(!m_host->plugin->simulationWidget()->findChild<QPushButton *>(QStringLiteral("startSim"))->isEnabled());

    // Streamed values reach the blocks of the project.
    emit m_plant->communicator()->tcpcomm()->onlineParser()->valuesParsed({{10, 1}});
    // The signal is emitted directly, without a frame to parse, and the value has to be in the
    // project tree by the time emit returns. valuesThatStopEndTheView sends a real packet instead.
    QCOMPARE(m_plant->projectTree()->getBlock(BLOCK_NO, 10, Qt::MatchExactly)->onlineValue, QVariant(1));

    button("stopOnline")->click();
    QVERIFY(!m_host->plugin->isOnlineActive());
    QVERIFY(!m_host->plugin->clock()->isActive());
    QVERIFY(!m_plant->isOnline());
    // Stopping the view leaves the link up, so it can be started again at once.
    QVERIFY(button("startOnline")->isEnabled());
}

void TestShellOnline::cancelledStartDoesNothing()
{
    QVERIFY(connectDevice());
    // Connecting sends a SetOnline frame of its own. It must have arrived before the frames are
    // counted, or it would look like a request made by the cancelled start.
    QTest::qWait(50);
    const int requests = m_device->framesWith(SetOnline).size();
    UserPrompt::setScriptedAnswer(QMessageBox::Cancel);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    button("startOnline")->click();
    // Gives a request sent in error the time to arrive, so that the unchanged count means
    // something.
    QTest::qWait(50);
    QVERIFY(!m_host->plugin->isOnlineActive());
    QCOMPARE(m_device->framesWith(SetOnline).size(), requests);
    QVERIFY(written.last().at(0).toString().contains(QStringLiteral("Online viewing cancelled.")));
}

// Besides the good case, each flag is switched off on its own, so an action that looked at only
// one of them would fail a row.
void TestShellOnline::runActionsNeedBothFlags_data()
{
    QTest::addColumn<bool>("firmware");
    QTest::addColumn<bool>("device");
    QTest::newRow("both") << true << true;
    QTest::newRow("old firmware") << false << true;
    QTest::newRow("other device") << true << false;
}

void TestShellOnline::runActionsNeedBothFlags()
{
    QFETCH(bool, firmware);
    QFETCH(bool, device);
    QAction *sendBinary = m_host->plugin->sendBinaryAction();
    QVERIFY(!sendBinary->isEnabled());
    QVERIFY(connectDevice());
    m_plant->projectTree()->versionCompatible = firmware;
    m_plant->projectTree()->deviceCompatible = device;
    // The two flags are plain fields that notify nobody, so the actions have to be refreshed by
    // hand.
    m_host->plugin->updateRunActions();
    QCOMPARE(sendBinary->isEnabled(), firmware && device);
    QCOMPARE(ShellHost::commandAction("ProjectExplorer.Run")->isEnabled(), firmware && device);
    // The Online button needs only the link.
    QVERIFY(button("startOnline")->isEnabled());
}

// Making another project the startup project ends the view within that call, as the checks follow
// without any waiting.
void TestShellOnline::projectSwitchStopsTheView()
{
    QVERIFY(connectDevice());
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    button("startOnline")->click();
    QVERIFY(m_host->plugin->isOnlineActive());
    LumaflwProject *other = m_host->openProject(QStringLiteral("plant"), QStringLiteral("other"));
    ProjectExplorer::SessionManager::setStartupProject(other);
    QVERIFY(!m_host->plugin->isOnlineActive());
    QVERIFY(!m_plant->isOnline());
    // m_plant becomes the startup project again before the other one is unloaded, so the project
    // being removed is not the current one.
    ProjectExplorer::SessionManager::setStartupProject(m_plant);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(other);
}

// Counterpart of projectSwitchStopsTheView: merely showing a diagram of another project must not
// move the startup project away from the one being viewed online. The move is put off and happens
// after the view is stopped.
void TestShellOnline::viewingAnotherProjectKeepsTheView()
{
    LumaflwProject *other = m_host->openProject(QStringLiteral("plant"), QStringLiteral("viewed"));
    QVERIFY(other);
    QVERIFY(connectDevice());
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    button("startOnline")->click();
    QVERIFY(m_host->plugin->isOnlineActive());
    QVERIFY(ShellHost::openDiagram(m_host->dir.filePath(QStringLiteral("viewed/main.kvo"))));
    // A project switch that was queued by opening the editor would run here and be caught by the
    // checks below.
    QCoreApplication::processEvents();
    QVERIFY(m_host->plugin->isOnlineActive());
    QVERIFY(m_plant->isOnline());
    QCOMPARE(ProjectExplorer::SessionManager::startupProject(), m_plant);
    QCOMPARE(m_host->plugin->currentProject(), m_plant);
    button("stopOnline")->click();
    QVERIFY(!m_plant->isOnline());
    QTRY_COMPARE(ProjectExplorer::SessionManager::startupProject(), other);
    // The diagram of the other project is closed before that project is unloaded.
    Core::EditorManager::closeAllEditors(false);
    ProjectExplorer::SessionManager::setStartupProject(m_plant);
    ProjectExplorer::ProjectExplorerPlugin::unloadProject(other);
}

// Uses the connect action both ways. The interface is not set here, as connectDevice would do,
// because choosing it in the dialog is part of what is tested.
void TestShellOnline::toggleConnectsAndDisconnects()
{
    InterCommunicator *communicator = m_plant->communicator();
    communicator->tcpcomm()->connection()->host = QStringLiteral("127.0.0.1");
    communicator->tcpcomm()->connection()->port = m_device->port();
    communicator->tcpcomm()->setStopOnlineWaitMs(10);
    // The chooser answers TCP.
    UserPrompt::setDialogHandler([](QDialog &dialog) {
        dialog.findChild<QRadioButton *>(QStringLiteral("radioButton_tcp"))->click();
        return int(QDialog::Accepted);
    });
    m_host->plugin->connectAction()->trigger();
    QTRY_VERIFY(communicator->isConnected());
    QCOMPARE(communicator->comInterface(), ComTcp);
    QTRY_VERIFY(m_host->plugin->connectAction()->isEnabled());
    QCOMPARE(m_host->plugin->connectAction()->property("heading").toString(), QStringLiteral("Logged Out"));

    // Toggling while online stops the view first, then closes the link.
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    button("startOnline")->click();
    QVERIFY(m_host->plugin->isOnlineActive());
    m_host->plugin->connectAction()->trigger();
    // The view is over when trigger returns, whereas the link closes later and is awaited.
    QVERIFY(!m_host->plugin->isOnlineActive());
    QVERIFY(!m_host->plugin->clock()->isActive());
    QTRY_VERIFY(!communicator->isConnected());
    QTRY_COMPARE(m_host->plugin->connectAction()->property("heading").toString(), QStringLiteral("Disconnected"));
    // The handler is not tied to this test's lifetime, so it is removed to keep it from answering
    // dialogs in later tests.
    UserPrompt::setDialogHandler(nullptr);
}

// The same view over a serial port, where the period is sent as a text command rather than a
// binary frame.
void TestShellOnline::onlineOverUsb()
{
    SerialStandIn::useAnsweringTimings();
    SerialStandIn device;
    if (!device.start())
        QSKIP("socat is not installed");
    InterCommunicator *communicator = m_plant->communicator();
    communicator->setComInterface(ComSerial);
    QSignalSpy up(communicator, &InterCommunicator::connected);
    communicator->connectToDevice(device.pcPort());
    QVERIFY(QTest::qWaitFor([&] { return up.count() == 1; }, 5000));
    QCOMPARE(m_host->plugin->connectAction()->property("heading").toString(), QStringLiteral("Logged Out"));
    m_host->plugin->onlineWidget()->findChild<QComboBox *>(QStringLiteral("freqCombo"))->setCurrentText(QStringLiteral("500"));
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    // After connecting, the link asks the device for its parameters; the view starts once that is over.
    QVERIFY(QTest::qWaitFor([&] {
        // A click while the parameters are still being read leaves the view off, so the click is
        // repeated until one takes. The wait ends with that click, so a running view is never
        // clicked again.
        button("startOnline")->click();
        return m_host->plugin->isOnlineActive();
    }, 10000));
    QTRY_VERIFY(device.commands.contains(QStringLiteral("AT+ONLINE=500")));
    // The raw bytes are checked too, because the terminator is a line feed followed by a carriage
    // return, the reverse of the usual order.
    QVERIFY(device.raw.contains("AT+ONLINE=500\n\r"));
    button("stopOnline")->click();
    communicator->disconnectFromdevice();
    QTest::qWait(50);
}

void TestShellOnline::droppedLinkWhileOnline()
{
    QVERIFY(connectDevice());
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    button("startOnline")->click();
    QVERIFY(m_host->plugin->isOnlineActive());
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    m_device->closeClient();
    // The values shown are no longer live: the view ends at once and says why.
    QTRY_VERIFY(!m_host->plugin->isOnlineActive());
    QVERIFY(!m_plant->isOnline());
    QVERIFY(!m_host->plugin->clock()->isActive());
    // Comparing with a one-element list checks both the wording and that the line is written only
    // once.
    QCOMPARE(plainLines(written).filter(QStringLiteral("Online viewing ended")),
             QStringList{QStringLiteral("> Online viewing ended. The connection to the device was lost.")});
    QTRY_COMPARE(m_host->plugin->connectAction()->property("heading").toString(), QStringLiteral("Disconnected"));
    QVERIFY(!button("stopOnline")->isEnabled());
    QVERIFY(!button("startOnline")->isEnabled());
}

// The link stays but the device's values stop: the view ends with a line once the
// wait for values has run out; values that come keep it running.
void TestShellOnline::valuesThatStopEndTheView()
{
    QVERIFY(connectDevice());
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    button("startOnline")->click();
    QVERIFY(m_host->plugin->isOnlineActive());
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    // One packet: block 10 on.
    m_device->sendFrame(SendOnline,
                        QByteArray(4, char(0xFF)) + QByteArray::fromHex("0a0001") + QByteArray(4, char(0xFE)));
    // The middle bytes 0a 00 01 arrive as block 10, low byte first, with the value 1. The runs of
    // FF and FE around them enclose the packet.
    QTRY_COMPARE(m_plant->projectTree()->getBlock(BLOCK_NO, 10, Qt::MatchExactly)->onlineValue, QVariant(true));
    QVERIFY(m_host->plugin->isOnlineActive());
    // Lowered only after a value has arrived, so the view that is already running has to take up
    // the new limit. The same 50 appears in the line it writes.
    m_host->plugin->setOnlineSilenceMs(50);
    QTRY_VERIFY(!m_host->plugin->isOnlineActive());
    QVERIFY(!m_plant->isOnline());
    QCOMPARE(plainLines(written).filter(QStringLiteral("Online viewing ended")),
             QStringList{QStringLiteral("> Online viewing ended. The device sent no values for 50 ms.")});
    // The link is still up: the view can start again.
    QVERIFY(m_plant->communicator()->isConnected());
    QVERIFY(button("startOnline")->isEnabled());
}

// A reset the user asked for ends the view at the reset and says so, rather than
// showing the last values until they are found to have stopped.
void TestShellOnline::resetEndsTheViewAtTheReset()
{
    QVERIFY(connectDevice());
    m_plant->communicator()->tcpcomm()->setResetWaitMs(10);
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    button("startOnline")->click();
    QVERIFY(m_host->plugin->isOnlineActive());
    ConnectionForm panel(m_plant->core());
    // Emitted in place of a real login, which is what enables the panel's reset button.
    emit m_plant->core()->loginChanged(true);
    auto *reset = panel.findChild<QPushButton *>(QStringLiteral("pushButton_reset"));
    QVERIFY(reset->isEnabled());
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    reset->click();
    // Checked straight after the click: the view ends with the request and not with the later loss
    // of the link.
    QVERIFY(!m_host->plugin->isOnlineActive());
    QVERIFY(!m_plant->isOnline());
    QCOMPARE(plainLines(written).filter(QStringLiteral("Online viewing ended")),
             QStringList{QStringLiteral("> Online viewing ended. The device was reset.")});
    QTRY_COMPARE(m_device->framesWith(1).size(), 1);
    QTRY_VERIFY(!m_plant->communicator()->isConnected());
    // The reset also drops the link, which on its own would end a view with a line, as in
    // droppedLinkWhileOnline. The view is already over by then, so no second line may follow.
    QCOMPARE(plainLines(written).filter(QStringLiteral("Online viewing ended")).size(), 1);
}

void TestShellOnline::closedUsbPortReported()
{
    InterCommunicator *communicator = m_plant->communicator();
    communicator->setComInterface(ComSerial);
    QSignalSpy written(Core::MessageManager::instance(), &Core::MessageManager::messageWritten);
    // Called directly because the start button is disabled without a link, so a click could not
    // get this far.
    m_host->plugin->startOnline2();
    QVERIFY(!m_host->plugin->isOnlineActive());
    QVERIFY(!written.isEmpty());
    // Compared with its markup, unlike the other lines, so the red bold form is checked as well.
    QCOMPARE(written.last().at(0).toString(),
             QStringLiteral("<b><FONT COLOR=#FF0000> > Cannot start online viewing over USB. Check your connection "
                            "settings</FONT></b>"));
}

QTEST_MAIN(TestShellOnline)
#include "tst_shell_online.moc"
