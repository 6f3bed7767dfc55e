// The IEC 61850 workbook exchange: export into the template, Import Tables and
// Import Connection, checked against openpyxl as an independent reader and writer.

#include "iec61850panelfixture.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QLabel>
#include <QUrl>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

namespace {

// Takes the URLs the desktop would open.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    // The registration covers the whole process: while this object lives, a file URL passed to
    // QDesktopServices::openUrl() lands in open() and no desktop program starts.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Ends the process-wide registration together with the object, so tests that run later get the
    // normal handling of file URLs back.
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    // Found by its name through the meta-object, so it has to stay a slot of a Q_OBJECT class, and
    // renaming it means changing the string in the constructor too.
    void open(const QUrl &url) { urls << url; }
};

using Kind = Iec61850TableData::Table;

// The cells keep their JSON type, so a test can tell the number 12 from the text "12".
QJsonArray row(std::initializer_list<QJsonValue> cells)
{
    return QJsonArray(cells);
}

// Builds the [name, [row, row, ...]] pair that the tests hand to workbook(). Each row is appended
// as one nested array, so sheet("Reports", {row({"rep_id"})}) becomes ["Reports", [["rep_id"]]].
QJsonArray sheet(const QString &name, const QList<QJsonArray> &rows)
{
    QJsonArray content;
    for (const QJsonArray &r : rows)
        content.append(r);
    return QJsonArray{name, content};
}

// A cell left empty.
const QJsonValue Empty(QJsonValue::Null);

// Five headings, although many rows below carry a sixth cell. numbersAsTextOrNumbers() expects
// that sixth cell back in column 5, so the import must not depend on a heading above it.
const QJsonArray ConnectionHeader{"con_id", "con_name", "ip_address", "port_number", "interface_type"};

// Every model's rows as text, to compare whole tables.
QList<QStringList> allRows(const Iec61850TableData *table)
{
    QList<QStringList> rows;
    for (int kind = 0; kind < 5; ++kind)
        for (int r = 0; r < table->model(kind)->rowCount(); ++r) {
            // The table's number leads each row, so a row that ended up in the wrong table makes
            // two snapshots differ even when its cells are the same.
            QStringList cells{QString::number(kind)};
            for (int c = 0; c < table->model(kind)->columnCount(); ++c)
                cells << table->cellText(kind, r, c);
            rows << cells;
        }
    return rows;
}

// A configuration whose blocks all carry line labels.
struct Configured : Iec61850Panel
{
    // Fills all five tables so that each kind of cell occurs at least once: labelled blocks, a
    // missing block, plain numbers and text. exportCells() checks these values one by one, so a
    // change here needs the matching change there.
    Configured()
    {
        addBlock(3001, QStringLiteral("PUMP"));
        addBlock(3002, QStringLiteral("FAN"));
        addBlock(5, QStringLiteral("START"));
        // The 5 is the connection's block number and is expected in cell F2. The next connection
        // names no block and is expected to export 65535 in F3.
        connection(QStringLiteral("IED1"), 5);
        // The apostrophes would end an SQL string literal early if the name were pasted into a
        // statement, so storing and reloading this row covers quoting as well.
        connection(QStringLiteral("IED 'two'"));
        pIEC61850_DataObjectRow_t object;
        object.con_id = 1;
        object.attr_reference = QStringLiteral("LD0/GGIO1.Ind1.stVal");
        object.object_type = 2;
        object.function = 21;
        object.result_block = 3001;
        // 0xFFFF stands for no block. In this table it is exported as an empty cell, not as a
        // number.
        object.status_block = 0xFFFF;
        object.trig_block = 3002;
        table->addDataObjectRow(object);
        pIEC61850_ReportRow_t report;
        report.con_id = 2;
        report.report_reference = QStringLiteral("RP1");
        report.dataset = 1;
        report.trigger_type = 17;
        report.period = 1000;
        // Block 5 has the label START, yet the report column is expected to export the number 5,
        // unlike the block columns of data objects and data sets, which export labels.
        report.reportendis_block = 5;
        // Larger than 65535 on purpose of the check in H2: squeezed into 16 bits it would come
        // back as 4464.
        report.options = 70000;
        table->addReportRow(report);
        pIEC61850_DataSetRow_t set;
        set.con_id = 2;
        set.dataset_reference = QStringLiteral("LD0/LLN0$DS1");
        set.status_block = 3001;
        set.trig_block = set.rx_time = set.rx_count = 0xFFFF;
        set.table_block = 3002;
        table->addDataSetRow(set);
        pIEC61850_DataSetObjectRow_t member;
        member.ds_id = 1;
        member.object_type = 6;
        member.object_index = 3;
        member.object_index1 = 255;
        member.object_index2 = member.object_index3 = member.object_index4 = 255;
        // The last two indexes differ from the 255 of the ones before them, so a shifted column
        // shows: object_index sits in D, object_index1 in E, and object_index6 in J, where 7 is
        // expected.
        member.object_index5 = member.object_index6 = 7;
        member.result_block = 3002;
        table->addDataSetObjectRow(member);
        // The rows went straight into the table data and not through the form's dialogs, so the
        // form is refreshed afterwards.
        form->refreshTables(0);
    }
};

} // namespace

