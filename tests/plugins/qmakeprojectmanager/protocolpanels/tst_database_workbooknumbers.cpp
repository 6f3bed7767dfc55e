// Number cells of the workbook imports: a cell that holds no number is read as 0, and
// the import says so once, naming sheet, row, column, text and what was stored. A
// cell is read as every field reads its text: a blank around the number, a plus sign
// or nothing at all is no number either. Every table that imports a workbook, through
// its panel's import button and the file dialog.

#include "workbookfixture.h"

#include "records/latin1text.h"

#include "database/registervartabledata.h"
#include "database/sqliteconnector.h"
#include "databasepanels/varaddresstableform.h"
#include "iec61850/iec61850tabledata.h"
#include "iot/mqtttabledata.h"
#include "masters/iec103mastertabledata.h"
#include "protocolpanels/iec61850tableform.h"
#include "protocolpanels/mastertableform.h"
#include "protocolpanels/mqtttableform.h"
#include "xlsx/document.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <limits>

namespace {

// Names the five ways a workbook comes in. The two IEC 61850 values share a template, a form and a
// table and differ in the button pressed. The helpers below leave RegisterMap to the return after
// their switch, so a new value has to be added to each switch or it is taken for the register map.
// The number of the value is also part of the key outsideIsSaid() files its sections under.
enum Import { Iec103, Iec61850Tables, Iec61850Connection, Mqtt, RegisterMap };

struct SheetRows
{
    // Handed to selectSheet() as it is, so it has to match the template's sheet name.
    QString sheet;
    // The inner list runs from column A. An invalid QVariant holds the place of a column that is
    // left blank, so that the values after it keep theirs.
    QList<QVariantList> rows;   // from sheet row 2
};

// A workbook of each import with a number other than 0 in every number cell.
QString templateOf(Import import)
{
    switch (import) {
    case Iec103:
        return QStringLiteral(":/templates/import_template_iec103.xlsx");
    case Iec61850Tables:
    case Iec61850Connection:
        return QStringLiteral(":/templates/import_template_iec61850.xlsx");
    case Mqtt:
        return QStringLiteral(":/templates/import_template_mqtt.xlsx");
    case RegisterMap:
        break;
    }
    // Reached by RegisterMap, which breaks out of the switch; the return stands here so that the
    // function has a value on every path.
    return QStringLiteral(":/templates/import_template.xlsx");
}

// The ids agree from sheet to sheet, since a row names its parent by id. Change one and the rows
// that refer to it have to follow. The number cells hold something other than 0 so that a 0 found
// later can be told from a value that was simply imported.
QList<SheetRows> cleanRows(Import import)
{
    switch (import) {
    case Iec103:
        // Connection 1 is the parent of slave 4, and slave 4 that of data object 9. The three
        // invalid values fill columns 6 to 8, which puts information_number 33 in column 9 and
        // element_index 2 in column 10.
        return {{"Connections", {{1, "10.0.0.1", 2404, 2, 2, 7}}},
                {"Slaves", {{4, 1, 12, 60, 30}}},
                {"DataObjects", {{9, 4, 12, 20, 5, QVariant(), QVariant(), QVariant(), 33, 2}}}};
    case Iec61850Tables:
    case Iec61850Connection:
        // Connection 1 owns the data object, the report and data set 4, and data set object 5
        // names data set 4 in its second column. Its seven indexes 1 to 7 stand in columns 4 to
        // 10.
        return {{"Connections", {{1, "ied", "10.0.0.2", 102, 1, 77}}},
                {"DataObjects", {{2, 1, "LD0/GGIO1.Ind1.stVal", 4, 1}}},
                {"Reports", {{3, 1, "LD0/LLN0.rcb", 5, 2, 1000, 12, 9}}},
                {"DataSets", {{4, 1, "LD0/LLN0.ds"}}},
                {"DataSetObjects", {{5, 4, 6, 1, 2, 3, 4, 5, 6, 7}}}};
    case Mqtt:
        // Block 2 belongs to publish topic 1 and block 4 to subscribe topic 3. In block 2 the
        // three blanks put Send Periodically in column 6, Send On Change in column 7 and the
        // change value 0.5 in column 8.
        return {{"TopicsPublish", {{1, "plant/a", 1, 1, 2, QVariant(), QVariant(), 1}}},
                {"BlocksForTopicsPublish", {{2, 1, QVariant(), QVariant(), QVariant(), 1, 3, 0.5}}},
                {"TopicsSubscribe", {{3, "plant/b", 2, 1}}},
                {"BlocksForTopicsSubscribed", {{4, 3}}}};
    // Two rows are needed because the change value and the two pulses end up in the same database
    // column, change_value. Their second cell, "Pump", is the line label that the constructor of
    // Panels gives to a block.
    case RegisterMap:
        break;
    }
    // Row 2 no command (its change value counts), row 3 a command (its pulses count).
    return {{"Sheet0",
             {{"a", "Pump", 2, 0, "IEC104", 100, "M_ME_NC_1(13)", 1, "Enabled", "OnChange Level", 2.5, 7, "d",
               QVariant(), QVariant(), 9, 11},
              {"b", "Pump", 1, 0, "IEC104", 200, "C_SC_NA_1(45)", 1, "Disabled", "None", "-", 7, "c", 5, 6, 9,
               11}}}};
}

// One number cell that holds text instead, or a number it is written as (the text
// is then what the cell reads as).
struct Cell
{
    QString sheet;
    // Counted from 1 as in the sheet. Row 1 holds the headings, so data starts at 2.
    int row = 0;
    // Counted from 1, so 1 is column A.
    int column = 0;
    // What the message is expected to quote, also when the cell is written from number.
    QString text;
    // Invalid for a cell that is written as text. When valid it is what goes into the sheet, and
    // text has to be the way that number reads back, such as "1e+300" for 1e300.
    QVariant number;
};

// Fills a copy of the template in two passes, first the clean rows and then the changed cells, and
// saves it under path. The path is returned so that the call can stand directly in the argument
// list of import().
QString writeWorkbook(const QString &path, Import import, const QList<Cell> &texts)
{
    // Opened from the program's resources, which initTestCase() has to register first. The
    // template brings the sheet names and the heading row that the messages quote.
    QXlsx::Document workbook(templateOf(import));
    const QList<SheetRows> sheets = cleanRows(import);
    for (const SheetRows &sheet : sheets) {
        workbook.selectSheet(sheet.sheet);
        // The lists count from 0 and QXlsx counts from 1: list row 0 goes to sheet row 2, below
        // the headings, and list column 0 to column A.
        for (int r = 0; r < sheet.rows.size(); ++r)
            for (int c = 0; c < sheet.rows.at(r).size(); ++c)
                workbook.write(r + 2, c + 1, sheet.rows.at(r).at(c));
    }
    // Has to come after the clean rows, since a changed cell replaces the value written there.
    // Where two entries name the same place, the later one stays.
    for (const Cell &cell : texts) {
        workbook.selectSheet(cell.sheet);
        // A valid number is written as a number cell, otherwise the text is written as a string.
        // So "+12" reaches the import as text, and an empty text takes the clean value out of the
        // cell.
        workbook.write(cell.row, cell.column, cell.number.isValid() ? cell.number : QVariant(cell.text));
    }
    // Makes the first sheet current again before saving, whichever sheet the last changed cell was
    // on.
    workbook.selectSheet(sheets.first().sheet);
    if (!workbook.saveAs(path))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

// One project with one imported table. The tests make a new one for each workbook, so the queries
// of stored() meet rows of a single import.
struct Panels : WorkbookFixture
{
    // The form holds a plain pointer to the core, which belongs to the base class. Members of a
    // derived class are destroyed before those of its base, so the form is gone before the core
    // is.
    std::unique_ptr<QWidget> form;

    // The register map's rows name this line label.
    Panels() { addBlock(3001, QStringLiteral("Pump")); }

    // Imports the workbook the way a user does: the panel's button, the file chosen
    // in the open dialog (and, for the register map, in its import dialog, then OK).
    void import(Import kind, const QString &path)
    {
        // Set before the button is clicked, because click() runs the connected slots before it
        // returns and the open dialog asks for its path in the middle of that.
        UserPrompt::setScriptedPath(path);
        const char *button = "toolButton_import";
        switch (kind) {
        case Iec103:
            form = std::make_unique<IEC103MasterTableForm>(core.get(), nullptr);
            break;
        // Differs from the import of all tables in the button alone, so it sets that name and
        // falls through to build the same form.
        case Iec61850Connection:
            button = "toolButton_importConnection";
            Q_FALLTHROUGH();
        case Iec61850Tables:
            form = std::make_unique<Iec61850TableForm>(core.get(), nullptr);
            break;
        case Mqtt:
            form = std::make_unique<MqttTableForm>(core.get(), nullptr);
            break;
        case RegisterMap:
            form = std::make_unique<VarAddressTableForm>(core.get());
            // Runs while the import dialog is open. The file has to be chosen before OK is
            // pressed, and the dialog's own result is handed back, so that a dialog which did not
            // accept is not reported as accepted.
            UserPrompt::setDialogHandler([](QDialog &dialog) {
                child<QToolButton>(&dialog, "toolButton_openCSV")->click();
                child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
                return int(dialog.result());
            });
            break;
        }
        // The whole import happens inside this call; when it returns, the warnings and the
        // database can be examined.
        child<QToolButton>(form.get(), button)->click();
        // The handler is static state of UserPrompt and would outlive this object. Left in place,
        // it would look for the register map's widgets in whatever dialog came next. The scripted
        // path is reset in cleanup() instead.
        UserPrompt::setDialogHandler(nullptr);
    }

    // The image section Build takes from the imported table.
    QByteArray section(Import kind) const
    {
        // Read from the project the import has just written to. The bytes are meant for comparison
        // with those of another Panels that imported a nearly equal workbook, as outsideIsSaid()
        // does.
        ProjectDataTree *tree = core->projectTree();
        switch (kind) {
        case Iec103:
            return tree->iec103Table->toByteArray();
        case Iec61850Tables:
        case Iec61850Connection:
            return tree->iec61850Table->toByteArray();
        case Mqtt:
            return tree->mqttTable->toByteArray();
        case RegisterMap:
            break;
        }
        return tree->registerTable->toByteArray(false);
    }

    // Gives the first column of the first row, so a query should select one value. If the query
    // fails or finds no row, it warns and returns an invalid QVariant. Converted to a number that
    // is 0, which cleanWorkbookSaysNothing() does not accept from the same queries.
    QVariant stored(const QString &select) const
    {
        QSqlQuery query(core->connector()->database());
        // A query stands before its first row after exec(), so next() has to succeed before
        // value() may be read.
        if (!query.exec(select) || !query.next()) {
            qWarning("no value from %s", qPrintable(select));
            return QVariant();
        }
        return query.value(0);
    }
};

// A line of the Output pane as its reader sees it.
QString outputText(const QVariant &html)
{
    // The lines arrive as HTML. Going through a document fragment drops the tags and turns
    // entities back into characters, so that quotes and the like compare with the plain text of
    // the message box.
    const QString text = QTextDocumentFragment::fromHtml(html.toString()).toPlainText();
    // Takes off the prompt where there is one: "> One cell" becomes "One cell".
    return text.startsWith(QLatin1String("> ")) ? text.mid(2) : text;
}

// The line of the message for one cell.
QString lineOf(const Cell &cell, const QString &heading)
{
    // Column 1 gives A, 11 gives K and 17, the highest used here, gives Q. The sum holds for
    // single letters, so up to column 26.
    const QString column = QString(QChar('A' + cell.column - 1));
    // For row 2, column 4 of Slaves this gives: Sheet "Slaves", row 2, column D (geninter_period):
    // "hourly". Without a heading the parentheses go too. The last three parts are filled in by a
    // single arg() call, so a percent sign in the cell's text is not taken for another place
    // marker.
    return QStringLiteral("Sheet \"%1\", row %2, column %3%4: \"%5\"")
        .arg(cell.sheet)
        .arg(cell.row)
        .arg(column, heading.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(heading), cell.text);
}

// Imports a workbook whose one changed cell no column takes: the one box names it,
// and it is stored as 0.
void importSaysTheCellAndStoresZero(Panels &panels, Import import, const QString &fileName, const Cell &cell,
                                    const QString &heading, const QString &select)
{
    // The file is written into the directory of the same Panels that imports it. One cell is
    // changed, so whatever is said has to be about that one.
    panels.import(import, writeWorkbook(panels.dir.filePath(fileName), import, {cell}));
    const QStringList warnings = WorkbookFixture::warnings();
    // Checked before first() is used, which needs a list that is not empty. A failed QCOMPARE
    // leaves this helper but not the test that called it; a caller with more to do has to ask
    // QTest::currentTestFailed().
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first(),
             QStringLiteral("One cell of the workbook holds no value its column takes; it was stored otherwise:\n")
                 + lineOf(cell, heading) + QStringLiteral(", stored as \"0\""));
    // Compared as a double so that integer and real columns can share the check.
    QCOMPARE(panels.stored(select).toDouble(), 0.0);
}

struct NumberColumn
{
    // More than a label: integerBounds() is keyed by it, and its ending tells the data functions
    // whether the column is a real or a block number. A renamed column has to be renamed there as
    // well.
    QByteArray name;
    Import import;
    Cell cell;
    // Empty where the message is expected to show no heading, as for connect_command.
    QString heading;
    QString select;   // the stored value: 0 after the text, another number from the clean workbook
};

// Every number column of every import, with a text for it, the heading the template
// gives its column and the query of the value it stores.
QList<NumberColumn> numberColumns()
{
    QList<NumberColumn> columns;
    // Copies its strings into the row, so the pointers passed in need to live no longer than the
    // call. Row and column are those of the sheet, counted from 1.
    const auto add = [&columns](const char *name, Import import, const char *sheet, int row, int column,
                                const char *text, const char *heading, const char *select) {
        columns.append({QByteArray(name), import, {QLatin1String(sheet), row, column, QLatin1String(text)},
                        QLatin1String(heading), QLatin1String(select)});
    };
    // IEC 60870-5-103 master.
    add("iec103 con_id", Iec103, "Connections", 2, 1, "one", "con_id", "SELECT con_id FROM IEC103master_connections");
    // The text should be one that no reading as a number accepts, even in part. Several rows
    // further down therefore start with digits, such as "1 min", "30s" and "40001h": a reader that
    // stopped at the first letter would store 1, 30 or 40001 instead of 0.
    add("iec103 port_number", Iec103, "Connections", 2, 3, "port", "port_number",
        "SELECT port_number FROM IEC103master_connections");
    add("iec103 interface_type", Iec103, "Connections", 2, 4, "eth", "interface_type",
        "SELECT interface_type FROM IEC103master_connections");
    add("iec103 media_type", Iec103, "Connections", 2, 5, "rs485", "media_type",
        "SELECT media_type FROM IEC103master_connections");
    add("iec103 link_adr", Iec103, "Connections", 2, 6, "x7", "link_adr", "SELECT link_adr FROM IEC103master_connections");
    add("iec103 slave_id", Iec103, "Slaves", 2, 1, "four", "slave_id", "SELECT s_id FROM IEC103master_slaves");
    add("iec103 slave con_id", Iec103, "Slaves", 2, 2, "first", "con_id", "SELECT con_id FROM IEC103master_slaves");
    add("iec103 asdu_addr", Iec103, "Slaves", 2, 3, "twelve", "asdu_addr",
        "SELECT asdu_address FROM IEC103master_slaves");
    add("iec103 geninter_period", Iec103, "Slaves", 2, 4, "1 min", "geninter_period",
        "SELECT generalInterrogationPeriod FROM IEC103master_slaves");
    add("iec103 timesync_period", Iec103, "Slaves", 2, 5, "30s", "timesync_period",
        "SELECT timeSyncPeriod FROM IEC103master_slaves");
    add("iec103 do_id", Iec103, "DataObjects", 2, 1, "nine", "do_id", "SELECT do_id FROM IEC103master_data_objects");
    add("iec103 do slave_id", Iec103, "DataObjects", 2, 2, "s4", "slave_id", "SELECT s_id FROM IEC103master_data_objects");
    // A number, but not a whole one. It has to be refused like a word, not rounded or cut to 12.
    add("iec103 do asdu_addr", Iec103, "DataObjects", 2, 3, "12.5", "asdu_addr",
        "SELECT asdu_address FROM IEC103master_data_objects");
    add("iec103 point_type", Iec103, "DataObjects", 2, 4, "analog", "point_type",
        "SELECT point_type FROM IEC103master_data_objects");
    add("iec103 object_type", Iec103, "DataObjects", 2, 5, "meas", "object_type",
        "SELECT function_type FROM IEC103master_data_objects");
    add("iec103 information_number", Iec103, "DataObjects", 2, 9, "inf", "information_number",
        "SELECT information_number FROM IEC103master_data_objects");
    add("iec103 element_index", Iec103, "DataObjects", 2, 10, "second", "element_index",
        "SELECT element_index FROM IEC103master_data_objects");
    // IEC 61850 client, all tables.
    add("iec61850 con_id", Iec61850Tables, "Connections", 2, 1, "c1", "con_id", "SELECT con_id FROM iec61850_connections");
    add("iec61850 port_number", Iec61850Tables, "Connections", 2, 4, "abc", "port_number",
        "SELECT port_number FROM iec61850_connections");
    add("iec61850 interface_type", Iec61850Tables, "Connections", 2, 5, "lan", "interface_type",
        "SELECT interface_type FROM iec61850_connections");
    // The heading is empty here, and so it is for reportendis_block and options, so the expected
    // line ends its column part with the bare letter.
    add("iec61850 connect_command", Iec61850Tables, "Connections", 2, 6, "start", "",
        "SELECT connect_command FROM iec61850_connections");
    add("iec61850 do_id", Iec61850Tables, "DataObjects", 2, 1, "d", "do_id", "SELECT do_id FROM data_objects");
    add("iec61850 do con_id", Iec61850Tables, "DataObjects", 2, 2, "ied", "con_id", "SELECT con_id FROM data_objects");
    add("iec61850 object_type", Iec61850Tables, "DataObjects", 2, 4, "fifteen", "object_type",
        "SELECT object_type FROM data_objects");
    add("iec61850 function", Iec61850Tables, "DataObjects", 2, 5, "read", "function", "SELECT function FROM data_objects");
    add("iec61850 rep_id", Iec61850Tables, "Reports", 2, 1, "r", "rep_id", "SELECT rep_id FROM reports");
    add("iec61850 rep con_id", Iec61850Tables, "Reports", 2, 2, "ied", "con_id", "SELECT con_id FROM reports");
    add("iec61850 dataset", Iec61850Tables, "Reports", 2, 4, "ds", "dataset", "SELECT dataset FROM reports");
    add("iec61850 trigger_type", Iec61850Tables, "Reports", 2, 5, "dchg", "trigger_type",
        "SELECT trigger_type FROM reports");
    add("iec61850 period", Iec61850Tables, "Reports", 2, 6, "1s", "period", "SELECT period FROM reports");
    add("iec61850 reportendis_block", Iec61850Tables, "Reports", 2, 7, "enable", "",
        "SELECT reportendis_block FROM reports");
    add("iec61850 options", Iec61850Tables, "Reports", 2, 8, "all", "", "SELECT options FROM reports");
    add("iec61850 ds_id", Iec61850Tables, "DataSets", 2, 1, "ds4", "ds_id", "SELECT ds_id FROM data_sets");
    add("iec61850 ds con_id", Iec61850Tables, "DataSets", 2, 2, "ied", "con_id", "SELECT con_id FROM data_sets");
    add("iec61850 dso_id", Iec61850Tables, "DataSetObjects", 2, 1, "m", "dso_id", "SELECT dso_id FROM dataset_objects");
    add("iec61850 dso ds_id", Iec61850Tables, "DataSetObjects", 2, 2, "ds", "ds_id", "SELECT ds_id FROM dataset_objects");
    add("iec61850 dso object_type", Iec61850Tables, "DataSetObjects", 2, 3, "bool", "object_type",
        "SELECT object_type FROM dataset_objects");
    // The database names the first index without a digit while the template's heading is
    // object_index0. The names can therefore not be built from the number alone.
    const char *const indexColumns[] = {"object_index", "object_index1", "object_index2", "object_index3",
                                        "object_index4", "object_index5", "object_index6"};
    // Index 0 is sheet column 4, heading object_index0, database column object_index; index 6 is
    // sheet column 10, with object_index6 for both.
    for (int i = 0; i < 7; ++i) {
        const QByteArray name = "iec61850 object_index" + QByteArray::number(i);
        const QByteArray heading = "object_index" + QByteArray::number(i);
        const QByteArray select = QByteArray("SELECT ") + indexColumns[i] + " FROM dataset_objects";
        // The three byte arrays are local to this turn of the loop, which is enough because add()
        // copies them.
        add(name.constData(), Iec61850Tables, "DataSetObjects", 2, 4 + i, "idx", heading.constData(), select.constData());
    }
    // IEC 61850 client, one connection at a time (fresh ids: no id columns).
    add("iec61850 connection port_number", Iec61850Connection, "Connections", 2, 4, "abc", "port_number",
        "SELECT port_number FROM iec61850_connections");
    // This import runs over the same sheets by another button, so one column from each sheet that
    // has numbers besides ids is tried. DataSets has none.
    add("iec61850 connection object_type", Iec61850Connection, "DataObjects", 2, 4, "fifteen", "object_type",
        "SELECT object_type FROM data_objects");
    add("iec61850 connection period", Iec61850Connection, "Reports", 2, 6, "often", "period",
        "SELECT period FROM reports");
    add("iec61850 connection object_index3", Iec61850Connection, "DataSetObjects", 2, 7, "three", "object_index3",
        "SELECT object_index3 FROM dataset_objects");
    // MQTT.
    add("mqtt ptoId", Mqtt, "TopicsPublish", 2, 1, "p", "ptoId", "SELECT pto_id FROM mqtt_pubtopics");
    add("mqtt publish QoS", Mqtt, "TopicsPublish", 2, 3, "once", "QoS", "SELECT qos FROM mqtt_pubtopics");
    add("mqtt Retain", Mqtt, "TopicsPublish", 2, 4, "yes", "Retain", "SELECT retain FROM mqtt_pubtopics");
    add("mqtt Payload Type", Mqtt, "TopicsPublish", 2, 5, "json", "Payload Type", "SELECT payloadtype FROM mqtt_pubtopics");
    add("mqtt isLwt", Mqtt, "TopicsPublish", 2, 8, "true", "", "SELECT isLwt FROM mqtt_pubtopics");
    add("mqtt pmoID", Mqtt, "BlocksForTopicsPublish", 2, 1, "b", "pmoID", "SELECT pmo_id FROM mqtt_pubmessages");
    add("mqtt pmo ptoID", Mqtt, "BlocksForTopicsPublish", 2, 2, "t", "ptoID", "SELECT pto_id FROM mqtt_pubmessages");
    // Two cells share the column object_properties, so each query picks out its own bits. Send
    // Periodically is bit 7; the clean 1 gives 128 there, and the shift brings it back to 1.
    add("mqtt Send Periodically", Mqtt, "BlocksForTopicsPublish", 2, 6, "on", "Send Periodically",
        "SELECT (object_properties >> 7) & 1 FROM mqtt_pubmessages");
    // The two lowest bits of the same column, which hold the clean 3 unchanged. Selecting the
    // column whole would also see Send Periodically and fail to show the 0.
    add("mqtt Send On Change", Mqtt, "BlocksForTopicsPublish", 2, 7, "level", "Send On Change",
        "SELECT object_properties & 3 FROM mqtt_pubmessages");
    add("mqtt Change Values", Mqtt, "BlocksForTopicsPublish", 2, 8, "half", "Change Values",
        "SELECT changeValues FROM mqtt_pubmessages");
    add("mqtt stoID", Mqtt, "TopicsSubscribe", 2, 1, "s", "stoID", "SELECT sto_id FROM mqtt_subtopics");
    add("mqtt subscribe QoS", Mqtt, "TopicsSubscribe", 2, 3, "abc", "QoS", "SELECT qos FROM mqtt_subtopics");
    add("mqtt ParseFormat", Mqtt, "TopicsSubscribe", 2, 4, "csv", "ParseFormat", "SELECT parseFormat FROM mqtt_subtopics");
    add("mqtt smoID", Mqtt, "BlocksForTopicsSubscribed", 2, 1, "x", "smoID", "SELECT smo_id FROM mqtt_submessages");
    add("mqtt smo stoID", Mqtt, "BlocksForTopicsSubscribed", 2, 2, "y", "stoID", "SELECT sto_id FROM mqtt_submessages");
    // The register map (Variable Addresses).
    add("register Point Count", RegisterMap, "Sheet0", 2, 3, "two", "Point Count",
        "SELECT points_count FROM varaddress_table WHERE alias = 'a'");
    add("register Start Address", RegisterMap, "Sheet0", 2, 6, "40001h", "Start Address",
        "SELECT start_address FROM varaddress_table WHERE alias = 'a'");
    add("register Object Class", RegisterMap, "Sheet0", 2, 8, "class 1", "Object Class",
        "SELECT object_class FROM varaddress_table WHERE alias = 'a'");
    // A decimal comma makes this text, although 2.5 is what the clean workbook has here.
    add("register Change Value", RegisterMap, "Sheet0", 2, 11, "2,5", "Change Value",
        "SELECT change_value FROM varaddress_table WHERE alias = 'a'");
    add("register Quality Register", RegisterMap, "Sheet0", 2, 12, "q", "Quality Register B",
        "SELECT qualityregister FROM varaddress_table WHERE alias = 'a'");
    // Row 3, since the pulses count in a command's row. ShortPulse is the low 16 bits of
    // change_value and LongPulse the bits above: the clean 5 and 6 make 6 * 65536 + 5 = 393221, of
    // which this query gives 5 and the next one 6.
    add("register ShortPulse", RegisterMap, "Sheet0", 3, 14, "short", "ShortPulse B",
        "SELECT change_value & 65535 FROM varaddress_table WHERE alias = 'b'");
    add("register LongPulse", RegisterMap, "Sheet0", 3, 15, "long", "LongPulse B",
        "SELECT change_value >> 16 FROM varaddress_table WHERE alias = 'b'");
    // Back in row 2, whose alias is 'a'; the query's alias has to go with the row of the changed
    // cell.
    add("register SendTrig", RegisterMap, "Sheet0", 2, 16, "trig", "SendTrig B",
        "SELECT sendtrig_block FROM varaddress_table WHERE alias = 'a'");
    add("register Object Set", RegisterMap, "Sheet0", 2, 17, "set", "Object Set",
        "SELECT object_set FROM varaddress_table WHERE alias = 'a'");
    return columns;
}

// The values a number column takes, and the most its field's width holds.
struct Bounds
{
    // These are 64 bits wide so that one below the least and 45 above the most can still be worked
    // out for the 32-bit columns.
    qint64 least;
    qint64 most;
    // Differs from most where the column takes less than its field could hold. Such a column has
    // values that are out of range without wrapping.
    qint64 fieldMost;
};

// Used for the ids, which may be negative.
constexpr Bounds Int32{std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                       std::numeric_limits<qint32>::max()};
constexpr Bounds Byte{0, 255, 255};
constexpr Bounds Word{0, 65535, 65535};
constexpr Bounds Long{0, std::numeric_limits<quint32>::max(), std::numeric_limits<quint32>::max()};
// A list of codes in a byte.
constexpr Bounds codes(qint64 most)
{
    // codes(2) takes 0 to 2. A 3 would fit the byte and still has to be refused, while 300 would
    // not even fit.
    return {0, most, 255};
}

// The bounds of every integer column of numberColumns(), by row name.
QHash<QByteArray, Bounds> integerBounds()
{
    // Has to cover the integer columns of numberColumns() under the same names; outsideRows()
    // fails on one that is missing. The real columns are left out, as they are tried with other
    // values.
    QHash<QByteArray, Bounds> bounds;
    for (const char *name : {"iec103 con_id", "iec103 slave_id", "iec103 slave con_id", "iec103 do_id",
                             "iec103 do slave_id", "iec61850 con_id", "iec61850 do_id", "iec61850 do con_id",
                             "iec61850 rep_id", "iec61850 rep con_id", "iec61850 ds_id", "iec61850 ds con_id",
                             "iec61850 dso_id", "iec61850 dso ds_id", "mqtt ptoId", "mqtt pmoID", "mqtt pmo ptoID",
                             "mqtt stoID", "mqtt smoID", "mqtt smo stoID"})
        bounds.insert(name, Int32);
    for (const char *name : {"iec103 link_adr", "iec103 point_type", "iec103 object_type", "iec103 information_number",
                             "iec61850 object_type",
                             "iec61850 function", "iec61850 dataset", "iec61850 trigger_type",
                             "iec61850 dso object_type", "iec61850 connection object_type",
                             "iec61850 connection object_index3"})
        bounds.insert(name, Byte);
    // Builds the names the way numberColumns() does for the seven index columns.
    for (int i = 0; i < 7; ++i)
        bounds.insert("iec61850 object_index" + QByteArray::number(i), Byte);
    // The slave's asdu_addr is here with the full 65535. The one of a data object is entered
    // separately below, since it stops at 255 in a field of the same width.
    for (const char *name : {"iec103 port_number", "iec103 asdu_addr", "iec103 geninter_period",
                             "iec103 timesync_period", "iec61850 port_number", "iec61850 period",
                             "iec61850 reportendis_block", "iec61850 connection port_number",
                             "iec61850 connection period", "register Point Count", "register Quality Register",
                             "register ShortPulse", "register LongPulse", "register SendTrig"})
        bounds.insert(name, Word);
    for (const char *name : {"iec61850 connect_command", "iec61850 options", "register Start Address",
                             "register Object Set"})
        bounds.insert(name, Long);
    bounds.insert("iec103 interface_type", codes(2));
    bounds.insert("iec103 media_type", codes(2));
    // The bounds of the data-object dialog's fields.
    bounds.insert("iec103 do asdu_addr", {0, 255, 65535});
    bounds.insert("iec103 element_index", codes(99));
    // Eth0 and Eth1.
    bounds.insert("iec61850 interface_type", codes(1));
    bounds.insert("mqtt publish QoS", codes(2));
    bounds.insert("mqtt Retain", codes(1));
    bounds.insert("mqtt Payload Type", codes(6));
    bounds.insert("mqtt isLwt", codes(1));
    bounds.insert("mqtt Send Periodically", codes(1));
    bounds.insert("mqtt Send On Change", codes(3));
    bounds.insert("mqtt subscribe QoS", codes(2));
    bounds.insert("mqtt ParseFormat", codes(4));
    bounds.insert("register Object Class", codes(7));
    return bounds;
}

} // namespace

