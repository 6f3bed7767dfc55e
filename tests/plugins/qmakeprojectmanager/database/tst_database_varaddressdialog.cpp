/*
 * Drives the variable address dialog through its child widgets and checks the row it builds. A
 * fresh project with tables, plain blocks and one unlabelled block stands behind each test, since
 * the dialog fills its block pickers from the project tree. Input goes in through combo boxes,
 * fields and clicks, and dialog.row() is read after each step. Protocol has to be chosen before
 * object type, because a protocol change resets the type. The change value has two meanings, the
 * bits of a float or two packed block numbers, depending on whether the type is a command.
 */
#include "database/itemcombobox.h"
#include "database/newvaraddressdialog.h"
#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "records/fblock.h"
#include "userprompt/userprompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {

// Block category and byte offset that the fixture uses to build table blocks; the size is a 16-bit
// value at that offset in the block's data.
constexpr int TableCategory = 24;
constexpr int TableSizeOffset = 18;
// Rows of the object-type list.
constexpr int Dnp3ControlRelayRow = 21;     // group 12
// DNP3 names start at row 18 of the joined list, so row 20 is the third of them.
constexpr int Dnp3BinaryOutputRow = 20;     // group 10
constexpr int Dnp3ControlAnalogRow = 25;    // group 41
// IEC names start at row 29, and type 45 is at index 32 of its list: 29 + 32 = 61.
constexpr int IecSingleCommandRow = 61;     // C_SC_NA_1 (45)
constexpr int IecMeasuredFloatRow = 41;     // M_ME_NC_1 (13)

