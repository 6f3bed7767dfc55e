#include "fieldwalk.h"
#include "panelfixture.h"
#include "typing.h"

#include "iot/nattabledata.h"
#include "model/deviceconfigreader.h"

#include <QApplication>
#include <QGridLayout>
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

// The tab of the device's parameters.
QWidget *parameterPage(ConnectionForm &form)
{
    return form.findChild<QWidget *>(QStringLiteral("tab_3"));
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

// Every editable field of the parameter tab, found by its type wherever it sits.
QList<QWidget *> parameterFields(ConnectionForm &form)
{
    QWidget *page = parameterPage(form);
    return page ? FieldWalk::editableFields(*page) : QList<QWidget *>();
}

// The ways a field of a panel is left before Apply, which sits on the field's own tab.
const FieldWalk::Leave PanelLeaves[] = {FieldWalk::Leave::Tab, FieldWalk::Leave::OtherTab, FieldWalk::Leave::Return};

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
    void everyNatFieldSavesWhatIsTypedOrRefusesIt_data();
    void everyNatFieldSavesWhatIsTypedOrRefusesIt();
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
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed"); // null: the longest text the field takes
    QTest::addColumn<int>("leave");
    PanelFixture f;
    f.receiveParameters(PanelFixture::parameterFile(PanelFixture::FullProduct));
    f.open();
    openParameterTab(*f.form);
    QWidget *page = parameterPage(*f.form);
    QVERIFY(page);
    // Each field as the panel shows it, then each the user reaches with a choice of
    // the tab (a mode, a box unticked).
    QList<QPair<FieldWalk::Choice, QWidget *>> fields;
    for (QWidget *field : parameterFields(*f.form))
        fields.append({FieldWalk::Choice(), field});
    const auto reaching = FieldWalk::choicesReachingFields(page, [&f] { return parameterFields(*f.form); });
    for (const auto &choice : reaching)
        for (const QString &path : choice.second)
            fields.append({choice.first, FieldWalk::atPath(page, path)});
    QVERIFY(!fields.isEmpty());
    for (const auto &found : qAsConst(fields)) {
        QWidget *field = found.second;
        const QString path = FieldWalk::pathOf(f.form.get(), field);
        const QString choice = found.first.control.isEmpty() ? QString() : found.first.name() + QStringLiteral(": ");
        QStringList probes = FieldWalk::probesOf(field);
        auto *edit = qobject_cast<QLineEdit *>(field);
        if (edit && !edit->validator() && edit->inputMask().isEmpty())
            probes << QString();
        for (const QString &typed : qAsConst(probes))
            for (const FieldWalk::Leave how : PanelLeaves)
                QTest::addRow("%s%s, %s, %s", qPrintable(choice), qPrintable(FieldWalk::shortPath(path)),
                              typed.isNull() ? "the longest text taken" : qPrintable(typed.left(12)),
                              FieldWalk::leaveName(how))
                    << found.first.control << found.first.option << path << typed << int(how);
    }
}

namespace {

// The panel with the parameters received, the choice made, the text typed into the
// field and Apply clicked: the record written, or null when a box refused the text.
QByteArray applied(const QString &choice, int option, const QString &field, const QString &typed, QString *shown,
                   FieldWalk::Leave how = FieldWalk::Leave::Tab, QString *before = nullptr)
{
    PanelFixture f;
    f.receiveParameters(PanelFixture::parameterFile(PanelFixture::FullProduct));
    f.open();
    f.form->show();
    if (!QTest::qWaitForWindowActive(f.form.get()))
        qWarning("the panel is not active");
    openParameterTab(*f.form);
    if (!choice.isEmpty())
        FieldWalk::make(parameterPage(*f.form), {choice, option});
    QWidget *widget = FieldWalk::atPath(f.form.get(), field);
    if (!widget || !parameterFields(*f.form).contains(widget)) {
        qWarning("no field %s", qPrintable(field));
        return QByteArray();
    }
    FieldWalk::bringForward(f.form.get(), widget);
    UserPrompt::clearRecorded();
    if (before)
        *before = FieldWalk::textOf(widget);
    FieldWalk::typeInto(widget, typed);
    FieldWalk::leave(f.form.get(), widget, how);
    // What the field shows once left, on its tab again.
    *shown = FieldWalk::textOf(widget);
    UserPrompt::clearRecorded(); // a refusal said on leaving is said again by Apply
    QTest::mouseClick(f.child<QPushButton>("pushButton_apply"), Qt::LeftButton);
    if (!UserPrompt::recorded().isEmpty())
        return QByteArray();
    const PlcParameterData &params = f.core->projectTree()->plcParameters;
    return QByteArray(params.raw, params.length);
}

} // namespace

