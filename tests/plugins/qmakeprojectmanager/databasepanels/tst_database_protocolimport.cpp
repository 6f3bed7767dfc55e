/*
 * Tests the import of IEC 103, IEC 61850 and MQTT tables from workbooks. A test describes the
 * sheets as JSON arrays with row() and sheet(), has the fixture write them to a file, runs an
 * importer on it and compares the row lists the importer then holds. Cells with a line label
 * become block numbers, looked up among the three blocks that init() creates, and 65535 means no
 * block. Unknown labels raise warnings, while a workbook whose rows lack their parent rows is
 * refused as a whole, with the reason in refusal().
 */
#include "workbookfixture.h"

#include "databasepanels/importiec103fromexcell.h"
#include "databasepanels/importiec61850fromexcell.h"
#include "databasepanels/importmqttfromexcell.h"

namespace {
// One sheet row, its cells counted from column A. A null QJsonValue makes an empty cell.
QJsonArray row(std::initializer_list<QJsonValue> cells)
{
    return QJsonArray(cells);
}

// Returns an array of two elements, the sheet's name and its rows. The header row is put in front,
// so the rows given here start in sheet row 2. An empty list makes a sheet that exists without
// data, which differs from leaving the sheet out.
QJsonArray sheet(const QString &name, std::initializer_list<QJsonValue> rows)
{
    QJsonArray body;
    body.append(row({QStringLiteral("header")}));   // row 1 is never read
    for (const QJsonValue &r : rows)
        body.append(r);
    return QJsonArray{name, body};
}
} // namespace

class TestDatabaseProtocolImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void conversions_data();
    void conversions();
    void rowsEndAtTheFirstEmptyColumnA();
    void iec103Rows();
    void iec103MissingLabelWarnsPerCell();
    void missingSheetGivesNoRows();
    void rowsWithoutTheirParentsAreRefused_data();
    void rowsWithoutTheirParentsAreRefused();
    void labelsMatchExactly_data();
    void labelsMatchExactly();
    void iec61850Rows();
    void iec61850MissingLabelsTogether_data();
    void iec61850MissingLabelsTogether();
    void mqttFlagBits_data();
    void mqttFlagBits();
    void mqttRows();
    void notAWorkbook();
    void secondImportStartsEmpty();

private:
    std::unique_ptr<WorkbookFixture> m_fixture;
};

// Gives the labels to look up. pump1 starts with a small letter, so labelsMatchExactly() can ask
// for Pump1 and check that 3002 is not taken for it.
void TestDatabaseProtocolImport::init()
{
    m_fixture = std::make_unique<WorkbookFixture>();
    m_fixture->addBlock(3001, QStringLiteral("Pump"));
    m_fixture->addBlock(3002, QStringLiteral("pump1"));
    m_fixture->addBlock(3003, QStringLiteral("Valve"));
}

void TestDatabaseProtocolImport::cleanup()
{
    m_fixture.reset();
}

// A value that does not fit its field becomes 0 and is not cut to its low bits. Cutting would turn
// 300 into 44 in a byte, 70000 into 4464 in 16 bits and -3 into 65533. Text that holds a number is
// read as that number.
void TestDatabaseProtocolImport::conversions_data()
{
    QTest::addColumn<QJsonValue>("cell");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<int>("asUInt16");
    QTest::addColumn<int>("asByte");
    QTest::newRow("number 5") << QJsonValue(5) << 5 << 5 << 5;
    QTest::newRow("text 5") << QJsonValue("5") << 5 << 5 << 5;
    QTest::newRow("5.5 is no integer") << QJsonValue(5.5) << 0 << 0 << 0;
    QTest::newRow("300 is out of a byte") << QJsonValue(300) << 300 << 300 << 0;
    QTest::newRow("70000 is out of 16 bits") << QJsonValue(70000) << 70000 << 0 << 0;
    QTest::newRow("negative") << QJsonValue(-3) << -3 << 0 << 0;
    QTest::newRow("text") << QJsonValue("abc") << 0 << 0 << 0;
}