// Looks a widget up by object name and type, at any depth. A missing one ends the whole run
// through qFatal(), so callers use the result without a null check. With QWidget as T, one loop
// can cover widgets of different classes.
template <typename T>
T *child(QObject *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// The combo box inside a line-label picker.
QComboBox *pickerBox(QObject *dialog, const char *name)
{
    return child<ItemComboBox>(dialog, name)->findChild<QComboBox *>(QStringLiteral("comboBox_tagList"));
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so no case sees
// another's project. The dialogs are local to the tests and are gone before cleanup() deletes the
// tree they were given.
class TestDatabaseVarAddressDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newDialog();
    void protocolSwitch_data();
    void protocolSwitch();
    void commandDecision_data();
    void commandDecision();
    void pulseBlocks();
    void pointCount_data();
    void pointCount();
    void flagByte();
    void changeValueFollowsTheField();
    void aliasAndStartAddress();
    void addAndContinue();
    void cancel();
    void editMode();
    void editCommandRow();
    void editWithoutBlock();

private:
    // Builds a block and adds it to the diagram that init() created, so init() has to make the
    // diagram first. A size of 0 means the block is no table and its size field stays untouched.
    BlockLoadData_t *addBlock(int number, int type, int category, const QString &label, const QString &name,
                              int tableSize = 0);
    // m_diagram is the project inserted into m_tree; both are made anew by init() and are meant
    // for use between init() and cleanup().
    ProjectDataTree *m_tree = nullptr;
    ProjectData *m_diagram = nullptr;
};

void TestDatabaseVarAddressDialog::init()
{
    m_tree = new ProjectDataTree;
    m_diagram = new ProjectData;
    m_tree->insertKvoData(QStringLiteral("main.kvo"), m_diagram);
    // The four table types share the size 20, so that differing point counts can come from the
    // block type alone.
    addBlock(3000, 37, TableCategory, QStringLiteral("WT"), QStringLiteral("words"), 20);
    addBlock(3001, 38, TableCategory, QStringLiteral("AT"), QStringLiteral("analogs"), 20);
    addBlock(3002, 97, TableCategory, QStringLiteral("BT"), QStringLiteral("bits"), 20);
    addBlock(3003, 96, TableCategory, QStringLiteral("LT"), QStringLiteral("longs"), 20);
    addBlock(3004, 0, 2, QStringLiteral("Pump"), QStringLiteral("and"));
    addBlock(3010, 0, 2, QStringLiteral("SP"), QStringLiteral("short"));
    addBlock(3011, 0, 2, QStringLiteral("LP"), QStringLiteral("long"));
    // Without a label this block must not show up in the pickers, which leaves seven of the eight
    // blocks to choose from.
    addBlock(3020, 0, 2, QString(), QStringLiteral("unlabelled"));
}

void TestDatabaseVarAddressDialog::cleanup()
{
    // selfDestruct() needs a living tree, so it comes before the delete.
    m_tree->selfDestruct();
    delete m_tree;
    m_tree = nullptr;
}

BlockLoadData_t *TestDatabaseVarAddressDialog::addBlock(int number, int type, int category, const QString &label,
                                                       const QString &name, int tableSize)
{
    auto *b = new BlockLoadData_t;
    b->blockCategory = category;
    b->setBlockNo(number);
    b->setBlockType(type);
    // The pickers join these two as "label :: name", for example "WT :: words".
    b->lineDescription = label;
    b->customBlockName = name;
    if (tableSize)
        FBlockField::writeU16(b->fblock, TableSizeOffset, quint16(tableSize));
    m_diagram->addBlock(b);
    return b;
}

void TestDatabaseVarAddressDialog::newDialog()
{
    NewVarAddressDialog dialog(m_tree);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Variable"));
    QCOMPARE(dialog.size(), QSize(357, 844));
    // A copy taken before any input, so the checks on it describe the starting state even though
    // widgets are read in between.
    const pVarAddressTableRow_t row = dialog.row();
    QCOMPARE(int(row.protocol_type), 0);
    QCOMPARE(child<QComboBox>(&dialog, "comboBox_objType")->currentText(), QStringLiteral("MODREG_TYPE_U16"));
    // The full joined list, 17 + 1 + 10 + 1 + 46 entries; other protocols' rows are disabled
    // rather than removed, which keeps row numbers stable.
    QCOMPARE(child<QComboBox>(&dialog, "comboBox_objType")->count(), 75);
    QCOMPARE(int(row.object_type), 0);
    QCOMPARE(int(row.object_class), 0);
    // The first four widgets are slave settings that MODBUS leaves off, and the two buttons wait
    // for an alias.
    for (const char *name : {"comboBox_objClass", "checkBox_sendOnTrig", "spinBox_changeVal", "comboBox_sendMethod",
                             "pushButton_ok", "pushButton_addAndCont", "spinBox_pCount"})
        QVERIFY2(!child<QWidget>(&dialog, name)->isEnabled(), name);
    QVERIFY(child<QCheckBox>(&dialog, "checkBox_sendOnTrig")->isChecked());
    // The periodic check box is worth 128 in the flag byte and counts even while it is disabled.
    QCOMPARE(int(row.flags), 128);
    for (const char *name : {"widget_lllist", "widget_qualityRegBlock", "widget_sendtrgRegBlock",
                             "widget_spulsedRegBlock", "widget_lpulsedRegBlock"}) {
        QCOMPARE(child<ItemComboBox>(&dialog, name)->currentText(), QStringLiteral("-----"));
        // Every picker offers "-----" and the seven labelled blocks, sorted.
        QCOMPARE(pickerBox(&dialog, name)->count(), 8);
    }
    QCOMPARE(pickerBox(&dialog, "widget_lllist")->itemText(1), QStringLiteral("AT :: analogs"));
    QCOMPARE(row.line_label_name, QStringLiteral("-----"));
    // 0xFFFF is how a row stores "no block" for the quality and trigger pickers.
    QCOMPARE(int(row.qualityregister), 0xFFFF);
    QCOMPARE(int(row.sendtrig_block), 0xFFFF);
    QCOMPARE(int(row.points_count), 0);
    QCOMPARE(row.change_value, 0u);
    QCOMPARE(row.start_address, 0u);
    QCOMPARE(row.alias, QString());
    QCOMPARE(child<QStackedWidget>(&dialog, "stackedWidget_cvalpdur")->currentIndex(), 0);
    QCOMPARE(child<QPushButton>(&dialog, "pushButton_ok")->text(), QStringLiteral("Add"));
}

void TestDatabaseVarAddressDialog::protocolSwitch_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("defaultRow");
    QTest::addColumn<int>("objectType");
    QTest::addColumn<bool>("slaveSettings");
    QTest::addColumn<QList<int>>("enabledRows");
    QTest::addColumn<QList<int>>("disabledRows");
    QTest::newRow("MODBUS") << 0 << 0 << 0 << false << QList<int>{0, 16} << QList<int>{17, 18, 28, 29, 74};
    // Both separator rows, 17 and 28, are enabled for DNP3 alone, since its range reaches from one
    // to the other. The default rows give the stored type: row 18 is DNP3 group 1, and row 30 is
    // the second IEC name, type 2.
    QTest::newRow("DNP3") << 1 << 18 << 1 << true << QList<int>{17, 18, 27, 28} << QList<int>{0, 16, 29, 74};
    QTest::newRow("IEC101") << 2 << 30 << 2 << true << QList<int>{29, 30, 74} << QList<int>{0, 18, 28};
    QTest::newRow("IEC104") << 3 << 30 << 2 << true << QList<int>{29, 30, 74} << QList<int>{0, 18, 28};
}

