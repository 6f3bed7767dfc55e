#include "fieldwalk.h"
#include "panelfixture.h"
#include "typing.h"

#include "model/deviceconfigreader.h"

#include <QApplication>
#include <QKeyEvent>

namespace {
constexpr int Gsm = 324;
constexpr int Wifi = 324 + 136 + 16 + 52;

quint32 u32At(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + offset);
}
} // namespace

namespace {
// The panel on the tab of the device's parameters, as the user opens it.
void openParameterTab(ConnectionForm &form)
{
    auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);
    tabs->setCurrentWidget(form.findChild<QWidget *>(QStringLiteral("tab_3")));
}

// The fields of the device's parameters, as the panel shows them for a device that has
// every section: as received (Wi-Fi client with DHCP), or with the hotspot chosen and
// DHCP unticked.
void showOtherFields(ConnectionForm &form)
{
    for (const char *name : {"radioButton_wifiModeHotspot", "checkBox_wifi_DHCP", "checkBox_dhcp"})
        if (auto *button = form.findChild<QAbstractButton *>(QLatin1String(name)))
            QTest::mouseClick(button, Qt::LeftButton);
}

// The panel open on the received file, with the field emptied for the user's keys.
QLineEdit *emptiedField(PanelFixture &f, const QByteArray &file, const QString &field)
{
    f.receiveParameters(file);
    f.open();
    UserPrompt::clearRecorded();
    auto *edit = f.child<QLineEdit>(field.toLatin1().constData());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    return edit;
}

QList<QWidget *> parameterFields(ConnectionForm &form)
{
    QList<QWidget *> fields;
    for (const char *group : {"groupBox_device", "groupBox_ethernet", "groupBox_other", "groupBox_gsm", "groupBox_wifi"})
        if (auto *box = form.findChild<QGroupBox *>(QLatin1String(group)))
            fields << FieldWalk::editableFields(*box);
    return fields;
}

} // namespace

class TestProjectDeviceParams : public QObject
{
    Q_OBJECT

private slots:
    void everyFieldShown();
    void applyWritesBackInPlace();
    void editedFieldsAtTheirOffsets();
    void wifiModes_data();
    void wifiModes();
    void leaseTimeLimits_data();
    void leaseTimeLimits();
    void deviceClock();
    void absentSectionsStayOff();
    void incompleteAddressIsRefused();
    void typedTextIsWrittenOrRefused_data();
    void typedTextIsWrittenOrRefused();
    void longTextIsCut_data();
    void longTextIsCut();
    void noReplyWarns();
    void macText();
    void everyFieldWritesWhatIsTypedOrRefusesIt_data();
    void everyFieldWritesWhatIsTypedOrRefusesIt();
};