// The same cell goes into columns A, C and F, so one import shows all three conversions. The text
// abc gives con_id 0 but still makes a row, because column A is not empty.
void TestDatabaseProtocolImport::conversions()
{
    QFETCH(QJsonValue, cell);
    QFETCH(int, asInt);
    QFETCH(int, asUInt16);
    QFETCH(int, asByte);
    // con_id is an int, port_number a 16-bit number, link_adr a byte.
    const QString path = m_fixture->workbook(QStringLiteral("c.xlsx"),
                                             {sheet(QStringLiteral("Connections"), {row({cell, "10.0.0.1", cell, 0, 0, cell})})});
    ImportIEC103FromExcell importer(m_fixture->core.get());
    importer.importFile(path);
    QCOMPARE(importer.connections().size(), 1);
    QCOMPARE(importer.connections().first().con_id, asInt);
    QCOMPARE(int(importer.connections().first().port_number), asUInt16);
    QCOMPARE(int(importer.connections().first().link_adr), asByte);
}

// The fourth row has an empty column A, and reading stops there. The fifth row has its id and is
// still not imported: a gap ends the table and is not skipped.
void TestDatabaseProtocolImport::rowsEndAtTheFirstEmptyColumnA()
{
    const QString path = m_fixture->workbook(
        QStringLiteral("rows.xlsx"),
        {sheet(QStringLiteral("Connections"), {row({1, "10.0.0.1"}), row({2, "10.0.0.2"}), row({3, "10.0.0.3"}),
                                               row({QJsonValue(), "gap"}), row({6, "after"})})});
    ImportIEC103FromExcell importer(m_fixture->core.get());
    importer.importFile(path);
    QCOMPARE(importer.connections().size(), 3);
    QCOMPARE(importer.connections().last().ip_address, QStringLiteral("10.0.0.3"));
}

// Follows the cells of all three sheets into their fields. A cell past the last column in use does
// no harm: the ninth cell of the slave row is text that matches no label, and no warning comes.
void TestDatabaseProtocolImport::iec103Rows()
{
    const QString path = m_fixture->workbook(
        QStringLiteral("iec103.xlsx"),
        {sheet(QStringLiteral("Connections"), {row({1, "192.168.1.5", 2404, 2, 2, 7})}),
         sheet(QStringLiteral("Slaves"), {row({4, 1, 12, 60, 30, QJsonValue(), "Valve", "Pump", "ignored"})}),
         sheet(QStringLiteral("DataObjects"), {row({9, 4, 12, 20, 5, "Pump", QJsonValue(), "Valve", 33, 2})})});
    ImportIEC103FromExcell importer(m_fixture->core.get());
    importer.importFile(path);
    QVERIFY(UserPrompt::recorded().isEmpty());
    // value(0) gives a default row when the list is empty, so a failed import shows up as a failed
    // comparison.
    const pIEC103Master_ConnectionRow_t connection = importer.connections().value(0);
    QCOMPARE(connection.ip_address, QStringLiteral("192.168.1.5"));
    QCOMPARE(int(connection.port_number), 2404);
    QCOMPARE(int(connection.interface_type), 2);
    QCOMPARE(int(connection.media_type), 2);
    QCOMPARE(int(connection.link_adr), 7);
    // The connection row ends at column F, so no cell feeds these two fields and they are 0.
    QCOMPARE(int(connection.parity), 0);
    QCOMPARE(int(connection.slave_count), 0);
    const pIEC103Master_SlaveRow_t slave = importer.slaves().value(0);
    QCOMPARE(slave.s_id, 4);
    QCOMPARE(int(slave.asdu_address), 12);
    QCOMPARE(int(slave.generalInterrogationPeriod), 60);
    QCOMPARE(int(slave.timeSyncPeriod), 30);
    // Column F is empty, which means no block and is not an error.
    QCOMPARE(int(slave.conState_block), 65535);
    QCOMPARE(int(slave.rxPacket_block), 3003);
    QCOMPARE(int(slave.txPacket_block), 3001);
    const pIEC103Master_DataObjectRow_t object = importer.dataObjects().value(0);
    // Taken from column B, which names the slave the object belongs to; column A holds 9.
    QCOMPARE(object.s_id, 4);
    QCOMPARE(int(object.point_type), 20);
    QCOMPARE(int(object.function_type), 5);
    QCOMPARE(int(object.pointvalue_block), 3001);
    QCOMPARE(int(object.quality_block), 65535);
    QCOMPARE(int(object.pointtime_block), 3003);
    QCOMPARE(int(object.information_number), 33);
    QCOMPARE(int(object.element_index), 2);
}

