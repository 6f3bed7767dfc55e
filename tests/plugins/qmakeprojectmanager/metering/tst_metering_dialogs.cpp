// The OBIS, command and meter dialogs of the "MOD-C" panel, offscreen, by object name.

#include "workbookfixture.h"

#include "database/itemcombobox.h"
#include "metering/dialogsayac.h"
#include "metering/meterrowdialogs.h"
#include "typing.h"
#include "userprompt/userprompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>

namespace {

// The button need not be visible, so buttons on a hidden page work too. QPushButton::click() does
// nothing on a disabled button, in which case a test fails at its next comparison and not here.
void click(const QObject *parent, const char *name)
{
    WorkbookFixture::child<QPushButton>(parent, name)->click();
}

// Expected on both the label and the spin box that serve as readout type, and absent from both
// once a DLMS protocol turns them into the logical server.
const QString ReadoutTip = QStringLiteral("Usage of mode control character \"Y\" in protocol modes C and E");

} // namespace

// The tests set child widgets found by object name, so renaming a widget in a form breaks them.
// Results are read in three ways: from the row getter after a button has accepted the dialog, from
// the addRow signal of the continue button, or after collectRow(false), which moves the widget
// state into the row without closing anything. Each test function builds its own dialog, so no
// input is left from another one.
class TestMeteringDialogs : public QObject
{
    Q_OBJECT

private slots:
    void obisPickers_data();
    void obisPickers();
    void obisScalerAndContinue();
    void commandContinuesTwice();
    void newMeterDialog();
    void protocolSwitching_data();
    void protocolSwitching();
    void mediumSwitchingKeepsTheHiddenPage();
    void addAndContinue();
    void editKeepsCountersAndId();
    void meterAddressesAreDecimal_data();
    void meterAddressesAreDecimal();
    void emptySerialAndAddress();
    void passwords_data();
    void passwords();
    void asciiPasswordFitsItsBytes_data();
    void asciiPasswordFitsItsBytes();
    void passwordShownMasked();
};

void TestMeteringDialogs::obisPickers_data()
{
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<int>("value");
    QTest::newRow("none chosen") << QStringList() << 0;
    QTest::newRow("a label") << QStringList{"VALVE :: EDG-1"} << 3002;
    // Going back to the placeholder does not clear the value: 3002 stays from the label chosen
    // before.
    QTest::newRow("a label, then none again") << QStringList{"VALVE :: EDG-1", "-----"} << 3002;
    // The last label chosen wins, here 3001 for PUMP over 3002 for VALVE.
    QTest::newRow("two labels") << QStringList{"VALVE :: EDG-1", "PUMP :: EDG-1"} << 3001;
}

// Picks labels for the second code and checks which block number ends up in the row. The first
// picker is left alone and must give 0, which shows that the two codes do not influence each
// other.
void TestMeteringDialogs::obisPickers()
{
    QFETCH(QStringList, choices);
    QFETCH(int, value);
    WorkbookFixture fixture;
    // The blocks are in the project tree before the dialog is built on it. The picker then offers
    // block 3001 as "PUMP :: EDG-1" and block 3002 as "VALVE :: EDG-1".
    fixture.addBlock(3001, QStringLiteral("PUMP"));
    fixture.addBlock(3002, QStringLiteral("VALVE"));
    DialogObis dialog(fixture.core->projectTree());
    auto *picker = WorkbookFixture::child<ItemComboBox>(&dialog, "widget_lllist_code2");
    QCOMPARE(picker->currentText(), QStringLiteral("-----"));
    for (const QString &choice : choices)
        picker->setCurrentText(choice);
    // The type is stored as a number, and FLOAT must come out as 4 below. Reordering the entries
    // of this box would change the meaning of stored rows.
    WorkbookFixture::child<QComboBox>(&dialog, "comboBox_code2_type")->setCurrentText(QStringLiteral("FLOAT"));
    WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_obisName")->setText(QStringLiteral("1.8.0"));
    click(&dialog, "pushButton_ok");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const pObisCodeObjectRow_t row = dialog.obisRow();
    QCOMPARE(int(row.code1_value), 0);
    QCOMPARE(int(row.code2_value), value);
    QCOMPARE(int(row.code2_type), 4);
    QCOMPARE(row.obis_name, QStringLiteral("1.8.0"));
}