class TestIec61850Workbook : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void exportCells();
    void exportThenImportTables();
    void emptyExport();
    void numbersAsTextOrNumbers();
    void unmatchedLabels();
    void importConnection();
    void browserWorkbook();
    void notAWorkbookKeepsTheTables_data();
    void notAWorkbookKeepsTheTables();
    void sheetWithoutItsHeadingRowKeepsTheTables_data();
    void sheetWithoutItsHeadingRowKeepsTheTables();
    void duplicateIds();
    void failedSave();
    void templateLinkOpensACopy();
    void noEditsDuringAnImport();
};

// Qt Test runs this after every test function and every data row, also after a failed one. The
// scripted path is static state and would otherwise answer the file prompt of a later test.
void TestIec61850Workbook::cleanup()
{
    UserPrompt::setScriptedPath(QString());
}

// Exports the configured panel and reads the file back cell by cell. The comparisons also check
// the cell type, because QJsonValue::toInt() gives 0 for a text and toString() gives an empty
// string for a number.
void TestIec61850Workbook::exportCells()
{
    Configured panel;
    const QString path = panel.dir.filePath(QStringLiteral("out.xlsx"));
    QVERIFY(panel.form->exportTables(path));
    const QJsonObject book = WorkbookFixture::readWorkbook(path);
    QCOMPARE(book.value("active").toString(), QStringLiteral("Connections"));
    const QJsonObject cells = book.value("cells").toObject();
    const QJsonObject connections = cells.value("Connections").toObject();
    QCOMPARE(connections.value("A1").toString(), QStringLiteral("con_id"));
    // Row 1 holds the headings, so the first row of a table stands in sheet row 2.
    QCOMPARE(connections.value("A2").toInt(), 1);
    QCOMPARE(connections.value("B2").toString(), QStringLiteral("IED1"));
    QCOMPARE(connections.value("C2").toString(), QStringLiteral("192.168.2.10"));
    QCOMPARE(connections.value("D2").toInt(), 102);
    QCOMPARE(connections.value("F2").toInt(), 5); // a block number
    // A connection without a block writes 65535 as a number, while the data object below leaves
    // its cell out altogether.
    QCOMPARE(connections.value("F3").toInt(), 65535);
    QCOMPARE(connections.value("B3").toString(), QStringLiteral("IED 'two'"));
    const QJsonObject objects = cells.value("DataObjects").toObject();
    QCOMPARE(objects.value("E2").toInt(), 21);
    QCOMPARE(objects.value("F2").toString(), QStringLiteral("PUMP")); // line labels
    // The reader lists no entry at all for an empty cell, so the test asks for the key and not for
    // a value.
    QVERIFY(!objects.contains("G2"));                                 // no block: empty
    QCOMPARE(objects.value("H2").toString(), QStringLiteral("FAN"));
    const QJsonObject reports = cells.value("Reports").toObject();
    QCOMPARE(reports.value("E2").toInt(), 17);
    QCOMPARE(reports.value("G2").toInt(), 5);
    QCOMPARE(reports.value("H2").toInt(), 70000);
    const QJsonObject sets = cells.value("DataSets").toObject();
    QCOMPARE(sets.value("D2").toString(), QStringLiteral("PUMP"));
    QCOMPARE(sets.value("H2").toString(), QStringLiteral("FAN"));
    const QJsonObject members = cells.value("DataSetObjects").toObject();
    QCOMPARE(members.value("C2").toInt(), 6);
    QCOMPARE(members.value("D2").toInt(), 3);
    QCOMPARE(members.value("E2").toInt(), 255);
    QCOMPARE(members.value("J2").toInt(), 7);
    QCOMPARE(members.value("K2").toString(), QStringLiteral("FAN"));
    // The progress bar has to be back at 0 once the export is over.
    QCOMPARE(panel.form->findChild<QProgressBar *>(QStringLiteral("loadingBar"))->value(), 0);
}