void TestDatabaseVarAddressDialog::protocolSwitch()
{
    QFETCH(int, protocol);
    QFETCH(int, defaultRow);
    QFETCH(int, objectType);
    QFETCH(bool, slaveSettings);
    QFETCH(QList<int>, enabledRows);
    QFETCH(QList<int>, disabledRows);
    NewVarAddressDialog dialog(m_tree);
    auto *protocols = child<QComboBox>(&dialog, "comboBox_protocolType");
    // Leave and come back, so that MODBUS too is chosen by a change.
    protocols->setCurrentIndex(protocol == 3 ? 1 : 3);
    // A combo box signals no change when it is set to the index it already has, hence the detour
    // through another protocol.
    protocols->setCurrentIndex(protocol);
    auto *types = child<QComboBox>(&dialog, "comboBox_objType");
    QCOMPARE(types->currentIndex(), defaultRow);
    QCOMPARE(int(dialog.row().protocol_type), protocol);
    QCOMPARE(int(dialog.row().object_type), objectType);
    for (const char *name : {"comboBox_objClass", "checkBox_sendOnTrig", "spinBox_changeVal", "comboBox_sendMethod"})
        QCOMPARE(child<QWidget>(&dialog, name)->isEnabled(), slaveSettings);
    // The enabled state sits on the list's items, not on the combo box, so the item model has to
    // be reached.
    auto *model = qobject_cast<QStandardItemModel *>(types->model());
    QVERIFY(model);
    for (int row : enabledRows)
        QVERIFY2(model->item(row)->flags() & Qt::ItemIsEnabled, qPrintable(QString::number(row)));
    // Neither flag may be left: a disabled row must not be selectable either.
    for (int row : disabledRows)
        QVERIFY2(!(model->item(row)->flags() & (Qt::ItemIsEnabled | Qt::ItemIsSelectable)),
                 qPrintable(QString::number(row)));
}

// The decision needs protocol and type together. Row 61 is type 45 under both IEC protocols, yet
// counts as a command under IEC104 alone, and a separator row stores 255 as its type because it
// has no number.
void TestDatabaseVarAddressDialog::commandDecision_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("typeRow");
    QTest::addColumn<int>("objectType");
    QTest::addColumn<bool>("command");
    QTest::newRow("DNP3 control relay") << 1 << Dnp3ControlRelayRow << 12 << true;
    QTest::newRow("DNP3 control analog") << 1 << Dnp3ControlAnalogRow << 41 << true;
    QTest::newRow("DNP3 binary output") << 1 << Dnp3BinaryOutputRow << 10 << false;
    QTest::newRow("DNP3 separator") << 1 << 28 << 255 << false;
    QTest::newRow("IEC104 single command") << 3 << IecSingleCommandRow << 45 << true;
    QTest::newRow("IEC104 last command") << 3 << 74 << 64 << true;
    QTest::newRow("IEC104 measured value") << 3 << IecMeasuredFloatRow << 13 << false;
    QTest::newRow("IEC101 never") << 2 << IecSingleCommandRow << 45 << false;
    QTest::newRow("MODBUS never") << 0 << 5 << 5 << false;
}

void TestDatabaseVarAddressDialog::commandDecision()
{
    QFETCH(int, protocol);
    QFETCH(int, typeRow);
    QFETCH(int, objectType);
    QFETCH(bool, command);
    NewVarAddressDialog dialog(m_tree);
    // The protocol goes first, because changing it puts the type back to that protocol's default
    // row.
    child<QComboBox>(&dialog, "comboBox_protocolType")->setCurrentIndex(protocol);
    child<QComboBox>(&dialog, "comboBox_objType")->setCurrentIndex(typeRow);
    QCOMPARE(int(dialog.row().object_type), objectType);
    QCOMPARE(dialog.isCommandObject(), command);
    // Page 1 of the stack holds the pulse pickers, page 0 the change value field.
    QCOMPARE(child<QStackedWidget>(&dialog, "stackedWidget_cvalpdur")->currentIndex(), command ? 1 : 0);
    // With both pulse pickers on "-----" a command carries 0xFFFF twice.
    QCOMPARE(dialog.row().change_value, command ? 0xFFFFFFFFu : 0u);
}