// Lets the two types travel through QVariant, which addColumn() and QFETCH rely on. The macro
// specialises a Qt template and has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Import)
Q_DECLARE_METATYPE(Cell)

class TestDatabaseWorkbookNumbers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void textInANumberCellIsSaid_data();
    void textInANumberCellIsSaid();
    void cleanWorkbookSaysNothing_data();
    void cleanWorkbookSaysNothing();
    void manyCellsOneMessage();
    // QtTest finds the rows of a test by the slot of the same name with _data added. One pair for
    // each import lets a single import be run by itself, while the work is shared by outsideRows()
    // and outsideIsSaid().
    void iec103NumberOutsideItsColumn_data() { outsideRows({Iec103}); }
    void iec103NumberOutsideItsColumn() { outsideIsSaid(); }
    void iec61850NumberOutsideItsColumn_data() { outsideRows({Iec61850Tables}); }
    void iec61850NumberOutsideItsColumn() { outsideIsSaid(); }
    void iec61850ConnectionNumberOutsideItsColumn_data() { outsideRows({Iec61850Connection}); }
    void iec61850ConnectionNumberOutsideItsColumn() { outsideIsSaid(); }
    void mqttNumberOutsideItsColumn_data() { outsideRows({Mqtt}); }
    void mqttNumberOutsideItsColumn() { outsideIsSaid(); }
    void registerMapNumberOutsideItsColumn_data() { outsideRows({RegisterMap}); }
    void registerMapNumberOutsideItsColumn() { outsideIsSaid(); }
    void registerMapWordOutsideItsList_data();
    void registerMapWordOutsideItsList();
    void textBeyondItsFieldIsListed_data();
    void textBeyondItsFieldIsListed();

