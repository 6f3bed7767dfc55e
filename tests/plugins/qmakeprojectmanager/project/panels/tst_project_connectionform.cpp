#include "fieldwalk.h"
#include "panelfixture.h"

#include <QTabBar>
#include <QTabWidget>

#include "comm/tcploginvalue.h"
#include "userprompt/userprompt.h"

#include <QApplication>
#include <QSignalSpy>

// Qt Test runs the private slots as tests and calls a slot ending in _data first, to supply the
// rows of its namesake. The fixture is a local of each test, so every row starts with a new
// project and form.
class TestProjectConnectionForm : public QObject
{
    Q_OBJECT

private slots:
    void readWaitsForTheLink();
    void presentRecordFillsTheForm();
    void linkSettingsReachTheProject_data();
    void linkSettingsReachTheProject();
    void typedLinkIsTakenOrRefused_data();
    void typedLinkIsTakenOrRefused();
    void everyLinkFieldTakesWhatIsTypedOrRefusesIt_data();
    void everyLinkFieldTakesWhatIsTypedOrRefusesIt();
    void loginState();
    void disconnectionTurnsControlsOff();
    void tcpLogin_data();
    void tcpLogin();
    void usbLoginSendsThePassword();
    void loginNeedsARecord();
    void rebindingClearsTheParameters();
    void passwordTickFollowsTheLoginValue_data();
    void passwordTickFollowsTheLoginValue();
};

void TestProjectConnectionForm::readWaitsForTheLink()
{
    PanelFixture f;
    f.open();
    // Nothing has been received and no link is up, so there is neither a way to read the device
    // nor a record to apply.
    QVERIFY(!f.enabled("pushButton_getparams"));
    QVERIFY(!f.enabled("pushButton_apply"));
    QCOMPARE(f.text("lineEdit_ServerIP"), f.link()->tcpcomm()->connection()->host);
    QCOMPARE(f.child<QTabWidget>("tabWidget")->currentIndex(), 0);
    // The signal is emitted by hand; the form reacts to it without a real connection being made.
    emit f.link()->connected();
    QVERIFY(f.enabled("pushButton_getparams"));
}

void TestProjectConnectionForm::presentRecordFillsTheForm()
{
    PanelFixture f;
    // Received before open(), so the form has to fill itself from the record the project already
    // holds, not from a later arrival. The 17 and 30 come back as "17.30" in the firmware label.
    f.receiveParameters(PanelFixture::parameterFile(PanelFixture::PlainProduct, 17, 30));
    f.open();
    QCOMPARE(f.text("label_firmware"), QStringLiteral("17.30"));
    QVERIFY(f.enabled("pushButton_apply"));
    // On although this test never emits connected(), unlike readWaitsForTheLink, where that signal
    // is what turns the button on.
    QVERIFY(f.enabled("pushButton_getparams"));
    QVERIFY(f.enabled("groupBox_device"));
}

void TestProjectConnectionForm::linkSettingsReachTheProject_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // The two counts are the edit signals expected during open() alone. A widget signals only when
    // its value changes: port 1502 replaces the 502 shown first and gives one port write, while
    // the unchanged address gives none.
    QTest::addColumn<int>("addressWrites");
    QTest::addColumn<int>("portWrites");
    // The form shows 192.168.1.200 and 502 before it shows the project's values.
    QTest::newRow("defaults") << "192.168.1.200" << 502 << 0 << 0;
    QTest::newRow("other port") << "192.168.1.200" << 1502 << 0 << 1;
    QTest::newRow("other address") << "10.0.0.7" << 502 << 1 << 0;
}

