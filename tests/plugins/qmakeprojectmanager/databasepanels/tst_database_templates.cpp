/*
 * Checks that the workbook templates built into the resources have the sheets, headers, drop-down
 * lists and layout that users fill in. Each template is read by openpyxl, through a Python script
 * that prints JSON, and the headers and lists also through QXlsx, so a file that suits only one of
 * the readers is noticed. openpyxlRead returns an empty object on failure, and the comparisons in
 * the tests then fail. The drop-down lists are compared with the object type catalogue as well, so
 * template and catalogue have to change together.
 */
#include "database/objecttypecatalogue.h"
#include "xlsx/document.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The workbook templates in the resources, read by openpyxl and by our own layer.
class TestDatabaseTemplates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sheetsAndHeaders_data();
    void sheetsAndHeaders();
    void importTemplateLists();
    void importTemplateValidations();
    void importTemplateLayout();
    void propertyTemplateLayout();

private:
    QJsonObject openpyxlRead(const QString &resource);
    // Holds the copies made for Python and is removed together with the test object.
    QTemporaryDir m_dir;
};

// Runs once, before the other tests. Resources linked in from a static library are not registered
// until this call, and the ":/templates" paths would then not open.
void TestDatabaseTemplates::initTestCase()
{
    Q_INIT_RESOURCE(templates);
}

// Copies the template out of the resources, since Python cannot open a ":/" path, and returns the
// script's JSON. A failed copy, a timeout, a non-zero exit code or output that is not JSON all
// give an empty object; the script's own error text goes to the test log if the run fails.
QJsonObject TestDatabaseTemplates::openpyxlRead(const QString &resource)
{
    const QString copy = m_dir.filePath(QFileInfo(resource).fileName());
    // QFile::copy does not overwrite, and the same template is read by several data rows and
    // tests, so an earlier copy has to go first.
    QFile::remove(copy);
    if (!QFile::copy(resource, copy))
        return {};
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(LF_TEST_DATA_DIR "/read_template.py"), copy});
    // Also false when the interpreter cannot be started at all. The limit is 60 seconds.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// One row per sheet, not per file: a template with three sheets appears three times. The headers
// are listed from column A on, and their spelling and case must match the cells exactly.
void TestDatabaseTemplates::sheetsAndHeaders_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("headers");
    QTest::newRow("variables") << ":/templates/import_template.xlsx" << "Sheet0"
                               << QStringList{"#Alias", "Line Label Name", "Point Count", "Variable Type",
                                              "Protocol Type", "Start Address", "Object Type", "Object Class",
                                              "Send Periodically", "Send Method", "Change Value",
                                              "Quality Register B", "Description", "ShortPulse B", "LongPulse B",
                                              "SendTrig B", "Object Set"};
    QTest::newRow("properties") << ":/templates/propertytable_template.xlsx" << "Sheet1"
                                << QStringList{"#BlockNo", "Register Address", "Line Label Name", "Variable Type"};
    QTest::newRow("103 connections") << ":/templates/import_template_iec103.xlsx" << "Connections"
                                     << QStringList{"con_id", "ip_address", "port_number", "interface_type",
                                                    "media_type", "link_adr"};
    QTest::newRow("103 slaves") << ":/templates/import_template_iec103.xlsx" << "Slaves"
                                << QStringList{"slave_id", "con_id", "asdu_addr", "geninter_period",
                                               "timesync_period", "constate_block", "rxpacket_block",
                                               "txpacket_block"};
    QTest::newRow("103 objects") << ":/templates/import_template_iec103.xlsx" << "DataObjects"
                                 << QStringList{"do_id", "slave_id", "asdu_addr", "point_type", "object_type",
                                                "pointvalue_block", "quality_block", "pointtime_block",
                                                "information_number", "element_index"};
    QTest::newRow("61850 connections") << ":/templates/import_template_iec61850.xlsx" << "Connections"
                                       << QStringList{"con_id", "con_name", "ip_address", "port_number",
                                                      "interface_type"};
    QTest::newRow("61850 reports") << ":/templates/import_template_iec61850.xlsx" << "Reports"
                                   << QStringList{"rep_id", "con_id", "report_reference", "dataset",
                                                  "trigger_type", "period"};
    QTest::newRow("61850 members") << ":/templates/import_template_iec61850.xlsx" << "DataSetObjects"
                                   << QStringList{"dso_id", "ds_id", "object_type", "object_index0",
                                                  "object_index1", "object_index2", "object_index3",
                                                  "object_index4", "object_index5", "object_index6",
                                                  "result_block"};
    QTest::newRow("mqtt publish") << ":/templates/import_template_mqtt.xlsx" << "TopicsPublish"
                                  << QStringList{"ptoId", "Topic Name", "QoS", "Retain", "Payload Type",
                                                 "OnChange Send Enable Block", "Periodic Send Enable Block"};
    QTest::newRow("mqtt subscribed") << ":/templates/import_template_mqtt.xlsx" << "BlocksForTopicsSubscribed"
                                     << QStringList{"smoID", "stoID", "Line Label"};
}