void TestProjectDeviceParams::everyFieldShown()
{
    PanelFixture f;
    f.receiveParameters(PanelFixture::parameterFile(PanelFixture::FullProduct));
    f.open();
    QCOMPARE(f.text("label_firmware"), QStringLiteral("18.02"));
    QCOMPARE(f.text("label_code"), DeviceConfigReader::instance()->getDeviceNameByID(PanelFixture::FullProduct));
    QCOMPARE(f.text("label_pcb"), QStringLiteral("4"));
    QCOMPARE(f.text("label_error"), QStringLiteral("7"));
    QCOMPARE(f.text("label_csq"), QStringLiteral("21"));
    QCOMPARE(f.text("label_serial"), QStringLiteral("123456"));
    QCOMPARE(f.text("lineEdit_configPort"), QStringLiteral("502"));
    QCOMPARE(f.text("lineEdit_tofset"), QStringLiteral("3"));
    QVERIFY(f.child<QCheckBox>("checkBox_dhcp")->isChecked());
    QCOMPARE(f.text("lineEdit_mac0"), QStringLiteral("00:00:1A:2B:3C:4D"));
    QCOMPARE(f.text("lineEdit_localip0"), QStringLiteral("192.168.1.10"));
    QCOMPARE(f.text("lineEdit_netmask0"), QStringLiteral("255.255.255.0"));
    QCOMPARE(f.text("lineEdit_gateway0"), QStringLiteral("192.168.1.1"));
    QCOMPARE(f.child<QSpinBox>("spinBox_powResetCnt")->value(), 42);
    QCOMPARE(f.child<QSpinBox>("spinBox_usedMemo")->value(), 4096);
    QCOMPARE(f.text("lineEdit_gsmname"), QStringLiteral("gsmuser"));
    QCOMPARE(f.text("lineEdit_gsmpwd"), QStringLiteral("gsmsecret"));
    QCOMPARE(f.text("lineEdit_apn"), QStringLiteral("internet.example"));
    QCOMPARE(f.text("lineEdit_localip1"), QStringLiteral("10.0.0.5"));
    QCOMPARE(f.text("lineEdit_mac1"), QStringLiteral("00:00:00:AA:BB:CC"));
    QCOMPARE(f.text("lineEdit_netmask1"), QStringLiteral("255.255.0.0"));
    QCOMPARE(f.text("lineEdit_gateway1"), QStringLiteral("10.0.0.1"));
    QVERIFY(f.child<QRadioButton>("radioButton_wifiModeClient")->isChecked());
    QCOMPARE(f.text("lineEdit_wifiSsid"), QStringLiteral("plantnet"));
    QCOMPARE(f.text("lineEdit_wifiPwd"), QStringLiteral("clientpass"));
    QCOMPARE(f.text("lineEdit_wifi_localip"), QStringLiteral("192.168.10.2"));
    QCOMPARE(f.text("lineEdit_wifi_gateway"), QStringLiteral("192.168.10.1"));
    QCOMPARE(f.text("lineEdit_wifi_DNS1"), QStringLiteral("1.1.1.1"));
    QCOMPARE(f.text("lineEdit_wifi_DNS2"), QStringLiteral("1.0.0.1"));
    QVERIFY(f.child<QCheckBox>("checkBox_wifi_DHCP")->isChecked());
    QVERIFY(!f.enabled("groupBox_wifi_StaticConf"));
    QCOMPARE(f.text("lineEdit_wifiSsid_hotspot"), QStringLiteral("hotnet"));
    QCOMPARE(f.text("lineEdit_wifiPwd_hotspot"), QStringLiteral("hotpass"));
    QCOMPARE(f.child<QComboBox>("comboBox_wifi_hotspot_Country")->currentText(), QStringLiteral("GB"));
    QCOMPARE(f.text("lineEdit_wifi_hotspot_localIP"), QStringLiteral("192.168.2.1"));
    QCOMPARE(f.text("lineEdit_wifi_hotspot_dhcpStartIP"), QStringLiteral("192.168.2.2"));
    QCOMPARE(f.text("lineEdit_wifi_hotspot_dhcpEndIP"), QStringLiteral("192.168.2.250"));
    QCOMPARE(f.text("lineEdit_wifi_hotspot_DNS1"), QStringLiteral("8.8.8.8"));
    QCOMPARE(f.text("lineEdit_wifi_hotspot_DNS2"), QStringLiteral("8.8.4.4"));
    QCOMPARE(f.child<QSpinBox>("spinBox_wifi_hotspot_LeaseTime")->value(), 360000);
    // Passwords are shown only while they are edited.
    QCOMPARE(f.child<QLineEdit>("lineEdit_wifiPwd")->echoMode(), QLineEdit::PasswordEchoOnEdit);
    QCOMPARE(f.child<QLineEdit>("lineEdit_wifiPwd_hotspot")->echoMode(), QLineEdit::PasswordEchoOnEdit);
    QVERIFY(f.enabled("pushButton_apply"));
    QVERIFY(f.enabled("groupBox_gsm"));
    QVERIFY(f.enabled("groupBox_wifi"));
}

void TestProjectDeviceParams::applyWritesBackInPlace()
{
    PanelFixture f;
    StandInDevice device;
    const QByteArray file = PanelFixture::parameterFile(PanelFixture::FullProduct);
    device.files[0] = file;
    QVERIFY(f.connectTcp(device));
    QTRY_VERIFY(!f.core->projectTree()->plcParameters.isEmpty());
    f.open();
    QTest::mouseClick(f.child<QPushButton>("pushButton_apply"), Qt::LeftButton);
    // Sent, then read back, then shown again.
    // Sent in chunks: compared once all have arrived.
    QTRY_COMPARE(device.received.value(0).size(), file.size());
    QCOMPARE(device.received.value(0), file);
    QTRY_COMPARE(f.text("label_firmware"), QStringLiteral("18.02"));
}