private:
    // Adds rows to whichever test function is being prepared, so it may be called from a _data
    // slot and nowhere else.
    static void outsideRows(const QList<Import> &imports);
    void outsideIsSaid();
    // The section of each cell's workbook with 0 in it, by import and place.
    QHash<QString, QByteArray> m_zeroSections;
};

void TestDatabaseWorkbookNumbers::initTestCase()
{
    // Registers the templates under ":/templates". This is needed when resources are linked in
    // from a static library, and it has to happen before writeWorkbook() opens one.
    Q_INIT_RESOURCE(templates);
}

void TestDatabaseWorkbookNumbers::cleanup()
{
    // QtTest calls this after each row. The path is static state of UserPrompt, and a row that
    // sets none should not find that of the row before.
    UserPrompt::setScriptedPath(QString());
}

void TestDatabaseWorkbookNumbers::textInANumberCellIsSaid_data()
{
    QTest::addColumn<Import>("import");
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("select");
    // Gives each column its own text and then up to three probes. An ordinary column such as
    // port_number gets four rows. An id in column A gets three, without the empty cell; a block
    // number also three; a real also three, without the plus sign.
    for (const NumberColumn &column : numberColumns()) {
        QTest::newRow(column.name.constData()) << column.import << column.cell << column.heading << column.select;
        // Told by the ending of the row name, which covers the register map's "Change Value" and
        // the "Change Values" of MQTT.
        const bool real = column.name.endsWith("Change Value") || column.name.endsWith("Change Values");
        // A block number cell left empty names no block.
        const bool block = column.name.endsWith("connect_command") || column.name.endsWith("reportendis_block");
        // The digits alone would be an acceptable number; the blanks are what makes the cell one
        // that holds none.
        QList<QPair<const char *, QString>> probes{{"blanks around", QStringLiteral(" 12 ")}};
        // A real takes a sign as every real field does.
        if (!real)
            probes.append({"plus sign", QStringLiteral("+12")});
        // An empty first cell ends the sheet's rows.
        if (!block && column.cell.column > 1)
            probes.append({"empty", QString()});
        for (const auto &probe : qAsConst(probes)) {
            // Works on a copy and leaves number invalid, so the probe is written as text. As a
            // number cell, "+12" would lose its sign and be accepted.
            Cell cell = column.cell;
            cell.text = probe.second;
            QTest::newRow((column.name + ", " + probe.first).constData())
                << column.import << cell << column.heading << column.select;
        }
    }
}

