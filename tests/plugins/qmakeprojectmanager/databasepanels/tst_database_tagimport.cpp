/*
 * Feeds small workbooks to the tag import dialog and checks what it makes of them: the preview
 * table, the imported rows and whether OK can be pressed. dataRow builds a row in template order,
 * and workbook puts the header above such rows and writes them out through the fixture. The dialog
 * then reads the file by readWorkbook or through its open button, and getImportedRows gives the
 * converted tags. Its combo boxes map sheet columns to fields; they count when a workbook is read
 * and again on OK, so a test sets them before the step it checks.
 */
#include "workbookfixture.h"

#include "databasepanels/importtagsfromcsv.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <cstring>

namespace {
// The 17 names stand in the same order as the values in dataRow. A column added to one must be
// added to the other, and the preview's column count changes with them.
const QJsonArray Header{"#Alias", "Line Label Name", "Point Count", "Variable Type", "Protocol Type",
                        "Start Address", "Object Type", "Object Class", "Send Periodically", "Send Method",
                        "Change Value", "Quality Register B", "Description", "ShortPulse B", "LongPulse B",
                        "SendTrig B", "Object Set"};

// Gives the bit pattern of the float, not its rounded value: 2.5f becomes 0x40200000, not 2.
// memcpy is the well-defined way to do this; reading the float through an integer pointer would
// break the aliasing rules.
quint32 bitsOf(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// One data row in the template's column order.
QJsonArray dataRow(const QJsonValue &alias, const QJsonValue &protocol, const QJsonValue &objectType,
                   const QJsonValue &change = 0, const QJsonValue &shortPulse = 0, const QJsonValue &longPulse = 0,
                   const QJsonValue &sendPeriodically = "Enabled", const QJsonValue &sendMethod = "OnChange None",
                   const QJsonValue &variableType = 1)
{
    // The literals here (12, 400, 2, 3005, "level", 3006 and 4) are what plainFields expects back,
    // so change both together.
    return QJsonArray{alias, "Pump :: P1", 12, variableType, protocol, 400, objectType, 2, sendPeriodically,
                      sendMethod, change, 3005, "level", shortPulse, longPulse, 3006, 4};
}
} // namespace

class TestDatabaseTagImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void headerShownNotImported();
    void rowFields_data();
    void rowFields();
    void plainFields();
    void selectorOnDescription();
    void secondWorkbookReplaces();
    void openAndAccept();

private:
    // A test that needs two workbooks passes its own names so that they are separate files.
    QString workbook(const QList<QJsonArray> &rows, const QString &name = QStringLiteral("tags.xlsx"));
    std::unique_ptr<WorkbookFixture> m_fixture;
};

void TestDatabaseTagImport::init()
{
    m_fixture = std::make_unique<WorkbookFixture>();
}

void TestDatabaseTagImport::cleanup()
{
    m_fixture.reset();
}

QString TestDatabaseTagImport::workbook(const QList<QJsonArray> &rows, const QString &name)
{
    // Row 1 of the sheet is the header and the data starts in row 2, so a data row's index in the
    // preview is one more than its index in the list.
    QJsonArray body;
    body.append(Header);
    for (const QJsonArray &row : rows)
        body.append(row);
    return m_fixture->workbook(name, {QJsonArray{"Sheet0", body}});
}

void TestDatabaseTagImport::headerShownNotImported()
{
    // The sheet has six rows: header, "a", a blank alias, "b", an empty row and "after". Four of
    // them reach the preview and two are imported; "after" lies behind the empty row and is not
    // read.
    const QString path = workbook({dataRow("a", "MODBUS", "MODREG_TYPE_U16"), dataRow("  ", "MODBUS", "x"),
                                   dataRow("b", "MODBUS", "x"), QJsonArray{}, dataRow("after", "MODBUS", "x")});
    ImportTagsFromCSV dialog;
    dialog.readWorkbook(path);
    auto *preview = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_imported"));
    // The header and the blank alias are shown, not imported; the empty row ends the sheet.
    QCOMPARE(preview->rowCount(), 4);
    QCOMPARE(preview->columnCount(), 17);
    QCOMPARE(preview->item(0, 0)->text(), QStringLiteral("#Alias"));
    QCOMPARE(dialog.getImportedRows().size(), 2);
    QCOMPARE(dialog.getImportedRows().at(0).alias, QStringLiteral("a"));
    QCOMPARE(dialog.getImportedRows().at(1).alias, QStringLiteral("b"));
}

