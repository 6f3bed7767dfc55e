#include "panelfixture.h"

#include "project/dialogs/sendingprogressdialog.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QFile>

namespace {
// Fills the password dialog as the user would and answers it.
std::function<int(QDialog &)> answer(const QString &current, const QString &next, bool accept)
{
    // Captures by value: the handler runs long after the arguments of this function are gone.
    return [=](QDialog &dialog) {
        // The current password field is filled if the dialog has one and skipped otherwise, so one
        // handler serves all the actions.
        if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_upwdCur")))
            edit->setText(current);
        // Both new-password fields get the same text, so the dialog never sees a mismatch between
        // them.
        for (const char *name : {"lineEdit_upwdNew", "lineEdit_upwdNew2"})
            if (auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(name)))
                edit->setText(next);
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    };
}
} // namespace

class TestProjectPassword : public QObject
{
    Q_OBJECT

private slots:
    void tcpRefuses();
    void usbCommands_data();
    void usbCommands();
    void emptyPathOpensTheChooser();
    void emptyFirmwareIsNotSent();
    void firmwareGoesAsFile3();
    void firmwareSurvivesResendRequests_data();
    void firmwareSurvivesResendRequests();
    void uploadButtonFollowsTheTransfer_data();
    void uploadButtonFollowsTheTransfer();
    void firmwareForALinkThatWentGoesNowhere_data();
    void firmwareForALinkThatWentGoesNowhere();
};

void TestProjectPassword::tcpRefuses()
{
    PanelFixture f;
    f.link()->setComInterface(ComTcp);
    QByteArray withPassword = PanelFixture::parameterFile(PanelFixture::PlainProduct);
    // The device's login value is a little-endian 32-bit number at byte 64 of the parameter file.
    // A nonzero value makes the form open with the password box ticked.
    qToLittleEndian(quint32(77), reinterpret_cast<uchar *>(withPassword.data()) + 64);
    f.receiveParameters(withPassword);
    UserPrompt::clearRecorded(); // the device link's login prompt
    f.open();
    emit f.core->loginChanged(true);
    auto *group = f.child<QGroupBox>("groupBox_enablePwdLogin");
    QVERIFY(group->isChecked());
    // Unticking over TCP is refused and the tick comes back.
    group->setChecked(false);
    f.form->on_groupBox_enablePwdLogin_clicked(false);
    QVERIFY(group->isChecked());
    // The second refusal comes from the update button. The records are compared by position, so
    // the untick has to come first.
    QTest::mouseClick(f.child<QPushButton>("pushButton_updatePwd"), Qt::LeftButton);
    const QList<UserPrompt::Record> records = UserPrompt::recorded();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).title, QStringLiteral("Password Update Error"));
    QCOMPARE(records.at(0).text, QStringLiteral("Warning! : You can disable/enable password only using USB connection\n"));
    QCOMPARE(records.at(1).text, QStringLiteral("Warning! : You can update password only on USB connection\n"));
}

void TestProjectPassword::usbCommands_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<quint32>("loginValue"); // the device's: 0 without a password
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("wire");
    // The command carries the current value and then the new one. Enabling sends 0 as the current
    // value, although the handler has 77 ready for that field, and disabling sends 0 as the new
    // one. An empty wire text means that no command may go out.
    QTest::newRow("enable") << "enable" << 0u << true << "AT+PASSWORD=0,1234";
    QTest::newRow("disable") << "disable" << 77u << true << "AT+PASSWORD=77,0";
    QTest::newRow("change") << "change" << 77u << true << "AT+PASSWORD=77,1234";
    QTest::newRow("enable cancelled") << "enable" << 0u << false << QString();
    QTest::newRow("change cancelled") << "change" << 77u << false << QString();
}