void TestProjectConnectionForm::linkSettingsReachTheProject()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, addressWrites);
    QFETCH(int, portWrites);
    PanelFixture f;
    ConnectionSettings *settings = f.link()->tcpcomm()->connection();
    settings->host = host;
    settings->port = quint16(port);
    // The spies must exist before open(), or the writes made while the form fills itself would be
    // missed.
    QSignalSpy addresses(f.core.get(), &LumaflwProjectCore::deviceAddressEdited);
    QSignalSpy ports(f.core.get(), &LumaflwProjectCore::devicePortEdited);
    f.open();
    QCOMPARE(addresses.count(), addressWrites);
    QCOMPARE(ports.count(), portWrites);
    QCOMPARE(f.text("lineEdit_ServerIP"), host);
    // Typing goes straight into the link settings.
    f.child<QLineEdit>("lineEdit_ServerIP")->setText(QStringLiteral("10.9.8.7"));
    f.child<QSpinBox>("spinBox_serverPort")->setValue(2000);
    QCOMPARE(settings->host, QStringLiteral("10.9.8.7"));
    QCOMPARE(int(settings->port), 2000);
    QCOMPARE(addresses.count(), addressWrites + 1);
    QCOMPARE(ports.count(), portWrites + 1);
}

void TestProjectConnectionForm::typedLinkIsTakenOrRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("host");   // the link's afterwards
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("reason"); // the start of the refusal's line; empty: taken
    QTest::addColumn<bool>("away");      // another tab shown and this one again before Enter
    // The plain texts of this table become QStrings when streamed into a row, matching the QString
    // columns.
    const struct
    {
        const char *name;
        const char *field;
        const char *typed;
        const char *host;
        int port;
        const char *reason;
    } rows[] = {
        {"an address", "lineEdit_ServerIP", "10.0.0.9", "10.0.0.9", 502, ""},
        {"leading zeros", "lineEdit_ServerIP", "192.168.001.010", "192.168.1.10", 502, ""},
        {"an address cut short", "lineEdit_ServerIP", "127.0.0", "192.168.1.200", 502,
         "Device IP: \"127.0.0\" is no complete IPv4 address."},
        {"no address", "lineEdit_ServerIP", "", "192.168.1.200", 502, "Device IP: "},
        {"a port", "spinBox_serverPort", "1502", "192.168.1.200", 1502, ""},
        {"a port with a separator", "spinBox_serverPort", "15,502", "192.168.1.200", 502,
         "Port: \"15,502\" holds a separator"},
        {"a port beyond 16 bits", "spinBox_serverPort", "65536", "192.168.1.200", 502,
         "Port: a whole number from 0 to 65535."},
    };
    // Each of the seven cases runs twice, straight to Enter and by way of another tab, which makes
    // 14 rows.
    for (const auto &row : rows)
        for (const bool away : {false, true})
            QTest::addRow("%s%s", row.name, away ? ", another tab and back" : "")
                << row.field << row.typed << row.host << row.port << row.reason << away;
}

// The Connection tab keeps every key typed, also while another tab of the panel is
// shown. The link (and so the project file and the next connection) takes a whole
// address or port only; Enter on any other text shows the refusal naming the field,
// and the link keeps what it had before the edit.
void TestProjectConnectionForm::typedLinkIsTakenOrRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, reason);
    QFETCH(bool, away);
    PanelFixture f;
    ConnectionSettings *settings = f.link()->tcpcomm()->connection();
    // The starting values are set explicitly because the refused rows expect exactly these back.
    settings->host = QStringLiteral("192.168.1.200");
    settings->port = 502;
    f.open();
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
    QWidget *edit = f.child<QWidget>(field.toLatin1().constData());
    // The address is a QLineEdit itself, while the port is a spin box that keeps its text in an
    // inner QLineEdit. Keys go to the outer widget; the text is read from the inner one.
    QLineEdit *text = qobject_cast<QLineEdit *>(edit) ? qobject_cast<QLineEdit *>(edit) : edit->findChild<QLineEdit *>();
    text->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, typed);
    // Holds for the refused texts too: "65536" and "15,502" must stand in full, so the spin box
    // may not drop keys as they are typed.
    QCOMPARE(text->text(), typed);
    if (away) {
        auto *tabs = f.child<QTabWidget>("tabWidget");
        // Tab 1 and then tab 0 again, by clicks on the tab bar as a user would make them. The text
        // is compared after each step, so a value reset while the field is hidden is noticed as
        // well.
        for (int index : {1, 0}) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(index).center());
            QCOMPARE(tabs->currentIndex(), index);
            QCOMPARE(text->text(), typed);
        }
        // Leaving the field by the tab is leaving it: a refusal may be said already.
        UserPrompt::clearRecorded();
        edit->setFocus();
    }
    QTest::keyClick(edit, Qt::Key_Return);
    const QList<UserPrompt::Record> boxes = UserPrompt::recorded();
    UserPrompt::stopRecording();
    QCOMPARE(settings->host, host);
    QCOMPARE(int(settings->port), port);
    if (reason.isEmpty()) {
        QCOMPARE(boxes.size(), 0);
        return;
    }
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().informativeText.startsWith(reason), qPrintable(boxes.first().informativeText));
}

