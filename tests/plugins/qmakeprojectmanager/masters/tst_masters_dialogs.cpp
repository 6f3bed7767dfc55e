// The IEC 103 and DNP3 master row dialogs: interface fields, key fields, point types
// and object groups, edit modes.

#include "masters/masterrowdialogs.h"

#include "labelledproject.h"

#include "database/itemcombobox.h"

#include "userprompt/userprompt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// Searches all descendants by object name and type together, so a widget of another class under
// the right name counts as missing. qFatal ends the whole run, which is why callers use the result
// without a null check.
template <typename T>
T *field(QDialog &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// The two dialogs share only QDialog as far as the tests are concerned. Callers that need getRow()
// cast back with the same flag, so the flag must not change between creation and cast.
std::unique_ptr<QDialog> connectionDialog(bool iec103)
{
    if (iec103)
        return std::make_unique<NewIEC103MasterConnectionDialog>();
    return std::make_unique<NewDN3MasterConnectionDialog>();
}

// Style sheets are compared as text, so these must match the dialogs' strings to the character,
// including the double blank after the colon.
const QString Red = QStringLiteral("QLineEdit {background:  rgb(255, 215, 203);}");
const QString Green = QStringLiteral("QLineEdit {background:  rgb(215, 255, 203);}");

} // namespace

// QtTest runs the private slots in the order they are declared. A slot with the suffix _data fills
// the table for the test of the same name, which then runs once per row.
class TestMastersDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void interfaceFields_data();
    void interfaceFields();
    void serialConnection_data();
    void serialConnection();
    void masterAddressRange_data();
    void masterAddressRange();
    void keyFields_data();
    void keyFields();
    void addressValidators_data();
    void addressValidators();
    void refusalNamesTheLabel_data();
    void refusalNamesTheLabel();
    void refusedPortOutlivesTheInterface_data();
    void refusedPortOutlivesTheInterface();
    void pointTypes_data();
    void pointTypes();
    void objectGroups_data();
    void objectGroups();
    void editDataObjects();
    void editSlaves();
    void editConnections();
};

// QSignalSpy stores signal arguments as QVariant and needs their types registered by the name the
// signal uses. This has to happen before the first spy on an addRow signal is made, hence here and
// not in the single tests.
void TestMastersDialogs::initTestCase()
{
    qRegisterMetaType<pIEC103Master_ConnectionRow_t>();
    qRegisterMetaType<pIEC103Master_SlaveRow_t>();
    qRegisterMetaType<pIEC103Master_DataObjectRow_t>();
    qRegisterMetaType<pDNP3Master_ConnectionRow_t>();
    qRegisterMetaType<pDNP3Master_SlaveRow_t>();
    qRegisterMetaType<pDNP3Master_DataObjectRow_t>();
}

void TestMastersDialogs::interfaceFields_data()
{
    QTest::addColumn<bool>("iec103");
    QTest::addColumn<int>("interface");
    QTest::addColumn<bool>("serial");
    for (bool iec103 : {true, false}) {
        const char *name = iec103 ? "IEC 103" : "DNP3";
        QTest::addRow("%s TCP0", name) << iec103 << 0 << false;
        QTest::addRow("%s Serial Port", name) << iec103 << 1 << true;
        // Index 2 is the third interface choice; it has no layout of its own, so the expected
        // fields are those of index 0.
        QTest::addRow("%s UDP lays out as TCP0", name) << iec103 << 2 << false;
    }
}