void TestProjectDeviceParams::editedFieldsAtTheirOffsets()
{
    PanelFixture f;
    StandInDevice device;
    const QByteArray file = PanelFixture::parameterFile(PanelFixture::FullProduct);
    device.files[0] = file;
    QVERIFY(f.connectTcp(device));
    QTRY_VERIFY(!f.core->projectTree()->plcParameters.isEmpty());
    f.open();
    f.child<QLineEdit>("lineEdit_localip0")->setText(QStringLiteral("10.1.2.3"));
    f.child<QLineEdit>("lineEdit_configPort")->setText(QStringLiteral("1502"));
    f.child<QCheckBox>("checkBox_dhcp")->setChecked(false);
    f.child<QLineEdit>("lineEdit_apn")->setText(QStringLiteral("apn"));
    f.child<QRadioButton>("radioButton_wifiModeHotspot")->setChecked(true);
    f.child<QComboBox>("comboBox_wifi_hotspot_Country")->setCurrentIndex(2);
    QTest::mouseClick(f.child<QPushButton>("pushButton_apply"), Qt::LeftButton);
    QTRY_COMPARE(device.received.value(0).size(), file.size());
    QByteArray expected = file;
    uchar *b = reinterpret_cast<uchar *>(expected.data());
    qToLittleEndian(quint16(1502), b);
    qToLittleEndian(quint16(0), b + 12);
    qToBigEndian(quint32(0x0A010203), b + 40);
    std::memcpy(b + Gsm + 72, "apn", 4);
    qToLittleEndian(quint32(2), b + Wifi + 60);
    std::memcpy(b + Wifi + 64, "TR", 3);
    QCOMPARE(device.received.value(0).toHex(), expected.toHex());
}

void TestProjectDeviceParams::wifiModes_data()
{
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<quint32>("written");
    QTest::newRow("client") << 0u << "radioButton_wifiModeClient" << 0u;
    QTest::newRow("hotspot") << 2u << "radioButton_wifiModeHotspot" << 2u;
    QTest::newRow("1 is disabled") << 1u << "radioButton_wifiModeDisabled" << 3u;
}

void TestProjectDeviceParams::wifiModes()
{
    QFETCH(quint32, stored);
    QFETCH(QString, shown);
    QFETCH(quint32, written);
    PanelFixture f;
    QByteArray file = PanelFixture::parameterFile(PanelFixture::FullProduct);
    qToLittleEndian(stored, reinterpret_cast<uchar *>(file.data()) + Wifi + 60);
    f.receiveParameters(file);
    f.open();
    QVERIFY(f.child<QRadioButton>(qPrintable(shown))->isChecked());
    QCOMPARE(f.enabled("stackedWidget_wifiSettings"), written != 3);
    QTest::mouseClick(f.child<QPushButton>("pushButton_apply"), Qt::LeftButton);
    QCOMPARE(u32At(QByteArray(f.core->projectTree()->plcParameters.raw, f.core->projectTree()->plcParameters.length),
                   Wifi + 60),
             written);
}

void TestProjectDeviceParams::leaseTimeLimits_data()
{
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("above the spin box") << 1000000000u << 999999999;
    QTest::newRow("2^31") << 2147483648u << 0;
}

void TestProjectDeviceParams::leaseTimeLimits()
{
    QFETCH(quint32, stored);
    QFETCH(int, shown);
    PanelFixture f;
    QByteArray file = PanelFixture::parameterFile(PanelFixture::FullProduct);
    qToLittleEndian(stored, reinterpret_cast<uchar *>(file.data()) + Wifi + 88);
    f.receiveParameters(file);
    f.open();
    QCOMPARE(f.child<QSpinBox>("spinBox_wifi_hotspot_LeaseTime")->value(), shown);
}

void TestProjectDeviceParams::deviceClock()
{
    PanelFixture f;
    f.receiveParameters(PanelFixture::parameterFile(PanelFixture::PlainProduct));
    ConnectionForm *form = f.open();
    form->setClock([] { return qint64(1700000000); });
    const PlcParameterData &params = f.core->projectTree()->plcParameters;
    auto clock = [&] { return u32At(QByteArray(params.raw, params.length), 56); };
    QTest::mouseClick(f.child<QPushButton>("pushButton_apply"), Qt::LeftButton);
    QCOMPARE(clock(), 0u);
    form->onParamsReceived();
    f.child<QCheckBox>("checkBox_syncTime")->setChecked(true);
    f.child<QLineEdit>("lineEdit_tofset")->setText(QStringLiteral("3"));
    QTest::mouseClick(f.child<QPushButton>("pushButton_apply"), Qt::LeftButton);
    QCOMPARE(clock(), 1700000000u + 10800u);
}