// Each cell is reported by itself, so two cells with the same unknown label give two equal
// warnings. The empty third cell gives none. The IEC 61850 importer works differently, see
// iec61850MissingLabelsTogether().
void TestDatabaseProtocolImport::iec103MissingLabelWarnsPerCell()
{
    const QString path = m_fixture->workbook(
        QStringLiteral("missing.xlsx"),
        {sheet(QStringLiteral("Connections"), {row({1, "10.0.0.1", 2404, 2, 2, 7})}),
         sheet(QStringLiteral("Slaves"), {row({1, 1, 1, 1, 1, "PumpX", "PumpX", QJsonValue()})})});
    ImportIEC103FromExcell importer(m_fixture->core.get());
    importer.importFile(path);
    const QString warning = QStringLiteral("The block for IEC103 linelabel PumpX not found in the project!");
    QCOMPARE(WorkbookFixture::warnings(), (QStringList{warning, warning}));
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Halvorix"));
    // The row is kept although its label is unknown; only the block reference is empty.
    QCOMPARE(int(importer.slaves().first().conState_block), 65535);
}

// DataObjects is left out. No other sheet needs its rows, so the import succeeds with an empty
// list. A missing sheet that others depend on is refused, as the next test shows.
void TestDatabaseProtocolImport::missingSheetGivesNoRows()
{
    const QString path = m_fixture->workbook(
        QStringLiteral("noobjects.xlsx"),
        {sheet(QStringLiteral("Connections"), {row({1, "10.0.0.1", 2404, 1, 2, 7})}),
         sheet(QStringLiteral("Slaves"), {row({4, 1, 12, 60, 30})})});
    ImportIEC103FromExcell importer(m_fixture->core.get());
    QVERIFY(importer.importFile(path));
    QCOMPARE(importer.connections().size(), 1);
    QCOMPARE(importer.slaves().size(), 1);
    QVERIFY(importer.dataObjects().isEmpty());
}