// A command packs two block numbers into change_value, the short pulse in the low 16 bits and the
// long pulse in the high 16. Blocks 3010 (0x0BC2) and 3011 (0x0BC3) give 0x0BC30BC2. Each picker
// replaces its own half and leaves the other as it was.
void TestDatabaseVarAddressDialog::pulseBlocks()
{
    NewVarAddressDialog dialog(m_tree);
    child<QComboBox>(&dialog, "comboBox_protocolType")->setCurrentIndex(3);
    child<QComboBox>(&dialog, "comboBox_objType")->setCurrentIndex(IecSingleCommandRow);
    child<ItemComboBox>(&dialog, "widget_spulsedRegBlock")->setCurrentText(QStringLiteral("SP :: short"));
    // The long picker is still on "-----", so the high half stays 0xFFFF and the value is
    // 0xFFFF0BC2.
    QCOMPARE(dialog.row().change_value, 0xFFFF0000u | 3010);
    child<ItemComboBox>(&dialog, "widget_lpulsedRegBlock")->setCurrentText(QStringLiteral("LP :: long"));
    QCOMPARE(dialog.row().change_value, (3011u << 16) | 3010);
    // Back to "-----" on the short one keeps the long one.
    child<ItemComboBox>(&dialog, "widget_spulsedRegBlock")->setCurrentIndex(0);
    QCOMPARE(dialog.row().change_value, (3011u << 16) | 0xFFFF);

    // The quality and trigger pickers store the block numbers.
    child<ItemComboBox>(&dialog, "widget_qualityRegBlock")->setCurrentText(QStringLiteral("Pump :: and"));
    child<ItemComboBox>(&dialog, "widget_sendtrgRegBlock")->setCurrentText(QStringLiteral("SP :: short"));
    QCOMPARE(int(dialog.row().qualityregister), 3004);
    QCOMPARE(int(dialog.row().sendtrig_block), 3010);
}

// The count follows from the table size of 20 and the block type: a word table halves it to 10,
// analog and long tables quarter it to 5, and a bit table keeps 20. A block that is no table
// counts as one point.
void TestDatabaseVarAddressDialog::pointCount_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("points");
    QTest::newRow("word table") << QStringLiteral("WT :: words") << 10;
    QTest::newRow("analog table") << QStringLiteral("AT :: analogs") << 5;
    QTest::newRow("long table") << QStringLiteral("LT :: longs") << 5;
    QTest::newRow("bit table") << QStringLiteral("BT :: bits") << 20;
    QTest::newRow("no table") << QStringLiteral("Pump :: and") << 1;
}

void TestDatabaseVarAddressDialog::pointCount()
{
    QFETCH(QString, entry);
    QFETCH(int, points);
    NewVarAddressDialog dialog(m_tree);
    child<ItemComboBox>(&dialog, "widget_lllist")->setCurrentText(entry);
    QCOMPARE(dialog.row().line_label_name, entry);
    QCOMPARE(int(dialog.row().points_count), points);
    // The disabled spin box must show the same count as the row stores.
    QCOMPARE(child<QSpinBox>(&dialog, "spinBox_pCount")->value(), points);
    // "-----" names no block and keeps the count.
    child<ItemComboBox>(&dialog, "widget_lllist")->setCurrentIndex(0);
    QCOMPARE(dialog.row().line_label_name, QStringLiteral("-----"));
    QCOMPARE(int(dialog.row().points_count), points);
}