// Checks the limits of the scaler, then the row sent by the continue button and what stays in the
// fields for the next entry.
void TestMeteringDialogs::obisScalerAndContinue()
{
    WorkbookFixture fixture;
    DialogObis dialog(fixture.core->projectTree());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add OBIS Code"));
    // Page 1 belongs to adding here. In the meter dialog it is the other way round: page 0 for a
    // new meter and page 1 for editing.
    QCOMPARE(WorkbookFixture::child<QStackedWidget>(&dialog, "stackedWidget_butonContainer")->currentIndex(), 1);
    auto *scaler = WorkbookFixture::child<QSpinBox>(&dialog, "spinBox_scaler");
    // The scaler is kept in a qint8, so the spin box has to clamp to -128..127. Without the limit
    // 200 would be stored as -56.
    scaler->setValue(200);
    QCOMPARE(scaler->value(), 127);
    scaler->setValue(-200);
    QCOMPARE(scaler->value(), -128);
    scaler->setValue(-3);
    auto *name = WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_obisName");
    name->setText(QStringLiteral("32.7.0"));
    WorkbookFixture::child<QComboBox>(&dialog, "comboBox_code1_type")->setCurrentIndex(13);
    // The spy has to exist before the click, since it records only signals emitted after its
    // construction.
    QSignalSpy rows(&dialog, &DialogObis::addRow);
    click(&dialog, "pushButton_addContinue");
    QCOMPARE(rows.size(), 1);
    const auto row = rows.first().first().value<pObisCodeObjectRow_t>();
    QCOMPARE(int(row.scaler), -3);
    QCOMPARE(row.obis_name, QStringLiteral("32.7.0"));
    QCOMPARE(int(row.code1_type), 13);
    // Only the name is cleared.
    QVERIFY(name->text().isEmpty());
    QCOMPARE(scaler->value(), -3);
    QCOMPARE(WorkbookFixture::child<QComboBox>(&dialog, "comboBox_code1_type")->currentIndex(), 13);
}

// Unlike the OBIS dialog, this one keeps its text after continuing, so a second click sends the
// same command again. The closing button then still finds the text and returns it as the row.
void TestMeteringDialogs::commandContinuesTwice()
{
    DialogCommand dialog;
    auto *command = WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_cmd");
    // Keys are typed one by one so that the field can group them: eight digits become four pairs
    // with blanks between them, and that spaced form is also what the row stores.
    QTest::keyClicks(command, QStringLiteral("01523102"));
    QCOMPARE(command->text(), QStringLiteral("01 52 31 02"));
    QSignalSpy rows(&dialog, &DialogCommand::addRow);
    click(&dialog, "pushButton_addContinue");
    click(&dialog, "pushButton_addContinue");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).first().value<pProgramCommandRow_t>().cmd_str,
             rows.at(1).first().value<pProgramCommandRow_t>().cmd_str);
    QCOMPARE(command->text(), QStringLiteral("01 52 31 02"));
    click(&dialog, "pushButton_addCmd");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.commandRow().cmd_str, QStringLiteral("01 52 31 02"));
}