void TestProjectDeviceParams::absentSectionsStayOff()
{
    PanelFixture f;
    f.core->projectTree()->mainDeviceCode = PanelFixture::PlainProduct;
    StandInDevice device;
    const QByteArray file = PanelFixture::parameterFile(PanelFixture::PlainProduct);
    device.files[0] = file;
    QVERIFY(f.connectTcp(device));
    QTRY_VERIFY(!f.core->projectTree()->plcParameters.isEmpty());
    f.open();
    QVERIFY(!f.enabled("groupBox_gsm"));
    QVERIFY(!f.enabled("groupBox_wifi"));
    QCOMPARE(f.text("lineEdit_localip1"), QStringLiteral("255.255.255.255"));
    QTest::mouseClick(f.child<QPushButton>("pushButton_apply"), Qt::LeftButton);
    QTRY_COMPARE(device.received.value(0).size(), file.size());
    QCOMPARE(device.received.value(0), file);
}

void TestProjectDeviceParams::incompleteAddressIsRefused()
{
    PanelFixture f;
    const QByteArray file = PanelFixture::parameterFile(PanelFixture::FullProduct);
    f.receiveParameters(file);
    f.open();
    UserPrompt::clearRecorded();
    f.child<QLineEdit>("lineEdit_gateway1")->setText(QStringLiteral("10.0."));
    QTest::mouseClick(f.child<QPushButton>("pushButton_apply"), Qt::LeftButton);
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QVERIFY2(UserPrompt::recorded().first().informativeText.contains(
                 QStringLiteral("Ethernet Port1, Gateway: \"10.0.\" is no complete IPv4 address.")),
             qPrintable(UserPrompt::recorded().first().informativeText));
    const PlcParameterData &params = f.core->projectTree()->plcParameters;
    QCOMPARE(QByteArray(params.raw, params.length), file);
    QVERIFY(f.enabled("pushButton_apply"));
    // Every key stays: the text typed is refused whole, never cut to another address.
    f.child<QLineEdit>("lineEdit_netmask0")->clear();
    QTest::keyClicks(f.child<QLineEdit>("lineEdit_netmask0"), QStringLiteral("8.8.8.888"));
    QCOMPARE(f.text("lineEdit_netmask0"), QStringLiteral("8.8.8.888"));
}

void TestProjectDeviceParams::typedTextIsWrittenOrRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<int>("offset");     // where the value is written, big-endian address or little-endian u16
    QTest::addColumn<quint32>("written"); // with an empty reason
    QTest::addColumn<QString>("reason");  // the start of the refusal's line
    QTest::newRow("config port, an address") << "lineEdit_configPort" << "10.0.0.7" << false << 0 << 0u
                                             << "Tcp Config Port: ";
    QTest::newRow("config port, 32 bits") << "lineEdit_configPort" << "4294967295" << false << 0 << 0u
                                          << "Tcp Config Port: a whole number from 0 to 65535.";
    QTest::newRow("config port, a separator") << "lineEdit_configPort" << "1,502" << false << 0 << 0u
                                              << "Tcp Config Port: \"1,502\" holds a separator";
    QTest::newRow("config port, pasted with a line break") << "lineEdit_configPort" << "1502\n" << true << 0 << 1502u
                                                          << QString();
    QTest::newRow("time offset, an address") << "lineEdit_tofset" << "10.0.0.7" << false << 0 << 0u
                                             << "Time Offset: ";
    QTest::newRow("time offset, 32 bits") << "lineEdit_tofset" << "4294967295" << false << 0 << 0u
                                          << "Time Offset: a whole number from -32768 to 32767.";
    QTest::newRow("address, leading zeros") << "lineEdit_localip0" << "192.168.001.010" << false << 40
                                            << 0xC0A8010Au << QString();
    QTest::newRow("address, pasted with blanks and a line break") << "lineEdit_localip0" << " 10.0.0.5 \r\n" << true
                                                                  << 40 << 0x0A000005u << QString();
    QTest::newRow("address, five parts") << "lineEdit_localip0" << "10.0.0.5.1" << false << 40 << 0u
                                         << "Ethernet Port0, Local IP: \"10.0.0.5.1\" is no complete IPv4 address.";
}