namespace {

// The tab of the device's link, as the panel opens on it.
QWidget *linkPage(ConnectionForm &form)
{
    auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    // Null when the form has no tab widget; the caller checks for it.
    return tabs ? tabs->widget(0) : nullptr;
}

// What the panel keeps of the link, item by item: what the next connection and the
// project file take.
QStringList linkState(const ConnectionSettings &settings)
{
    // States are compared position by position, so the order must stay the same between calls. A
    // setting left out of this list would make a field that writes it look as if its text had been
    // lost.
    return {settings.host, settings.deviceName, QString::fromLatin1(settings.modemId.toHex()),
            QString::number(settings.flag0), QString::number(settings.port),
            QString::number(settings.modemServerPort), QString::number(settings.flag1)};
}

// The ways a field of the tab is left: the tab has no OK of its own.
const FieldWalk::Leave LinkLeaves[] = {FieldWalk::Leave::Tab, FieldWalk::Leave::OtherTab, FieldWalk::Leave::Return};

} // namespace

void TestProjectConnectionForm::everyLinkFieldTakesWhatIsTypedOrRefusesIt_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("leave");
    // This form lives only while the rows are made, so a row carries the field's path, not its
    // pointer, and the test finds the widget again in a form of its own.
    PanelFixture f;
    f.open();
    QWidget *page = linkPage(*f.form);
    QVERIFY(page);
    const QList<QWidget *> fields = FieldWalk::editableFields(*page);
    QVERIFY(!fields.isEmpty());
    // One row for each field, probe and way of leaving. The row name shows only the first 12
    // characters of a probe; the column holds it whole.
    for (QWidget *field : fields)
        for (const QString &typed : FieldWalk::probesOf(field))
            for (const FieldWalk::Leave how : LinkLeaves)
                QTest::addRow("%s, %s, %s", qPrintable(FieldWalk::shortPath(FieldWalk::pathOf(f.form.get(), field))),
                              qPrintable(typed.left(12)), FieldWalk::leaveName(how))
                    << FieldWalk::pathOf(f.form.get(), field) << typed << int(how);
}