void TestMastersDialogs::interfaceFields()
{
    QFETCH(bool, iec103);
    QFETCH(int, interface);
    QFETCH(bool, serial);
    std::unique_ptr<QDialog> dialog = connectionDialog(iec103);
    // isVisible() is false for every child of a window that is not shown, so without this the
    // checks for visible fields could not pass.
    dialog->show();
    // Passing through the serial layout first makes the later choice of 0 or 2 a real change.
    // Setting an index that is already current emits no change signal, and the row for index 0
    // would then test only the initial layout.
    field<QComboBox>(*dialog, "comboBox_interfaceType")->setCurrentIndex(1);
    field<QComboBox>(*dialog, "comboBox_interfaceType")->setCurrentIndex(interface);
    QCOMPARE(field<QLineEdit>(*dialog, "lineEdit_ipAdr")->isVisible(), !serial);
    QCOMPARE(field<QComboBox>(*dialog, "comboBox_baudRate")->isVisible(), serial);
    QCOMPARE(field<QSpinBox>(*dialog, "spinBox_port")->isVisible(), !serial);
    QCOMPARE(field<QComboBox>(*dialog, "comboBox_portNo")->isVisible(), serial);
    QCOMPARE(field<QLabel>(*dialog, "label_ipAddress")->text(), serial ? QStringLiteral("Baudrate") : QStringLiteral("IP Address"));
    QCOMPARE(field<QLabel>(*dialog, "label_portNumber")->text(), serial ? QStringLiteral("Device Port") : QStringLiteral("Port Number"));
    // The protocols differ here: the IEC 103 dialog swaps parity for media type on a serial line,
    // while the DNP3 dialog shows the media type with either interface.
    if (iec103) {
        QCOMPARE(field<QWidget>(*dialog, "widget_parity")->isVisible(), serial);
        QCOMPARE(field<QWidget>(*dialog, "widget_mediaType")->isVisible(), !serial);
    } else {
        QVERIFY(field<QComboBox>(*dialog, "comboBox_mediaType")->isVisible());
    }
}

void TestMastersDialogs::serialConnection_data()
{
    QTest::addColumn<bool>("iec103");
    QTest::newRow("IEC 103") << true;
    QTest::newRow("DNP3") << false;
}

// Stores a serial connection through OK, then checks with a second dialog what Add and Continue
// emits and what it leaves in the fields.
void TestMastersDialogs::serialConnection()
{
    QFETCH(bool, iec103);
    std::unique_ptr<QDialog> dialog = connectionDialog(iec103);
    field<QComboBox>(*dialog, "comboBox_interfaceType")->setCurrentIndex(1);
    // A serial connection reuses the network fields of the row. The baud rate travels as a number
    // in the address text, 9600 as "3", and the device port takes the place of the port number.
    field<QComboBox>(*dialog, "comboBox_baudRate")->setCurrentText(QStringLiteral("9600"));
    field<QComboBox>(*dialog, "comboBox_portNo")->setCurrentText(QStringLiteral("1"));
    field<QComboBox>(*dialog, "comboBox_mediaType")->setCurrentIndex(2);
    field<QPushButton>(*dialog, "pushButton_ok")->click();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    if (iec103) {
        const auto row = static_cast<NewIEC103MasterConnectionDialog *>(dialog.get())->getRow();
        QCOMPARE(row.ip_address, QStringLiteral("3"));
        QCOMPARE(row.port_number, quint16(1));
        QCOMPARE(row.interface_type, quint8(1));
        QCOMPARE(row.media_type, quint8(2));
        // The master address was not touched, so this is the dialog's starting value, the same 1
        // that masterAddressRange checks.
        QCOMPARE(row.link_adr, quint8(1));
    } else {
        const auto row = static_cast<NewDN3MasterConnectionDialog *>(dialog.get())->getRow();
        QCOMPARE(row.ip_address, QStringLiteral("3"));
        QCOMPARE(row.port_number, quint16(1));
        QCOMPARE(row.master_adr, quint16(1));
    }

    // Add and Continue empties only the address of a network connection.
    std::unique_ptr<QDialog> next = connectionDialog(iec103);
    field<QLineEdit>(*next, "lineEdit_ipAdr")->setText(QStringLiteral("10.0.0.7"));
    field<QSpinBox>(*next, "spinBox_port")->setValue(2404);
    // The dialog is held as a plain QDialog, so the signal is named by its SIGNAL text; a member
    // pointer would need the concrete class.
    const char *signal = iec103 ? SIGNAL(addRow(pIEC103Master_ConnectionRow_t)) : SIGNAL(addRow(pDNP3Master_ConnectionRow_t));
    QSignalSpy added(next.get(), signal);
    field<QPushButton>(*next, "pushButton_addAndCont")->click();
    QCOMPARE(added.count(), 1);
    QVERIFY(field<QLineEdit>(*next, "lineEdit_ipAdr")->text().isEmpty());
    QCOMPARE(field<QSpinBox>(*next, "spinBox_port")->value(), 2404);
}

