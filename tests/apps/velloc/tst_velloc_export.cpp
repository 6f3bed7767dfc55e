// The exchange workbook: what openpyxl reads from it, and what the project manager's
// importer makes of it.
#include "vellocfixture.h"

#include "databasepanels/importiec61850fromexcell.h"
#include "databasepanels/workbookfixture.h"
#include "iec61850panelfixture.h"
#include "testmmsserver.h"

#include <QToolButton>

#include <QJsonObject>
#include <QRegularExpression>

namespace {

// A home folder of the test's own for the export.
struct Home
{
    QTemporaryDir dir;
    // Read while the members are initialised, before the constructor body replaces HOME.
    QByteArray saved = qgetenv("HOME");
    Home() { qputenv("HOME", dir.path().toUtf8()); }
    // Runs before `dir` is destroyed, so HOME is put back before the temporary folder is removed.
    ~Home() { qputenv("HOME", saved); }
    // The folder the export writes to under HOME. Home does not create it, so its presence shows
    // that an export got as far as saving.
    QString exports() const { return dir.filePath(QStringLiteral("KvoExports")); }
};

// A window with something in every table: three data objects, a dataset, a dataset member and a
// report, all from IED1 of station.scd. The tests rely on these counts and on the order of the
// rows. Declare a Home before it, so that HOME already points to the test's folder while the
// window lives.
struct Filled : VellocWindow
{
    Filled()
    {
        load(fixture(QStringLiteral("station.scd")), QStringLiteral("IED1"));
        for (const char *item : {"IED1LD0/Q0XCBR1.Pos.stVal[ST,Dbpos]", "IED1LD1/MMXU1.TotW.mag.f[MX,FLOAT32]",
                                 "IED1LD0/Q0XCBR1.Pos.origin.orCat[ST,Enum]"})
            doubleClick(dataTree(), QLatin1String(item));
        // Columns of the data object table land on the sheet column of the same position: 5
        // becomes F and 7 becomes H. "Pump1" is a label the import test's project knows, "Nowhere"
        // one it does not.
        window.doTable()->setCellText(0, 5, QStringLiteral("Pump1"));
        window.doTable()->setCellText(0, 7, QStringLiteral("Nowhere"));
        // Double-clicking the dataset itself adds a row to the datasets table. Double-clicking one
        // of its members, two lines down, adds a row for the DataSetObjects sheet.
        doubleClick(datasetTree(), QStringLiteral("IED1LD0/LLN0.Events"));
        window.datasetsTable()->setCellText(0, 1, QStringLiteral("Level"));
        doubleClick(datasetTree(), QStringLiteral("IED1LD0/XCBR1.Pos.stVal[ST,Dbpos]"));
        doubleClick(reportTree(), QStringLiteral("IED1LD0/LLN0.RP.urcb01"));
        // The sheet has the dataset's number in D, so these two table columns, 3 and 4, end up one
        // place further right, in E and F.
        window.reportsTable()->setCellText(0, 3, QStringLiteral("17"));
        window.reportsTable()->setCellText(0, 4, QStringLiteral("250"));
    }
    // Only the latest message counts, so anything recorded before the export does not matter.
    // Empty when nothing was recorded.
    QString lastMessage() const
    {
        const QList<UserPrompt::Record> records = UserPrompt::recorded();
        return records.isEmpty() ? QString() : records.last().text;
    }
};

} // namespace

// Each test puts a Home on the stack first and a window after it. The window is then destroyed
// before HOME is restored, and no export reaches the real home folder.
class TestVellocExport : public QObject
{
    Q_OBJECT

private slots:
    void noDevicesSelected();
    void sheets();
    void emptyTables();
    void fileNameFromTheButton();
    void failedSaveIsReported();
    void importerReadsTheRowsBack();
    void rowsKeepTheirDevice_data();
    void rowsKeepTheirDevice();
};