// What the user types or pastes stays in the field whole; Apply writes the value typed
// (leading zeros decimal, blanks and line breaks around it left out) or refuses it
// naming the field, and writes nothing.
void TestProjectDeviceParams::typedTextIsWrittenOrRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(int, offset);
    QFETCH(quint32, written);
    QFETCH(QString, reason);
    PanelFixture f;
    const QByteArray file = PanelFixture::parameterFile(PanelFixture::FullProduct);
    QLineEdit *edit = emptiedField(f, file, field);
    if (pasted)
        edit->insert(typed); // as a paste inserts it
    else
        QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), typed);
    QTest::mouseClick(f.child<QPushButton>("pushButton_apply"), Qt::LeftButton);
    const PlcParameterData &params = f.core->projectTree()->plcParameters;
    const QByteArray now(params.raw, params.length);
    if (!reason.isEmpty()) {
        QCOMPARE(UserPrompt::recorded().size(), 1);
        QVERIFY2(UserPrompt::recorded().first().informativeText.startsWith(reason),
                 qPrintable(UserPrompt::recorded().first().informativeText));
        QCOMPARE(now, file);
        return;
    }
    QCOMPARE(UserPrompt::recorded().size(), 0);
    const uchar *at = reinterpret_cast<const uchar *>(now.constData()) + offset;
    QCOMPARE(offset == 0 ? quint32(qFromLittleEndian<quint16>(at)) : qFromBigEndian<quint32>(at), written);
}

void TestProjectDeviceParams::longTextIsCut_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason"); // empty: stored as typed
    QTest::newRow("GSM name of 31 bytes") << "lineEdit_gsmname" << QString(31, QLatin1Char('n')) << QString();
    QTest::newRow("GSM name of 32 bytes") << "lineEdit_gsmname" << QString(30, QLatin1Char('n')) + QStringLiteral("\u00e9")
                                          << "GSM Name: at most 31 bytes of UTF-8 (this text takes 32).";
    QTest::newRow("GSM password of 40") << "lineEdit_gsmpwd" << QString(40, QLatin1Char('p'))
                                        << "GSM Password: at most 31 bytes of UTF-8 (this text takes 40).";
    QTest::newRow("APN of 64") << "lineEdit_apn" << QString(64, QLatin1Char('a'))
                               << "APN: at most 63 bytes of UTF-8 (this text takes 64).";
    QTest::newRow("Wi-Fi SSID of 23") << "lineEdit_wifiSsid" << QString(23, QLatin1Char('s')) << QString();
    QTest::newRow("Wi-Fi SSID of 24") << "lineEdit_wifiSsid" << QString(24, QLatin1Char('s'))
                                      << "Wi-Fi SSID: at most 23 bytes of UTF-8 (this text takes 24).";
    QTest::newRow("Wi-Fi password of 30") << "lineEdit_wifiPwd" << QString(30, QLatin1Char('w'))
                                          << "Wi-Fi Password: at most 23 bytes of UTF-8 (this text takes 30).";
    QTest::newRow("time offset with a thousands separator")
        << "lineEdit_tofset" << "1,000"
        << "Time Offset: \"1,000\" holds a separator (\",\"); write the digits together. Enter a whole number from "
           "-32768 to 32767.";
}

// A text longer than its field of the parameter record is refused naming the length,
// and nothing is written; one that fits is written whole with its zero byte.
void TestProjectDeviceParams::longTextIsCut()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    PanelFixture f;
    const QByteArray file = PanelFixture::parameterFile(PanelFixture::FullProduct);
    QLineEdit *edit = emptiedField(f, file, field);
    typeText(edit, typed);
    QCOMPARE(edit->text(), typed);
    QTest::mouseClick(f.child<QPushButton>("pushButton_apply"), Qt::LeftButton);
    const PlcParameterData &params = f.core->projectTree()->plcParameters;
    if (!reason.isEmpty()) {
        QCOMPARE(UserPrompt::recorded().size(), 1);
        QCOMPARE(UserPrompt::recorded().first().informativeText, reason);
        QCOMPARE(QByteArray(params.raw, params.length), file);
        return;
    }
    const char *written = field == QLatin1String("lineEdit_gsmname") ? params.gsmUserName : params.wifiClientSsid;
    QCOMPARE(QByteArray(written, typed.size() + 1), typed.toUtf8() + '\0');
}