void TestMastersDialogs::masterAddressRange_data()
{
    // The limit is that of the field the row stores: link_adr has 8 bits, master_adr has 16.
    QTest::addColumn<bool>("iec103");
    QTest::addColumn<int>("highest");
    QTest::newRow("IEC 103: one byte") << true << 255;
    QTest::newRow("DNP3: two bytes") << false << 65535;
}

void TestMastersDialogs::masterAddressRange()
{
    QFETCH(bool, iec103);
    QFETCH(int, highest);
    std::unique_ptr<QDialog> dialog = connectionDialog(iec103);
    auto *address = field<QSpinBox>(*dialog, iec103 ? "spinBox_linkAdr" : "spinBox_masterAdr");
    QCOMPARE(address->value(), 1);
    // QSpinBox clamps a value beyond its maximum. If the box allowed more than its field holds,
    // the cast on storing would wrap: 2999999 would become 191 in one byte and 50879 in two.
    // Reading both the box and the stored row catches either case.
    address->setValue(2999999);
    QCOMPARE(address->value(), highest);
    field<QPushButton>(*dialog, "pushButton_ok")->click();
    if (iec103)
        QCOMPARE(int(static_cast<NewIEC103MasterConnectionDialog *>(dialog.get())->getRow().link_adr), highest);
    else
        QCOMPARE(int(static_cast<NewDN3MasterConnectionDialog *>(dialog.get())->getRow().master_adr), highest);
}

void TestMastersDialogs::keyFields_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("IEC 103 slave") << 0;
    QTest::newRow("DNP3 slave") << 1;
    QTest::newRow("DNP3 data object") << 2;
}

// Follows the key field through its three states: untouched, with no colour and both buttons off;
// filled, green with OK on; and emptied by Add and Continue, red with both buttons off again. The
// kind chooses the dialog, the names of its widgets and its signal, and the rest of the test is
// common to the three.
void TestMastersDialogs::keyFields()
{
    QFETCH(int, kind);
    LabelledProject project({QStringLiteral("PUMP")});
    std::unique_ptr<QDialog> dialog;
    const char *key = nullptr;
    const char *chooser = nullptr;
    const char *signal = nullptr;
    if (kind == 0) {
        dialog = std::make_unique<NewIEC103SlaveDialog>(&project.tree);
        key = "lineEdit_asduAddress";
        chooser = "widget_rxcountBlock";
        signal = SIGNAL(addRow(pIEC103Master_SlaveRow_t));
    } else if (kind == 1) {
        dialog = std::make_unique<NewDnp3SlaveDialog>(&project.tree);
        key = "lineEdit_slaveAddress";
        chooser = "widget_rxcountBlock";
        signal = SIGNAL(addRow(pDNP3Master_SlaveRow_t));
    } else {
        dialog = std::make_unique<NewDnp3MasterDataObjectDialog>(&project.tree);
        key = "lineEdit_objectAdr";
        chooser = "widget_statusBlock";
        signal = SIGNAL(addRow(pDNP3Master_DataObjectRow_t));
    }
    auto *keyField = field<QLineEdit>(*dialog, key);
    auto *ok = field<QPushButton>(*dialog, "pushButton_ok");
    auto *addAndContinue = field<QPushButton>(*dialog, "pushButton_addAndCont");
    QVERIFY(!ok->isEnabled());
    QVERIFY(!addAndContinue->isEnabled());
    // An untouched field carries no colour even though it is as empty as the red one further down;
    // colouring starts with the first change.
    QVERIFY(keyField->styleSheet().isEmpty());
    QTest::keyClicks(keyField, QStringLiteral("12"));
    QCOMPARE(keyField->styleSheet(), Green);
    QVERIFY(ok->isEnabled());
    // The block is chosen by its label and stored by number: the first register of the only label,
    // PUMP :: WREG0, comes out as 3001 below.
    field<ItemComboBox>(*dialog, chooser)->setCurrentText(QStringLiteral("PUMP :: WREG0"));
    // A spy records only what is emitted after it is made, so it has to exist before the click.
    QSignalSpy added(dialog.get(), signal);
    addAndContinue->click();
    QCOMPARE(added.count(), 1);
    QVERIFY(keyField->text().isEmpty());
    QCOMPARE(keyField->styleSheet(), Red);
    QVERIFY(!ok->isEnabled());
    QVERIFY(!addAndContinue->isEnabled());
    // Only the key is emptied. The block choice stays, so that a series of similar rows needs just
    // a new address each.
    QCOMPARE(field<ItemComboBox>(*dialog, chooser)->currentText(), QStringLiteral("PUMP :: WREG0"));
    // The outer first() is the first emission, the inner one its first argument: the row struct
    // wrapped in a QVariant.
    const QVariant row = added.first().first();
    if (kind == 0) {
        QCOMPARE(row.value<pIEC103Master_SlaveRow_t>().asdu_address, quint16(12));
        QCOMPARE(row.value<pIEC103Master_SlaveRow_t>().rxPacket_block, quint16(3001));
        // A chooser that was left alone stores 0xFFFF, the number for no block.
        QCOMPARE(row.value<pIEC103Master_SlaveRow_t>().txPacket_block, quint16(0xFFFF));
    } else if (kind == 1) {
        QCOMPARE(row.value<pDNP3Master_SlaveRow_t>().slave_address, quint16(12));
        QCOMPARE(row.value<pDNP3Master_SlaveRow_t>().rxPacket_block, quint16(3001));
    } else {
        QCOMPARE(row.value<pDNP3Master_DataObjectRow_t>().object_address, quint32(12));
        QCOMPARE(row.value<pDNP3Master_DataObjectRow_t>().status_block, quint16(3001));
        QCOMPARE(row.value<pDNP3Master_DataObjectRow_t>().result_block, quint16(0xFFFF));
    }
}

