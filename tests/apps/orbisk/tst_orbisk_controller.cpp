// The device controller: the parameter file, link states, completed transfers, rebinding.

#include "orbiskfixture.h"

#include "orbisk/coreapp.h"
#include "orbisk/lumaflwproject.h"
#include "orbisk/mainwindow.h"
#include "orbisk/statusmesagedialog.h"

#include "comm/intercommunicator.h"
#include "model/pproductfeature.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtEndian>

namespace {

// A record of zeros with only the product and firmware version filled in. The product is
// little-endian in bytes 22 and 23, so 1234 (0x04D2) is stored as D2 04; the version is in bytes
// 25 and 26. The size must therefore be at least 27.
QByteArray parameterFile(int product, int major, int minor, int size = CoreApp::ParameterFileSize)
{
    QByteArray record(size, '\0');
    auto *bytes = reinterpret_cast<uchar *>(record.data());
    qToLittleEndian(quint16(product), bytes + 22);
    bytes[25] = uchar(major);
    bytes[26] = uchar(minor);
    return record;
}

// A product of the catalogue, of the panel family's CPUs or not.
int product(bool panelCpu)
{
    // Takes the first catalogue code whose family and kind match the request, or -1 if there is
    // none. Codes without a catalogue entry are skipped.
    for (int code = 1; code < 0xFFFF; ++code)
        if (const pProductFeature_t *feature = getProductFeature(quint16(code)))
            if ((feature->family == 2 && feature->kind == 1) == panelCpu)
                return code;
    return -1;
}

// The base is constructed first, so the data file exists when the window opens it; the window in
// turn comes before the two pointers taken from it. On destruction the window goes before the
// temporary folder.
struct Controller : OrbiskData
{
    MainWindow window{QStringList{QStringLiteral("Orbisk"), dataFile}, nullptr};
    CoreApp *app = window.controller();
    // Fetched once: after the window opens another data file this still points to the earlier
    // communicator.
    InterCommunicator *link = window.project()->communicator();

    // The signal carries the address of this function's own copy of the bytes, which is valid only
    // during the emit.
    void receive(u8_t file, QByteArray bytes) { emit link->onFileRecv(file, &bytes, u32_t(bytes.size())); }
};

} // namespace

class TestOrbiskController : public QObject
{
    Q_OBJECT

private slots:
    void firmwareCheck_data();
    void firmwareCheck();
    void shortParameterFileIsIgnored();
    void linkStates();
    void imageConfirmationFades_data();
    void imageConfirmationFades();
    void projectFileSentOnce();
    void reboundCommunicator();
};

void TestOrbiskController::firmwareCheck_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("compatible");
    // Row names are major * 100 + minor, so 15 and 7 give 1507. The first two rows sit on either
    // side of the limit.
    QTest::newRow("1507") << 15 << 7 << false;
    QTest::newRow("1508") << 15 << 8 << true;
    QTest::newRow("1600") << 16 << 0 << true;
}

void TestOrbiskController::firmwareCheck()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, compatible);
    Controller c;
    QSignalSpy received(c.app, &CoreApp::parameterFileReceived);
    c.receive(0, parameterFile(1234, major, minor));
    // Handles whatever is still queued before the signals and prompts are checked.
    QCoreApplication::processEvents();
    QCOMPARE(received.size(), 1);
    QCOMPARE(c.app->deviceRecord().firmwareCompatible, compatible);
    QVERIFY(!c.app->deviceRecord().linkLost);
    QCOMPARE(c.app->deviceRecord().productCode, 1234);
    const QStringList titles = OrbiskData::titles();
    QCOMPARE(titles.contains(QStringLiteral("Incompatible Firmware")), !compatible);
    if (!compatible) {
        // The title check above has returned on a mismatch, so there is a matching record to find
        // here.
        const auto record = std::find_if(UserPrompt::recorded().cbegin(), UserPrompt::recorded().cend(),
                                         [](const UserPrompt::Record &r) { return r.title == "Incompatible Firmware"; });
        QCOMPARE(record->text, QStringLiteral("The firmware on the device is not compatible. To be able to program "
                                              "the device\nwith this Zadodoviv version, please update device "
                                              "firmware to  version \n1508"));
    }
}