// An export followed by an import of the same file must give the same rows in all five tables,
// first in the models and then after reloading them from the database.
void TestIec61850Workbook::exportThenImportTables()
{
    Configured panel;
    const QString path = panel.dir.filePath(QStringLiteral("round.xlsx"));
    QVERIFY(panel.form->exportTables(path));
    // Taken before the extra connection is added below, so the comparison fails if the import only
    // adds rows and does not replace them.
    const QList<QStringList> before = allRows(panel.table);
    // Changes after the export are replaced by the workbook.
    panel.connection(QStringLiteral("extra"));
    UserPrompt::setScriptedPath(path);
    // Goes through the real button, which also covers its connection to the import slot. The
    // scripted path answers the file prompt.
    panel.form->findChild<QToolButton *>(QStringLiteral("toolButton_import"))->click();
    QCOMPARE(allRows(panel.table), before);
    // Every exported label belongs to a block of this panel, so no label may be reported as
    // unmatched.
    QVERIFY(Iec61850Panel::warnings().isEmpty());
    // The database holds the same.
    panel.table->initTableModels();
    QCOMPARE(allRows(panel.table), before);
}

// With empty tables the sheets may carry headings only, and the progress bar must still return to
// 0 although there was no row to count.
void TestIec61850Workbook::emptyExport()
{
    Iec61850Panel panel;
    const QString path = panel.dir.filePath(QStringLiteral("empty.xlsx"));
    QVERIFY(panel.form->exportTables(path));
    const QJsonObject cells = WorkbookFixture::readWorkbook(path).value("cells").toObject();
    // Coordinates are judged by their text: A1 passes, A2 fails the first condition and A11 fails
    // the second.
    for (const char *sheetName : {"Connections", "DataObjects", "Reports", "DataSets", "DataSetObjects"})
        for (const QString &coordinate : cells.value(QLatin1String(sheetName)).toObject().keys())
            QVERIFY2(coordinate.endsWith(QLatin1Char('1')) && !coordinate.endsWith(QLatin1String("11")),
                     qPrintable(coordinate));
    QCOMPARE(panel.form->findChild<QProgressBar *>(QStringLiteral("loadingBar"))->value(), 0);
}

// Two rows hold equal values with the types swapped: where one has the text "12" the other has the
// number 12. Both must arrive as the same integers, ids included.
void TestIec61850Workbook::numbersAsTextOrNumbers()
{
    Iec61850Panel panel;
    // The other four sheets consist of their first heading alone. They still have to be there,
    // since a workbook with missing sheets is refused.
    const QString path = panel.workbook(
        QStringLiteral("numbers.xlsx"),
        {sheet("Connections", {ConnectionHeader, row({1, "A", "10.0.0.1", "12", 1, "3001"}),
                               row({"2", "B", "10.0.0.2", 12, "1", 3001})}),
         sheet("DataObjects", {row({"do_id"})}), sheet("Reports", {row({"rep_id"})}),
         sheet("DataSets", {row({"ds_id"})}), sheet("DataSetObjects", {row({"dso_id"})})});
    UserPrompt::setScriptedPath(path);
    panel.form->on_toolButton_import_clicked();
    QCOMPARE(panel.model(Kind::Connections)->rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        // The ids are the number 1 and the text "2", hence r + 1.
        QCOMPARE(panel.table->cell(Kind::Connections, r, 0), r + 1);
        QCOMPARE(panel.table->cell(Kind::Connections, r, 3), 12);
        QCOMPARE(panel.table->cell(Kind::Connections, r, 4), 1);
        QCOMPARE(panel.table->cell(Kind::Connections, r, 5), 3001);
    }
}