// Without a loaded or browsed device the export stops at the message. The folder must not appear
// either, so the check has to come before anything is created.
void TestVellocExport::noDevicesSelected()
{
    Home home;
    VellocWindow w;
    w.window.exportIec61850Workbook(QStringLiteral("x.xlsx"));
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Velloc"));
    QCOMPARE(UserPrompt::recorded().first().text, QStringLiteral("No devices selected!!."));
    QVERIFY(!QFile::exists(home.exports()));
}

void TestVellocExport::sheets()
{
    Home home;
    Filled w;
    w.window.exportIec61850Workbook(QStringLiteral("book.xlsx"));
    const QString path = home.exports() + QStringLiteral("/book.xlsx");
    QCOMPARE(w.lastMessage(), QStringLiteral("Export complete: %1").arg(path));
    const QJsonObject book = WorkbookFixture::readWorkbook(path);
    QCOMPARE(book.value("active").toString(), QStringLiteral("Connections"));
    const QJsonObject cells = book.value("cells").toObject();
    // Turns a sheet into a map from cell address to value. An unknown sheet gives an empty map, so
    // a misspelt name shows up as a failed comparison and not as a crash.
    const auto sheet = [&cells](const char *name) { return cells.value(QLatin1String(name)).toObject().toVariantMap(); };
    const QVariantMap connections = sheet("Connections");
    QCOMPARE(connections.value("A1").toString(), QStringLiteral("con_id"));
    // Row 1 holds the headings, so the first record of each sheet is in row 2.
    QCOMPARE(connections.value("A2"), QVariant(QStringLiteral("1")));
    QCOMPARE(connections.value("B2"), QVariant(QStringLiteral("IED1")));
    QCOMPARE(connections.value("C2"), QVariant(QStringLiteral("10.0.0.5")));
    QCOMPARE(connections.value("D2"), QVariant(QStringLiteral("10102")));
    QCOMPARE(connections.value("E2"), QVariant(QStringLiteral("0")));
    const QVariantMap objects = sheet("DataObjects");
    QCOMPARE(objects.value("A1").toString(), QStringLiteral("do_id"));
    // Three objects fill rows 2 to 4 and are numbered from 1, so row 4 holds number 3. B is the
    // connection, 1 for all of them.
    for (int row = 2; row <= 4; ++row) {
        QCOMPARE(objects.value(QStringLiteral("A%1").arg(row)).toInt(), row - 1);
        // toInt() above would take the text "1" as well, so the type is checked separately: the
        // row's own number has to be stored as a number.
        QVERIFY(objects.value(QStringLiteral("A%1").arg(row)).userType() != QMetaType::QString);
        QCOMPARE(objects.value(QStringLiteral("B%1").arg(row)), QVariant(QStringLiteral("1")));
    }
    // The reference is written without the bracketed part of the tree item: "Pos.stVal[ST,Dbpos]"
    // becomes "Pos.stVal".
    QCOMPARE(objects.value("C2"), QVariant(QStringLiteral("IED1LD0/Q0XCBR1.Pos.stVal")));
    QCOMPARE(objects.value("D2"), QVariant(QStringLiteral("15")));
    // Row 3 is the second object, the MX one. The importer reads this cell back as its `function`,
    // also 1.
    QCOMPARE(objects.value("E3"), QVariant(QStringLiteral("1")));
    QCOMPARE(objects.value("F2"), QVariant(QStringLiteral("Pump1")));
    QCOMPARE(objects.value("H2"), QVariant(QStringLiteral("Nowhere")));
    // A fourth object would start here, so this pins the count at three.
    QVERIFY(!objects.contains("A5"));
    const QVariantMap reports = sheet("Reports");
    QCOMPARE(reports.value("C2"), QVariant(QStringLiteral("IED1LD0/LLN0.RP.urcb01")));
    // The number of the report's dataset in the DataSets sheet, not its name.
    QCOMPARE(reports.value("D2"), QVariant(QStringLiteral("1")));
    QCOMPARE(reports.value("E2"), QVariant(QStringLiteral("17")));
    QCOMPARE(reports.value("F2"), QVariant(QStringLiteral("250")));
    const QVariantMap sets = sheet("DataSets");
    QCOMPARE(sets.value("C2"), QVariant(QStringLiteral("IED1LD0/LLN0.Events")));
    QCOMPARE(sets.value("D2"), QVariant(QStringLiteral("Level")));
    const QVariantMap members = sheet("DataSetObjects");
    QCOMPARE(members.value("A1").toString(), QStringLiteral("dso_id"));
    QCOMPARE(members.value("A2").toInt(), 1);
    // B is the connection and D the dataset the member belongs to, both numbered from 1.
    QCOMPARE(members.value("B2"), QVariant(QStringLiteral("1")));
    QCOMPARE(members.value("C2"), QVariant(QStringLiteral("15")));
    QCOMPARE(members.value("D2"), QVariant(QStringLiteral("1")));
    QCOMPARE(members.value("E2"), QVariant(QStringLiteral("0")));
    QCOMPARE(members.value("J2"), QVariant(QStringLiteral("255")));
    QVERIFY(!members.contains("K2")); // result_block left empty
}