void TestMastersDialogs::addressValidators_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("stored");
    // The edge of the 16-bit field: 65535 is the largest value asdu_address can hold, and 70000
    // would wrap to 4464 if it were cast without a check.
    QTest::newRow("IEC 103 slave: 65535 fits") << 0 << "65535" << true;
    QTest::newRow("IEC 103 slave: 70000 does not") << 0 << "70000" << false;
    QTest::newRow("IEC 103 slave: a thousands separator") << 0 << "1,000" << false;
    QTest::newRow("DNP3 slave: no sign") << 1 << "-1" << false;
    // 4294967295 is the largest quint32. It is beyond a signed int, so a conversion through int
    // anywhere on the way would lose it.
    QTest::newRow("DNP3 object: 32 bits") << 2 << "4294967295" << true;
    QTest::newRow("DNP3 object: 33 bits") << 2 << "42949672950" << false;
}

// The address field keeps every key typed; OK stores a number its record holds and
// refuses any other with the box, the dialog left open.
void TestMastersDialogs::addressValidators()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(bool, stored);
    LabelledProject project({});
    std::unique_ptr<QDialog> dialog;
    const char *key = nullptr;
    if (kind == 0) {
        dialog = std::make_unique<NewIEC103SlaveDialog>(&project.tree);
        key = "lineEdit_asduAddress";
    } else if (kind == 1) {
        dialog = std::make_unique<NewDnp3SlaveDialog>(&project.tree);
        key = "lineEdit_slaveAddress";
    } else {
        dialog = std::make_unique<NewDnp3MasterDataObjectDialog>(&project.tree);
        key = "lineEdit_objectAdr";
    }
    // While recording, prompts can be read back as records. Clearing first drops what an earlier
    // row may have left, so the count below belongs to this click alone.
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
    QTest::keyClicks(field<QLineEdit>(*dialog, key), typed);
    // Checked before OK, since the text must survive typing even where it will be refused: "70000"
    // must not shrink to "7000".
    QCOMPARE(field<QLineEdit>(*dialog, key)->text(), typed);
    field<QPushButton>(*dialog, "pushButton_ok")->click();
    // The list is copied before recording stops, so the checks below do not depend on what
    // stopping does to the records.
    const QList<UserPrompt::Record> boxes = UserPrompt::recorded();
    UserPrompt::stopRecording();
    // A dialog that was never closed still has result 0, which is the value of QDialog::Rejected.
    // The comparison therefore also holds for a dialog that OK left open.
    QCOMPARE(dialog->result(), stored ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(boxes.size(), stored ? 0 : 1);
    // Only the 32-bit address is read back, and as unsigned: 4294967295 does not fit toInt().
    if (kind == 2 && stored)
        QCOMPARE(static_cast<NewDnp3MasterDataObjectDialog *>(dialog.get())->getRow().object_address, typed.toUInt());
}

