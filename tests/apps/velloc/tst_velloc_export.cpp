// The exchange workbook: what openpyxl reads from it, and what the project manager's
// importer makes of it.
#include "vellocfixture.h"

#include "databasepanels/importiec61850fromexcell.h"
#include "databasepanels/workbookfixture.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace {

// A home folder of the test's own for the export.
struct Home
{
    QTemporaryDir dir;
    QByteArray saved = qgetenv("HOME");
    Home() { qputenv("HOME", dir.path().toUtf8()); }
    ~Home() { qputenv("HOME", saved); }
    QString exports() const { return dir.filePath(QStringLiteral("KvoExports")); }
};

struct Filled : VellocWindow
{
    Filled()
    {
        load(fixture(QStringLiteral("station.scd")), QStringLiteral("IED1"));
        for (const char *item : {"IED1LD0/Q0XCBR1.Pos.stVal[ST,Dbpos]", "IED1LD1/MMXU1.TotW.mag.f[MX,FLOAT32]",
                                 "IED1LD0/Q0XCBR1.Pos.origin.orCat[ST,Enum]"})
            doubleClick(dataTree(), QLatin1String(item));
        window.doTable()->setCellText(0, 5, QStringLiteral("Pump1"));
        window.doTable()->setCellText(0, 7, QStringLiteral("Nowhere"));
        doubleClick(datasetTree(), QStringLiteral("IED1LD0/LLN0.Events"));
        window.datasetsTable()->setCellText(0, 1, QStringLiteral("Level"));
        doubleClick(datasetTree(), QStringLiteral("IED1LD0/XCBR1.Pos.stVal[ST,Dbpos]"));
        doubleClick(reportTree(), QStringLiteral("IED1LD0/LLN0.RP.urcb01"));
        window.reportsTable()->setCellText(0, 3, QStringLiteral("17"));
        window.reportsTable()->setCellText(0, 4, QStringLiteral("250"));
    }
    QString lastMessage() const
    {
        const QList<UserPrompt::Record> records = UserPrompt::recorded();
        return records.isEmpty() ? QString() : records.last().text;
    }
};

} // namespace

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
};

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
    const auto sheet = [&cells](const char *name) { return cells.value(QLatin1String(name)).toObject().toVariantMap(); };
    const QVariantMap connections = sheet("Connections");
    QCOMPARE(connections.value("A1").toString(), QStringLiteral("con_id"));
    QCOMPARE(connections.value("A2"), QVariant(QStringLiteral("1")));
    QCOMPARE(connections.value("B2"), QVariant(QStringLiteral("IED1")));
    QCOMPARE(connections.value("C2"), QVariant(QStringLiteral("10.0.0.5")));
    QCOMPARE(connections.value("D2"), QVariant(QStringLiteral("10102")));
    QCOMPARE(connections.value("E2"), QVariant(QStringLiteral("0")));
    const QVariantMap objects = sheet("DataObjects");
    QCOMPARE(objects.value("A1").toString(), QStringLiteral("do_id"));
    for (int row = 2; row <= 4; ++row) {
        QCOMPARE(objects.value(QStringLiteral("A%1").arg(row)).toInt(), row - 1);
        QVERIFY(objects.value(QStringLiteral("A%1").arg(row)).userType() != QMetaType::QString);
        QCOMPARE(objects.value(QStringLiteral("B%1").arg(row)), QVariant(QStringLiteral("1")));
    }
    QCOMPARE(objects.value("C2"), QVariant(QStringLiteral("IED1LD0/Q0XCBR1.Pos.stVal")));
    QCOMPARE(objects.value("D2"), QVariant(QStringLiteral("15")));
    QCOMPARE(objects.value("E3"), QVariant(QStringLiteral("1")));
    QCOMPARE(objects.value("F2"), QVariant(QStringLiteral("Pump1")));
    QCOMPARE(objects.value("H2"), QVariant(QStringLiteral("Nowhere")));
    QVERIFY(!objects.contains("A5"));
    const QVariantMap reports = sheet("Reports");
    QCOMPARE(reports.value("C2"), QVariant(QStringLiteral("IED1LD0/LLN0.RP.urcb01")));
    QCOMPARE(reports.value("D2"), QVariant(QStringLiteral("1")));
    QCOMPARE(reports.value("E2"), QVariant(QStringLiteral("17")));
    QCOMPARE(reports.value("F2"), QVariant(QStringLiteral("250")));
    const QVariantMap sets = sheet("DataSets");
    QCOMPARE(sets.value("C2"), QVariant(QStringLiteral("IED1LD0/LLN0.Events")));
    QCOMPARE(sets.value("D2"), QVariant(QStringLiteral("Level")));
    const QVariantMap members = sheet("DataSetObjects");
    QCOMPARE(members.value("A1").toString(), QStringLiteral("dso_id"));
    QCOMPARE(members.value("A2").toInt(), 1);
    QCOMPARE(members.value("B2"), QVariant(QStringLiteral("1")));
    QCOMPARE(members.value("C2"), QVariant(QStringLiteral("15")));
    QCOMPARE(members.value("D2"), QVariant(QStringLiteral("1")));
    QCOMPARE(members.value("E2"), QVariant(QStringLiteral("0")));
    QCOMPARE(members.value("J2"), QVariant(QStringLiteral("255")));
    QVERIFY(!members.contains("K2")); // result_block left empty
}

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
        for (const QString &cell : used)
            QVERIFY2(cell.endsWith(QLatin1Char('1')) && cell.size() == 2, qPrintable(cell));
    }
}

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
    QString path;
    {
        Filled w;
        w.window.exportIec61850Workbook(QStringLiteral("book.xlsx"));
        path = home.exports() + QStringLiteral("/book.xlsx");
    }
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
    QCOMPARE(reader.dataObjects().at(0).trig_block, quint16(65535));
    QCOMPARE(reader.dataObjects().at(1).function, quint8(1));
    QCOMPARE(reader.dataSets().size(), 1);
    QCOMPARE(reader.dataSets().first().status_block, quint16(3001));
    QCOMPARE(reader.reports().size(), 1);
    QCOMPARE(reader.dataSetObjects().size(), 1);
    // The unknown label is reported once.
    const QList<UserPrompt::Record> warnings = UserPrompt::recorded();
    int mentions = 0;
    for (const UserPrompt::Record &record : warnings)
        mentions += record.text.contains(QLatin1String("Nowhere")) ? 1 : 0;
    QCOMPARE(mentions, 1);
}

QTEST_MAIN(TestVellocExport)
#include "tst_velloc_export.moc"