void TestDatabaseTagImport::rowFields_data()
{
    QTest::addColumn<QJsonArray>("row");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("objectType");
    QTest::addColumn<quint32>("changeValue");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("variableType");
    // A control relay packs both pulses into the change value, the long one in the upper 16 bits:
    // (9 << 16) | 7 = 589831. The 2.5 in the change column is ignored. The object type 12 comes
    // from the number in brackets.
    QTest::newRow("DNP3 control relay takes the pulses")
        << dataRow("a", "DNP3", "DNP_OBJTYPE_CONTROLRELAY     (12)", 2.5, 7, 9) << 1 << 12 << ((9u << 16) | 7) << 0x80
        << 1;
    // The same 2.5, 7 and 9 as above, but a measured float stores the bits of 2.5f and ignores the
    // pulses.
    QTest::newRow("measured float keeps the change value")
        << dataRow("a", "IEC104", "M_ME_NC_1(13)", 2.5, 7, 9) << 3 << 13 << bitsOf(2.5f) << 0x80 << 1;
    // Modbus names carry no number in brackets, so the type comes from the name's place in the
    // list.
    QTest::newRow("Modbus name by list position")
        << dataRow("a", "MODBUS", "MODREG_TYPE_SWAPPED_FLT") << 0 << 13 << 0u << 0x80 << 1;
    // A command is packed like the control relay: (2 << 16) | 1 = 131073.
    QTest::newRow("IEC command")
        << dataRow("a", "IEC104", "C_SC_NA_1(45)", 2.5, 1, 2) << 3 << 45 << ((2u << 16) | 1) << 0x80 << 1;
    // With no number in brackets the type cannot be told, and 255 marks it as unknown. The change
    // value and both pulses are 0 here, which gives 0u in either form.
    QTest::newRow("name without its number") << dataRow("a", "IEC104", "M_SP_NA_1") << 3 << 255 << 0u << 0x80 << 1;
    QTest::newRow("lower-case iec104") << dataRow("a", "iec104", "x") << 3 << 255 << 0u << 0x80 << 1;
    QTest::newRow("Modbus TCP") << dataRow("a", "Modbus TCP", "x") << 0 << 255 << 0u << 0x80 << 1;
    // A protocol that is not known falls back to 0, the same value as MODBUS.
    QTest::newRow("Profibus") << dataRow("a", "Profibus", "x") << 0 << 255 << 0u << 0x80 << 1;
    // The flags join two fields: 0x80 for periodic sending and the send method in the low bits, 0
    // for none, 1 for level, 2 for percentage and 3 for integral. Percentage with sending enabled
    // is 0x80 | 2 = 0x82.
    QTest::newRow("percentage") << dataRow("a", "DNP3", "x", 0, 0, 0, "Enabled", "OnChange Percentage") << 1 << 255
                                << 0u << 0x82 << 1;
    // Disabled sending leaves out 0x80, so only the 1 for level remains.
    QTest::newRow("level, DISABLED") << dataRow("a", "DNP3", "x", 0, 0, 0, "DISABLED", "OnChange Level") << 1 << 255
                                     << 0u << 0x01 << 1;
    QTest::newRow("ENABLED") << dataRow("a", "DNP3", "x", 0, 0, 0, "ENABLED", "OnChange Integral") << 1 << 255 << 0u
                             << 0x83 << 1;
    QTest::newRow("kind name as variable type")
        << dataRow("a", "MODBUS", "x", 0, 0, 0, "Enabled", "None", "WORD") << 0 << 255 << 0u << 0x80 << 1;
    // A kind may be given by name in either case: "WORD" gives 1 and "long" gives 3, their places
    // in the list BINARY, WORD, ANALOG, LONG.
    QTest::newRow("kind name in lower case") << dataRow("a", "MODBUS", "x", 0, 0, 0, "Enabled", "None", "long")
                                             << 0 << 255 << 0u << 0x80 << 3;
}

void TestDatabaseTagImport::rowFields()
{
    QFETCH(QJsonArray, row);
    QFETCH(int, protocol);
    QFETCH(int, objectType);
    QFETCH(quint32, changeValue);
    QFETCH(int, flags);
    QFETCH(int, variableType);
    ImportTagsFromCSV dialog;
    dialog.readWorkbook(workbook({row}));
    // Has to pass before first() is called, which must not be used on an empty list.
    QCOMPARE(dialog.getImportedRows().size(), 1);
    const pVarAddressTableRow_t imported = dialog.getImportedRows().first();
    // The int casts give both sides the same type, which QCOMPARE requires.
    QCOMPARE(int(imported.protocol_type), protocol);
    QCOMPARE(int(imported.object_type), objectType);
    QCOMPARE(imported.change_value, changeValue);
    QCOMPARE(int(imported.flags), flags);
    QCOMPARE(imported.variable_type, variableType);
}