void TestMastersDialogs::refusalNamesTheLabel_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("IEC 103 port beyond 16 bits") << 0 << "70000" << "Port Number: a whole number from 0 to 65535.";
    // A separator has its own message, which quotes the text as typed and the offending character
    // before giving the range. 1502 itself would be in range, so the range alone would not explain
    // the refusal.
    QTest::newRow("IEC 103 port with a separator")
        << 0 << "1,502"
        << "Port Number: \"1,502\" holds a separator (\",\"); write the digits together. Enter a whole number from 0 "
           "to 65535.";
    QTest::newRow("DNP3 port beyond 16 bits") << 1 << "70000" << "Port Number: a whole number from 0 to 65535.";
}

// The refusal names a box as the dialog labels it (the label above the row holding
// it), never by the widget's name.
void TestMastersDialogs::refusalNamesTheLabel()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    std::unique_ptr<QDialog> dialog;
    if (kind == 0)
        dialog = std::make_unique<NewIEC103MasterConnectionDialog>();
    else
        dialog = std::make_unique<NewDN3MasterConnectionDialog>();
    auto *port = field<QSpinBox>(*dialog, "spinBox_port");
    QVERIFY(port);
    port->setFocus();
    // Selecting the old value makes the keys replace it; otherwise they would be inserted into the
    // digits already there.
    port->selectAll();
    QTest::keyClicks(port, typed);
    // The spin box has to keep text it cannot hold as a value. If it dropped the last key of
    // "70000", the port would be a valid 7000 and OK would have nothing to refuse.
    QCOMPARE(port->text(), typed);
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
    field<QPushButton>(*dialog, "pushButton_ok")->click();
    const QList<UserPrompt::Record> boxes = UserPrompt::recorded();
    UserPrompt::stopRecording();
    QCOMPARE(boxes.size(), 1);
    // The whole message is compared, so it fixes the label wording, the punctuation and the range,
    // not just the fact of a refusal.
    QCOMPARE(boxes.first().informativeText, reason);
    // The refused box is also marked in the dialog itself; any style sheet will do here, the exact
    // colour is not checked.
    QVERIFY(!port->styleSheet().isEmpty());
}

void TestMastersDialogs::refusedPortOutlivesTheInterface_data()
{
    // Called as a plain function, it adds its three columns and its rows to the table of this
    // test. The rows added below must therefore keep the same order: kind, typed text, reason.
    refusalNamesTheLabel_data();
    // 65536 is the first number past the range, and would become 0 if it were cut to 16 bits.
    QTest::newRow("IEC 103 port one past 16 bits") << 0 << "65536" << "Port Number: a whole number from 0 to 65535.";
    QTest::newRow("DNP3 port with a separator")
        << 1 << "15,502"
        << "Port Number: \"15,502\" holds a separator (\",\"); write the digits together. Enter a whole number from "
           "0 to 65535.";
}

// A port the box refuses stays as typed while the serial interface hides it and when
// the network interface shows it again; OK then refuses it and adds nothing.
void TestMastersDialogs::refusedPortOutlivesTheInterface()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    std::unique_ptr<QDialog> dialog = connectionDialog(kind == 0);
    dialog->show();
    // Focus and key events need a window that is really on screen, so the test waits for it rather
    // than relying on show() alone.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // A valid address leaves the port as the only thing to refuse, so exactly one box is expected.
    field<QLineEdit>(*dialog, "lineEdit_ipAdr")->setText(QStringLiteral("10.0.0.1"));
    auto *port = field<QSpinBox>(*dialog, "spinBox_port");
    auto *interfaceType = field<QComboBox>(*dialog, "comboBox_interfaceType");
    port->setFocus();
    port->selectAll();
    QTest::keyClicks(port, typed);
    // The interface chosen from its list, as the user chooses it.
    for (int index : {1, 0}) {
        interfaceType->setFocus();
        // Down moves from index 0 to 1 and hides the port, Up moves back to 0 and shows it. The
        // loop depends on the dialog starting at index 0, and the next check fails at once if it
        // does not.
        QTest::keyClick(interfaceType, index == 1 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(interfaceType->currentIndex(), index);
        QCOMPARE(port->isVisible(), index == 0);
        // text() is compared rather than value(), because what was typed is not a number the box
        // can hold. The check runs in both passes, so text lost while hidden and text lost on
        // reappearing are told apart.
        QCOMPARE(port->text(), typed);
    }
    UserPrompt::startRecording();
    UserPrompt::clearRecorded();
    // This sends press and release through the button's event handling, as a user's click would,
    // where the other tests call click() directly.
    QTest::mouseClick(field<QPushButton>(*dialog, "pushButton_ok"), Qt::LeftButton);
    const QList<UserPrompt::Record> boxes = UserPrompt::recorded();
    UserPrompt::stopRecording();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().informativeText, reason);
    QVERIFY(dialog->result() != QDialog::Accepted);
    // The refusal must not correct the port either: the typed text is still there for the user to
    // mend.
    QCOMPARE(port->text(), typed);
}