void TestDatabaseWorkbookNumbers::textInANumberCellIsSaid()
{
    QFETCH(Import, import);
    QFETCH(Cell, cell);
    QFETCH(QString, heading);
    QFETCH(QString, select);
    // A new project for each row, so nothing stored by the row before can answer the query.
    Panels panels;
    importSaysTheCellAndStoresZero(panels, import, QStringLiteral("text.xlsx"), cell, heading, select);
}

void TestDatabaseWorkbookNumbers::cleanWorkbookSaysNothing_data()
{
    QTest::addColumn<Import>("import");
    QTest::newRow("iec103") << Iec103;
    QTest::newRow("iec61850 tables") << Iec61850Tables;
    QTest::newRow("iec61850 connection") << Iec61850Connection;
    QTest::newRow("mqtt") << Mqtt;
    QTest::newRow("register map") << RegisterMap;
}

void TestDatabaseWorkbookNumbers::cleanWorkbookSaysNothing()
{
    QFETCH(Import, import);
    Panels panels;
    // An empty list of changes leaves the clean rows as they are.
    panels.import(import, writeWorkbook(panels.dir.filePath(QStringLiteral("clean.xlsx")), import, {}));
    // Silence here shows that a message in the other tests is due to the changed cell and not to
    // the workbook they start from.
    QCOMPARE(WorkbookFixture::warnings(), QStringList());
    // Every number column the other test fills with text stores a number other than 0 here.
    for (const NumberColumn &column : numberColumns())
        if (column.import == import)
            QVERIFY2(panels.stored(column.select).toDouble() != 0, column.name.constData());
}