// A sheet with rows needs rows in its parent sheet. For IEC 103 the chain is Connections, Slaves,
// DataObjects. The expected reason names the empty parent first and then the sheet whose rows
// depend on it.
void TestDatabaseProtocolImport::rowsWithoutTheirParentsAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<QJsonArray>>("sheets");
    QTest::addColumn<QString>("why");
    const QJsonArray connection = row({1, "10.0.0.1", 2404, 1, 2, 7});
    // A sheet that is left out is reported in the same words as one without rows.
    QTest::newRow("iec103 without its Slaves sheet")
        << "iec103"
        << QList<QJsonArray>{sheet(QStringLiteral("Connections"), {connection}),
                             sheet(QStringLiteral("DataObjects"), {row({1, 2, 3, 4, 5})})}
        << "its sheet Slaves holds no rows, which the rows of its sheet DataObjects belong to";
    // DataObjects has its parent rows in Slaves, so only the pair of Connections and Slaves is
    // broken.
    QTest::newRow("iec103 first sheet empty")
        << "iec103"
        << QList<QJsonArray>{sheet(QStringLiteral("Connections"), {}), sheet(QStringLiteral("Slaves"), {row({4, 1, 12, 60, 30})}),
                             sheet(QStringLiteral("DataObjects"), {row({9, 4, 12, 20, 5})})}
        << "its sheet Connections holds no rows, which the rows of its sheet Slaves belong to";
    // No pair is broken when all sheets are empty, yet a workbook with nothing to import is
    // refused too, with a reason of its own.
    QTest::newRow("iec103 no rows at all")
        << "iec103"
        << QList<QJsonArray>{sheet(QStringLiteral("Connections"), {}), sheet(QStringLiteral("Slaves"), {}),
                             sheet(QStringLiteral("DataObjects"), {})}
        << "its sheets hold no rows";
    QTest::newRow("iec61850 first sheet empty")
        << "iec61850"
        << QList<QJsonArray>{sheet(QStringLiteral("Connections"), {}), sheet(QStringLiteral("Reports"), {}),
                             sheet(QStringLiteral("DataObjects"), {row({1, 1, "ref", 0, 0})}),
                             sheet(QStringLiteral("DataSets"), {}), sheet(QStringLiteral("DataSetObjects"), {})}
        << "its sheet Connections holds no rows, which the rows of its sheet DataObjects belong to";
    // Connections has its row here, so the missing parent lies further down, between DataSets and
    // DataSetObjects.
    QTest::newRow("iec61850 members without their data set")
        << "iec61850"
        << QList<QJsonArray>{sheet(QStringLiteral("Connections"), {row({1, "IED1", "10.0.0.7", 102, 1})}),
                             sheet(QStringLiteral("Reports"), {}), sheet(QStringLiteral("DataObjects"), {}),
                             sheet(QStringLiteral("DataSets"), {}),
                             sheet(QStringLiteral("DataSetObjects"), {row({5, 4, 7, 0, 1, 2, 3, 4, 5, 255})})}
        << "its sheet DataSets holds no rows, which the rows of its sheet DataSetObjects belong to";
    // Column B of the message row names topic 1, but no topic row is given.
    QTest::newRow("mqtt first sheet empty")
        << "mqtt"
        << WorkbookFixture::withMqttSheets(
               {sheet(QStringLiteral("BlocksForTopicsPublish"), {row({7, 1, "Pump", "Valve", QJsonValue(), 1, 3, 0.5})})})
        << "its sheet TopicsPublish holds no rows, which the rows of its sheet BlocksForTopicsPublish belong to";
    QTest::newRow("mqtt no rows at all") << "mqtt" << WorkbookFixture::withMqttSheets({}) << "its sheets hold no rows";
}

void TestDatabaseProtocolImport::rowsWithoutTheirParentsAreRefused()
{
    // Nothing is read from a workbook that is not whole: the panel keeps its tables.
    QFETCH(QString, kind);
    QFETCH(QList<QJsonArray>, sheets);
    QFETCH(QString, why);
    const QString path = m_fixture->workbook(QStringLiteral("orphans.xlsx"), sheets);
    // Held through the base class, so the import and the reason are checked by the same code for
    // all three kinds.
    std::unique_ptr<WorkbookImporter> importer;
    if (kind == QLatin1String("iec103"))
        importer = std::make_unique<ImportIEC103FromExcell>(m_fixture->core.get());
    else if (kind == QLatin1String("iec61850"))
        importer = std::make_unique<ImportIEC61850FromExcell>(m_fixture->core.get());
    else
        importer = std::make_unique<ImportMQTTFromExcell>(m_fixture->core.get());
    QVERIFY(!importer->importFile(path));
    QCOMPARE(importer->refusal(), why);
    // The importer raises no prompt of its own for a refusal; the caller gets false and can show
    // the reason.
    QCOMPARE(UserPrompt::recorded().size(), 0);
    // In the first case Connections does hold a row. It must not be found in the list after the
    // refusal, or the caller would see half a workbook.
    if (auto *iec103 = dynamic_cast<ImportIEC103FromExcell *>(importer.get()))
        QVERIFY(iec103->connections().isEmpty() && iec103->slaves().isEmpty() && iec103->dataObjects().isEmpty());
    if (auto *mqtt = dynamic_cast<ImportMQTTFromExcell *>(importer.get()))
        QVERIFY(mqtt->publishMessages().isEmpty());
}

// Pump is block 3001 and pump1 is 3002. Pump1 matches neither, as letter case counts. Of "Pump ::
// PUMP1" only the part before the separator is looked up, which gives 3001. An empty cell means no
// block and brings no warning.
void TestDatabaseProtocolImport::labelsMatchExactly_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("warnings");
    QTest::newRow("exact") << "Pump" << 3001 << 0;
    QTest::newRow("case differs") << "Pump1" << 65535 << 1;
    QTest::newRow("label :: name") << "Pump :: PUMP1" << 3001 << 0;
    QTest::newRow("empty") << "" << 65535 << 0;
}

