// The IEC 103 master workbook: export into the template, import back, openpyxl reading.

#include "workbookfixture.h"

#include "protocolpanels/mastertableform.h"
#include "protocolpanels/workbookexport.h"

#include "masters/iec103mastertabledata.h"

#include <QJsonArray>
#include <QDesktopServices>
#include <QJsonObject>
#include <QLabel>
#include <QUrl>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QPushButton>

namespace {

// Takes the URLs the desktop would open.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    // The handler is called by name, so the string must match the slot below. While this object
    // lives, a file URL passed to QDesktopServices::openUrl lands in urls and no desktop program
    // starts.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Unregisters the scheme so that no later file URL is delivered to an object that is gone.
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    // Must stay a slot taking one QUrl, because QDesktopServices invokes it through the
    // meta-object system.
    void open(const QUrl &url) { urls << url; }
};

using Kind = MasterTableForm::Table;

// One connection, two slaves and three data objects whose blocks carry labels.
struct Iec103Panel : WorkbookFixture
{
    std::unique_ptr<IEC103MasterTableForm> form;
    // Borrowed from the project tree of core; the panel reads and fills it but never deletes it.
    IEC103MasterTableData *table = nullptr;

    // With filled set to false the two labelled blocks still exist but the three tables get no
    // rows, which suits tests that import into an empty table or export one.
    explicit Iec103Panel(bool filled = true)
    {
        WorkbookExport::setPause(0);
        // The export writes a block's label where the table holds its number, so 3001 is expected
        // as PUMP and 3002 as VALVE in the sheets.
        addBlock(3001, QStringLiteral("PUMP"));
        addBlock(3002, QStringLiteral("VALVE"));
        table = core->projectTree()->iec103Table;
        if (filled) {
            pIEC103Master_ConnectionRow_t connection;
            connection.ip_address = QStringLiteral("192.168.1.5");
            connection.port_number = 2404;
            connection.media_type = 2;
            connection.link_adr = 7;
            // Not zero on purpose: parity is not exported, so an import has to turn this 2 into 0,
            // and the round trip test can tell the difference.
            connection.parity = 2;
            // No id is set here. The tests expect this first connection to have con_id 1, which is
            // the number the slaves below refer to.
            table->addConnectionRow(connection);
            for (int i = 0; i < 2; ++i) {
                pIEC103Master_SlaveRow_t slave;
                slave.con_id = 1;
                // Gives 10 and 11, so the two slaves can be told apart in the sheet: the second
                // one is in row 3 and shows 11.
                slave.asdu_address = quint16(10 + i);
                slave.generalInterrogationPeriod = 60;
                // 0xFFFF stands for no block here; the export leaves such a cell empty.
                slave.conState_block = 0xFFFF;
                slave.rxPacket_block = 3001;
                slave.txPacket_block = 3002;
                table->addSlaveRow(slave);
            }
            for (int i = 0; i < 3; ++i) {
                pIEC103Master_DataObjectRow_t object;
                // Spreads the objects over both slaves: the ids come out as 1, 2 and 1.
                object.s_id = 1 + i % 2;
                object.asdu_address = 3;
                object.point_type = 20;
                // Gives 100, 101 and 102, so a row that lands in the wrong place shows up by its
                // number.
                object.function_type = quint8(100 + i);
                object.pointvalue_block = 3002;
                object.quality_block = 0xFFFF;
                object.pointtime_block = 3001;
                object.information_number = quint8(i);
                object.element_index = 1;
                table->addDataObjectRow(object);
            }
        }
        form = std::make_unique<IEC103MasterTableForm>(core.get(), nullptr);
    }
    // The form was built with a raw pointer to core, so it is destroyed while the inherited core
    // still exists.
    ~Iec103Panel() { form.reset(); }

    // Takes a text snapshot of all three tables, in the order connections, slaves, data objects,
    // for comparing before and after an import. Each row starts with its table number, so table
    // column c sits at index c + 1. The filled panel gives six rows, the first being the
    // connection.
    QList<QStringList> allRows() const
    {
        QList<QStringList> rows;
        for (int kind = 0; kind < 3; ++kind)
            for (int r = 0; r < table->model(kind)->rowCount(); ++r) {
                QStringList cells{QString::number(kind)};
                for (int c = 0; c < table->model(kind)->columnCount(); ++c)
                    cells << table->cellText(kind, r, c);
                rows << cells;
            }
        return rows;
    }
};

} // namespace