// Every field of the link's tab, found by its type whatever its name, typed its bounds
// and past them, a separator, a typo, long texts, and left as a user leaves it: the
// field keeps every key, and either the link holds the value typed (in one of its
// items, the others as they were) or the refusal box names it and the link is as it was.
void TestProjectConnectionForm::everyLinkFieldTakesWhatIsTypedOrRefusesIt()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, leave);
    PanelFixture f;
    ConnectionSettings *settings = f.link()->tcpcomm()->connection();
    settings->host = QStringLiteral("192.168.1.200");
    settings->port = 502;
    f.open();
    f.form->show();
    // Focus moves between fields only in an active window, and leaving a field by Tab depends on
    // that.
    QApplication::setActiveWindow(f.form.get());
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QWidget *widget = FieldWalk::atPath(f.form.get(), field);
    QVERIFY(widget);
    FieldWalk::bringForward(f.form.get(), widget);
    // Taken after open(), so that anything written while the form fills itself is not mistaken for
    // the result of typing.
    const QStringList before = linkState(*settings);
    const QString shownBefore = FieldWalk::textOf(widget);
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
    FieldWalk::typeInto(widget, typed);
    FieldWalk::leave(f.form.get(), widget, FieldWalk::Leave(leave));
    const QList<UserPrompt::Record> boxes = UserPrompt::recorded();
    UserPrompt::stopRecording();
    const QStringList after = linkState(*settings);
    // Required whether the text is taken or refused: a refusal must leave it in the field to be
    // corrected.
    QCOMPARE(FieldWalk::textOf(widget), typed);
    // A box means refusal: exactly one, and no item of the link changed.
    if (!boxes.isEmpty()) {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(after, before);
        return;
    }
    QStringList changed;
    for (int i = 0; i < after.size(); ++i)
        if (after.at(i) != before.at(i))
            changed << after.at(i);
    // No box and no change is right only if the typed value is the one already shown, as when 502
    // is typed over 502.
    if (changed.isEmpty()) {
        QVERIFY2(FieldWalk::sameValue(typed, shownBefore, false),
                 qPrintable(QStringLiteral("\"%1\" taken, but the link holds nothing of it").arg(typed.left(40))));
        return;
    }
    QCOMPARE(changed.size(), 1);
    QVERIFY2(FieldWalk::sameValue(changed.first(), typed, false),
             qPrintable(QStringLiteral("the link holds \"%1\" for \"%2\"").arg(changed.first(), typed.left(40))));
}

void TestProjectConnectionForm::loginState()
{
    PanelFixture f;
    f.open();
    QCOMPARE(f.text("label_loginState"), QStringLiteral("Logged Out of Device..."));
    // Kept as an image of its own, because the label shows another pixmap after the login.
    const QImage loggedOut = f.child<QLabel>("label_loginIcon")->pixmap()->toImage();
    QVERIFY(!loggedOut.isNull());
    emit f.core->loginChanged(true);
    QCOMPARE(f.text("label_loginState"), QStringLiteral("Logged Into Device ..."));
    const QImage loggedIn = f.child<QLabel>("label_loginIcon")->pixmap()->toImage();
    QVERIFY(!loggedIn.isNull());
    QVERIFY(loggedIn != loggedOut);
    // The control's name is the failure message, so a failing loop tells which of the four was
    // wrong.
    for (const char *name : {"pushButton_reset", "pushButton_apply", "pushButton_upload", "groupBox_enablePwdLogin"})
        QVERIFY2(f.enabled(name), name);
    emit f.core->loginChanged(false);
    QCOMPARE(f.text("label_loginState"), QStringLiteral("Logged Out of Device..."));
    for (const char *name : {"pushButton_reset", "pushButton_apply", "pushButton_upload", "groupBox_enablePwdLogin"})
        QVERIFY2(!f.enabled(name), name);
}

void TestProjectConnectionForm::disconnectionTurnsControlsOff()
{
    PanelFixture f;
    // The full product has GSM and Wi-Fi sections. With the plain one those groups are off from
    // the start, and the checks below would prove nothing about the disconnection.
    f.receiveParameters(PanelFixture::parameterFile(PanelFixture::FullProduct));
    f.open();
    emit f.link()->connected();
    emit f.core->loginChanged(true);
    // The test sends no loginChanged(false); the disconnection alone has to turn off the login's
    // controls too.
    emit f.link()->disconnected();
    for (const char *name : {"pushButton_reset", "pushButton_apply", "pushButton_upload", "groupBox_enablePwdLogin",
                             "pushButton_getparams", "groupBox_device", "groupBox_ethernet", "groupBox_gsm",
                             "groupBox_wifi"})
        QVERIFY2(!f.enabled(name), name);
}