void TestDatabaseTemplates::sheetsAndHeaders()
{
    QFETCH(QString, resource);
    QFETCH(QString, sheet);
    QFETCH(QStringList, headers);
    // Our layer reads the resource itself.
    QXlsx::Document document(resource);
    QVERIFY(document.isLoadPackage());
    QVERIFY(document.selectSheet(sheet));
    // Cells count from 1 and the list from 0, so header 0 is compared with cell (1, 1).
    for (int column = 1; column <= headers.size(); ++column)
        QCOMPARE(document.read(1, column).toString(), headers.at(column - 1));
    // The cell right of the last header must be empty, so a column added to the template fails
    // here until it is listed. Row 2 must be empty too, as a template ships without data.
    QVERIFY(!document.read(1, headers.size() + 1).isValid());
    QVERIFY(!document.read(2, 1).isValid());
    // openpyxl reads the same headers.
    const QJsonObject read = openpyxlRead(resource);
    const QJsonObject cells = read.value(QStringLiteral("cells")).toObject().value(sheet).toObject();
    // The count covers the whole sheet as the script reports it, so a stray cell elsewhere fails
    // as well. After that only A1 is compared by its text, because the loop above has checked the
    // others.
    QCOMPARE(cells.size(), headers.size());
    QCOMPARE(cells.value(QStringLiteral("A1")).toString(), headers.first());
    QVERIFY(read.value(QStringLiteral("header")).toObject().value(sheet).toObject().value(QStringLiteral("fill"))
                .toString() == QLatin1String("solid"));
}

void TestDatabaseTemplates::importTemplateLists()
{
    const QJsonObject read = openpyxlRead(QStringLiteral(":/templates/import_template.xlsx"));
    QCOMPARE(read.value(QStringLiteral("sheets")).toArray(), (QJsonArray{"Sheet0", "Sheet1"}));
    // The sheet to fill in must be the one that opens, not the sheet with the lists.
    QCOMPARE(read.value(QStringLiteral("active")).toString(), QStringLiteral("Sheet0"));
    const QJsonObject names = read.value(QStringLiteral("names")).toObject();
    // Row 1 is left out of each range, so a list of n items ends in row n + 1: the 8 object
    // classes take F2 to F9. When a list grows, its range here must grow too, or the new item is
    // missing from the drop-down.
    const QList<QPair<QString, QString>> expected{
        {"MODBUS_RANGE", "Sheet1!$A$2:$A$18"},     {"DNP_RANGE", "Sheet1!$B$2:$B$11"},
        {"IEC10X_RANGE", "Sheet1!$C$2:$C$47"},     {"PROTOCOLTYPE_RANGE", "Sheet1!$D$2:$D$5"},
        {"ONCHANGE_RANGE", "Sheet1!$E$2:$E$5"},    {"OBJECT_CLASS_RANGE", "Sheet1!$F$2:$F$9"},
        {"SEND_PERIODIC_RANGE", "Sheet1!$G$2:$G$3"}, {"VARTYPE_RANGE", "Sheet1!$H$2:$H$5"}};
    // Equal sizes rule out an extra name, which the loop over the expected ones would not notice.
    QCOMPARE(names.size(), expected.size());
    for (const auto &name : expected)
        QCOMPARE(names.value(name.first).toString(), name.second);

    // The lists behind the names are the catalogue's, as our layer reads them.
    QXlsx::Document document(QStringLiteral(":/templates/import_template.xlsx"));
    QVERIFY(document.selectSheet(QStringLiteral("Sheet1")));
    // The order is that of columns A to H in Sheet1. The first three lists come from the
    // catalogue, so a type added there fails this test until the template has it too; the others
    // are spelled out here.
    const QList<QStringList> lists{modbusRegisterTypeList(), dnp3ObjectTypeList(), iec10xTypeList(),
                                   {"MODBUS", "DNP3", "IEC101", "IEC104"},
                                   {"OnChange None", "OnChange Level", "OnChange Percentage", "OnChange Integral"},
                                   {"0", "1", "2", "3", "4", "5", "6", "7"},
                                   {"DISABLED", "ENABLED"},
                                   {"BINARY", "WORD", "ANALOG", "LONG"}};
    for (int column = 0; column < lists.size(); ++column) {
        for (int row = 0; row < lists.at(column).size(); ++row) {
            // Item 0 stands in row 2, below the row that the ranges leave out, and list 0 in
            // column 1.
            const QVariant cell = document.read(row + 2, column + 1);
            // A numeric cell comes back as a double. Going through int turns 3.0 into "3", the
            // form used in the list.
            const QString text = cell.type() == QVariant::Double ? QString::number(cell.toInt()) : cell.toString();
            QCOMPARE(text, lists.at(column).at(row));
        }
        // The cell after the last item must be empty: 8 classes fill rows 2 to 9, so row 10 is
        // checked. Without this, leftover items at the end would go unnoticed.
        QVERIFY(!document.read(lists.at(column).size() + 2, column + 1).isValid());
    }
}