// Each test builds its own Iec103Panel, so rows changed by one test do not reach the next. What
// does outlive a test is static state, such as the scripted path and the logging rules, and has to
// be put back.
class TestMastersWorkbook : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function and each data row, so a scripted path cannot answer a file
    // prompt of the next one.
    void cleanup() { UserPrompt::setScriptedPath(QString()); }
    void exportedSheets();
    void unknownBlockLeavesTheCellEmpty();
    void exportThenImport();
    void emptyTables();
    void importedObjectOpensAndUpdatesUnchanged_data();
    void importedObjectOpensAndUpdatesUnchanged();
    void notAWorkbookKeepsTheTables_data();
    void notAWorkbookKeepsTheTables();
    void failedSave();
    void templateLinkOpensACopy();
};

void TestMastersWorkbook::exportedSheets()
{
    Iec103Panel panel;
    const QString path = panel.dir.filePath(QStringLiteral("iec103.xlsx"));
    // Has to be set before the click, since the export asks for its target through UserPrompt and
    // would otherwise have no answer.
    UserPrompt::setScriptedPath(path);
    panel.form->findChild<QToolButton *>(QStringLiteral("toolButton_browseFolder"))->click();
    // The workbook is read back as JSON, with cells keyed by sheet and then by address such as B2.
    // An empty cell has no key, which is why the checks below use contains.
    const QJsonObject book = WorkbookFixture::readWorkbook(path);
    QCOMPARE(book.value("active").toString(), QStringLiteral("Connections"));
    const QJsonObject cells = book.value("cells").toObject();
    const QJsonObject connections = cells.value("Connections").toObject();
    QCOMPARE(connections.value("A1").toString(), QStringLiteral("con_id"));
    QCOMPARE(connections.value("A2").toInt(), 1);
    QCOMPARE(connections.value("B2").toString(), QStringLiteral("192.168.1.5"));
    QCOMPARE(connections.value("C2").toInt(), 2404);
    // Sheet columns follow the table columns: link_adr is table column 5 and lands in F. Parity is
    // column 6 and would land in G, which must stay free.
    QCOMPARE(connections.value("F2").toInt(), 7);
    QVERIFY(!connections.contains("G2")); // parity stays out
    // Row 1 holds the headings, so a single connection ends at row 2.
    QVERIFY(!connections.contains("A3"));
    const QJsonObject slaves = cells.value("Slaves").toObject();
    QCOMPARE(slaves.value("A3").toInt(), 2);
    QCOMPARE(slaves.value("C3").toInt(), 11);
    // The state block of the first slave is 0xFFFF, so F2 is missing, while the neighbouring cells
    // G2 and H2 still carry their labels.
    QVERIFY(!slaves.contains("F2"));
    QCOMPARE(slaves.value("G2").toString(), QStringLiteral("PUMP"));
    QCOMPARE(slaves.value("H2").toString(), QStringLiteral("VALVE"));
    QVERIFY(!slaves.contains("A4"));
    const QJsonObject objects = cells.value("DataObjects").toObject();
    QCOMPARE(objects.value("E1").toString(), QStringLiteral("object_type"));
    QCOMPARE(objects.value("E4").toInt(), 102); // function_type under "object_type"
    QCOMPARE(objects.value("D2").toInt(), 20);
    QCOMPARE(objects.value("F2").toString(), QStringLiteral("VALVE"));
    QCOMPARE(objects.value("H2").toString(), QStringLiteral("PUMP"));
    // The third object is in row 4 and has information_number 2, counted from 0.
    QCOMPARE(objects.value("I4").toInt(), 2);
    QVERIFY(!objects.contains("A5"));
    // The progress bar has to be back at its start once the export is done.
    QCOMPARE(panel.form->findChild<QProgressBar *>(QStringLiteral("loadingBar"))->value(), 0);
}