// Pins the state of an untouched dialog. Mode A is no DLMS protocol, so the DLMS settings start
// disabled and the shared label shows the readout type. Client address 16 and servers 1 and 1 are
// the same values that the meter tables fixture uses for its rows.
void TestMeteringDialogs::newMeterDialog()
{
    DialogSayac dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Meter"));
    QCOMPARE(WorkbookFixture::child<QComboBox>(&dialog, "comboBox_protocol")->currentText(), QStringLiteral("IEC 62056 21 MODE A"));
    QCOMPARE(WorkbookFixture::child<QComboBox>(&dialog, "comboBox_serimux")->currentText(), QStringLiteral("PORT1"));
    QCOMPARE(WorkbookFixture::child<QStackedWidget>(&dialog, "stackedWidget_conInfo")->currentIndex(), 0);
    QCOMPARE(WorkbookFixture::child<QComboBox>(&dialog, "comboBox_databit")->currentText(), QStringLiteral("5"));
    QCOMPARE(WorkbookFixture::child<QComboBox>(&dialog, "comboBox_parbit")->currentText(), QStringLiteral("Even Parity"));
    QCOMPARE(WorkbookFixture::child<QComboBox>(&dialog, "comboBox_stopbit")->currentText(), QStringLiteral("1"));
    QCOMPARE(WorkbookFixture::child<QSpinBox>(&dialog, "spinBox_clientAdr")->value(), 16);
    QCOMPARE(WorkbookFixture::child<QSpinBox>(&dialog, "spinBox_physicalSrv")->value(), 1);
    QCOMPARE(WorkbookFixture::child<QSpinBox>(&dialog, "spinBox_logicalSrv")->value(), 1);
    QVERIFY(WorkbookFixture::child<QCheckBox>(&dialog, "checkBox_pwdIsASCII")->isChecked());
    QVERIFY(!WorkbookFixture::child<QWidget>(&dialog, "widget_dlmsSettings")->isEnabled());
    QCOMPARE(WorkbookFixture::child<QLabel>(&dialog, "label_readoutOrLogicalServer")->text(), QStringLiteral("Readout Type"));
    QCOMPARE(WorkbookFixture::child<QLabel>(&dialog, "label_readoutOrLogicalServer")->toolTip(), ReadoutTip);
    QCOMPARE(WorkbookFixture::child<QStackedWidget>(&dialog, "stackedWidget_butonContainer")->currentIndex(), 0);
    // QSpinBox clamps to its maximum, so setting 115200 would leave 65535.
    QCOMPARE(WorkbookFixture::child<QSpinBox>(&dialog, "spinBox_UartBaudrate")->maximum(), 65535);
}

void TestMeteringDialogs::protocolSwitching_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<bool>("dlms");
    QTest::newRow("DIRECT DLMS") << "DIRECT DLMS" << true;
    QTest::newRow("MODBUS") << "MODBUS" << false;
    QTest::newRow("MODE C") << "IEC 62056 21 MODE C" << false;
}

// Checks that the protocol box drives the DLMS settings, the text of the shared label and the
// tooltips together, in both directions.
void TestMeteringDialogs::protocolSwitching()
{
    QFETCH(QString, protocol);
    QFETCH(bool, dlms);
    DialogSayac dialog;
    auto *box = WorkbookFixture::child<QComboBox>(&dialog, "comboBox_protocol");
    // DLMS is chosen first so that the other rows really switch away from it. Starting from the
    // default, where the settings are already off, they would pass even if leaving DLMS were not
    // handled.
    box->setCurrentText(QStringLiteral("DIRECT DLMS"));
    box->setCurrentText(protocol);
    QCOMPARE(WorkbookFixture::child<QWidget>(&dialog, "widget_dlmsSettings")->isEnabled(), dlms);
    auto *label = WorkbookFixture::child<QLabel>(&dialog, "label_readoutOrLogicalServer");
    QCOMPARE(label->text(), dlms ? QStringLiteral("Logical Server") : QStringLiteral("Readout Type"));
    QCOMPARE(label->toolTip(), dlms ? QString() : ReadoutTip);
    QCOMPARE(WorkbookFixture::child<QSpinBox>(&dialog, "spinBox_logicalSrv")->toolTip(), dlms ? QString() : ReadoutTip);
    dialog.collectRow(false);
    // The position in the box is the stored protocol number, so the order of the entries has to
    // stay fixed.
    QCOMPARE(int(dialog.getSayacData().protocol), box->currentIndex());
}