void TestDatabaseTemplates::importTemplateValidations()
{
    const QJsonObject read = openpyxlRead(QStringLiteral(":/templates/import_template.xlsx"));
    const QJsonArray validations = read.value(QStringLiteral("validations")).toObject().value(QStringLiteral("Sheet0")).toArray();
    // Each validation is an array of cell range, kind and formula, compared in the order in which
    // the script lists them. The ranges cover rows 2 to 500, so the drop-downs start below the
    // header.
    const QList<QPair<QString, QString>> expected{
        {"D2:D500", "VARTYPE_RANGE"},
        {"E2:E500", "PROTOCOLTYPE_RANGE"},
        {"G2:G500", "IF(E2=\"MODBUS\",MODBUS_RANGE,IF(E2=\"DNP3\",DNP_RANGE,IF(E2=\"IEC101\",IEC10X_RANGE,IEC10X_RANGE)))"},
        {"H2:H500", "OBJECT_CLASS_RANGE"},
        {"I2:I500", "SEND_PERIODIC_RANGE"},
        {"J2:J500", "ONCHANGE_RANGE"}};
    QCOMPARE(validations.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QJsonArray validation = validations.at(i).toArray();
        QCOMPARE(validation.at(0).toString(), expected.at(i).first);
        QCOMPARE(validation.at(1).toString(), QStringLiteral("list"));
        QCOMPARE(validation.at(2).toString(), expected.at(i).second);
    }
}

void TestDatabaseTemplates::importTemplateLayout()
{
    const QJsonObject read = openpyxlRead(QStringLiteral(":/templates/import_template.xlsx"));
    const QJsonObject header = read.value(QStringLiteral("header")).toObject().value(QStringLiteral("Sheet0")).toObject();
    // A key missing from the JSON reads as false here and as 0 in the checks below, so a failed
    // read cannot pass for a correct layout.
    QVERIFY(header.value(QStringLiteral("bold")).toBool());
    QCOMPARE(header.value(QStringLiteral("size")).toDouble(), 12.0);
    QCOMPARE(header.value(QStringLiteral("height")).toDouble(), 27.75);
    const QJsonObject widths = read.value(QStringLiteral("widths")).toObject().value(QStringLiteral("Sheet0")).toObject();
    // QCOMPARE on doubles allows for tiny rounding errors, so a width such as 19.6 survives the
    // way through the file and JSON.
    QCOMPARE(widths.value(QStringLiteral("A")).toDouble(), 19.6);
    QCOMPARE(widths.value(QStringLiteral("O")).toDouble(), 19.6);
    QCOMPARE(widths.value(QStringLiteral("P")).toDouble(), 20.6);
    QCOMPARE(widths.value(QStringLiteral("Q")).toDouble(), 17.7);
}

void TestDatabaseTemplates::propertyTemplateLayout()
{
    const QJsonObject read = openpyxlRead(QStringLiteral(":/templates/propertytable_template.xlsx"));
    // One sheet only: unlike the variables template, this one has no second sheet with lists.
    QCOMPARE(read.value(QStringLiteral("sheets")).toArray(), QJsonArray{"Sheet1"});
    const QJsonObject header = read.value(QStringLiteral("header")).toObject().value(QStringLiteral("Sheet1")).toObject();
    QCOMPARE(header.value(QStringLiteral("size")).toDouble(), 14.0);
    QCOMPARE(header.value(QStringLiteral("height")).toDouble(), 18.0);
    const QJsonObject widths = read.value(QStringLiteral("widths")).toObject().value(QStringLiteral("Sheet1")).toObject();
    // One width for the four columns that carry the headers #BlockNo to Variable Type.
    for (const char *column : {"A", "B", "C", "D"})
        QCOMPARE(widths.value(QLatin1String(column)).toDouble(), 20.4);
}

// Supplies main and runs the private slots as tests. The moc output is included below because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestDatabaseTemplates)
#include "tst_database_templates.moc"