void TestDatabaseWorkbookNumbers::manyCellsOneMessage()
{
    // 25 data objects with text in asdu_addr and one slave with text in its period:
    // one message, the first 20 cells listed in sheet order and the rest counted.
    Panels panels;
    // The order of this list is the order expected in the message: Slaves comes before
    // DataObjects, so its cell has index 0 and the data objects of rows 2 to 26 have indexes 1 to
    // 25.
    QList<Cell> texts{{QStringLiteral("Slaves"), 2, 4, QStringLiteral("hourly")}};
    for (int r = 2; r <= 26; ++r)
        texts.append({QStringLiteral("DataObjects"), r, 3, QStringLiteral("addr %1").arg(r)});
    // This writes full clean values to row 2 alone; the rows below it get nothing yet but their
    // text in column 3.
    const QString path = writeWorkbook(panels.dir.filePath(QStringLiteral("many.xlsx")), Iec103, texts);
    {
        // Rows 3 to 26 of DataObjects need their ids and slave ids, and the numbers of row 2.
        QXlsx::Document workbook(path);
        // The saved file is opened a second time to complete those rows.
        workbook.selectSheet(QStringLiteral("DataObjects"));
        for (int r = 3; r <= 26; ++r) {
            // Ids 103 to 126, which differ from one another and from the 9 of row 2.
            workbook.write(r, 1, 100 + r);
            workbook.write(r, 2, 4);
            // Point type, object type, information number and element index. Left empty they would
            // be listed as well, and the count of 26 would no longer hold.
            for (int column : {4, 5, 9, 10})
                workbook.write(r, column, workbook.read(2, column));
        }
        QVERIFY(workbook.saveAs(path));
    }
    // A spy records what is emitted after it is made, so it has to exist before the import starts.
    QSignalSpy output(panels.core.get(), &LumaflwProjectCore::outputLine);
    panels.import(Iec103, path);
    const QStringList warnings = WorkbookFixture::warnings();
    QCOMPARE(warnings.size(), 1);
    // The box is one text with line breaks: a first line, 20 cells and the line that counts the
    // rest, 22 in all.
    const QStringList lines = warnings.first().split(QLatin1Char('\n'));
    // The Output pane lists every one, after the same first line.
    QStringList outputLines;
    // Each signal carries one line as its first argument.
    for (const QList<QVariant> &line : qAsConst(output))
        outputLines.append(outputText(line.first()));
    // The first line and the 26 cells, with no shortening.
    QCOMPARE(outputLines.size(), 27);
    // The first line and the 20 cells the box shows are the same in both places.
    QCOMPARE(outputLines.mid(0, 21), lines.mid(0, 21));
    const QString zero = QStringLiteral(", stored as \"0\"");
    // Indexes 20 to 25 are the six cells the box leaves out. The 1 added steps over the first
    // line.
    for (int i = 20; i < 26; ++i)
        QCOMPARE(outputLines.at(1 + i), lineOf(texts.at(i), QStringLiteral("asdu_addr")) + zero);
    QCOMPARE(lines.size(), 22);
    QCOMPARE(lines.at(0), QStringLiteral("26 cells of the workbook hold no value their columns take; they were stored "
                                         "otherwise:"));
    // The slave's cell comes first and is the one with another heading, so it is checked apart
    // from the loop.
    QCOMPARE(lines.at(1), lineOf(texts.at(0), QStringLiteral("geninter_period")) + zero);
    for (int i = 1; i < 20; ++i)
        QCOMPARE(lines.at(1 + i), lineOf(texts.at(i), QStringLiteral("asdu_addr")) + zero);
    // 26 cells less the 20 listed.
    QCOMPARE(lines.at(21), QStringLiteral("... and 6 more; the Output pane lists every one."));
    // The rows themselves were taken, all 25 of them, with 0 in place of their text.
    QCOMPARE(panels.stored(QStringLiteral("SELECT count(*) FROM IEC103master_data_objects WHERE asdu_address = 0")).toInt(),
             25);
}