void TestMastersWorkbook::unknownBlockLeavesTheCellEmpty()
{
    Iec103Panel panel;
    pIEC103Master_DataObjectRow_t object;
    object.s_id = 1;
    object.pointvalue_block = 4000; // no such block
    // Both blocks exist, so this row adds exactly one empty cell and one debug message to those of
    // the fixture's rows.
    object.quality_block = object.pointtime_block = 3001;
    panel.table->addDataObjectRow(object);
    // The later rule wins, so only the panels category prints debug output. It must be on, because
    // QTest fails a test when a message announced with ignoreMessage never arrives; 2 + 3 + 1
    // gives the six announced below.
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false\nlumaflow.panels.debug=true"));
    // Two slaves and three objects have an empty state or quality cell, one object the unknown block.
    for (int i = 0; i < 6; ++i)
        QTest::ignoreMessage(QtDebugMsg, "IEC103MasterTableForm:>export error");
    const QString path = panel.dir.filePath(QStringLiteral("unknown.xlsx"));
    // Calls the export directly, without the file prompt. An unknown block is no reason to fail:
    // the result must still be true.
    QVERIFY(panel.form->start_export(path));
    // Logging rules are global to the process, so debug output is switched off again for the tests
    // that follow.
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    const QJsonObject objects = WorkbookFixture::readWorkbook(path).value("cells").toObject().value("DataObjects").toObject();
    // The added object is the fourth, hence row 5. Its value block is left out and not written as
    // 4000, and G5 proves that the rest of the row was still exported.
    QVERIFY(!objects.contains("F5"));
    QCOMPARE(objects.value("G5").toString(), QStringLiteral("PUMP"));
}

void TestMastersWorkbook::exportThenImport()
{
    Iec103Panel panel;
    const QString path = panel.dir.filePath(QStringLiteral("round.xlsx"));
    QVERIFY(panel.form->start_export(path));
    // Parity does not travel: the imported connection has 0.
    QList<QStringList> before = panel.allRows();
    // Index 7 is table column 6 shifted by the table number in front.
    before[0][7] = QStringLiteral("0");
    UserPrompt::setScriptedPath(path);
    panel.form->findChild<QToolButton *>(QStringLiteral("toolButton_import"))->click();
    // Compares every cell of every table, so labels written by the export must lead back to the
    // same blocks, and cells left empty must give the same text as 0xFFFF did.
    QCOMPARE(panel.allRows(), before);
    QVERIFY(WorkbookFixture::warnings().isEmpty());
    // Initializes the models once more, so the imported rows must also be there when the models
    // are set up afresh.
    panel.table->initTableModels();
    QCOMPARE(panel.allRows(), before);
}

// An export without rows is a success: the headings are written, nothing follows them, and the
// progress bar returns to 0.
void TestMastersWorkbook::emptyTables()
{
    Iec103Panel panel(false);
    const QString path = panel.dir.filePath(QStringLiteral("empty.xlsx"));
    QVERIFY(panel.form->start_export(path));
    const QJsonObject cells = WorkbookFixture::readWorkbook(path).value("cells").toObject();
    QVERIFY(cells.value("Connections").toObject().contains("A1"));
    QVERIFY(!cells.value("Connections").toObject().contains("A2"));
    QCOMPARE(panel.form->findChild<QProgressBar *>(QStringLiteral("loadingBar"))->value(), 0);
}

void TestMastersWorkbook::importedObjectOpensAndUpdatesUnchanged_data()
{
    QTest::addColumn<int>("asdu");
    QTest::addColumn<int>("elementIndex");
    QTest::addColumn<int>("storedAsdu");
    QTest::addColumn<int>("storedIndex");
    // The lines expected in the warning, one per cell that was stored differently; an empty list
    // means that no warning may appear.
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("the most the dialog takes") << 255 << 99 << 255 << 99 << QStringList();
    // 256 is one above what the dialog takes for the address. The cell is stored as 0 and not cut
    // to 255, while the index 99 in the same row is kept.
    QTest::newRow("asdu 256") << 256 << 99 << 0 << 99
                              << QStringList{"Sheet \"DataObjects\", row 2, column C (asdu_addr): \"256\", stored as \"0\""};
    QTest::newRow("element index 100")
        << 255 << 100 << 255 << 0
        << QStringList{"Sheet \"DataObjects\", row 2, column J (element_index): \"100\", stored as \"0\""};
}