void TestDatabaseTagImport::plainFields()
{
    ImportTagsFromCSV dialog;
    dialog.readWorkbook(workbook({dataRow("tank", "MODBUS", "MODREG_TYPE_U16")}));
    // value(0) gives a default row when nothing was imported, so the test fails on a comparison
    // and not inside the list.
    const pVarAddressTableRow_t row = dialog.getImportedRows().value(0);
    QCOMPARE(row.line_label_name, QStringLiteral("Pump :: P1"));
    QCOMPARE(int(row.points_count), 12);
    QCOMPARE(row.start_address, 400u);
    QCOMPARE(int(row.object_class), 2);
    QCOMPARE(int(row.qualityregister), 3005);
    QCOMPARE(row.description, QStringLiteral("level"));
    QCOMPARE(int(row.sendtrig_block), 3006);
    QCOMPARE(row.object_set, 4u);
}

void TestDatabaseTagImport::selectorOnDescription()
{
    const QString path = workbook({dataRow("tank", "MODBUS", "x")});
    ImportTagsFromCSV dialog;
    // comboBox_0 belongs to column A and comboBox_12 to column M. The enum value is used as the
    // list index, so the enum and the entries of the box must keep the same order.
    dialog.findChild<QComboBox *>(QStringLiteral("comboBox_0"))->setCurrentIndex(ImportTagsFromCSV::Description);
    dialog.readWorkbook(path);
    // No column feeds the alias any more: nothing is imported.
    QVERIFY(dialog.getImportedRows().isEmpty());
    auto *preview = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_imported"));
    // Column M is read later than column A into the same field, and the preview shows it.
    QCOMPARE(preview->item(1, ImportTagsFromCSV::Description)->text(), QStringLiteral("level"));
}

void TestDatabaseTagImport::secondWorkbookReplaces()
{
    ImportTagsFromCSV dialog;
    dialog.readWorkbook(workbook({dataRow("a", "MODBUS", "x"), dataRow("b", "MODBUS", "x")}, QStringLiteral("one.xlsx")));
    dialog.readWorkbook(workbook({dataRow("c", "MODBUS", "x")}, QStringLiteral("two.xlsx")));
    QCOMPARE(dialog.getImportedRows().size(), 1);
    // Had the second workbook been added to the first, there would be three imported rows and "a"
    // would come first.
    QCOMPARE(dialog.getImportedRows().first().alias, QStringLiteral("c"));
    QCOMPARE(dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_imported"))->rowCount(), 2);
}

void TestDatabaseTagImport::openAndAccept()
{
    const QString path = workbook({dataRow("a", "MODBUS", "x")});
    ImportTagsFromCSV dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Data"));
    auto *box = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(!box->button(QDialogButtonBox::Ok)->isEnabled());
    // A cancelled chooser changes nothing.
    UserPrompt::setScriptedPath(QString());
    dialog.findChild<QToolButton *>(QStringLiteral("toolButton_openCSV"))->click();
    QVERIFY(!box->button(QDialogButtonBox::Ok)->isEnabled());
    UserPrompt::setScriptedPath(path);
    dialog.findChild<QToolButton *>(QStringLiteral("toolButton_openCSV"))->click();
    QVERIFY(box->button(QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(), path);
    QCOMPARE(dialog.getImportedRows().first().alias, QStringLiteral("a"));
    // A selector changed after opening counts when OK is pressed.
    dialog.findChild<QComboBox *>(QStringLiteral("comboBox_0"))->setCurrentIndex(ImportTagsFromCSV::Description);
    // Together the two selectors swap columns A and M. Nothing is read again until OK is pressed,
    // so the rows checked below prove that accepting reads the workbook once more.
    dialog.findChild<QComboBox *>(QStringLiteral("comboBox_12"))->setCurrentIndex(ImportTagsFromCSV::Alias);
    box->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The header row now names its alias "Description", so it is no header any more.
    QCOMPARE(dialog.getImportedRows().size(), 2);
    // "Description" is the header text of column M, which now feeds the alias.
    QCOMPARE(dialog.getImportedRows().first().alias, QStringLiteral("Description"));
    QCOMPARE(dialog.getImportedRows().last().alias, QStringLiteral("level"));
    QCOMPARE(dialog.getImportedRows().last().description, QStringLiteral("a"));
}

QTEST_MAIN(TestDatabaseTagImport)
#include "tst_database_tagimport.moc"