// A label that matches no block becomes 65535 and is named in one common warning; an empty cell
// becomes 65535 too but is not reported.
void TestIec61850Workbook::unmatchedLabels()
{
    Iec61850Panel panel;
    panel.addBlock(3001, QStringLiteral("PUMP"));
    const QString path = panel.workbook(
        QStringLiteral("labels.xlsx"),
        {sheet("Connections", {ConnectionHeader, row({1, "A", "10.0.0.1", 102, 0, 65535})}),
         sheet("DataObjects", {row({"do_id"}), row({1, 1, "LD0/A", 0, 0, "PUMP", "GONE", Empty})}),
         sheet("Reports", {row({"rep_id"})}), sheet("DataSets", {row({"ds_id"}), row({1, 1, "LD0/DS"})}),
         sheet("DataSetObjects",
               {row({"dso_id"}), row({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, "LOST"}), row({2, 1, 0, 0, 0, 0, 0, 0, 0, 0, "X"})})});
    UserPrompt::setScriptedPath(path);
    panel.form->on_toolButton_import_clicked();
    // GONE comes from DataObjects, LOST and X from DataSetObjects. The comparison is exact, so the
    // ", " after GONE and the bare "," before X both count.
    QCOMPARE(Iec61850Panel::warnings(),
             QStringList{"The blocks for IEC61850 linelabels: GONE, LOST,X are not found in the project!"});
    // The three block cells of the row in turn: PUMP is found as 3001, GONE is unknown, and the
    // last one was empty.
    QCOMPARE(panel.table->cell(Kind::DataObjects, 0, 5), 3001);
    QCOMPARE(panel.table->cell(Kind::DataObjects, 0, 6), 65535);
    QCOMPARE(panel.table->cell(Kind::DataObjects, 0, 7), 65535);
}

// Import Connection adds the workbook's connection to the existing ones. It gets a free id, and
// the rows that refer to it, or to a data set that had to move, must follow to the new ids.
void TestIec61850Workbook::importConnection()
{
    Iec61850Panel panel;
    // The ids leave a gap at 4. The new connection is expected there, not at 6 after the highest
    // id.
    for (int id : {1, 2, 3, 5}) {
        pIEC61850_ConnectionRow_t existing;
        existing.con_name = QStringLiteral("old%1").arg(id);
        panel.table->addConnectionRowWithId(existing, id);
    }
    panel.dataSet(1, QStringLiteral("OLD"));
    // The workbook's connection has id 2, which is taken, so it cannot keep it. Its data object,
    // report and data set all refer to 2.
    const QString path = panel.workbook(
        QStringLiteral("connection.xlsx"),
        {sheet("Connections", {ConnectionHeader, row({2, "NEW", "10.0.0.9", 102, 1, 65535})}),
         sheet("DataObjects", {row({"do_id"}), row({1, 2, "LD0/A", 0, 0, Empty, Empty, Empty})}),
         sheet("Reports", {row({"rep_id"}), row({1, 2, "RP", 0, 1, 5, 65535, 0})}),
         sheet("DataSets", {row({"ds_id"}), row({1, 2, "DS", Empty, Empty, Empty, Empty, Empty})}),
         sheet("DataSetObjects",
               {row({"dso_id"}), row({1, 1, 4, 0, 0, 0, 0, 0, 0, 0, Empty}), row({2, 9, 4, 0, 0, 0, 0, 0, 0, 0, Empty})})});
    UserPrompt::setScriptedPath(path);
    panel.form->on_toolButton_importConnection_clicked();

    // Four connections existed and one was added; none was replaced.
    QCOMPARE(panel.model(Kind::Connections)->rowCount(), 5);
    // Sorted by id again: the new connection 4 stands before 5.
    QCOMPARE(panel.table->cell(Kind::Connections, 3, 0), 4);
    QCOMPARE(panel.table->cellText(Kind::Connections, 3, 1), QStringLiteral("NEW"));
    // Column 1 holds the connection id, which was 2 in the workbook and has to be rewritten to 4.
    QCOMPARE(panel.table->cell(Kind::DataObjects, 0, 1), 4);
    QCOMPARE(panel.table->cell(Kind::Reports, 0, 1), 4);
    // The workbook's dataset 1 meets the existing dataset 1 and moves to 2.
    QCOMPARE(panel.table->cell(Kind::DataSets, 1, 0), 2);
    QCOMPARE(panel.table->cell(Kind::DataSets, 1, 1), 4);
    // This member referred to data set 1 of the workbook, which is now 2. Left at 1 it would
    // belong to the existing data set OLD.
    QCOMPARE(panel.table->cell(Kind::DataSetObjects, 0, 1), 2);
    QCOMPARE(panel.table->cell(Kind::DataSetObjects, 1, 1), 0); // no such dataset in the workbook
    QCOMPARE(panel.storedRows(QStringLiteral("iec61850_connections")), 5);
    // The member with the unknown data set 9 is stored as well, only with 0 as its data set.
    QCOMPARE(panel.storedRows(QStringLiteral("dataset_objects")), 2);
}