// A device with nothing collected from it still gives a full workbook: the Connections row is
// written and the other four sheets have their headings only.
void TestVellocExport::emptyTables()
{
    Home home;
    VellocWindow w;
    w.load(VellocWindow::fixture(QStringLiteral("station.scd")), QStringLiteral("IED2"));
    w.window.exportIec61850Workbook(QStringLiteral("empty.xlsx"));
    const QJsonObject cells =
        WorkbookFixture::readWorkbook(home.exports() + QStringLiteral("/empty.xlsx")).value("cells").toObject();
    QCOMPARE(cells.value("Connections").toObject().value("B2").toString(), QStringLiteral("IED2"));
    QCOMPARE(cells.value("Connections").toObject().value("D2").toString(), QStringLiteral("102"));
    for (const char *sheet : {"DataObjects", "Reports", "DataSets", "DataSetObjects"}) {
        const QStringList used = cells.value(QLatin1String(sheet)).toObject().keys();
        // A heading cell is one letter and the digit 1. "A2" fails on its ending and "A11" on its
        // length, so any cell below the first row is caught.
        for (const QString &cell : used)
            QVERIFY2(cell.endsWith(QLatin1Char('1')) && cell.size() == 2, qPrintable(cell));
    }
}

// The button makes up the file name itself: a fixed prefix, eight digits, an underscore and six
// digits. The digits change from run to run, so only the shape is compared. The folder is new, so
// exactly one file may be in it.
void TestVellocExport::fileNameFromTheButton()
{
    Home home;
    Filled w;
    w.child<QPushButton>("pushButton")->click();
    const QStringList files = QDir(home.exports()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^Kvo61850Export_\\d{8}_\\d{6}\\.xlsx$")).match(files.first()).hasMatch(),
             qPrintable(files.first()));
}

// With a plain file named KvoExports in the way, the folder cannot be created and saving has to
// fail. The user must then be told the full path that could not be written, and not get the
// "Export complete" message.
void TestVellocExport::failedSaveIsReported()
{
    Home home;
    Filled w;
    // A file where the export folder would go.
    VellocWindow::write(home.dir, QStringLiteral("KvoExports"), "in the way");
    w.window.exportIec61850Workbook(QStringLiteral("book.xlsx"));
    QCOMPARE(w.lastMessage(), QStringLiteral("Export failed: %1").arg(home.exports() + QStringLiteral("/book.xlsx")));
}