void TestMastersDialogs::pointTypes_data()
{
    // The index is the position in the list and the code is the number stored. They drift apart, 6
    // against 8, 10 against 23, 17 against 20, so the code has to be taken from the entry's text
    // and cannot be computed from its position.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("code");
    QTest::newRow("first") << 0 << 1;
    QTest::newRow("no blank before the code") << 3 << 4;
    QTest::newRow("08 after 06") << 6 << 8;
    QTest::newRow("disturbance data") << 10 << 23;
    // This is the last entry, and its code is lower than the 23 found at index 10: the list is not
    // sorted by code.
    QTest::newRow("general command is 20") << 17 << 20;
}

void TestMastersDialogs::pointTypes()
{
    QFETCH(int, index);
    QFETCH(int, code);
    const QStringList names = NewIEC103MasterDataObjectDialog::pointTypeNames();
    // Fixes the length, so that index 17 above stays the last entry. Adding or removing a type
    // fails here before the indexes mislead.
    QCOMPARE(names.size(), 18);
    QCOMPARE(NewIEC103MasterDataObjectDialog::pointTypeCode(names.at(index)), code);
    LabelledProject project({});
    NewIEC103MasterDataObjectDialog dialog(&project.tree);
    // OK is available from the start, unlike in the dialogs of keyFields: the address here is a
    // spin box, which always holds a number.
    QVERIFY(field<QPushButton>(dialog, "pushButton_ok")->isEnabled());
    QCOMPARE(field<QSpinBox>(dialog, "spinBox_asduAddress")->value(), 3);
    field<QComboBox>(dialog, "comboBox_pointType")->setCurrentIndex(index);
    field<QPushButton>(dialog, "pushButton_ok")->click();
    QCOMPARE(int(dialog.getRow().point_type), code);
    QCOMPARE(dialog.getRow().pointvalue_block, quint16(0xFFFF));
    QCOMPARE(dialog.getRow().quality_block, quint16(0xFFFF));
    QCOMPARE(dialog.getRow().pointtime_block, quint16(0xFFFF));
    // Text without a code gives -1. Put into the quint8 of the row, that reads 255, the value
    // editDataObjects expects for an unknown type.
    QCOMPARE(NewIEC103MasterDataObjectDialog::pointTypeCode(QStringLiteral("nothing")), -1);
}

void TestMastersDialogs::objectGroups_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");
    // The text must equal the list entry including its padding blanks. The group number is the one
    // in brackets, with or without a blank before it.
    QTest::newRow("binary input") << "DNP_OBJTYPE_BINARYINPUT      (01)" << 1;
    QTest::newRow("no blank") << "DNP_OBJTYPE_ANALOGINPUTCHANGE(32)" << 32;
    QTest::newRow("device") << "DNP_OBJTYPE_DEVICEOBJ        (80)" << 80;
    // An empty text stands for no selection, which is stored as 255.
    QTest::newRow("no selection") << "" << 255;
}