// Rows that end early or leave cells empty get the value for no block, without a warning.
void TestIec61850Workbook::browserWorkbook()
{
    Iec61850Panel panel;
    // The browser writes no connect command and no report block, and 0 for the options.
    const QString path = panel.workbook(
        QStringLiteral("browser.xlsx"),
        {sheet("Connections", {ConnectionHeader, row({1, "IED", "10.0.0.1", 102, 0})}),
         sheet("DataObjects", {row({"do_id"})}),
         sheet("Reports", {row({"rep_id"}), row({1, 1, "RP", 0, 1, 5, Empty, "0"})}),
         sheet("DataSets", {row({"ds_id"})}), sheet("DataSetObjects", {row({"dso_id"})})});
    UserPrompt::setScriptedPath(path);
    panel.form->on_toolButton_import_clicked();
    // The row has five cells, so the sixth, the block, is missing and must read as 65535 and not
    // as 0.
    QCOMPARE(panel.table->cell(Kind::Connections, 0, 5), 65535);
    QCOMPARE(panel.table->cell(Kind::Reports, 0, 6), 65535);
    // A "0" written as text is a real value and stays 0; it must not be taken for an empty cell.
    QCOMPARE(panel.table->cell(Kind::Reports, 0, 7), 0);
    QCOMPARE(panel.table->cell(Kind::Reports, 0, 5), 5);
    QVERIFY(Iec61850Panel::warnings().isEmpty());
}

// Covers two stages of refusal: a file that cannot be opened as a workbook at all, and a readable
// workbook that lacks the expected sheets.
void TestIec61850Workbook::notAWorkbookKeepsTheTables_data()
{
    QTest::addColumn<bool>("workbook");
    QTest::newRow("not a workbook") << false;
    QTest::newRow("sheets missing") << true;
}

void TestIec61850Workbook::notAWorkbookKeepsTheTables()
{
    QFETCH(bool, workbook);
    Configured panel;
    const QList<QStringList> before = allRows(panel.table);
    QString path = panel.dir.filePath(QStringLiteral("plain.xlsx"));
    if (workbook) {
        path = panel.workbook(QStringLiteral("other.xlsx"), {sheet("Sheet0", {row({"x"})})});
    } else {
        // The file closes at the end of this branch, so its bytes are on disk before the import
        // reads them.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a zip");
    }
    UserPrompt::setScriptedPath(path);
    panel.form->on_toolButton_import_clicked();
    // Compared twice: here the models, and after initTableModels() the rows in the database, which
    // could have been cleared even if the models were not.
    QCOMPARE(allRows(panel.table), before);
    panel.table->initTableModels();
    QCOMPARE(allRows(panel.table), before);
    QCOMPARE(Iec61850Panel::warnings().size(), 1);
    // The warning shows the path with the platform's separators, so the expected path is converted
    // in the same way.
    QVERIFY(Iec61850Panel::warnings().first().contains(QDir::toNativeSeparators(path)));
}