// Rows of every number column of an import outside its range: below the least, above
// the most, and a value the field's width would wrap; for real columns infinity, NaN
// and numbers no float holds.
void TestDatabaseWorkbookNumbers::outsideRows(const QList<Import> &imports)
{
    QTest::addColumn<Import>("import");
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("select");
    const QHash<QByteArray, Bounds> bounds = integerBounds();
    // Puts another text and number in a copy of the column's cell. An invalid number means that
    // the text itself is written, as for "inf" and "nan".
    const auto add = [](const NumberColumn &column, const char *bound, const QString &text, const QVariant &number) {
        Cell cell = column.cell;
        cell.text = text;
        cell.number = number;
        QTest::newRow((column.name + ' ' + bound).constData()) << column.import << cell << column.heading << column.select;
    };
    for (const NumberColumn &column : numberColumns()) {
        if (!imports.contains(column.import))
            continue;
        // Real columns have no entry in the bounds. A float ends near 3.4e38, so 1e300 is a sound
        // double in the sheet that the field still cannot hold.
        if (column.name.endsWith("Change Value") || column.name.endsWith("Change Values")) {
            add(column, "inf", QStringLiteral("inf"), QVariant());
            add(column, "nan", QStringLiteral("nan"), QVariant());
            add(column, "above a float", QStringLiteral("1e+300"), 1e300);
            add(column, "below a float", QStringLiteral("-1e+300"), -1e300);
            continue;
        }
        // A column without bounds stops the data function here with its name, where value() would
        // quietly give bounds of 0.
        QVERIFY2(bounds.contains(column.name), column.name.constData());
        const Bounds range = bounds.value(column.name);
        // For a byte these are -1, 256 and 300; for a code list of 0 to 2 they are -1, 3 and 300.
        // The last would be cut to 300 - 256 = 44 by the field. As 44 is not 0, a value that
        // wrapped shows up in the stored result.
        for (const qint64 value : {range.least - 1, range.most + 1, range.fieldMost + 45}) {
            const char *bound = value < range.least ? "below" : value == range.most + 1 ? "above" : "wrapped";
            add(column, bound, QString::number(value), qlonglong(value));
        }
    }
    // Variable Type is not in numberColumns(), because its clean value is 0 and the clean
    // workbook's test asks there for something else. Its two rows are therefore made by hand.
    if (imports.contains(RegisterMap)) {
        // A word column: a number outside its list.
        const NumberColumn variableType{"register Variable Type", RegisterMap, {QStringLiteral("Sheet0"), 2, 4},
                                        QStringLiteral("Variable Type"),
                                        QStringLiteral("SELECT variable_type FROM varaddress_table WHERE alias = 'a'")};
        add(variableType, "below", QStringLiteral("-1"), qlonglong(-1));
        add(variableType, "above", QStringLiteral("4"), qlonglong(4));
    }
}