void TestMastersDialogs::objectGroups()
{
    QFETCH(QString, text);
    QFETCH(int, stored);
    LabelledProject project({});
    NewDnp3MasterDataObjectDialog dialog(&project.tree);
    auto *types = field<QComboBox>(dialog, "comboBox_objType");
    QCOMPARE(types->count(), 10);
    if (text.isEmpty())
        types->setCurrentIndex(-1);
    else
        types->setCurrentText(text);
    // Proves that the entry was really found and selected. With index -1 currentText() is empty,
    // so the same check covers the row without a selection.
    QCOMPARE(types->currentText(), text);
    // OK is enabled only once the address holds something, so without this the click would do
    // nothing.
    field<QLineEdit>(dialog, "lineEdit_objectAdr")->setText(QStringLiteral("5"));
    field<QPushButton>(dialog, "pushButton_ok")->click();
    QCOMPARE(int(dialog.getRow().object_type), stored);
}

void TestMastersDialogs::editDataObjects()
{
    LabelledProject project({QStringLiteral("FAN"), QStringLiteral("PUMP")});
    NewIEC103MasterDataObjectDialog iec(&project.tree);
    // A deleted block (4000) and none (65535) both show and store no block.
    iec.setEditValues(9, 20, 17, 5, 3002, 4000, 65535, 6, 7);
    // The stored code 20 is turned back into its full list entry, padding included.
    QCOMPARE(field<QComboBox>(iec, "comboBox_pointType")->currentText(),
             QStringLiteral("IEC103_General_Command                   (20)"));
    QCOMPARE(field<QSpinBox>(iec, "spinBox_asduAddress")->value(), 17);
    // isHidden() is asked because this dialog was never shown: isVisible() would be false for
    // every button, hidden on purpose or not.
    QVERIFY(field<QPushButton>(iec, "pushButton_addAndCont")->isHidden());
    QCOMPARE(field<QPushButton>(iec, "pushButton_ok")->text(), QStringLiteral("Update"));
    // Registers of the project's labels are numbered on from 3001 in the order of the labels here:
    // FAN has WREG0 at 3001 and PUMP has WREG1 at 3002.
    QCOMPARE(field<ItemComboBox>(iec, "widget_pvalueBlock")->currentText(), QStringLiteral("PUMP :: WREG1"));
    QCOMPARE(field<ItemComboBox>(iec, "widget_qualityBlock")->currentText(), QStringLiteral("NULL"));
    field<QPushButton>(iec, "pushButton_ok")->click();
    // The id, type, address, function, information number and element index given to setEditValues
    // all differ, so two swapped fields would show up here.
    const pIEC103Master_DataObjectRow_t row = iec.getRow();
    QCOMPARE(row.do_id, 9);
    QCOMPARE(row.point_type, quint8(20));
    QCOMPARE(row.asdu_address, quint16(17));
    QCOMPARE(row.function_type, quint8(5));
    QCOMPARE(row.information_number, quint8(6));
    QCOMPARE(row.element_index, quint8(7));
    QCOMPARE(row.pointvalue_block, quint16(3002));
    QCOMPARE(row.quality_block, quint16(0xFFFF));
    QCOMPARE(row.pointtime_block, quint16(0xFFFF));

    // An unknown code shows no type and stores 255.
    NewIEC103MasterDataObjectDialog unknown(&project.tree);
    // Code 7 has no entry in the list, which goes from 6 to 8, so the combo box is left with no
    // selection.
    unknown.setEditValues(1, 7, 3, 0, 65535, 65535, 65535, 0, 0);
    QCOMPARE(field<QComboBox>(unknown, "comboBox_pointType")->currentIndex(), -1);
    field<QPushButton>(unknown, "pushButton_ok")->click();
    QCOMPARE(unknown.getRow().point_type, quint8(255));

    NewDnp3MasterDataObjectDialog dnp(&project.tree);
    dnp.setEditValues(4, 77, 41, 3001, 65535, 4000);
    QCOMPARE(field<QLineEdit>(dnp, "lineEdit_objectAdr")->text(), QStringLiteral("77"));
    QCOMPARE(field<QComboBox>(dnp, "comboBox_objType")->currentText(), QStringLiteral("DNP_OBJTYPE_CONTROLANALOG    (41)"));
    // Filling the key from the stored row must enable OK just as typing does, or an unchanged row
    // could not be confirmed.
    QVERIFY(field<QPushButton>(dnp, "pushButton_ok")->isEnabled());
    field<QPushButton>(dnp, "pushButton_ok")->click();
    QCOMPARE(dnp.getRow().do_id, 4);
    QCOMPARE(dnp.getRow().result_block, quint16(3001));
    // Neither 65535 nor 4000 names a block of this project, so the trigger ends up with no block.
    QCOMPARE(dnp.getRow().trig_block, quint16(0xFFFF));
}

