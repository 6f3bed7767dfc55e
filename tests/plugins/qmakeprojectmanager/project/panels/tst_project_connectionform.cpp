#include "panelfixture.h"

#include "comm/tcploginvalue.h"

#include <QSignalSpy>

class TestProjectConnectionForm : public QObject
{
    Q_OBJECT

private slots:
    void readWaitsForTheLink();
    void presentRecordFillsTheForm();
    void linkSettingsReachTheProject_data();
    void linkSettingsReachTheProject();
    void loginState();
    void disconnectionTurnsControlsOff();
    void tcpLogin_data();
    void tcpLogin();
    void usbLoginSendsThePassword();
    void loginNeedsARecord();
};

void TestProjectConnectionForm::readWaitsForTheLink()
{
    PanelFixture f;
    f.open();
    QVERIFY(!f.enabled("pushButton_getparams"));
    QVERIFY(!f.enabled("pushButton_apply"));
    QCOMPARE(f.text("lineEdit_ServerIP"), f.link()->tcpcomm()->connection()->host);
    QCOMPARE(f.child<QTabWidget>("tabWidget")->currentIndex(), 0);
    emit f.link()->connected();
    QVERIFY(f.enabled("pushButton_getparams"));
}

void TestProjectConnectionForm::presentRecordFillsTheForm()
{
    PanelFixture f;
    f.receiveParameters(PanelFixture::parameterFile(PanelFixture::PlainProduct, 17, 30));
    f.open();
    QCOMPARE(f.text("label_firmware"), QStringLiteral("17.30"));
    QVERIFY(f.enabled("pushButton_apply"));
    QVERIFY(f.enabled("pushButton_getparams"));
    QVERIFY(f.enabled("groupBox_device"));
}

void TestProjectConnectionForm::linkSettingsReachTheProject_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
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

void TestProjectConnectionForm::loginState()
{
    PanelFixture f;
    f.open();
    QCOMPARE(f.text("label_loginState"), QStringLiteral("Logged Out of Device..."));
    emit f.core->loginChanged(true);
    QCOMPARE(f.text("label_loginState"), QStringLiteral("Logged Into Device ..."));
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
    f.receiveParameters(PanelFixture::parameterFile(PanelFixture::FullProduct));
    f.open();
    emit f.link()->connected();
    emit f.core->loginChanged(true);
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
    qToLittleEndian(quint32(0), reinterpret_cast<uchar *>(file.data()) + 64);
    device.files[0] = file;
    QVERIFY(f.connectTcp(device));
    QTRY_VERIFY(f.core->projectTree()->loggedIn);
    // The device's record asks for a login from now on.
    qToLittleEndian(quint32(99), reinterpret_cast<uchar *>(f.core->projectTree()->plcParameters.header) + 64);
    f.open();
    QTest::keyClicks(f.child<QLineEdit>("lineEdit_loginPwd"), typed);
    device.frames.clear();
    QTest::mouseClick(f.child<QPushButton>("pushButton_login"), Qt::LeftButton);
    QTRY_COMPARE(device.framesWith(20).size(), 1);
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
    QTRY_VERIFY(!f.core->projectTree()->plcParameters.isEmpty());
    f.open();
    // The password group is usable while logged in (to log in again after a change).
    emit f.core->loginChanged(true);
    QTest::keyClicks(f.child<QLineEdit>("lineEdit_loginPwd"), QStringLiteral("1234"));
    QTest::mouseClick(f.child<QPushButton>("pushButton_login"), Qt::LeftButton);
    QTRY_VERIFY(device.commands.contains(QStringLiteral("AT+LOGIN=1234")));
}

void TestProjectConnectionForm::loginNeedsARecord()
{
    PanelFixture f;
    StandInDevice device;
    device.answerRequests = false;
    QVERIFY(f.connectTcp(device));
    f.open();
    device.frames.clear();
    QTest::mouseClick(f.child<QPushButton>("pushButton_login"), Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(device.framesWith(20).isEmpty());
}

QTEST_MAIN(TestProjectConnectionForm)
#include "tst_project_connectionform.moc"