// A data object imported through the panel's button from an openpyxl workbook holds
// only what its dialog shows: opened by a double click and updated unchanged, it
// keeps its values; a cell beyond the dialog's bounds is listed and stored as 0.
void TestMastersWorkbook::importedObjectOpensAndUpdatesUnchanged()
{
    QFETCH(int, asdu);
    QFETCH(int, elementIndex);
    QFETCH(int, storedAsdu);
    QFETCH(int, storedIndex);
    QFETCH(QStringList, listed);
    // Starts empty, so row 0 of each table is the imported one.
    Iec103Panel panel(false);
    // A sheet is given as its name followed by its rows, the first row being the headings. The
    // object needs its slave and the slave its connection, so all three sheets are supplied with
    // id 1.
    const QJsonArray connections{"Connections", QJsonArray{QJsonArray{"con_id", "ip_address", "port_number",
                                                                      "interface_type", "media_type", "link_adr"},
                                                           QJsonArray{1, "10.0.0.1", 2404, 0, 0, 1}}};
    // The block columns are left out altogether, and the first data row expects no warning about
    // that.
    const QJsonArray slaves{"Slaves", QJsonArray{QJsonArray{"slave_id", "con_id", "asdu_addr", "geninter_period",
                                                            "timesync_period"},
                                                 QJsonArray{1, 1, 3, 0, 0}}};
    // The two null cells stand for blocks that are not set; only asdu_addr and element_index vary
    // between the data rows.
    const QJsonArray objects{"DataObjects",
                             QJsonArray{QJsonArray{"do_id", "slave_id", "asdu_addr", "point_type", "object_type",
                                                   "pointvalue_block", "quality_block", "pointtime_block",
                                                   "information_number", "element_index"},
                                        QJsonArray{1, 1, asdu, 20, 5, "PUMP", QJsonValue(), QJsonValue(), 7,
                                                   elementIndex}}};
    UserPrompt::setScriptedPath(panel.workbook(QStringLiteral("objects.xlsx"), {connections, slaves, objects}));
    panel.form->findChild<QToolButton *>(QStringLiteral("toolButton_import"))->click();
    const QString head = listed.isEmpty()
                             ? QString()
                             : QStringLiteral("One cell of the workbook holds no value its column takes; it was "
                                              "stored otherwise:\n");
    // All lines go into one warning below a common heading, so the list has either no entry or
    // exactly one.
    QCOMPARE(WorkbookFixture::warnings(), listed.isEmpty() ? QStringList() : QStringList{head + listed.join('\n')});
    // Reads the table anew at each call, so the same helper serves after the import, after the
    // dialog and after the models are set up again. Column 2 is C in the sheet and column 9 is J.
    const auto stored = [&panel](int column) { return panel.table->cellText(Kind::DataObjects, 0, column).toInt(); };
    QCOMPARE(stored(2), storedAsdu);
    QCOMPARE(stored(9), storedIndex);

    auto choose = [&panel](const char *view) {
        auto *tree = panel.form->findChild<QTreeView *>(QLatin1String(view));
        tree->setCurrentIndex(tree->model()->index(0, 0));
        return tree;
    };
    // Goes from parent to child: the connection first, then its slave, then the object of that
    // slave.
    choose("treeView_IEC103Master");
    choose("treeView_slaves");
    QTreeView *objectsView = choose("treeView_dataObjects");
    bool opened = false;
    // Stands in for the user: it presses OK without touching a field and hands back the dialog's
    // result. It must be installed before the double click, which would otherwise open a dialog
    // nobody answers.
    UserPrompt::setDialogHandler([&opened](QDialog &dialog) {
        opened = true;
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
        return dialog.result();
    });
    emit objectsView->doubleClicked(objectsView->model()->index(0, 1));
    // The handler refers to the local variable opened, so it is removed before any check can leave
    // the function.
    UserPrompt::setDialogHandler(nullptr);
    // Without this check the test would pass even if no dialog came up, since the values would
    // then be unchanged anyway.
    QVERIFY(opened);
    // A dialog field that cannot show the stored value would write back a different one on OK, and
    // it would show here.
    QCOMPARE(stored(2), storedAsdu);
    QCOMPARE(stored(9), storedIndex);
    panel.table->initTableModels();
    QCOMPARE(stored(2), storedAsdu);
    QCOMPARE(stored(9), storedIndex);
}