// The row's cell is stored as a cell with text is: 0, and said; Build takes what is
// stored, so its section is that of the same workbook with 0 in the cell.
void TestDatabaseWorkbookNumbers::outsideIsSaid()
{
    QFETCH(Import, import);
    QFETCH(Cell, cell);
    QFETCH(QString, heading);
    QFETCH(QString, select);
    // The place leaves out the text and number, so the rows that try different values in one cell
    // share an entry.
    const QString place = QStringLiteral("%1 %2 %3 %4").arg(int(import)).arg(cell.sheet).arg(cell.row).arg(cell.column);
    // The test object lives through all rows, so the import with 0 is run once for a cell and its
    // section kept for the rows that follow.
    if (!m_zeroSections.contains(place)) {
        Panels zero;
        Cell written = cell;
        // A valid number goes before the text, so the sheet gets a true 0 whatever the row's text
        // is.
        written.number = 0;
        zero.import(import, writeWorkbook(zero.dir.filePath(QStringLiteral("zero.xlsx")), import, {written}));
        // A 0 has to be acceptable to the column, or its section could not serve as the measure.
        QCOMPARE(WorkbookFixture::warnings(), QStringList());
        m_zeroSections.insert(place, zero.section(import));
    }
    Panels panels;
    importSaysTheCellAndStoresZero(panels, import, QStringLiteral("bound.xlsx"), cell, heading, select);
    // The checks inside the helper return from the helper alone. Without this, a row that has
    // already failed would go on to compare sections.
    if (QTest::currentTestFailed())
        return;
    // Compared as hex so that a difference can be read in the test's log.
    QCOMPARE(panels.section(import).toHex(), m_zeroSections.value(place).toHex());
}