void TestVellocExport::importerReadsTheRowsBack()
{
    Home home;
    // Outlives the block below, whose end destroys the window: the importer works from the saved
    // file alone.
    QString path;
    {
        Filled w;
        w.window.exportIec61850Workbook(QStringLiteral("book.xlsx"));
        path = home.exports() + QStringLiteral("/book.xlsx");
    }
    // The importer turns labels into the project's block numbers, so "Pump1" has to come back as 7
    // and "Level" as 3001. "Nowhere" is left out of the project on purpose.
    WorkbookFixture project;
    project.addBlock(7, QStringLiteral("Pump1"));
    project.addBlock(3001, QStringLiteral("Level"));
    ImportIEC61850FromExcell reader(project.core.get());
    QVERIFY(reader.importFile(path));
    QCOMPARE(reader.connections().size(), 1);
    QCOMPARE(reader.connections().first().con_name, QStringLiteral("IED1"));
    QCOMPARE(reader.connections().first().ip_address, QStringLiteral("10.0.0.5"));
    QCOMPARE(reader.connections().first().port_number, 10102);
    QCOMPARE(reader.dataObjects().size(), 3);
    QCOMPARE(reader.dataObjects().at(0).attr_reference, QStringLiteral("IED1LD0/Q0XCBR1.Pos.stVal"));
    QCOMPARE(reader.dataObjects().at(0).result_block, quint16(7));
    // The label "Nowhere" matches no block. The row is still imported, with the largest 16-bit
    // value in place of a block number.
    QCOMPARE(reader.dataObjects().at(0).trig_block, quint16(65535));
    QCOMPARE(reader.dataObjects().at(1).function, quint8(1));
    QCOMPARE(reader.dataSets().size(), 1);
    QCOMPARE(reader.dataSets().first().status_block, quint16(3001));
    QCOMPARE(reader.reports().size(), 1);
    QCOMPARE(reader.dataSetObjects().size(), 1);
    // The unknown label is reported once.
    const QList<UserPrompt::Record> warnings = UserPrompt::recorded();
    // Counts the messages that mention the label, not the messages altogether, so other prompts do
    // not disturb the check.
    int mentions = 0;
    for (const UserPrompt::Record &record : warnings)
        mentions += record.text.contains(QLatin1String("Nowhere")) ? 1 : 0;
    QCOMPARE(mentions, 1);
}

void TestVellocExport::rowsKeepTheirDevice_data()
{
    // The sources the rows are collected from, in turn; then the connections the
    // export lists (name, address, port), and the connection of each sheet's rows.
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QList<QStringList>>("connections");
    QTest::addColumn<QStringList>("objectConnections");
    QTest::addColumn<QStringList>("datasetConnections");
    QTest::addColumn<QStringList>("reportConnections");
    // The server listens on a port known only when the test runs. "server" stands in its place
    // until rowsKeepTheirDevice() replaces it. A browsed device has no name of its own here, so
    // its address serves as the name too.
    const QStringList live{"127.0.0.1", "127.0.0.1", "server"};
    const QStringList ied1{"IED1", "10.0.0.5", "10102"};
    const QStringList ied2{"IED2", "10.0.0.9", "102"};
    // The numbers are places in the list of connections, counted from 1: "2" in this row means
    // IED1, which was loaded second.
    QTest::newRow("browsed, then a file") << QStringList{"server", "IED1"} << QList<QStringList>{live, ied1}
                                          << QStringList{"1", "2"} << QStringList{"1", "2"} << QStringList{"1", "2"};
    QTest::newRow("a file, then browsed") << QStringList{"IED1", "server"} << QList<QStringList>{ied1, live}
                                          << QStringList{"1", "2"} << QStringList{"1", "2"} << QStringList{"1", "2"};
    // Only a data object is collected from IED2, so the dataset and report lists have one entry,
    // for IED1.
    QTest::newRow("two IEDs of a file") << QStringList{"IED1", "IED2"} << QList<QStringList>{ied1, ied2}
                                        << QStringList{"1", "2"} << QStringList{"1"} << QStringList{"1"};
    // Loading IED1 again must add neither a third connection nor a second copy of its rows: the
    // same items are double-clicked twice and the expected lists are those of the row above.
    QTest::newRow("a file loaded twice") << QStringList{"IED1", "IED2", "IED1"} << QList<QStringList>{ied1, ied2}
                                         << QStringList{"1", "2"} << QStringList{"1"} << QStringList{"1"};
}