void TestMastersDialogs::editSlaves()
{
    LabelledProject project({QStringLiteral("FAN")});
    NewIEC103SlaveDialog iec(&project.tree);
    // Only the first of the three block numbers exists in the project. It must appear as the
    // transmit count, while 4000 shows and stores as no block.
    iec.setEditValues(3, 22, 60, 30, 3001, 65535, 4000);
    QCOMPARE(field<QLineEdit>(iec, "lineEdit_asduAddress")->text(), QStringLiteral("22"));
    QVERIFY(field<QPushButton>(iec, "pushButton_ok")->isEnabled());
    QCOMPARE(field<ItemComboBox>(iec, "widget_txcountBlock")->currentText(), QStringLiteral("FAN :: WREG0"));
    QCOMPARE(field<ItemComboBox>(iec, "widget_connectionstateBlock")->currentText(), QStringLiteral("NULL"));
    field<QPushButton>(iec, "pushButton_ok")->click();
    QCOMPARE(iec.getRow().s_id, 3);
    QCOMPARE(iec.getRow().generalInterrogationPeriod, quint16(60));
    QCOMPARE(iec.getRow().txPacket_block, quint16(3001));
    QCOMPARE(iec.getRow().conState_block, quint16(0xFFFF));

    NewDnp3SlaveDialog dnp(&project.tree);
    // Here the middle block number is the real one and must come back as the receive count, which
    // catches an exchange with the transmit count. The three periods 1, 2 and 3 differ for the
    // same reason: the class poll has to be the 2.
    dnp.setEditValues(5, 10, 1, 2, 3, 65535, 3001, 65535);
    QVERIFY(field<QPushButton>(dnp, "pushButton_addAndCont")->isHidden());
    field<QPushButton>(dnp, "pushButton_ok")->click();
    QCOMPARE(dnp.getRow().s_id, 5);
    QCOMPARE(dnp.getRow().slave_address, quint16(10));
    QCOMPARE(dnp.getRow().classDataPollPeriod, quint16(2));
    QCOMPARE(dnp.getRow().rxPacket_block, quint16(3001));
}

void TestMastersDialogs::editConnections()
{
    NewIEC103MasterConnectionDialog iec;
    // With interface 1 the address text "7" is a baud rate number, shown as 115200 and returned
    // unchanged as "7". This is the reverse of the mapping that serialConnection checks for 9600.
    iec.setEditValues(2, 1, QStringLiteral("7"), 44, 2, 1, 1);
    QCOMPARE(field<QComboBox>(iec, "comboBox_baudRate")->currentText(), QStringLiteral("115200"));
    QCOMPARE(field<QComboBox>(iec, "comboBox_parity")->currentText(), QStringLiteral("Even"));
    QCOMPARE(field<QPushButton>(iec, "pushButton_ok")->text(), QStringLiteral("Update"));
    field<QPushButton>(iec, "pushButton_ok")->click();
    QCOMPARE(iec.getRow().con_id, 2);
    QCOMPARE(iec.getRow().ip_address, QStringLiteral("7"));
    QCOMPARE(iec.getRow().port_number, quint16(1));
    QCOMPARE(iec.getRow().parity, quint8(2));
    QCOMPARE(iec.getRow().link_adr, quint8(44));

    NewDN3MasterConnectionDialog dnp;
    // A master address of 300 needs two bytes; kept in one it would come back as 44.
    dnp.setEditValues(8, 0, QStringLiteral("192.168.2.3"), 300, 2, 20000);
    QCOMPARE(field<QSpinBox>(dnp, "spinBox_port")->value(), 20000);
    field<QPushButton>(dnp, "pushButton_ok")->click();
    QCOMPARE(dnp.getRow().con_id, 8);
    QCOMPARE(dnp.getRow().ip_address, QStringLiteral("192.168.2.3"));
    QCOMPARE(dnp.getRow().master_adr, quint16(300));
    QCOMPARE(dnp.getRow().media_type, quint8(2));
}

// Supplies a main() with a QApplication, which widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMastersDialogs)
#include "tst_masters_dialogs.moc"