void TestDatabaseWorkbookNumbers::registerMapWordOutsideItsList_data()
{
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("storedAs");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QVariant>("value");
    const auto cell = [](int column, const char *text) {
        return Cell{QStringLiteral("Sheet0"), 2, column, QLatin1String(text)};
    };
    // Shared by the two protocol rows. An unknown protocol is stored as 0, which is listed by its
    // word, MODBUS.
    const QString protocol = QStringLiteral("SELECT protocol_type FROM varaddress_table WHERE alias = 'a'");
    QTest::newRow("protocol with a blank") << cell(5, "IEC 104") << "Protocol Type" << "MODBUS" << protocol
                                           << QVariant(0);
    QTest::newRow("protocol of no list") << cell(5, "Profibus") << "Protocol Type" << "MODBUS" << protocol
                                         << QVariant(0);
    // The words of this column carry their number in parentheses, as in the clean "M_ME_NC_1(13)".
    // The name alone does not match, and what is stored is 255, not 0.
    QTest::newRow("object type without its number")
        << cell(7, "M_ME_NC_1") << "Object Type" << "255"
        << "SELECT object_type FROM varaddress_table WHERE alias = 'a'" << QVariant(255);
    QTest::newRow("send periodically of no list")
        << cell(9, "Yes") << "Send Periodically" << "Disabled"
        << "SELECT trig_send FROM varaddress_table WHERE alias = 'a'" << QVariant(0);
    // Begins like the clean "OnChange Level", so a match on the first word would let it through.
    QTest::newRow("send method of no list")
        << cell(10, "OnChange Sometimes") << "Send Method" << "None"
        << "SELECT send_method FROM varaddress_table WHERE alias = 'a'" << QVariant(0);
    // 16777217 is 2^24 + 1, one more than the 24 significant bits of a float can tell apart, so it
    // becomes 16777216. The column keeps the bits of the float, and 0x4B800000 is that number's
    // pattern. The cell holds a proper number and is still listed, because what is stored differs
    // from it.
    QTest::newRow("whole number past a float's digits")
        << Cell{QStringLiteral("Sheet0"), 2, 11, QStringLiteral("16777217"), QVariant(16777217)} << "Change Value"
        << "16777216" << "SELECT change_value FROM varaddress_table WHERE alias = 'a'"
        << QVariant(qlonglong(0x4B800000));
    // The project has one block, labelled "Pump". A label that is not found is stored as 65535 and
    // listed as "-----".
    QTest::newRow("line label of no block")
        << cell(2, "Ghost") << "Line Label Name" << "-----"
        << "SELECT line_label FROM varaddress_table WHERE alias = 'a'" << QVariant(65535);
}

// A word cell of the register map that none of its column's words matches, and a line
// label no block of the project carries: the row is taken, its cell stored as its line
// says, and the one box and the Output pane list it.
void TestDatabaseWorkbookNumbers::registerMapWordOutsideItsList()
{
    QFETCH(Cell, cell);
    QFETCH(QString, heading);
    QFETCH(QString, storedAs);
    QFETCH(QString, select);
    QFETCH(QVariant, value);
    Panels panels;
    QSignalSpy output(panels.core.get(), &LumaflwProjectCore::outputLine);
    panels.import(RegisterMap, writeWorkbook(panels.dir.filePath(QStringLiteral("word.xlsx")), RegisterMap, {cell}));
    const QString head = QStringLiteral("One cell of the workbook holds no value its column takes; it was stored "
                                        "otherwise:");
    const QString line = lineOf(cell, heading) + QStringLiteral(", stored as \"%1\"").arg(storedAs);
    // Comparing the whole list covers both the text and that there was a single box.
    QCOMPARE(WorkbookFixture::warnings(), QStringList{head + QLatin1Char('\n') + line});
    QStringList outputLines;
    for (const QList<QVariant> &said : qAsConst(output))
        outputLines.append(outputText(said.first()));
    // The Output pane gets as two lines what the box shows as one text with a line break.
    QCOMPARE(outputLines, (QStringList{head, line}));
    // QVariant compares numbers of different integer types by value, so the 64-bit integer from
    // the database can equal the plain int of the row.
    QCOMPARE(panels.stored(select), value);
}

void TestDatabaseWorkbookNumbers::textBeyondItsFieldIsListed_data()
{
    QTest::addColumn<Import>("import");
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("select");
    // One character more than the 64 the test expects to be kept.
    const QString longText(65, QLatin1Char('r'));
    QTest::newRow("iec61850 attr_reference") << Iec61850Tables << Cell{QStringLiteral("DataObjects"), 2, 3, longText}
                                             << "attr_reference" << "SELECT attr_reference FROM data_objects";
    QTest::newRow("iec61850 report_reference") << Iec61850Tables << Cell{QStringLiteral("Reports"), 2, 3, longText}
                                               << "report_reference" << "SELECT report_reference FROM reports";
    QTest::newRow("iec61850 dataset_reference") << Iec61850Tables << Cell{QStringLiteral("DataSets"), 2, 3, longText}
                                                << "dataset_reference" << "SELECT dataset_reference FROM data_sets";
    QTest::newRow("mqtt publish topic") << Mqtt << Cell{QStringLiteral("TopicsPublish"), 2, 2, longText}
                                        << "Topic Name" << "SELECT topicName FROM mqtt_pubtopics";
    // Short enough for its field, so the euro sign, which Latin-1 does not have, is the one reason
    // for listing it.
    QTest::newRow("mqtt topic beyond Latin-1") << Mqtt << Cell{QStringLiteral("TopicsPublish"), 2, 2,
                                                                QStringLiteral("plant/\u20AC")}
                                               << "Topic Name" << "SELECT topicName FROM mqtt_pubtopics";
}

// A text cell longer than its record's field, or with a character its record has not:
// stored as the record writes it (the Build makes the same bytes), and listed.
void TestDatabaseWorkbookNumbers::textBeyondItsFieldIsListed()
{
    QFETCH(Import, import);
    QFETCH(Cell, cell);
    QFETCH(QString, heading);
    QFETCH(QString, select);
    Panels panels;
    panels.import(import, writeWorkbook(panels.dir.filePath(QStringLiteral("text.xlsx")), import, {cell}));
    // Converted first and cut afterwards, so the 64 counts the bytes of the record and not the
    // characters of the cell.
    const QString stored = QString::fromLatin1(latin1Text(cell.text).left(64));
    const QString head = QStringLiteral("One cell of the workbook holds no value its column takes; it was stored "
                                        "otherwise:");
    // The line names the cell; a long text is shown shortened.
    const QStringList warnings = WorkbookFixture::warnings();
    QCOMPARE(warnings.size(), 1);
    // Keeps what stands before the third quote: the sheet, the row, the column and the heading.
    // The quoted text is left out, as the box may show it shortened.
    const QString place = lineOf(cell, heading).section(QLatin1Char('"'), 0, 2);
    QVERIFY2(warnings.first().startsWith(head + QLatin1Char('\n') + place), qPrintable(warnings.first()));
    // What follows these words is left open for the same reason; the stored text is checked in
    // full from the database below.
    QVERIFY2(warnings.first().contains(QLatin1String(", stored as \"")), qPrintable(warnings.first()));
    QCOMPARE(panels.stored(select).toString(), stored);
}

// Supplies main() with an application object, which the forms need before a widget can be made.
// The moc file is included below because the class with Q_OBJECT is declared in a source file and
// not in a header.
QTEST_MAIN(TestDatabaseWorkbookNumbers)
#include "tst_database_workbooknumbers.moc"