void TestDatabaseProtocolImport::labelsMatchExactly()
{
    QFETCH(QString, label);
    QFETCH(int, block);
    QFETCH(int, warnings);
    // An empty label is written as an empty cell, not as empty text. The topic row with id 1 goes
    // along as the parent that column B of the block row names.
    const QString path = m_fixture->workbook(
        QStringLiteral("labels.xlsx"), WorkbookFixture::withMqttSheets({sheet(
                                           QStringLiteral("BlocksForTopicsSubscribed"),
                                           {row({1, 1, label.isEmpty() ? QJsonValue() : label})}),
                                       sheet(QStringLiteral("TopicsSubscribe"), {row({1, "plant/set", 1, 4})})}));
    ImportMQTTFromExcell importer(m_fixture->core.get());
    importer.importFile(path);
    QCOMPARE(int(importer.subscribeMessages().value(0).blockNumber), block);
    QCOMPARE(UserPrompt::recorded().size(), warnings);
    if (warnings)
        QCOMPARE(UserPrompt::recorded().first().text,
                 QStringLiteral("The block for MQTT linelabel %1 not found in the project!").arg(label));
}

// Block cells come in two forms. Most hold a label that is looked up, but connect_command and
// reportendis_block are plain numbers taken over unchanged, here 3001 and 65534.
void TestDatabaseProtocolImport::iec61850Rows()
{
    const QString path = m_fixture->workbook(
        QStringLiteral("iec61850.xlsx"),
        {sheet(QStringLiteral("Connections"), {row({1, "IED1", "10.0.0.7", 102, 1, 3001})}),
         sheet(QStringLiteral("DataObjects"), {row({2, 1, "LD0/MMXU1.TotW.mag.f", 3, 1, "Pump", "Valve", QJsonValue()})}),
         sheet(QStringLiteral("Reports"), {row({3, 1, "LD0/LLN0.urcb01", 2, 19, 1000, 65534, 4294967295.0})}),
         sheet(QStringLiteral("DataSets"), {row({4, 1, "LD0/LLN0.ds1", "Pump", QJsonValue(), "Valve", "Pump", "Valve", 9})}),
         sheet(QStringLiteral("DataSetObjects"), {row({5, 4, 7, 0, 1, 2, 3, 4, 5, 255, "Valve"})})});
    ImportIEC61850FromExcell importer(m_fixture->core.get());
    importer.importFile(path);
    QVERIFY(UserPrompt::recorded().isEmpty());
    const pIEC61850_ConnectionRow_t connection = importer.connections().value(0);
    QCOMPARE(connection.con_name, QStringLiteral("IED1"));
    QCOMPARE(int(connection.port_number), 102);
    QCOMPARE(connection.connect_command, 3001u);
    // The list inside the connection stays empty; the imported objects are found through
    // dataObjects().
    QVERIFY(connection.dataObjectList.isEmpty());
    const pIEC61850_DataObjectRow_t object = importer.dataObjects().value(0);
    QCOMPARE(object.attr_reference, QStringLiteral("LD0/MMXU1.TotW.mag.f"));
    QCOMPARE(int(object.result_block), 3001);
    QCOMPARE(int(object.status_block), 3003);
    QCOMPARE(int(object.trig_block), 65535);
    const pIEC61850_ReportRow_t report = importer.reports().value(0);
    QCOMPARE(int(report.trigger_type), 19);
    QCOMPARE(int(report.period), 1000);
    QCOMPARE(int(report.reportendis_block), 65534);
    // The largest unsigned 32-bit value, which does not fit an int. The cell is therefore written
    // as a double, which holds it exactly, and the importer must not pass it through a signed
    // 32-bit number.
    QCOMPARE(report.options, 4294967295u);
    const pIEC61850_DataSetRow_t set = importer.dataSets().value(0);
    QCOMPARE(int(set.status_block), 3001);
    QCOMPARE(int(set.trig_block), 65535);
    QCOMPARE(int(set.rx_time), 3003);
    QCOMPARE(int(set.table_block), 3003);
    const pIEC61850_DataSetObjectRow_t member = importer.dataSetObjects().value(0);
    QCOMPARE(int(member.object_type), 7);
    QCOMPARE(int(member.object_index), 0);
    QCOMPARE(int(member.object_index5), 5);
    // Comes from column J, the last index before the label in column K; 255 is kept as it is.
    QCOMPARE(int(member.object_index6), 255);
    QCOMPARE(int(member.result_block), 3003);
}