void TestOrbiskController::shortParameterFileIsIgnored()
{
    Controller c;
    QSignalSpy received(c.app, &CoreApp::parameterFileReceived);
    // One byte short of the full size: no signal, and the device record keeps its initial values.
    // The same content at full size is then accepted, so the length alone decides.
    c.receive(0, parameterFile(77, 18, 0, CoreApp::ParameterFileSize - 1));
    QCOMPARE(received.size(), 0);
    QVERIFY(c.app->deviceRecord().linkLost);
    QCOMPARE(c.app->deviceRecord().productCode, -1);
    c.receive(0, parameterFile(77, 18, 0, CoreApp::ParameterFileSize));
    QCOMPARE(received.size(), 1);
    QCOMPARE(c.app->deviceRecord().productCode, 77);
}

void TestOrbiskController::linkStates()
{
    Controller c;
    c.receive(0, parameterFile(77, 18, 0));
    QVERIFY(!c.app->deviceRecord().linkLost);
    emit c.link->stateChanged(CommConnected);
    StatusMesageDialog *popup = c.app->popup();
    QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("label_info"))->text(),
             QStringLiteral("Connected to device, waiting for data... "));
    QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("label_title"))->text(), QStringLiteral("Receiving"));
    // isVisibleTo asks whether the bar would show if the popup did. It can be true although the
    // popup itself is hidden, as the next check requires.
    QVERIFY(popup->progressBar()->isVisibleTo(popup));
    QVERIFY(!popup->isVisible());
    // Connecting leaves linkLost as the parameter file set it; the disconnection below sets it
    // again.
    emit c.link->stateChanged(CommConnecting);
    QVERIFY(!c.app->deviceRecord().linkLost);
    emit c.link->stateChanged(CommDisconnected);
    QVERIFY(c.app->deviceRecord().linkLost);
    QCOMPARE(c.app->deviceRecord().productCode, 77); // kept across the disconnection
}

void TestOrbiskController::imageConfirmationFades_data()
{
    QTest::addColumn<bool>("panelCpu");
    QTest::newRow("panel-family CPU") << true;
    QTest::newRow("other product") << false;
}

void TestOrbiskController::imageConfirmationFades()
{
    QFETCH(bool, panelCpu);
    Controller c;
    const int code = product(panelCpu);
    if (code < 0)
        QSKIP("the catalogue has no such product");
    // An incompatible firmware keeps the popup, so the file-2 step is seen alone.
    c.receive(0, parameterFile(code, 15, 0));
    StatusMesageDialog *popup = c.app->popup();
    popup->showMessage(QStringLiteral("m"), QStringLiteral("t"), StatusMesageDialog::Sending, 0);
    c.receive(2, QByteArray(64, 'x'));
    if (panelCpu) {
        // Polls until the fade is over, so the test does not depend on its exact length.
        QTRY_VERIFY(!popup->isVisible());
    } else {
        // Waits past the whole fade time, since a check made at once would also pass for a popup
        // just starting to fade.
        QTest::qWait(StatusMesageDialog::FadeOutMs + 200);
        QVERIFY(popup->isVisible());
    }
}

void TestOrbiskController::projectFileSentOnce()
{
    Controller c;
    QSignalSpy sent(c.app, &CoreApp::projectFileSent);
    QSignalSpy parameters(c.app, &CoreApp::parameterFileSent);
    // Three completions must give one signal of each kind: file 2 reports the project file, and
    // file 4 must not report it again.
    emit c.link->sendCompleted(2);
    emit c.link->sendCompleted(4);
    emit c.link->sendCompleted(0);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(parameters.size(), 1);
}

void TestOrbiskController::reboundCommunicator()
{
    Controller c;
    InterCommunicator *old = c.link;
    OrbiskData second;
    // The same window and controller go on with a new project, so the controller has to change
    // communicators.
    QVERIFY(c.window.openDataFile(second.dataFile));
    QVERIFY(c.app->communicator() != old);
    QSignalSpy sent(c.app, &CoreApp::projectFileSent);
    // The three signals of the earlier communicator must have no effect: no projectFileSent, the
    // product code still -1 and the bar still at 0.
    emit old->sendCompleted(2);
    QByteArray file = parameterFile(99, 18, 0);
    emit old->onFileRecv(0, &file, u32_t(file.size()));
    emit old->sendProgress(2, 5, 10);
    QCOMPARE(sent.size(), 0);
    QCOMPARE(c.app->deviceRecord().productCode, -1);
    QCOMPARE(c.app->popup()->progressBar()->value(), 0);
    // The same signal from the current communicator does count, which shows that the silence above
    // comes from the switch.
    emit c.app->communicator()->sendCompleted(2);
    QCOMPARE(sent.size(), 1);
}

QTEST_MAIN(TestOrbiskController)
#include "tst_orbisk_controller.moc"