// The flag byte adds 128 for periodic sending, 64 for the second execute method and the send
// method's index in the low bits. Steps here run 128, 0, 2, 66 and 194, and each one must keep the
// bits set by the others.
void TestDatabaseVarAddressDialog::flagByte()
{
    NewVarAddressDialog dialog(m_tree);
    dialog.show();
    // Under MODBUS the check box is disabled and would ignore the click, so another protocol is
    // needed first.
    child<QComboBox>(&dialog, "comboBox_protocolType")->setCurrentIndex(1);
    auto *periodic = child<QCheckBox>(&dialog, "checkBox_sendOnTrig");
    // A real click also emits clicked(), which setChecked() would not.
    QTest::mouseClick(periodic, Qt::LeftButton, {}, periodic->rect().center());
    QVERIFY(!periodic->isChecked());
    QCOMPARE(int(dialog.row().flags), 0);
    child<QComboBox>(&dialog, "comboBox_sendMethod")->setCurrentIndex(2);
    QCOMPARE(int(dialog.row().flags), 2);
    child<QComboBox>(&dialog, "comboBox_execMethod")->setCurrentIndex(1);
    QCOMPARE(int(dialog.row().flags), 64 + 2);
    QTest::mouseClick(periodic, Qt::LeftButton, {}, periodic->rect().center());
    QCOMPARE(int(dialog.row().flags), 128 + 64 + 2);
    // The class has a field of its own and no share in the flag byte.
    child<QComboBox>(&dialog, "comboBox_objClass")->setCurrentIndex(7);
    QCOMPARE(int(dialog.row().object_class), 7);
}

// Outside commands change_value holds the bits of a 32-bit float, not a rounded integer. 12.5 is
// 1.5625 x 2^3, so its exponent field is 130 and the bits are 0x41480000.
void TestDatabaseVarAddressDialog::changeValueFollowsTheField()
{
    NewVarAddressDialog dialog(m_tree);
    child<QComboBox>(&dialog, "comboBox_protocolType")->setCurrentIndex(1);
    auto *field = child<QDoubleSpinBox>(&dialog, "spinBox_changeVal");
    field->setValue(12.5);
    QCOMPARE(dialog.row().change_value, 0x41480000u);
    // Another object type that is no command keeps what the field shows.
    child<QComboBox>(&dialog, "comboBox_objType")->setCurrentIndex(Dnp3BinaryOutputRow);
    QCOMPARE(field->value(), 12.5);
    QCOMPARE(dialog.row().change_value, 0x41480000u);
    // A command replaces it with the pulse blocks, and leaving the command brings it back.
    child<QComboBox>(&dialog, "comboBox_objType")->setCurrentIndex(Dnp3ControlRelayRow);
    // Both pulse pickers are on "-----", so both halves are 0xFFFF. The field keeps 12.5 in the
    // meantime, which is where the old value comes back from.
    QCOMPARE(dialog.row().change_value, 0xFFFFFFFFu);
    child<QComboBox>(&dialog, "comboBox_objType")->setCurrentIndex(Dnp3BinaryOutputRow);
    QCOMPARE(dialog.row().change_value, 0x41480000u);
    // Also needs a field that accepts negative numbers and two decimals; -0.25 is -1 x 2^-2,
    // stored as 0xBE800000.
    field->setValue(-0.25);
    QCOMPARE(dialog.row().change_value, 0xBE800000u);
}