// Every field of the panel's parameter tab, found by its type whatever its name, also
// those a choice of the tab reaches (made as the user makes it), typed its bounds and
// past them, a separator, a typo, long texts and the longest text it takes: Apply
// either refuses with the box and writes nothing, or the parameter file is the one
// received with the value as typed in one place (the field's own bytes).
void TestProjectDeviceParams::everyFieldWritesWhatIsTypedOrRefusesIt()
{
    QFETCH(QString, choice);
    QFETCH(int, option);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, leave);
    const QByteArray file = PanelFixture::parameterFile(PanelFixture::FullProduct);
    QString text = typed;
    if (typed.isNull()) {
        // The longest text of one character the field takes, as Apply tells it.
        int taken = 0;
        int refused = 301;
        while (refused - taken > 1) {
            const int length = (taken + refused) / 2;
            QString shown;
            if (applied(choice, option, field, QString(length, QLatin1Char('w')), &shown).isEmpty())
                refused = length;
            else
                taken = length;
        }
        if (taken == 0)
            QSKIP("the field takes no text of that character");
        text = QString(taken, QLatin1Char('w'));
    }
    QString shown;
    QString shownBefore;
    // The choice alone: what the file holds before the value is typed.
    PanelFixture f;
    f.receiveParameters(file);
    f.open();
    openParameterTab(*f.form);
    if (!choice.isEmpty())
        FieldWalk::make(parameterPage(*f.form), {choice, option});
    UserPrompt::clearRecorded();
    QTest::mouseClick(f.child<QPushButton>("pushButton_apply"), Qt::LeftButton);
    const QByteArray before = QByteArray(f.core->projectTree()->plcParameters.raw, f.core->projectTree()->plcParameters.length);
    const bool beforeRefused = !UserPrompt::recorded().isEmpty();
    const QByteArray written = applied(choice, option, field, text, &shown, FieldWalk::Leave(leave), &shownBefore);
    if (written.isEmpty()) {
        // Refused: nothing written (the panel's record is the one received).
        QCOMPARE(UserPrompt::recorded().size(), 1);
        return;
    }
    // Taken: the field keeps every key typed, however it was left, and the value typed
    // is what is written.
    QCOMPARE(shown, text);
    if (shown.isEmpty())
        return;
    if (beforeRefused) {
        // The choice alone leaves a field the panel refuses: the value is looked for.
        for (const QByteArray &bytes : FieldWalk::encodingsOf(shown, false))
            if (written.contains(bytes))
                return;
        QFAIL("taken, but not written");
    }
    QString changed;
    QVERIFY2(FieldWalk::writtenInPlace(before, written, shown, false, &changed, shownBefore),
             qPrintable(QStringLiteral("\"%1\" is not written in one place: %2").arg(shown.left(40), changed)));
}