void TestProjectDeviceParams::noReplyWarns()
{
    PanelFixture f;
    f.receiveParameters(PanelFixture::parameterFile(PanelFixture::FullProduct));
    ConnectionForm *form = f.open();
    form->setParamsWaitInterval(20);
    UserPrompt::clearRecorded();
    QTest::mouseClick(f.child<QPushButton>("pushButton_getparams"), Qt::LeftButton);
    QVERIFY(!f.enabled("pushButton_apply"));
    QCOMPARE(f.text("label_firmware"), QString());
    QTRY_COMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Error"));
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("Warning! : No reply from device\n"));
    QVERIFY(f.enabled("pushButton_apply"));
    // A late file is still shown.
    f.receiveParameters(PanelFixture::parameterFile(PanelFixture::FullProduct, 18, 7));
    QCOMPARE(f.text("label_firmware"), QStringLiteral("18.07"));
}

void TestProjectDeviceParams::macText()
{
    QCOMPARE(ConnectionForm::macToText(0x1A2B3C4D), QStringLiteral("00:00:1A:2B:3C:4D"));
    QCOMPARE(ConnectionForm::macToText(0), QStringLiteral("00:00:00:00:00:00"));
    QCOMPARE(ConnectionForm::macToText(0xFFFFFFFF), QStringLiteral("00:00:FF:FF:FF:FF"));
}

void TestProjectDeviceParams::everyFieldWritesWhatIsTypedOrRefusesIt_data()
{
    QTest::addColumn<bool>("others");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    for (const bool others : {false, true}) {
        PanelFixture f;
        f.receiveParameters(PanelFixture::parameterFile(PanelFixture::FullProduct));
        f.open();
        openParameterTab(*f.form);
        if (others)
            showOtherFields(*f.form);
        const QList<QWidget *> fields = parameterFields(*f.form);
        QVERIFY(!fields.isEmpty());
        for (QWidget *field : fields)
            for (const QString &typed : FieldWalk::probesOf(field))
                QTest::addRow("%s%s, %s", others ? "hotspot, " : "", qPrintable(field->objectName()),
                              qPrintable(typed.left(12)))
                    << others << field->objectName() << typed;
    }
}

// Every field of the panel, found by walking it, typed its bounds and past them, a
// separator, a typo and long texts: Apply either refuses with the box and writes nothing,
// or the parameter file holds the value as typed.
void TestProjectDeviceParams::everyFieldWritesWhatIsTypedOrRefusesIt()
{
    QFETCH(bool, others);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    PanelFixture f;
    const QByteArray file = PanelFixture::parameterFile(PanelFixture::FullProduct);
    f.receiveParameters(file);
    f.open();
    openParameterTab(*f.form);
    if (others)
        showOtherFields(*f.form);
    QWidget *target = nullptr;
    for (QWidget *widget : parameterFields(*f.form))
        if (widget->objectName() == field)
            target = widget;
    QVERIFY(target);
    UserPrompt::clearRecorded();
    FieldWalk::typeInto(target, typed);
    const QString shown = FieldWalk::textOf(target);
    QTest::mouseClick(f.child<QPushButton>("pushButton_apply"), Qt::LeftButton);
    const PlcParameterData &params = f.core->projectTree()->plcParameters;
    const QByteArray written(params.raw, params.length);
    if (!UserPrompt::recorded().isEmpty()) {
        QCOMPARE(written.toHex(' '), file.toHex(' '));
        return;
    }
    // A field whose validator or mask refuses a key no value can have shows what is
    // written; every other field keeps each key.
    const auto *edit = qobject_cast<QLineEdit *>(target);
    if (!edit || (!edit->validator() && edit->inputMask().isEmpty()))
        QCOMPARE(shown, typed);
    if (shown.isEmpty())
        return;
    QStringList tried;
    for (const QByteArray &bytes : FieldWalk::encodingsOf(shown, false)) {
        if (written.contains(bytes))
            return;
        tried << QString::fromLatin1(bytes.left(16).toHex(' '));
    }
    QFAIL(qPrintable(QStringLiteral("taken, but not written: ") + tried.join(QStringLiteral(" / "))));
}

QTEST_MAIN(TestProjectDeviceParams)
#include "tst_project_deviceparams.moc"