void TestDatabaseProtocolImport::iec61850MissingLabelsTogether_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("listed");
    QTest::newRow("A, B, C") << true << "A, B, C";
    QTest::newRow("A alone keeps its blank") << false << "A ";
}

// Unknown labels from the whole import are gathered into one warning, in the order DataObjects,
// DataSets, DataSetObjects. Three are joined with a comma and a blank. A single one is followed by
// a blank, so the message then has two blanks before "are".
void TestDatabaseProtocolImport::iec61850MissingLabelsTogether()
{
    QFETCH(bool, all);
    QFETCH(QString, listed);
    // The reader takes a workbook only with all five sheets.
    QList<QJsonArray> sheets{sheet(QStringLiteral("Connections"), {row({1, "IED1", "10.0.0.7", 102, 1})}),
                             sheet(QStringLiteral("Reports"), {}),
                             sheet(QStringLiteral("DataObjects"), {row({1, 1, "ref", 0, 0, "A"})})};
    sheets.append(all ? sheet(QStringLiteral("DataSets"), {row({1, 1, "ds", "B"})}) : sheet(QStringLiteral("DataSets"), {}));
    // The DataSets row with label B, added just above, is also the parent of this row. Without it
    // the workbook would be refused and no label would be reported.
    sheets.append(all ? sheet(QStringLiteral("DataSetObjects"), {row({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, "C"})})
                      : sheet(QStringLiteral("DataSetObjects"), {}));
    ImportIEC61850FromExcell importer(m_fixture->core.get());
    QVERIFY(importer.importFile(m_fixture->workbook(QStringLiteral("missing61850.xlsx"), sheets)));
    const QString warning = QStringLiteral("The blocks for IEC61850 linelabels: %1 are not found in the project!");
    QCOMPARE(WorkbookFixture::warnings(), QStringList{warning.arg(listed)});
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("Halvorix"));
}

// QoS takes the low bits and retain is bit 7, so QoS 1 with retain 1 gives 0x80 + 0x01 = 0x81. A
// value outside its range counts as 0 and is not masked: QoS 7 cut to two bits would leave 3.
// Retain 2 does not count as set.
void TestDatabaseProtocolImport::mqttFlagBits_data()
{
    QTest::addColumn<int>("qos");
    QTest::addColumn<int>("retain");
    QTest::addColumn<int>("byte");
    QTest::newRow("QoS 1, retain 1") << 1 << 1 << 0x81;
    QTest::newRow("retain 2 is no flag: 0") << 1 << 2 << 0x01;
    QTest::newRow("QoS 2") << 2 << 0 << 0x02;
    QTest::newRow("QoS 7 is no level: 0") << 7 << 0 << 0x00;
}

void TestDatabaseProtocolImport::mqttFlagBits()
{
    QFETCH(int, qos);
    QFETCH(int, retain);
    QFETCH(int, byte);
    const QString path = m_fixture->workbook(
        QStringLiteral("flags.xlsx"),
        WorkbookFixture::withMqttSheets(
            {sheet(QStringLiteral("TopicsPublish"), {row({1, "plant/level", qos, retain, 3, QJsonValue(), "Pump", 1})})}));
    ImportMQTTFromExcell importer(m_fixture->core.get());
    importer.importFile(path);
    const pMQTT_PubTopicObjectRow_t topic = importer.publishTopics().value(0);
    QCOMPARE(int(topic.qosRetainByte()), byte);
    QCOMPARE(int(topic.payloadtype), 3);
    // Columns F and G hold the two send conditions: the empty cell gives 65535, the label Pump
    // gives 3001.
    QCOMPARE(int(topic.onChangeSendEnabBlockNumber), 65535);
    QCOMPARE(int(topic.periodSendEnabBlockNumber), 3001);
    QCOMPARE(int(topic.isLwt), 1);
}