void TestIec61850Workbook::sheetWithoutItsHeadingRowKeepsTheTables_data()
{
    QTest::addColumn<QList<QJsonArray>>("sheets");
    QTest::addColumn<QString>("why");
    // These four sheets have their first heading in place, so Connections is the only sheet the
    // import can object to.
    const QList<QJsonArray> others{sheet("DataObjects", {row({"do_id"})}), sheet("Reports", {row({"rep_id"})}),
                                   sheet("DataSets", {row({"ds_id"})}), sheet("DataSetObjects", {row({"dso_id"})})};
    QTest::newRow("no heading row, one row")
        << (QList<QJsonArray>{sheet("Connections", {row({1, "IED9", "10.0.0.9", 102, 0})})} + others)
        << "its sheet Connections has no heading row: row 1 is already a row of the table (cell A1 holds 1)";
    // The same reason is expected as with one row: it is row 1 that decides, however many rows
    // follow.
    QTest::newRow("no heading row, two rows")
        << (QList<QJsonArray>{sheet("Connections",
                                    {row({1, "IED9", "10.0.0.9", 102, 0}), row({2, "IED8", "10.0.0.8", 102, 0})})}
            + others)
        << "its sheet Connections has no heading row: row 1 is already a row of the table (cell A1 holds 1)";
    // A title line pushes the headings down to row 2. This must be told apart from a missing
    // heading row, so the message differs.
    QTest::newRow("headings one row lower")
        << (QList<QJsonArray>{sheet("Connections", {row({"IEC 61850 connections"}), ConnectionHeader,
                                                    row({1, "IED9", "10.0.0.9", 102, 0})})}
            + others)
        << "its sheet Connections has its heading row in row 2, where this table's workbook has it in row 1";
}

// A workbook whose sheet lacks its heading row in row 1 is refused naming the sheet,
// before anything of the tables is cleared.
void TestIec61850Workbook::sheetWithoutItsHeadingRowKeepsTheTables()
{
    QFETCH(QList<QJsonArray>, sheets);
    QFETCH(QString, why);
    Configured panel;
    const QList<QStringList> before = allRows(panel.table);
    const QString path = panel.workbook(QStringLiteral("headless.xlsx"), sheets);
    UserPrompt::setScriptedPath(path);
    panel.form->on_toolButton_import_clicked();
    QCOMPARE(allRows(panel.table), before);
    panel.table->initTableModels();
    QCOMPARE(allRows(panel.table), before);
    // Comparing the whole list also proves that there was just one warning. The two-argument arg()
    // fills both places in one pass, so a percent sign and digit in the path cannot be mistaken
    // for a placeholder.
    QCOMPARE(Iec61850Panel::warnings(),
             QStringList{QStringLiteral("%1 is not an IEC61850 workbook (%2). The tables are kept.")
                             .arg(QDir::toNativeSeparators(path), why)});
}

// Of two rows with the same id the first is kept. Here A and B both have id 1, so A and C are
// stored, B is dropped, and the warning counts 1 row.
void TestIec61850Workbook::duplicateIds()
{
    Iec61850Panel panel;
    const QString path = panel.workbook(
        QStringLiteral("duplicates.xlsx"),
        {sheet("Connections", {ConnectionHeader, row({1, "A", "10.0.0.1", 102, 0, 65535}),
                               row({1, "B", "10.0.0.2", 102, 0, 65535}), row({2, "C", "10.0.0.3", 102, 0, 65535})}),
         sheet("DataObjects", {row({"do_id"})}), sheet("Reports", {row({"rep_id"})}),
         sheet("DataSets", {row({"ds_id"})}), sheet("DataSetObjects", {row({"dso_id"})})});
    UserPrompt::setScriptedPath(path);
    panel.form->on_toolButton_import_clicked();
    QCOMPARE(Iec61850Panel::warnings(), QStringList{"1 rows of the workbook were not stored (duplicate ids)."});
    QCOMPARE(UserPrompt::recorded().last().title, QStringLiteral("Halvorix"));
    QCOMPARE(panel.model(Kind::Connections)->rowCount(), 2);
    QCOMPARE(panel.storedRows(QStringLiteral("iec61850_connections")), 2);
    QCOMPARE(panel.table->cellText(Kind::Connections, 0, 1), QStringLiteral("A"));
}