void TestProjectConnectionForm::tcpLogin_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<quint32>("password");
    QTest::newRow("largest") << "4294967295" << 4294967295u;
    // The last digit would pass 4294967295, the largest 32-bit value, so the field drops that key
    // and 429496729 is left to be sent.
    QTest::newRow("one more cannot be typed") << "4294967296" << 429496729u;
    QTest::newRow("empty") << "" << 0u;
}

void TestProjectConnectionForm::tcpLogin()
{
    QFETCH(QString, typed);
    QFETCH(quint32, password);
    PanelFixture f;
    StandInDevice device;
    QByteArray file = PanelFixture::parameterFile(PanelFixture::FullProduct);
    // The little-endian 32-bit number at byte 64 is the record's login value. Zero means no
    // password, which lets the project log in by itself after connecting.
    qToLittleEndian(quint32(0), reinterpret_cast<uchar *>(file.data()) + 64);
    device.files[0] = file;
    QVERIFY(f.connectTcp(device));
    QTRY_VERIFY(f.core->projectTree()->loggedIn);
    // The device's record asks for a login from now on.
    qToLittleEndian(quint32(99), reinterpret_cast<uchar *>(f.core->projectTree()->plcParameters.header) + 64);
    f.open();
    QTest::keyClicks(f.child<QLineEdit>("lineEdit_loginPwd"), typed);
    // Frames from connecting are dropped, so the count below covers the click alone.
    device.frames.clear();
    QTest::mouseClick(f.child<QPushButton>("pushButton_login"), Qt::LeftButton);
    QTRY_COMPARE(device.framesWith(20).size(), 1);
    // Over TCP the frame carries a number computed from the typed password and the record's login
    // value, here 99. An empty field counts as password 0.
    QCOMPARE(StandInDevice::getU32(device.framesWith(20).first().payload, 0), TcpLoginValue::compute(password, 99));
    // The typed password does not stay in the field.
    QCOMPARE(f.text("lineEdit_loginPwd"), QString());
}

void TestProjectConnectionForm::usbLoginSendsThePassword()
{
    PanelFixture f;
    SerialStandIn device;
    QByteArray file = PanelFixture::parameterFile(PanelFixture::FullProduct);
    qToLittleEndian(quint32(99), reinterpret_cast<uchar *>(file.data()) + 64);
    device.files.insert(0, file);
    QVERIFY(f.connectUsb(device));
    // The record must have arrived before the click, since no login is sent without one.
    QTRY_VERIFY(!f.core->projectTree()->plcParameters.isEmpty());
    f.open();
    // The password group is usable while logged in (to log in again after a change).
    emit f.core->loginChanged(true);
    QTest::keyClicks(f.child<QLineEdit>("lineEdit_loginPwd"), QStringLiteral("1234"));
    QTest::mouseClick(f.child<QPushButton>("pushButton_login"), Qt::LeftButton);
    // Over USB the typed digits go out as they are in a text command, with no computed value. The
    // list may hold other commands, hence the search.
    QTRY_VERIFY(device.commands.contains(QStringLiteral("AT+LOGIN=1234")));
}

void TestProjectConnectionForm::loginNeedsARecord()
{
    PanelFixture f;
    StandInDevice device;
    // The device accepts the connection but answers no request, so the project stays without a
    // record.
    device.answerRequests = false;
    QVERIFY(f.connectTcp(device));
    f.open();
    device.frames.clear();
    QTest::mouseClick(f.child<QPushButton>("pushButton_login"), Qt::LeftButton);
    // Something that must not happen cannot be waited for, so the event loop gets 50 ms in which a
    // wrongly sent frame would arrive.
    QTest::qWait(50);
    QVERIFY(device.framesWith(20).isEmpty());
}