void TestDatabaseVarAddressDialog::aliasAndStartAddress()
{
    NewVarAddressDialog dialog(m_tree);
    auto *alias = child<QLineEdit>(&dialog, "lineEdit");
    QTest::keyClicks(alias, QStringLiteral("P1"));
    QCOMPARE(dialog.row().alias, QStringLiteral("P1"));
    QVERIFY(child<QPushButton>(&dialog, "pushButton_ok")->isEnabled());
    QVERIFY(child<QPushButton>(&dialog, "pushButton_addAndCont")->isEnabled());
    alias->clear();
    // Clearing the alias must disable both buttons again, not just leave them as they were.
    QVERIFY(!child<QPushButton>(&dialog, "pushButton_ok")->isEnabled());
    QVERIFY(!child<QPushButton>(&dialog, "pushButton_addAndCont")->isEnabled());

    // The start address keeps every key; OK refuses what is no 32-bit number.
    auto *start = child<QLineEdit>(&dialog, "lineEdit_startAdr");
    // OK is disabled while the alias is empty, and click() does nothing on a disabled button, so
    // the alias is typed again.
    QTest::keyClicks(alias, QStringLiteral("P1"));
    UserPrompt::startRecording();
    // The first entry has one digit too many for 32 bits, the second holds a sign and a letter,
    // and the third a group separator.
    for (const QString &typed : {QStringLiteral("42949672955"), QStringLiteral("-1x7"), QStringLiteral("1,000")}) {
        start->clear();
        QTest::keyClicks(start, typed);
        QCOMPARE(start->text(), typed);
        // Emptied in each pass, so the count of 1 belongs to this entry alone.
        UserPrompt::clearRecorded();
        child<QPushButton>(&dialog, "pushButton_ok")->click();
        QCOMPARE(UserPrompt::recorded().size(), 1);
        // Rejected is also the value a dialog starts with; here it means that OK did not accept.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    UserPrompt::stopRecording();
    start->clear();
    // The largest 32-bit number must still pass, while an empty field counts as 0.
    QTest::keyClicks(start, QStringLiteral("4294967295"));
    QCOMPARE(dialog.row().start_address, 4294967295u);
    start->clear();
    QCOMPARE(dialog.row().start_address, 0u);

    child<QSpinBox>(&dialog, "spinBox_objSet")->setValue(31);
    QCOMPARE(dialog.row().object_set, 31u);
    child<QLineEdit>(&dialog, "lineEdit_description")->setText(QStringLiteral("tank level"));
    QCOMPARE(dialog.row().description, QStringLiteral("tank level"));
}

void TestDatabaseVarAddressDialog::addAndContinue()
{
    NewVarAddressDialog dialog(m_tree);
    // The spy has to be attached before the click, or the emission goes unrecorded.
    QSignalSpy added(&dialog, &NewVarAddressDialog::addRow);
    child<QLineEdit>(&dialog, "lineEdit")->setText(QStringLiteral("V1"));
    child<QLineEdit>(&dialog, "lineEdit_startAdr")->setText(QStringLiteral("100"));
    child<ItemComboBox>(&dialog, "widget_lllist")->setCurrentText(QStringLiteral("WT :: words"));
    QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_addAndCont"), Qt::LeftButton);
    QCOMPARE(added.count(), 1);
    // First emission, first argument. The row was sent before the alias was cleared, so it still
    // says "V1" while the dialog's own row is already empty there.
    const auto emitted = added.first().first().value<pVarAddressTableRow_t>();
    QCOMPARE(emitted.alias, QStringLiteral("V1"));
    QCOMPARE(emitted.start_address, 100u);
    QCOMPARE(emitted.line_label_name, QStringLiteral("WT :: words"));
    QCOMPARE(int(emitted.points_count), 10);
    // Only the alias is cleared for the next row.
    QCOMPARE(child<QLineEdit>(&dialog, "lineEdit")->text(), QString());
    QCOMPARE(dialog.row().alias, QString());
    QVERIFY(!child<QPushButton>(&dialog, "pushButton_addAndCont")->isEnabled());
    QCOMPARE(dialog.row().start_address, 100u);
    QCOMPARE(dialog.row().line_label_name, QStringLiteral("WT :: words"));
    // The dialog was not accepted: this button hands the row over by signal alone.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

void TestDatabaseVarAddressDialog::cancel()
{
    NewVarAddressDialog dialog(m_tree);
    // Shown first, because the result is Rejected from the start and the closing is what tells
    // cancel apart from doing nothing.
    dialog.show();
    child<QLineEdit>(&dialog, "lineEdit")->setText(QStringLiteral("V1"));
    QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_cancel"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());

    // The counterpart through OK. The start address is left empty, which counts as 0 and does not
    // hold up acceptance.
    NewVarAddressDialog accepted(m_tree);
    accepted.show();
    child<QLineEdit>(&accepted, "lineEdit")->setText(QStringLiteral("V1"));
    QTest::mouseClick(child<QPushButton>(&accepted, "pushButton_ok"), Qt::LeftButton);
    QCOMPARE(accepted.result(), int(QDialog::Accepted));
}

// Loads a stored row and expects the same data back. The object type goes in as a row of the
// joined list, 20, and comes out as the DNP3 group, 10. The label goes in bare, "AT", and comes
// out as the picker entry. No point count is passed, so the 5 is worked out from the block.
void TestDatabaseVarAddressDialog::editMode()
{
    NewVarAddressDialog dialog(m_tree);
    dialog.setEditRow(7, QStringLiteral("Level"), QStringLiteral("250"), QStringLiteral("AT"), 1, Dnp3BinaryOutputRow,
                      3, 0, 0, 0, 0x41480000u, QStringLiteral("tank"), 3004, 3010, 4);
    const pVarAddressTableRow_t row = dialog.row();
    QCOMPARE(row.uid, 7);
    QCOMPARE(row.alias, QStringLiteral("Level"));
    QCOMPARE(row.start_address, 250u);
    QCOMPARE(row.line_label_name, QStringLiteral("AT :: analogs"));
    QCOMPARE(int(row.points_count), 5);
    QCOMPARE(int(row.protocol_type), 1);
    QCOMPARE(int(row.object_type), 10);
    QCOMPARE(int(row.object_class), 3);
    QCOMPARE(int(row.flags), 0);
    QVERIFY(!child<QCheckBox>(&dialog, "checkBox_sendOnTrig")->isChecked());
    // Passed in as raw bits and kept exactly, while the field shows them decoded as 12.5.
    QCOMPARE(row.change_value, 0x41480000u);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "spinBox_changeVal")->value(), 12.5);
    QCOMPARE(row.description, QStringLiteral("tank"));
    QCOMPARE(int(row.qualityregister), 3004);
    QCOMPARE(int(row.sendtrig_block), 3010);
    QCOMPARE(row.object_set, 4u);
    QCOMPARE(child<QPushButton>(&dialog, "pushButton_ok")->text(), QStringLiteral("Update"));
    QVERIFY(child<QPushButton>(&dialog, "pushButton_ok")->isEnabled());
    // isHidden() is used because isVisible() is false for any child of a dialog that was not
    // shown, hidden on purpose or not.
    QVERIFY(child<QPushButton>(&dialog, "pushButton_addAndCont")->isHidden());
}