// The target's parent folders do not exist, so the file cannot be created. The export must return
// false, warn once with the path and leave no file.
void TestIec61850Workbook::failedSave()
{
    Configured panel;
    const QString path = panel.dir.filePath(QStringLiteral("missing/folder/out.xlsx"));
    QVERIFY(!panel.form->exportTables(path));
    QCOMPARE(Iec61850Panel::warnings().size(), 1);
    QVERIFY(Iec61850Panel::warnings().first().contains(QDir::toNativeSeparators(path)));
    QVERIFY(!QFile::exists(path));
}

void TestIec61850Workbook::noEditsDuringAnImport()
{
    Configured panel;
    QList<QJsonArray> objects{row({"do_id"})};
    // 600 rows pass the 500-row step, so events are let through at least once while the import is
    // still filling.
    for (int i = 1; i <= 600; ++i)
        objects << row({i, 1, QStringLiteral("LD0/I%1").arg(i), 0, 0, Empty, Empty, Empty});
    const QString path = panel.workbook(
        QStringLiteral("long.xlsx"),
        {sheet("Connections", {ConnectionHeader, row({1, "A", "10.0.0.1", 102, 0, 65535})}),
         sheet("DataObjects", objects), sheet("Reports", {row({"rep_id"})}), sheet("DataSets", {row({"ds_id"})}),
         sheet("DataSetObjects", {row({"dso_id"})})});
    panel.form->show();
    QApplication::setActiveWindow(panel.form.get());
    QTreeView *connections = panel.view("treeView_iec61850");
    auto *importButton = panel.form->findChild<QToolButton *>(QStringLiteral("toolButton_import"));
    // The fill lets events through every 500 rows: a Delete and a click arrive then.
    bool buttonsOff = false;
    bool ran = false;
    // The test does not return to an event loop before the import starts, so this zero timer waits
    // until events are processed during the import. Its results go into flags because a QVERIFY in
    // here would leave only the lambda and not the test.
    QTimer::singleShot(0, panel.form.get(), [&] {
        ran = true;
        buttonsOff = !importButton->isEnabled();
        // Makes a connection current, so that the Delete key and the remove slot would have a row
        // to act on.
        connections->setCurrentIndex(connections->model()->index(0, 0));
        connections->setFocus();
        QTest::keyClick(connections, Qt::Key_Delete);
        // Called directly, which gets past the disabled button: the slot itself has to ignore the
        // request too.
        panel.form->on_pushButton_remove_clicked();
    });
    UserPrompt::setScriptedPath(path);
    panel.form->on_toolButton_import_clicked();
    // Without this the test would also pass if the timer had never fired.
    QVERIFY(ran);
    QVERIFY(buttonsOff);
    QVERIFY(importButton->isEnabled());
    // The import replaced the two configured connections with one; an accepted removal would have
    // left none or taken its data objects.
    QCOMPARE(panel.model(Kind::Connections)->rowCount(), 1);
    QCOMPARE(panel.model(Kind::DataObjects)->rowCount(), 600);
    QCOMPARE(panel.storedRows(QStringLiteral("data_objects")), 600);
}

// Activating the template link must hand the desktop a writable copy of the template, which is
// then opened as a workbook to see that it is complete enough to read.
void TestIec61850Workbook::templateLinkOpensACopy()
{
    Iec61850Panel panel;
    OpenedUrls opened;
    auto *link = panel.form->findChild<QLabel *>(QStringLiteral("label"));
    // With openExternalLinks set, QLabel would open the link on its own and not emit
    // linkActivated(), so the form would never get to make the copy.
    QVERIFY(!link->openExternalLinks());
    emit link->linkActivated(QStringLiteral("template"));
    QCOMPARE(opened.urls.size(), 1);
    const QString copy = opened.urls.first().toLocalFile();
    QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("import_template_iec61850.xlsx"));
    // A copied file can take over the read-only permission of its source, and then the user could
    // not save into it.
    QVERIFY(QFileInfo(copy).isWritable());
    const QJsonArray sheets = WorkbookFixture::readWorkbook(copy).value("sheets").toArray();
    QCOMPARE(sheets.first().toString(), QStringLiteral("Connections"));
}

// The moc include after this line supplies the meta-objects of both Q_OBJECT classes, which are
// defined in this source file and not in a header.
QTEST_MAIN(TestIec61850Workbook)
#include "tst_iec61850_workbook.moc"