// Fills in the Ethernet page, switches back to a serial port and fills in a field there. The
// collected row must hold both sets of values, because switching hides a page but does not reset
// it.
void TestMeteringDialogs::mediumSwitchingKeepsTheHiddenPage()
{
    DialogSayac dialog;
    auto *medium = WorkbookFixture::child<QComboBox>(&dialog, "comboBox_serimux");
    auto *pages = WorkbookFixture::child<QStackedWidget>(&dialog, "stackedWidget_conInfo");
    medium->setCurrentText(QStringLiteral("Ethernet"));
    QCOMPARE(pages->currentIndex(), 1);
    WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_meterIP")->setText(QStringLiteral("10.0.0.7"));
    WorkbookFixture::child<QSpinBox>(&dialog, "spinBox_Port")->setValue(4059);
    medium->setCurrentText(QStringLiteral("PORT3"));
    QCOMPARE(pages->currentIndex(), 0);
    WorkbookFixture::child<QSpinBox>(&dialog, "spinBox_MODCSpeed")->setValue(9600);
    dialog.collectRow(false);
    const pSayac_DataRow_t row = dialog.getSayacData();
    QCOMPARE(row.meter_ip, 0x0A000007u);
    QCOMPARE(int(row.meter_port), 4059);
    // Ports are stored counting from zero, so PORT1 is 0 and PORT3 is 2. Index 3 is Ethernet.
    QCOMPARE(int(row.serport_mux), 2);
    QCOMPARE(int(row.modc_speed), 9600);
}

// Adds two meters from one dialog. Continuing clears the name, while a setting such as the parity
// carries over to the second row. The second meter is sent with an empty name, so a name is not
// required here.
void TestMeteringDialogs::addAndContinue()
{
    DialogSayac dialog;
    auto *prefix = WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_MODCName");
    auto *serial = WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_MODCSerial");
    prefix->setText(QStringLiteral("ABC"));
    serial->setText(QStringLiteral("123"));
    WorkbookFixture::child<QComboBox>(&dialog, "comboBox_parbit")->setCurrentIndex(2);
    QSignalSpy rows(&dialog, &DialogSayac::addRow);
    click(&dialog, "pushButton_addContinue");
    QVERIFY(prefix->text().isEmpty());
    serial->setText(QStringLiteral("124"));
    click(&dialog, "pushButton_addContinue");
    QCOMPARE(rows.size(), 2);
    const auto first = rows.at(0).first().value<pSayac_DataRow_t>();
    const auto second = rows.at(1).first().value<pSayac_DataRow_t>();
    QCOMPARE(first.prefix, QStringLiteral("ABC"));
    QVERIFY(second.prefix.isEmpty());
    QCOMPARE(first.serial, 123u);
    QCOMPARE(second.serial, 124u);
    QCOMPARE(int(second.parbit), 2);
    // New meters start with both counters at 65535 and not at 0, and the second row from the same
    // dialog must start there too.
    QCOMPARE(int(first.err_count), 65535);
    QCOMPARE(int(second.rx_count), 65535);
}

// Loads a meter, changes its name and nothing else, and accepts. The id 42 and the counters 7 and
// 11 are not entered by the user, so they have to be carried over from the loaded row. Falling
// back to the values of a new meter would reset the counters to 65535.
void TestMeteringDialogs::editKeepsCountersAndId()
{
    pSayac_DataRow_t meter;
    meter.say_id = 42;
    meter.prefix = QStringLiteral("XY");
    meter.serial = 9;
    meter.err_count = 7;
    meter.rx_count = 11;
    meter.serport_mux = 3;
    meter.protocol = 5;
    meter.meter_ip = 0xC0A80101;
    meter.password_len = 4;
    meter.setPassword(QStringLiteral("a b1"));
    DialogSayac dialog;
    dialog.setEditMode(true);
    dialog.setSayacData(meter);
    // Editing uses page 1 of the buttons, whose OK button is pushButton_ok. On the page for a new
    // meter the accepting button is called pushButton.
    QCOMPARE(WorkbookFixture::child<QStackedWidget>(&dialog, "stackedWidget_butonContainer")->currentIndex(), 1);
    QCOMPARE(WorkbookFixture::child<QStackedWidget>(&dialog, "stackedWidget_conInfo")->currentIndex(), 1);
    QCOMPARE(WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_meterIP")->text(), QStringLiteral("192.168.1.1"));
    QVERIFY(WorkbookFixture::child<QWidget>(&dialog, "widget_dlmsSettings")->isEnabled());
    WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_MODCName")->setText(QStringLiteral("XZ"));
    click(&dialog, "pushButton_ok");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const pSayac_DataRow_t row = dialog.getSayacData();
    QCOMPARE(row.say_id, 42);
    QCOMPARE(int(row.err_count), 7);
    QCOMPARE(int(row.rx_count), 11);
    QCOMPARE(row.prefix, QStringLiteral("XZ"));
    QCOMPARE(row.meter_ip, 0xC0A80101u);
    // The password keeps its blank.
    QCOMPARE(row.passwordText(), QStringLiteral("a b1"));
    QCOMPARE(int(row.password_len), 4);
}

void TestMeteringDialogs::meterAddressesAreDecimal_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<quint32>("stored");
    QTest::newRow("whole") << "192.168.1.8" << false << 0xC0A80108u;
    // Every key stays; leading zeros read as decimal.
    QTest::newRow("leading zeros") << "192.168.001.010" << false << 0xC0A8010Au;
    // Parsers that treat a leading zero as octal read 010 as 8 and reject 08 altogether. Expected
    // here are 10 for the row above and 8 for this one.
    QTest::newRow("a leading zero before 8") << "192.168.1.08" << false << 0xC0A80108u;
    // Surrounding blanks and the line break must be ignored both by the validator and when the
    // text is converted.
    QTest::newRow("pasted with blanks and a line break") << " 10.0.0.5\r\n" << false << 0x0A000005u;
}