void TestProjectPassword::usbCommands()
{
    QFETCH(QString, action);
    QFETCH(quint32, loginValue);
    QFETCH(bool, accept);
    QFETCH(QString, wire);
    PanelFixture f;
    SerialStandIn device;
    QByteArray parameters = PanelFixture::parameterFile(PanelFixture::FullProduct);
    qToLittleEndian(loginValue, reinterpret_cast<uchar *>(parameters.data()) + 64);
    // The parameters must be in place before connecting, because the link reads them from the
    // device as file 0.
    device.files.insert(0, parameters);
    QVERIFY(f.connectUsb(device));
    // The read takes several turns of the event loop. Opening the form before it has finished
    // would show the password box without the device's value.
    QTRY_VERIFY(!f.core->projectTree()->plcParameters.isEmpty());
    f.open();
    QCOMPARE(f.child<QGroupBox>("groupBox_enablePwdLogin")->isChecked(), loginValue != 0);
    emit f.core->loginChanged(true);
    // Drops the commands exchanged while connecting, so what is collected from here on belongs to
    // the action under test.
    device.commands.clear();
    UserPrompt::setDialogHandler(answer(QStringLiteral("77"), QStringLiteral("1234"), accept));
    auto *group = f.child<QGroupBox>("groupBox_enablePwdLogin");
    if (action == QLatin1String("change")) {
        QTest::mouseClick(f.child<QPushButton>("pushButton_updatePwd"), Qt::LeftButton);
    } else {
        const bool enable = action == QLatin1String("enable");
        // setChecked() emits toggled but not clicked, so the slot for the click is called directly
        // afterwards, in the order a real click would give.
        group->setChecked(enable);
        f.form->on_groupBox_enablePwdLogin_clicked(enable);
        // A cancelled dialog leaves the tick as clicked.
        QCOMPARE(group->isChecked(), enable);
    }
    QCOMPARE(UserPrompt::recorded().last().dialogClass, QStringLiteral("UpdatePasswordDialog"));
    if (wire.isEmpty()) {
        // That nothing is sent cannot be polled for, so the test gives a late command 100 ms to
        // show up.
        QTest::qWait(100);
        QVERIFY(device.commands.filter(QStringLiteral("PASSWORD")).isEmpty());
    } else {
        // Compares the whole filtered list, so a command sent twice fails as well.
        QTRY_COMPARE(device.commands.filter(QStringLiteral("PASSWORD")), QStringList{wire});
    }
}

void TestProjectPassword::emptyPathOpensTheChooser()
{
    PanelFixture f;
    f.open();
    emit f.core->loginChanged(true);
    // The path is what the chooser will return. The file is never created: the test just needs the
    // path to land in the line edit and the button to be on afterwards.
    UserPrompt::setScriptedPath(f.dir.filePath(QStringLiteral("chosen.za3")));
    QTest::mouseClick(f.child<QPushButton>("pushButton_upload"), Qt::LeftButton);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Select Firmware Binary File"));
    QCOMPARE(f.text("lineEdit_otherProject"), f.dir.filePath(QStringLiteral("chosen.za3")));
    QVERIFY(f.enabled("pushButton_upload"));
}