// For a command the stored change value has to be split again, low half to the short picker and
// high half to the long one, and filling the pickers must not alter it.
void TestDatabaseVarAddressDialog::editCommandRow()
{
    NewVarAddressDialog dialog(m_tree);
    dialog.setEditRow(2, QStringLiteral("Cmd"), QStringLiteral("1"), QStringLiteral("Pump"), 3, IecSingleCommandRow,
                      0, 1, 1, 1, (3011u << 16) | 3010, QString(), 0, 0, 0);
    const pVarAddressTableRow_t row = dialog.row();
    QCOMPARE(row.change_value, (3011u << 16) | 3010);
    // The three ones after the class are the parts of the flag byte: 128 + 64 + 1 = 193.
    QCOMPARE(int(row.flags), 128 + 64 + 1);
    QCOMPARE(int(row.points_count), 1);
    QCOMPARE(child<ItemComboBox>(&dialog, "widget_spulsedRegBlock")->currentText(), QStringLiteral("SP :: short"));
    QCOMPARE(child<ItemComboBox>(&dialog, "widget_lpulsedRegBlock")->currentText(), QStringLiteral("LP :: long"));
    QCOMPARE(child<QStackedWidget>(&dialog, "stackedWidget_cvalpdur")->currentIndex(), 1);
    // Quality and trigger blocks the project lacks show "-----" and keep what is stored.
    QCOMPARE(child<ItemComboBox>(&dialog, "widget_qualityRegBlock")->currentText(), QStringLiteral("-----"));
    // Still 0, not 0xFFFF: showing "-----" for an unknown block must not write "no block" into the
    // row.
    QCOMPARE(int(row.qualityregister), 0);
    QCOMPARE(int(row.sendtrig_block), 0);
}

// The label names no block of the project, so the picker falls back to "-----" and the point count
// is 0, not the 1 that an existing block without a table would give. The remaining settings load
// as usual: type row 4 stays MODBUS type 4.
void TestDatabaseVarAddressDialog::editWithoutBlock()
{
    NewVarAddressDialog dialog(m_tree);
    dialog.setEditRow(3, QStringLiteral("Gone"), QString(), QStringLiteral("Removed"), 0, 4, 0, 1, 0, 0, 0,
                      QString(), 0xFFFF, 0xFFFF, 0);
    QCOMPARE(int(dialog.row().points_count), 0);
    QCOMPARE(dialog.row().line_label_name, QStringLiteral("-----"));
    QCOMPARE(int(dialog.row().object_type), 4);
    QCOMPARE(int(dialog.row().flags), 128);
}

// Creates the application object that the dialogs' widgets need, then runs the tests.
QTEST_MAIN(TestDatabaseVarAddressDialog)
#include "tst_database_varaddressdialog.moc"