void TestMastersWorkbook::notAWorkbookKeepsTheTables_data()
{
    // When true, a text file is written under an xlsx name and the sheets column is not used.
    QTest::addColumn<bool>("plainText");
    QTest::addColumn<QList<QJsonArray>>("sheets");
    // The reason in brackets, exactly as the warning has to give it.
    QTest::addColumn<QString>("why");
    QTest::newRow("no workbook") << true << QList<QJsonArray>() << "(it cannot be read as a workbook)";
    QTest::newRow("the Variable Addresses workbook")
        << false
        << QList<QJsonArray>{QJsonArray{QStringLiteral("Sheet0"),
                                        QJsonArray{QJsonArray{"#Alias", "Line Description"}, QJsonArray{"a", "PUMP"}}}}
        << "(it has none of the sheets Connections, Slaves and DataObjects)";
    // Velloc's export: the IEC 61850 layout, whose Connections and DataObjects sheets
    // carry other columns.
    QTest::newRow("the IEC61850 workbook")
        << false
        << QList<QJsonArray>{QJsonArray{"Connections",
                                        QJsonArray{QJsonArray{"con_id", "con_name", "ip_address", "port_number",
                                                              "interface_type"},
                                                   QJsonArray{1, "IED1", "10.0.0.5", 102, 0}}},
                             QJsonArray{"DataObjects",
                                        QJsonArray{QJsonArray{"do_id", "con_id", "attr_reference", "object_type",
                                                              "function", "result_block"},
                                                   QJsonArray{1, 1, "LD0/GGIO1.Ind1.stVal", 1, 0, "PUMP"}}},
                             QJsonArray{"Reports", WorkbookFixture::oneRow(QJsonArray{"rep_id"})},
                             QJsonArray{"DataSets", WorkbookFixture::oneRow(QJsonArray{"ds_id"})},
                             QJsonArray{"DataSetObjects", WorkbookFixture::oneRow(QJsonArray{"dso_id"})}}
        << "(its sheet Connections has the heading ip_address in column C, where this table's workbook has it in "
           "column B)";
    // Shared by two rows. The number 1 in A1, where a heading belongs, gives the missing heading
    // row away.
    const QString headless =
        QStringLiteral("(its sheet Connections has no heading row: row 1 is already a row of the table (cell A1 holds 1))");
    QTest::newRow("the IEC61850 workbook without heading rows")
        << false
        << QList<QJsonArray>{QJsonArray{"Connections", WorkbookFixture::oneRow(QJsonArray{1, "IED1", "10.0.0.5", 102, 0})},
                             QJsonArray{"DataObjects", WorkbookFixture::oneRow(QJsonArray{1, 1, "LD0/GGIO1.Ind1.stVal", 1, 0, "PUMP"})},
                             QJsonArray{"Reports", WorkbookFixture::oneRow(QJsonArray{1, 1, "RP1", 1, 0})},
                             QJsonArray{"DataSets", WorkbookFixture::oneRow(QJsonArray{1, 1, "DS1"})},
                             QJsonArray{"DataSetObjects", WorkbookFixture::oneRow(QJsonArray{1, 1, 6})}}
        << headless;
    // The columns are right this time, yet the workbook is refused: its only data row would
    // otherwise be taken for the headings.
    QTest::newRow("its own workbook without heading rows, one row")
        << false << QList<QJsonArray>{QJsonArray{"Connections", WorkbookFixture::oneRow(QJsonArray{1, "10.0.0.1", 2404, 0, 0, 1})}}
        << headless;
    // Nothing is cleared for a workbook that is not whole.
    const QJsonArray slaveRows{"Slaves", QJsonArray{QJsonArray{"slave_id", "con_id", "asdu_addr", "geninter_period",
                                                               "timesync_period"},
                                                    QJsonArray{4, 1, 12, 60, 30}}};
    // The slave names connection 1, but the Connections sheet has only headings, so importing
    // would leave the slave without a parent.
    QTest::newRow("first sheet empty")
        << false
        << QList<QJsonArray>{QJsonArray{"Connections", WorkbookFixture::oneRow(QJsonArray{"con_id", "ip_address"})},
                             slaveRows}
        << "(its sheet Connections holds no rows, which the rows of its sheet Slaves belong to)";
    // Valid headings alone are not enough; an import of nothing would just empty the tables.
    QTest::newRow("no rows at all")
        << false
        << QList<QJsonArray>{QJsonArray{"Connections", WorkbookFixture::oneRow(QJsonArray{"con_id", "ip_address"})},
                             QJsonArray{"Slaves", WorkbookFixture::oneRow(QJsonArray{"slave_id", "con_id"})},
                             QJsonArray{"DataObjects", WorkbookFixture::oneRow(QJsonArray{"do_id", "slave_id"})}}
        << "(its sheets hold no rows)";
    // A title above the headings is refused as a whole; the import does not go looking for the
    // table further down.
    QTest::newRow("headings one row lower")
        << false
        << QList<QJsonArray>{QJsonArray{"Connections",
                                        QJsonArray{QJsonArray{"IEC 103 connections"},
                                                   QJsonArray{"con_id", "ip_address", "port_number", "interface_type",
                                                              "media_type", "link_adr"},
                                                   QJsonArray{1, "10.0.0.1", 2404, 0, 0, 1}}}}
        << "(its sheet Connections has its heading row in row 2, where this table's workbook has it in row 1)";
}