// The message row names topic 1 in column B, so the TopicsPublish row has to be there even though
// its own fields are not compared.
void TestDatabaseProtocolImport::mqttRows()
{
    const QString path = m_fixture->workbook(
        QStringLiteral("mqtt.xlsx"),
        WorkbookFixture::withMqttSheets(
            {sheet(QStringLiteral("TopicsPublish"), {row({1, "plant/level", 1, 0, 3, QJsonValue(), QJsonValue(), 0})}),
             sheet(QStringLiteral("BlocksForTopicsPublish"), {row({7, 1, "Pump", "Valve", QJsonValue(), 1, 3, 0.5})}),
             sheet(QStringLiteral("TopicsSubscribe"), {row({2, "plant/set", 1, 4})})}));
    ImportMQTTFromExcell importer(m_fixture->core.get());
    importer.importFile(path);
    const pMQTT_PubMessageObjectRow_t message = importer.publishMessages().value(0);
    QCOMPARE(message.pmo_id, 7);
    // Two cells are packed into one value: the 1 sets bit 7 and the 3 fills the low bits, 0x80 +
    // 0x03 = 0x83.
    QCOMPARE(int(message.object_properties), 0x83);
    // 0.5 has an exact binary form, so nothing is lost when the cell's double becomes a float.
    QCOMPARE(message.changeValues, 0.5f);
    QCOMPARE(int(message.blockNumber), 3001);
    QCOMPARE(int(message.qualityBlockNumber), 3003);
    QCOMPARE(int(message.trigBlockNumber), 65535);
    // No block row is given for this topic; a topic without blocks is imported all the same.
    const pMQTT_SubTopicObjectRow_t topic = importer.subscribeTopics().value(0);
    QCOMPARE(topic.topicName, QStringLiteral("plant/set"));
    QCOMPARE(int(topic.qos), 1);
    QCOMPARE(int(topic.parseFormat), 4);
    QVERIFY(UserPrompt::recorded().isEmpty());
}

// The name ends in .xlsx but the content is plain text. The importer has to come back with empty
// lists and without a prompt of its own.
void TestDatabaseProtocolImport::notAWorkbook()
{
    const QString path = m_fixture->dir.filePath(QStringLiteral("plain.xlsx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a workbook");
    // Closed before the import, so that the bytes are in the file and not still in the write
    // buffer.
    file.close();
    ImportIEC61850FromExcell importer(m_fixture->core.get());
    importer.importFile(path);
    QVERIFY(importer.connections().isEmpty());
    QVERIFY(UserPrompt::recorded().isEmpty());
}

// One importer runs twice and has to empty its lists at the start of each import. If the second
// run appended, there would be three topics, with id 1 in front instead of 3.
void TestDatabaseProtocolImport::secondImportStartsEmpty()
{
    ImportMQTTFromExcell importer(m_fixture->core.get());
    importer.importFile(m_fixture->workbook(QStringLiteral("one.xlsx"),
                                            WorkbookFixture::withMqttSheets(
                                                {sheet(QStringLiteral("TopicsSubscribe"), {row({1, "a"}), row({2, "b"})})})));
    // These rows end after column B, and the cells missing to their right do not keep a row from
    // being imported.
    QCOMPARE(importer.subscribeTopics().size(), 2);
    importer.importFile(m_fixture->workbook(QStringLiteral("two.xlsx"),
                                            WorkbookFixture::withMqttSheets(
                                                {sheet(QStringLiteral("TopicsSubscribe"), {row({3, "c"})})})));
    QCOMPARE(importer.subscribeTopics().size(), 1);
    QCOMPARE(importer.subscribeTopics().first().sto_id, 3);
}

// As the class with Q_OBJECT is defined in this source file, the code moc generates for it is
// included below; without it the test does not link.
QTEST_MAIN(TestDatabaseProtocolImport)
#include "tst_database_protocolimport.moc"