void TestProjectConnectionForm::rebindingClearsTheParameters()
{
    PanelFixture f;
    QByteArray withPassword = PanelFixture::parameterFile(PanelFixture::FullProduct);
    // A login value other than zero is what ticks the password group below.
    qToLittleEndian(quint32(77), reinterpret_cast<uchar *>(withPassword.data()) + 64);
    f.receiveParameters(withPassword);
    f.open();
    f.child<QLineEdit>("lineEdit_loginPwd")->setText(QStringLiteral("1234"));
    QCOMPARE(f.text("lineEdit_localip1"), QStringLiteral("10.0.0.5"));
    QVERIFY(f.child<QGroupBox>("groupBox_enablePwdLogin")->isChecked());

    // A project whose device has not been read yet shows nothing of the first.
    LumaflwProjectCore second(f.dir.filePath(QStringLiteral("q.kvopro")));
    // The second project is declared after the fixture and so destroyed before the form; by then
    // the form is bound to the first one again.
    f.form->setProject(&second);
    for (const char *name : {"label_firmware", "label_serial", "lineEdit_localip0", "lineEdit_localip1", "lineEdit_mac1",
                             "lineEdit_apn", "lineEdit_gsmpwd", "lineEdit_wifiSsid", "lineEdit_wifiPwd",
                             "lineEdit_wifiPwd_hotspot", "lineEdit_wifi_hotspot_localIP", "lineEdit_loginPwd"})
        QVERIFY2(f.text(name).isEmpty(), name);
    // The full product's file shows 4096 here and ticks DHCP, so zero and an empty box mean that
    // the old values were really cleared.
    QCOMPARE(f.child<QSpinBox>("spinBox_usedMemo")->value(), 0);
    QVERIFY(!f.child<QCheckBox>("checkBox_dhcp")->isChecked());
    QVERIFY(!f.child<QGroupBox>("groupBox_enablePwdLogin")->isChecked());
    for (const char *name : {"pushButton_apply", "groupBox_device", "groupBox_ethernet", "groupBox_gsm", "groupBox_wifi"})
        QVERIFY2(!f.enabled(name), name);

    // Bound again to the first, its record shows again.
    f.form->setProject(f.core.get());
    // The form was emptied in between, so this text can only come from the record the first
    // project still holds.
    QCOMPARE(f.text("lineEdit_localip1"), QStringLiteral("10.0.0.5"));
    QVERIFY(f.child<QGroupBox>("groupBox_enablePwdLogin")->isChecked());
}

void TestProjectConnectionForm::passwordTickFollowsTheLoginValue_data()
{
    QTest::addColumn<QList<quint32>>("loginValues"); // one parameter file after the other
    QTest::addColumn<bool>("ticked");
    QTest::newRow("no record") << QList<quint32>{} << false;
    QTest::newRow("no password") << QList<quint32>{0} << false;
    // Only the top bit is set. Read as a signed number it is negative, so a test for "greater than
    // zero" would miss this password; the rule is "not zero".
    QTest::newRow("password") << QList<quint32>{0x80000000u} << true;
    // The last file decides: 5 ticks the box and the 0 after it must untick it again.
    QTest::newRow("password removed") << QList<quint32>{5, 0} << false;
    QTest::newRow("password set") << QList<quint32>{0, 5} << true;
}

void TestProjectConnectionForm::passwordTickFollowsTheLoginValue()
{
    QFETCH(QList<quint32>, loginValues);
    QFETCH(bool, ticked);
    PanelFixture f;
    // Opened before any file arrives, so each record has to update a form already on show.
    f.open();
    // The password group is off while logged out; with the login made first, the field's state
    // below can follow the tick.
    emit f.core->loginChanged(true);
    for (quint32 value : loginValues) {
        QByteArray file = PanelFixture::parameterFile(PanelFixture::PlainProduct);
        qToLittleEndian(value, reinterpret_cast<uchar *>(file.data()) + 64);
        f.receiveParameters(file);
    }
    QCOMPARE(f.child<QGroupBox>("groupBox_enablePwdLogin")->isChecked(), ticked);
    QCOMPARE(f.child<QLineEdit>("lineEdit_loginPwd")->isEnabled(), ticked);
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestProjectConnectionForm)
#include "tst_project_connectionform.moc"