void TestMastersWorkbook::notAWorkbookKeepsTheTables()
{
    QFETCH(bool, plainText);
    QFETCH(QList<QJsonArray>, sheets);
    QFETCH(QString, why);
    // Filled on purpose, so that there are six rows to lose if the import cleared the tables too
    // early.
    Iec103Panel panel;
    const QList<QStringList> before = panel.allRows();
    QString path = panel.dir.filePath(QStringLiteral("plain.xlsx"));
    if (plainText) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("plain text");
        file.close();
    } else {
        path = panel.workbook(QStringLiteral("other.xlsx"), sheets);
    }
    UserPrompt::setScriptedPath(path);
    panel.form->on_toolButton_import_clicked();
    QCOMPARE(panel.allRows(), before);
    panel.table->initTableModels();
    QCOMPARE(panel.allRows(), before);
    // Exactly one warning is allowed. Passing both values to a single arg call fills them in one
    // pass, so a percent sign in the path is not taken for a placeholder.
    QCOMPARE(WorkbookFixture::warnings(),
             QStringList{QStringLiteral("%1 is not an IEC103 workbook %2. The tables are kept.")
                             .arg(QDir::toNativeSeparators(path), why)});
}

void TestMastersWorkbook::failedSave()
{
    Iec103Panel panel;
    // The folder is never created, so the file cannot be written there. The export must return
    // false and name the path in a single warning.
    const QString path = panel.dir.filePath(QStringLiteral("missing/out.xlsx"));
    QVERIFY(!panel.form->start_export(path));
    QCOMPARE(WorkbookFixture::warnings().size(), 1);
    QVERIFY(WorkbookFixture::warnings().first().contains(QDir::toNativeSeparators(path)));
}

void TestMastersWorkbook::templateLinkOpensACopy()
{
    Iec103Panel panel(false);
    // Registered before the link is activated, so the file is recorded and not opened.
    OpenedUrls opened;
    auto *link = panel.form->findChild<QLabel *>(QStringLiteral("label"));
    // With openExternalLinks on, QLabel would open the link by itself and not emit linkActivated,
    // and the form would never get to supply the file.
    QVERIFY(!link->openExternalLinks());
    emit link->linkActivated(QStringLiteral("template"));
    QCOMPARE(opened.urls.size(), 1);
    const QString copy = opened.urls.first().toLocalFile();
    QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("import_template_iec103.xlsx"));
    // The user is meant to fill in this file, so a read-only copy would be of no use.
    QVERIFY(QFileInfo(copy).isWritable());
    const QJsonArray sheets = WorkbookFixture::readWorkbook(copy).value("sheets").toArray();
    QCOMPARE(sheets.first().toString(), QStringLiteral("Connections"));
}

QTEST_MAIN(TestMastersWorkbook)
#include "tst_masters_workbook.moc"