void TestProjectPassword::emptyFirmwareIsNotSent()
{
    PanelFixture f;
    StandInDevice device;
    QVERIFY(f.connectTcp(device));
    f.open();
    emit f.core->loginChanged(true);
    QFile empty(f.dir.filePath(QStringLiteral("empty.za3")));
    // Opening for writing and closing at once leaves a file that exists with zero bytes, which is
    // a different case from a missing file or an empty path.
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    f.child<QLineEdit>("lineEdit_otherProject")->setText(empty.fileName());
    QTest::mouseClick(f.child<QPushButton>("pushButton_upload"), Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(device.framesWith(3).isEmpty());
    QVERIFY(f.enabled("pushButton_upload"));
    QVERIFY(UserPrompt::recorded().isEmpty());
}

void TestProjectPassword::firmwareGoesAsFile3()
{
    PanelFixture f;
    StandInDevice device;
    QVERIFY(f.connectTcp(device));
    f.open();
    emit f.core->loginChanged(true);
    QByteArray firmware(3000, '\0');
    // Gives 0, 7, 14 up to 252, then 3, and so passes through all 256 byte values. The first byte
    // is 0, so code treating the data as a C string would send nothing.
    for (int i = 0; i < firmware.size(); ++i)
        firmware[i] = char(i * 7);
    QFile file(f.dir.filePath(QStringLiteral("fw.za3")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(firmware);
    file.close();
    f.child<QLineEdit>("lineEdit_otherProject")->setText(file.fileName());
    QTest::mouseClick(f.child<QPushButton>("pushButton_upload"), Qt::LeftButton);
    // Checked right after the click, while the transfer is still running; the loop that lets it
    // finish starts with the next line.
    QVERIFY(!f.enabled("pushButton_upload"));
    QTRY_COMPARE(device.received.value(3), firmware);
    // The device's confirmation ends the transfer.
    QTRY_VERIFY(f.enabled("pushButton_upload"));
}

void TestProjectPassword::firmwareSurvivesResendRequests_data()
{
    // Chunk position -> the position the device acknowledges instead, once.
    using Resends = QHash<quint32, quint32>;
    QTest::addColumn<Resends>("resends");
    QTest::newRow("position 0 after the first chunk") << Resends{{0, 0}};
    // 256 * 600 is 153600, the middle of the 307200-byte firmware used below.
    QTest::newRow("position 1 after a middle chunk") << Resends{{256 * 600, 1}};
    QTest::newRow("both") << Resends{{0, 0}, {256 * 600, 1}};
}

// The device asks for a chunk again (transfer states 1 and 0); the rest of the
// firmware must still come from the file's bytes.
void TestProjectPassword::firmwareSurvivesResendRequests()
{
    using Resends = QHash<quint32, quint32>;
    // The alias keeps the comma of the hash type out of QFETCH, which would otherwise take it as
    // an argument separator.
    QFETCH(Resends, resends);
    PanelFixture f;
    StandInDevice device;
    device.ackInsteadAt = resends;
    QVERIFY(f.connectTcp(device));
    f.open();
    emit f.core->loginChanged(true);
    // Large enough to live in its own mapping, so freed bytes cannot be read by chance.
    QByteArray firmware(300 * 1024, '\0');
    // The pattern repeats after 2048 bytes, so a chunk read from a wrong place nearby does not
    // match. The largest product is about 40 million and fits an int.
    for (int i = 0; i < firmware.size(); ++i)
        firmware[i] = char((i * 131) >> 3);
    QFile file(f.dir.filePath(QStringLiteral("fw.za3")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(firmware);
    file.close();
    f.child<QLineEdit>("lineEdit_otherProject")->setText(file.fileName());
    QTest::mouseClick(f.child<QPushButton>("pushButton_upload"), Qt::LeftButton);
    // Waits on the size with 20 s instead of the default 5 s, as the transfer is long and repeats
    // chunks.
    QTRY_VERIFY_WITH_TIMEOUT(device.received.value(3).size() == firmware.size(), 20000);
    // Hashes are compared so that a failure prints two short values instead of the data.
    QCOMPARE(QCryptographicHash::hash(device.received.value(3), QCryptographicHash::Sha256),
             QCryptographicHash::hash(firmware, QCryptographicHash::Sha256));
    QVERIFY(device.ackInsteadAt.isEmpty()); // every resend request was made
    QTRY_VERIFY(f.enabled("pushButton_upload"));
}

void TestProjectPassword::uploadButtonFollowsTheTransfer_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("0") << 0 << true;
    QTest::newRow("1 protocol mismatch") << 1 << true;
    QTest::newRow("2 resending") << 2 << false;
    QTest::newRow("3 transferring") << 3 << false;
    QTest::newRow("4 timed out") << 4 << true;
    QTest::newRow("5 done") << 5 << true;
}

void TestProjectPassword::uploadButtonFollowsTheTransfer()
{
    QFETCH(int, state);
    QFETCH(bool, enabled);
    PanelFixture f;
    f.open();
    emit f.core->loginChanged(true);
    // Starts from the opposite state, so the check cannot pass just because the button was already
    // right.
    f.child<QPushButton>("pushButton_upload")->setEnabled(!enabled);
    emit f.link()->tcpcomm()->onTransferError(TransferState(state));
    QCOMPARE(f.enabled("pushButton_upload"), enabled);
    // The last byte of file 3 turns it on too.
    f.child<QPushButton>("pushButton_upload")->setEnabled(false);
    emit f.link()->tcpcomm()->sendProgress(3, 100, 100);
    QVERIFY(f.enabled("pushButton_upload"));
}

void TestProjectPassword::firmwareForALinkThatWentGoesNowhere_data()
{
    QTest::addColumn<bool>("connectAgain");
    QTest::newRow("gone before the upload") << false;
    QTest::newRow("gone and connected again before the upload") << true;
}

// The device goes away in the pause before the firmware goes out: the upload fails at
// once with one line, the button is back, and no link gets a byte of the firmware.
void TestProjectPassword::firmwareForALinkThatWentGoesNowhere()
{
    QFETCH(bool, connectAgain);
    PanelFixture f;
    StandInDevice device;
    AppProtocol::Timings timings;
    // A chunk without an answer is repeated every 10 ms, and the high limit keeps a stray transfer
    // from giving up before the check at the end could see it.
    timings.uploadMs = 10;
    timings.resendLimit = 1000000;
    f.link()->tcpcomm()->setProtocolTimings(timings);
    QVERIFY(f.connectTcp(device));
    f.open();
    emit f.core->loginChanged(true);
    // The parameters read for the link and the panel have arrived.
    QTRY_COMPARE(f.link()->tcpcomm()->protocol()->state(), 0);
    QFile file(f.dir.filePath(QStringLiteral("fw.za3")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, '\x33'));
    file.close();
    f.child<QLineEdit>("lineEdit_otherProject")->setText(file.fileName());
    // Runs in the middle of the click, when the upload stops the online plugin. It closes the
    // connection and waits until the link has noticed, so the upload goes on with a link that is
    // gone or, in the second case, a new one. A QVERIFY that fails in here leaves just the lambda,
    // not the test.
    connect(f.core->deviceLink(), &ProjectDeviceLink::stopOnlinePlugin, this, [&] {
        device.closeClient();
        QVERIFY(QTest::qWaitFor([&] { return !f.link()->isConnected(); }, 5000));
        if (connectAgain)
            QVERIFY(f.connectTcp(device));
    });
    // Attached after connecting, so messages from the connection itself are not collected.
    QSignalSpy console(f.link()->tcpcomm(), &TcpCommunicator::consoleMessage);
    QTest::mouseClick(f.child<QPushButton>("pushButton_upload"), Qt::LeftButton);
    QStringList failures;
    for (const QList<QVariant> &args : qAsConst(console))
        if (args.at(0).toString().contains(QStringLiteral("failed")))
            failures << args.at(0).toString();
    // The whole list is compared: the failure must be reported once, not once per chunk or resend.
    QCOMPARE(failures, QStringList{QStringLiteral(
                           "> Sending the firmware file failed: the device is not connected; none of its 3000 bytes were sent")});
    QVERIFY(f.enabled("pushButton_upload"));
    // Gives a leftover chunk a link to travel on; without one the check for frames would prove
    // nothing.
    if (!connectAgain)
        QVERIFY(f.connectTcp(device));
    QTest::qWait(100); // ten resend periods
    QVERIFY2(device.framesWith(3).isEmpty(), "a chunk of the firmware went to the device");
}

QTEST_MAIN(TestProjectPassword)
#include "tst_project_password.moc"