void TestProjectDeviceParams::everyNatFieldSavesWhatIsTypedOrRefusesIt_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("leave");
    PanelFixture f;
    f.open();
    QWidget *rules = f.child<QWidget>("widget_NAT_settings");
    const QList<QWidget *> fields = FieldWalk::editableFields(*rules);
    QVERIFY(!fields.isEmpty());
    // Every way of leaving is tried on the first rule's fields; the rules are rows of one
    // making, so the others are left with Tab.
    for (int i = 0; i < fields.size(); ++i)
        for (const QString &typed : FieldWalk::probesOf(fields.at(i)))
            for (const FieldWalk::Leave how : PanelLeaves) {
                if (i >= 3 && how != FieldWalk::Leave::Tab)
                    continue;
                QTest::addRow("%s, %s, %s", qPrintable(FieldWalk::pathOf(rules, fields.at(i))),
                              qPrintable(typed.left(12)), FieldWalk::leaveName(how))
                    << FieldWalk::pathOf(rules, fields.at(i)) << typed << int(how);
            }
}

// Every field of the forwarding rules, found by its type (the rows are made in code,
// without names): its rule filled with a port and an address and switched on, then the
// probe typed, the field left as a user leaves it and the rules saved: the box and the
// rules as they were, or the rules' section is the one before with the value as typed
// in one place.
void TestProjectDeviceParams::everyNatFieldSavesWhatIsTypedOrRefusesIt()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, leave);
    PanelFixture f;
    f.open();
    f.form->show();
    QApplication::setActiveWindow(f.form.get());
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QWidget *rules = f.child<QWidget>("widget_NAT_settings");
    QWidget *target = FieldWalk::atPath(rules, field);
    QVERIFY(target);
    FieldWalk::bringForward(f.form.get(), target);
    auto *grid = qobject_cast<QGridLayout *>(rules->layout());
    QVERIFY(grid);
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(target), &row, &column, &rows, &columns);
    // The rule's fields: a port, an address, a port, each as its validator reads it;
    // the rule switched on, so that the device's section holds it.
    for (int c = 0; c < grid->columnCount(); ++c) {
        QLayoutItem *item = grid->itemAtPosition(row, c);
        if (auto *on = item ? qobject_cast<QCheckBox *>(item->widget()) : nullptr) {
            if (!on->isChecked())
                QTest::mouseClick(on, Qt::LeftButton, Qt::NoModifier, QPoint(4, on->height() / 2));
            QVERIFY(on->isChecked());
            continue;
        }
        auto *edit = item ? qobject_cast<QLineEdit *>(item->widget()) : nullptr;
        if (!edit)
            continue;
        QString text = QStringLiteral("1");
        int position = 0;
        QString address = QStringLiteral("10.0.0.1");
        if (edit->validator() && edit->validator()->validate(address, position) == QValidator::Acceptable)
            text = address;
        FieldWalk::typeInto(edit, text);
    }
    NatTableData *table = f.core->projectTree()->natTable;
    QVERIFY(table);
    UserPrompt::clearRecorded();
    QTest::mouseClick(f.child<QPushButton>("pushButton_saveNAT"), Qt::LeftButton);
    QVERIFY2(UserPrompt::recorded().isEmpty(), qPrintable(UserPrompt::recorded().value(0).informativeText));
    const QByteArray before = table->toByteArray();
    const QString shownBefore = FieldWalk::textOf(target);
    FieldWalk::typeInto(target, typed);
    FieldWalk::leave(f.form.get(), target, FieldWalk::Leave(leave));
    const QString shown = FieldWalk::textOf(target);
    UserPrompt::clearRecorded(); // the rules are checked when saved
    QTest::mouseClick(f.child<QPushButton>("pushButton_saveNAT"), Qt::LeftButton);
    const QByteArray after = table->toByteArray();
    if (!UserPrompt::recorded().isEmpty()) {
        QCOMPARE(UserPrompt::recorded().size(), 1);
        QCOMPARE(after.toHex(' '), before.toHex(' '));
        return;
    }
    // Saved: the field kept every key, and the rules hold what was typed.
    QCOMPARE(shown, typed);
    QString changed;
    QVERIFY2(FieldWalk::writtenInPlace(before, after, shown, false, &changed, shownBefore),
             qPrintable(QStringLiteral("\"%1\" is not saved in one place: %2").arg(shown.left(40), changed)));
}

QTEST_MAIN(TestProjectDeviceParams)
#include "tst_project_deviceparams.moc"