// Sends each text through the validator and then through the field into the row. Afterwards it
// loads a fixed address to check the way back from number to text.
void TestMeteringDialogs::meterAddressesAreDecimal()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    QFETCH(quint32, stored);
    DialogSayac dialog;
    WorkbookFixture::child<QComboBox>(&dialog, "comboBox_serimux")->setCurrentText(QStringLiteral("Ethernet"));
    auto *address = WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_meterIP");
    int position = 0;
    // validate() takes its arguments by reference and may change them, so it works on a copy and
    // the typed text stays intact for setText().
    QString text = typed;
    // Intermediate counts as accepted. Invalid is the state in which QLineEdit drops the input.
    QCOMPARE(address->validator()->validate(text, position) == QValidator::Invalid, refused);
    // Text that reaches the field anyway reads as decimal.
    address->setText(typed);
    dialog.collectRow(false);
    QCOMPARE(dialog.getSayacData().meter_ip, stored);
    pSayac_DataRow_t row = dialog.getSayacData();
    row.meter_ip = 0xC0A8010A;
    dialog.setSayacData(row);
    QCOMPARE(address->text(), QStringLiteral("192.168.1.10"));
}

// An empty serial and an empty address do not stop the dialog from being accepted: both are stored
// as 0, even with Ethernet chosen as the medium.
void TestMeteringDialogs::emptySerialAndAddress()
{
    DialogSayac dialog;
    WorkbookFixture::child<QComboBox>(&dialog, "comboBox_serimux")->setCurrentIndex(3);
    WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_MODCSerial")->clear();
    click(&dialog, "pushButton");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.getSayacData().serial, 0u);
    QCOMPARE(dialog.getSayacData().meter_ip, 0u);
}

void TestMeteringDialogs::passwords_data()
{
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << true << "secret" << QByteArray("secret");
    // Of 20 letters the first 16 are kept. This is the result of collectRow(false) alone; the
    // button of the dialog refuses a text that is too long, as asciiPasswordFitsItsBytes() checks.
    QTest::newRow("ascii stops at 16") << true << "abcdefghijklmnopqrst" << QByteArray("abcdefghijklmnop");
    // Each pair is one byte: 31 and 32 are the characters 1 and 2, and ff has no ASCII character,
    // so the expected bytes end in an escape.
    QTest::newRow("hex pairs") << false << "31 32 ff" << QByteArray("12\xff");
    // A zero byte ends the password: 41 is kept as A, and the 42 after the 00 is dropped.
    QTest::newRow("hex zero ends it") << false << "41 00 42" << QByteArray("A");
    // Seventeen pairs are typed and the last one, 11, is dropped.
    QTest::newRow("hex at most 16 bytes")
        << false << "01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11"
        << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10");
}