// Rows collected from two devices, a server browsed online and IEDs loaded from an SCL
// file, are exported each under the connection of its own device, and the project
// manager's IEC 61850 panel imports them so.
void TestVellocExport::rowsKeepTheirDevice()
{
    QFETCH(QStringList, sources);
    QFETCH(QList<QStringList>, connections);
    QFETCH(QStringList, objectConnections);
    QFETCH(QStringList, datasetConnections);
    QFETCH(QStringList, reportConnections);
    // Declared before the server, which is given a pointer to it and must go first.
    TestIedModel model;
    QString error;
    QVERIFY2(model.load(QStringLiteral(LF_MMS_SUPPORT "/testied.scl"), &error), qPrintable(error));
    TestMmsServer server(&model);
    QVERIFY(server.listen());
    const QString port = QString::number(server.port());
    for (QStringList &connection : connections)
        connection.replaceInStrings(QStringLiteral("server"), port);

    Home home;
    QString path;
    {
        // One window takes all the sources in turn. Rows of an earlier device stay in the tables
        // while the next is loaded, which is the case under test: a row has to keep its device and
        // not take the current one.
        VellocWindow w;
        const QString prot = QStringLiteral("TEMPLATEPROT");
        for (const QString &source : qAsConst(sources)) {
            if (source == QLatin1String("server")) {
                w.goOnline(server.port());
                w.connectToIed();
                // The browsed tree writes its items differently from a file's: the constraint
                // stands without a type ("[ST]" against "[ST,Dbpos]") and the report's parts are
                // joined by "$" instead of dots.
                w.doubleClick(w.dataTree(), prot + "/LLN0.Mod.stVal[ST]");
                w.doubleClick(w.datasetTree(), prot + "/LLN0.Events");
                w.doubleClick(w.reportTree(), prot + "/LLN0$RP$urcbEvents");
            } else if (source == QLatin1String("IED1")) {
                w.check("groupBox_2");
                w.load(VellocWindow::fixture(QStringLiteral("station.scd")), source);
                w.doubleClick(w.dataTree(), QStringLiteral("IED1LD0/Q0XCBR1.Pos.stVal[ST,Dbpos]"));
                w.doubleClick(w.datasetTree(), QStringLiteral("IED1LD0/LLN0.Events"));
                w.doubleClick(w.reportTree(), QStringLiteral("IED1LD0/LLN0.RP.urcb01"));
            } else {
                w.check("groupBox_2");
                w.load(VellocWindow::fixture(QStringLiteral("station.scd")), source);
                w.doubleClick(w.dataTree(), QStringLiteral("IED2CTRL/LLN0.Mod.stVal[ST,INT32]"));
            }
        }
        // The row counts are checked before exporting, so that a double-click that added nothing
        // is not mistaken for a fault of the export.
        QCOMPARE(w.window.doTable()->rowCount(), objectConnections.size());
        QCOMPARE(w.window.datasetsTable()->rowCount(), datasetConnections.size());
        QCOMPARE(w.window.reportsTable()->rowCount(), reportConnections.size());
        w.child<QPushButton>("pushButton")->click();
        // The button chooses the file name, so the file is found by listing the folder, where it
        // has to be the only one.
        const QStringList files = QDir(home.exports()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        path = QDir(home.exports()).filePath(files.first());
    }

    // What openpyxl reads.
    const QJsonObject cells = WorkbookFixture::readWorkbook(path).value("cells").toObject();
    const auto sheet = [&cells](const char *name) { return cells.value(QLatin1String(name)).toObject().toVariantMap(); };
    const QVariantMap connectionSheet = sheet("Connections");
    // Connection `i` is in row i + 2, below the headings, and has the number i + 1: the first is
    // in row 2 as "1", the second in row 3 as "2".
    for (int i = 0; i < connections.size(); ++i) {
        const QString row = QString::number(i + 2);
        QCOMPARE(connectionSheet.value("A" + row), QVariant(QString::number(i + 1)));
        QCOMPARE((QStringList{connectionSheet.value("B" + row).toString(), connectionSheet.value("C" + row).toString(),
                              connectionSheet.value("D" + row).toString()}),
                 connections.at(i));
        QCOMPARE(connectionSheet.value("E" + row), QVariant(QStringLiteral("0")));
    }
    // The row after the last connection must be unused. With two connections that is A4, which an
    // additional entry for a device loaded twice would fill.
    QVERIFY(!connectionSheet.contains(QStringLiteral("A%1").arg(connections.size() + 2)));
    // Reads the connection numbers of a sheet from column B, from row 2 on; two rows mean B2 and
    // B3. A missing cell gives an empty string, which makes the comparison fail.
    const auto connectionColumn = [&sheet](const char *name, int rows) {
        const QVariantMap rowsOf = sheet(name);
        QStringList ids;
        for (int row = 2; row < rows + 2; ++row)
            ids << rowsOf.value(QStringLiteral("B%1").arg(row)).toString();
        return ids;
    };
    QCOMPARE(connectionColumn("DataObjects", objectConnections.size()), objectConnections);
    QCOMPARE(connectionColumn("DataSets", datasetConnections.size()), datasetConnections);
    QCOMPARE(connectionColumn("Reports", reportConnections.size()), reportConnections);
    // Each report names its own device's dataset.
    for (int row = 0; row < reportConnections.size(); ++row)
        QCOMPARE(sheet("Reports").value(QStringLiteral("D%1").arg(row + 2)).toString(), QString::number(row + 1));

    // The IEC 61850 panel's Import Tables: each row under its device's connection.
    Iec61850Panel panel;
    UserPrompt::startRecording();
    // Answers the panel's question for a file, so it has to be set before the button is clicked.
    // It is cleared right after, so that no later question gets this path.
    UserPrompt::setScriptedPath(path);
    panel.form->findChild<QToolButton *>(QStringLiteral("toolButton_import"))->click();
    UserPrompt::setScriptedPath(QString());
    using Kind = Iec61850TableData::Table;
    QCOMPARE(panel.model(Kind::Connections)->rowCount(), connections.size());
    // From the panel's own connection number to the connection's name. The rows are compared by
    // name through this map, so the panel is free to number the connections differently from the
    // workbook.
    QHash<int, QString> named;
    for (int r = 0; r < connections.size(); ++r) {
        // Columns 1 to 3 are the name, address and port, in the order of the expected list; column
        // 0 is the number.
        QCOMPARE((QStringList{panel.table->cellText(Kind::Connections, r, 1),
                              panel.table->cellText(Kind::Connections, r, 2),
                              panel.table->cellText(Kind::Connections, r, 3)}),
                 connections.at(r));
        named.insert(int(panel.table->cell(Kind::Connections, r, 0)), connections.at(r).first());
    }
    // Column 1 of a row holds its connection's number in the panel. Its name must be that of the
    // expected connection: "2" is turned into index 1 of the list. A number missing from the map
    // gives an empty name and fails. QCOMPARE returns only from the lambda, so after a failure the
    // calls below still run, though the test is already marked as failed.
    const auto importedConnections = [&](int kind, const QStringList &expected) {
        QCOMPARE(panel.model(kind)->rowCount(), expected.size());
        for (int r = 0; r < expected.size(); ++r)
            QCOMPARE(named.value(int(panel.table->cell(kind, r, 1))), connections.at(expected.at(r).toInt() - 1).first());
    };
    importedConnections(Kind::DataObjects, objectConnections);
    importedConnections(Kind::DataSets, datasetConnections);
    importedConnections(Kind::Reports, reportConnections);
    UserPrompt::stopRecording();
}

QTEST_MAIN(TestVellocExport)
#include "tst_velloc_export.moc"