// Types a password as text or as hex pairs and compares the stored length, the bytes and the
// unused rest of the buffer.
void TestMeteringDialogs::passwords()
{
    QFETCH(bool, ascii);
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    DialogSayac dialog;
    // The DLMS settings are disabled in a new dialog, and a disabled line edit takes no keys, so
    // the protocol has to be chosen before typing.
    WorkbookFixture::child<QComboBox>(&dialog, "comboBox_protocol")->setCurrentText(QStringLiteral("DIRECT DLMS"));
    auto *asciiBox = WorkbookFixture::child<QCheckBox>(&dialog, "checkBox_pwdIsASCII");
    // The box starts checked, so one click switches to hex. This happens before typing, so that
    // the keys are entered in the mode under test.
    if (!ascii)
        asciiBox->click();
    QCOMPARE(asciiBox->isChecked(), ascii);
    auto *password = WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_pwd");
    password->setFocus();
    QTest::keyClicks(password, typed);
    dialog.collectRow(false);
    const pSayac_DataRow_t row = dialog.getSayacData();
    QCOMPARE(int(row.password_len), bytes.size());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(row.password), bytes.size()), bytes);
    // The bytes after the password must be zero. For "secret" these are the indexes from 6
    // upwards.
    for (int i = bytes.size(); i < DialogSayac::PasswordBytes; ++i)
        QCOMPARE(int(row.password[i]), 0);
}

void TestMeteringDialogs::asciiPasswordFitsItsBytes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("stored");
    QTest::newRow("sixteen characters") << "abcdefghijklmnop" << true;
    // The second character is U+00E4, which Latin-1 holds in the single byte E4, so the whole text
    // takes four bytes.
    QTest::newRow("Latin-1") << QStringLiteral("p\u00e4ss") << true;
    // The euro sign U+20AC has no Latin-1 byte, and toLatin1() would typically put a question mark
    // in its place. The text is therefore refused, although it is only three characters long.
    QTest::newRow("a character beyond Latin-1") << QStringLiteral("x\u20acy") << false;
    QTest::newRow("seventeen characters") << "abcdefghijklmnopq" << false;
}

// The DLMS password takes what the one text rule takes: every character of one byte,
// at most 16. OK refuses any other text naming the field, and stores nothing.
void TestMeteringDialogs::asciiPasswordFitsItsBytes()
{
    QFETCH(QString, typed);
    QFETCH(bool, stored);
    DialogSayac dialog;
    WorkbookFixture::child<QComboBox>(&dialog, "comboBox_protocol")->setCurrentText(QStringLiteral("DIRECT DLMS"));
    auto *password = WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_pwd");
    QVERIFY(password->isEnabled());
    password->setFocus();
    typeText(password, typed);
    // The field shows the whole text, even 17 characters or the euro sign, so the refusal comes
    // from the button and not from input that was silently cut.
    QCOMPARE(password->text(), typed);
    // Recording has to run before the click that may raise the message. Clearing drops records
    // left from before, so that the size checks count this click alone. The list is copied before
    // recording stops.
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
    click(&dialog, "pushButton");
    const QList<UserPrompt::Record> boxes = UserPrompt::recorded();
    UserPrompt::stopRecording();
    if (!stored) {
        // Rejected is also the result of a dialog that has not been closed yet, so this shows that
        // the click did not accept it.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().informativeText, QStringLiteral("Password: at most 16 characters, each of Latin-1."));
        return;
    }
    QCOMPARE(boxes.size(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const pSayac_DataRow_t row = dialog.getSayacData();
    // The length comes from the row itself, so a wrong password_len fails the comparison as well
    // as wrong bytes do.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(row.password), row.password_len), typed.toLatin1());
}

// In this echo mode Qt shows characters while they are being edited and masks them otherwise, so a
// loaded password is not readable just by opening the dialog.
void TestMeteringDialogs::passwordShownMasked()
{
    DialogSayac dialog;
    QCOMPARE(WorkbookFixture::child<QLineEdit>(&dialog, "lineEdit_pwd")->echoMode(), QLineEdit::PasswordEchoOnEdit);
}

QTEST_MAIN(TestMeteringDialogs)
#include "tst_metering_dialogs.moc"
