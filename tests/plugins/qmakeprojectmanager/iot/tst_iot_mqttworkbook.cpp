// The MQTT workbook: export into the template, import back, openpyxl reading and writing.

#include "iotpanelfixture.h"

#include "protocolpanels/mqtttableform.h"
#include "protocolpanels/workbookexport.h"

#include "iot/mqtttabledata.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolButton>

namespace {

QJsonArray row(std::initializer_list<QJsonValue> cells)
{
    return QJsonArray(cells);
}

// Builds one sheet as a pair of name and rows. A heading row goes in first, so the given rows
// start at sheet row 2: one given row lands in A2, B2 and so on.
QJsonArray sheet(const QString &name, std::initializer_list<QJsonValue> rows)
{
    QJsonArray body{row({QStringLiteral("heading")})};
    for (const QJsonValue &r : rows)
        body.append(r);
    return QJsonArray{name, body};
}

// A form on a project of its own. Bases are constructed before members, so the inherited core
// already exists when mqtt is looked up; mqtt is a borrowed pointer into the core's project tree.
struct MqttWorkbook : IotPanelFixture
{
    MqttTableData *mqtt = core->projectTree()->mqttTable;
    std::unique_ptr<MqttTableForm> form;

    MqttWorkbook()
    {
        WorkbookExport::setPause(0);
        form = std::make_unique<MqttTableForm>(core.get(), nullptr);
    }
    // The form holds the core it was built on, so it is destroyed first, before the base class
    // takes the core down.
    ~MqttWorkbook() { form.reset(); }

    // Two publish topics with three blocks, one subscribe topic with two.
    void fill()
    {
        // Topic 0 gets QoS 1 with retain and isLwt 0, topic 1 gets QoS 2 with both set to 1. The
        // differing values show which row a cell came from.
        for (int i = 0; i < 2; ++i) {
            pMQTT_PubTopicObjectRow_t topic;
            topic.topicName = QStringLiteral("plant/%1").arg(i);
            topic.qos = quint8(i + 1);
            topic.retain = quint8(i);
            topic.payloadtype = 4;
            topic.onChangeSendEnabBlockNumber = 3001;
            // 0xFFFF stands for no block. The export leaves such a cell out altogether.
            topic.periodSendEnabBlockNumber = 0xFFFF;
            topic.isLwt = quint8(i);
            mqtt->addPubTopicRow(topic);
        }
        for (int i = 0; i < 3; ++i) {
            pMQTT_PubMessageObjectRow_t block;
            // The blocks go to topics 2, 1 and 2, which relies on the two topics above having
            // received ids 1 and 2.
            block.pto_id = 2 - i % 2;
            block.blockNumber = quint16(3001 + i);
            block.qualityBlockNumber = 3002;
            block.trigBlockNumber = 0xFFFF;
            // Gives 0x80, 0x81 and 0x82. The export splits this byte: for 0x82 column F holds the
            // top bit as 1 and column G the low bits as 2.
            block.object_properties = quint8(0x80 | i);
            // 0, 0.25 and 0.5 are exact in binary, so they can be compared without rounding.
            block.changeValues = 0.25f * float(i);
            mqtt->addPubMessageRow(block);
        }
        pMQTT_SubTopicObjectRow_t topic;
        topic.topicName = QStringLiteral("plant/set");
        topic.qos = 2;
        topic.parseFormat = 3;
        mqtt->addSubTopicRow(topic);
        // The higher number goes in first, so a table sorted by block number would differ from one
        // kept in the order of insertion.
        for (quint16 block : {3003, 3001}) {
            pMQTT_SubMessageObjectRow_t message;
            message.sto_id = 1;
            message.blockNumber = block;
            mqtt->addSubMessageRow(message);
        }
    }

    // Takes a snapshot of the four tables for comparison. A row starts with its table's number,
    // then has two strings per column, the shown text and the number behind it, so a change in
    // either is noticed.
    QList<QStringList> allRows() const
    {
        QList<QStringList> rows;
        for (int kind = 0; kind < 4; ++kind)
            for (int r = 0; r < mqtt->model(kind)->rowCount(); ++r) {
                QStringList cells{QString::number(kind)};
                for (int c = 0; c < mqtt->model(kind)->columnCount(); ++c)
                    cells << mqtt->cellText(kind, r, c) << QString::number(mqtt->cell(kind, r, c));
                rows << cells;
            }
        return rows;
    }
};

} // namespace

// Each test builds its own MqttWorkbook, so no rows pass from one test to the next. The scripted
// path is static and has to be cleared separately.
class TestIotMqttWorkbook : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row, so that a later file prompt cannot be answered with
    // an earlier test's path.
    void cleanup() { UserPrompt::setScriptedPath(QString()); }
    void emptyExportHasHeadingsOnly();
    void exportedCells();
    void exportThenImportRestores();
    void changeValuesTravelExactly_data();
    void changeValuesTravelExactly();
    void emptyA2ImportsNoTopics();
    void missingLabelExportsEmpty();
    void barMovesPerRow();
    void refusedFilesKeepTheTables_data();
    void refusedFilesKeepTheTables();
    void failedSaveWarns();
};

// Exports through the button rather than by a direct call, so the path must be scripted before the
// click.
void TestIotMqttWorkbook::emptyExportHasHeadingsOnly()
{
    MqttWorkbook book;
    const QString path = book.dir.filePath(QStringLiteral("empty.xlsx"));
    UserPrompt::setScriptedPath(path);
    IotPanelFixture::child<QToolButton>(book.form.get(), "toolButton_browseFolder")->click();
    // The workbook comes back as JSON: cells holds an object for each sheet, keyed by addresses
    // such as A1. An empty cell has no key.
    const QJsonObject read = WorkbookFixture::readWorkbook(path);
    QCOMPARE(read.value("active").toString(), QStringLiteral("TopicsPublish"));
    const QJsonObject cells = read.value("cells").toObject();
    QCOMPARE(cells.value("TopicsPublish").toObject().value("A1").toString(), QStringLiteral("ptoId"));
    QCOMPARE(cells.value("BlocksForTopicsPublish").toObject().value("H1").toString(), QStringLiteral("Change Values"));
    QCOMPARE(cells.value("TopicsSubscribe").toObject().value("D1").toString(), QStringLiteral("ParseFormat"));
    QCOMPARE(cells.value("BlocksForTopicsSubscribed").toObject().value("C1").toString(), QStringLiteral("Line Label"));
    // Data starts in row 2 under the headings, so a sheet without A2 has no rows.
    for (const QString &name : cells.keys())
        QVERIFY2(!cells.value(name).toObject().contains("A2"), qPrintable(name));
}

// Model row n lands in sheet row n + 2. Row 3 is therefore the second topic of fill(), and row 4
// the third block.
void TestIotMqttWorkbook::exportedCells()
{
    MqttWorkbook book;
    book.fill();
    const QString path = book.dir.filePath(QStringLiteral("cells.xlsx"));
    QVERIFY(book.form->exportToExcel(path));
    const QJsonObject cells = WorkbookFixture::readWorkbook(path).value("cells").toObject();
    const QJsonObject topics = cells.value("TopicsPublish").toObject();
    QCOMPARE(topics.value("A3").toInt(), 2);
    QCOMPARE(topics.value("B3").toString(), QStringLiteral("plant/1"));
    QCOMPARE(topics.value("C3").toString(), QStringLiteral("2")); // QoS as text
    QCOMPARE(topics.value("D3").toInt(), 1);
    QCOMPARE(topics.value("E3").toInt(), 4);
    // Block numbers leave as the labels of their blocks: 3001 is PUMP, 3002 VALVE and 3003 FLOW.
    QCOMPARE(topics.value("F3").toString(), QStringLiteral("PUMP"));
    // periodSendEnabBlockNumber is 0xFFFF here, so the cell must be absent, not filled with a
    // number.
    QVERIFY(!topics.contains("G3"));
    QCOMPARE(topics.value("H3").toInt(), 1);
    const QJsonObject blocks = cells.value("BlocksForTopicsPublish").toObject();
    QCOMPARE(blocks.value("B2").toInt(), 2);
    QCOMPARE(blocks.value("C4").toString(), QStringLiteral("FLOW"));
    QCOMPARE(blocks.value("D4").toString(), QStringLiteral("VALVE"));
    // object_properties is 0x82 in this row, written as 1 for the top bit and 2 for the rest.
    QCOMPARE(blocks.value("F4").toInt(), 1);
    QCOMPARE(blocks.value("G4").toInt(), 2);
    QCOMPARE(blocks.value("H4").toDouble(), 0.5);
    const QJsonObject subscribed = cells.value("BlocksForTopicsSubscribed").toObject();
    QCOMPARE(subscribed.value("C2").toString(), QStringLiteral("FLOW"));
    QCOMPARE(subscribed.value("C3").toString(), QStringLiteral("PUMP"));
}

// A full round trip through the file must give back the same ids, texts and numbers, both in the
// models and in the database.
void TestIotMqttWorkbook::exportThenImportRestores()
{
    MqttWorkbook book;
    book.fill();
    // Ids with gaps travel as they are.
    book.mqtt->removeDatabaseRows(MqttTableData::PubMessages, {1});
    // The removal works on the database, so the models are filled again before the snapshot;
    // otherwise it would still hold the removed block.
    book.mqtt->initTableModels();
    const QList<QStringList> before = book.allRows();
    const QString path = book.dir.filePath(QStringLiteral("round.xlsx"));
    QVERIFY(book.form->exportToExcel(path));
    UserPrompt::setScriptedPath(path);
    IotPanelFixture::child<QToolButton>(book.form.get(), "toolButton_import")->click();
    QVERIFY(WorkbookFixture::warnings().isEmpty());
    // Compares the models as the import left them. The reload after it repeats the comparison with
    // what was really stored.
    QCOMPARE(book.allRows(), before);
    book.mqtt->initTableModels();
    QCOMPARE(book.allRows(), before);
}

void TestIotMqttWorkbook::changeValuesTravelExactly_data()
{
    // Values that a shortened text would spoil: six significant digits turn 1234567 into
    // 1.23457e+06, and three decimals cannot hold 0.0005.
    QTest::addColumn<float>("value");
    QTest::newRow("seven digits") << 1234567.0f;
    QTest::newRow("below the third decimal") << 0.0005f;
    QTest::newRow("pi") << 3.14159265f;
}

// A float must survive the file without any loss. It is widened to double for the comparisons,
// whose tolerance of about one part in 10^12 is far finer than a float's own precision.
void TestIotMqttWorkbook::changeValuesTravelExactly()
{
    QFETCH(float, value);
    MqttWorkbook book;
    pMQTT_PubTopicObjectRow_t topic;
    topic.topicName = QStringLiteral("plant/exact");
    book.mqtt->addPubTopicRow(topic);
    pMQTT_PubMessageObjectRow_t block;
    block.pto_id = 1;
    block.blockNumber = 3001;
    block.changeValues = value;
    book.mqtt->addPubMessageRow(block);
    // The section built before the export is the reference. Comparing its bytes at the end also
    // catches a change in the last bit of the value.
    const QByteArray section = book.mqtt->toByteArray();
    const QString path = book.dir.filePath(QStringLiteral("exact.xlsx"));
    QVERIFY(book.form->exportToExcel(path));
    const QJsonObject blocks =
        WorkbookFixture::readWorkbook(path).value("cells").toObject().value("BlocksForTopicsPublish").toObject();
    QCOMPARE(blocks.value("H2").toDouble(), double(value));
    UserPrompt::setScriptedPath(path);
    IotPanelFixture::child<QToolButton>(book.form.get(), "toolButton_import")->click();
    QVERIFY(WorkbookFixture::warnings().isEmpty());
    book.mqtt->initTableModels();
    // Column 7 counts from zero and is column H of the sheet. The reload before it makes this the
    // stored value.
    QCOMPARE(book.mqtt->cellReal(MqttTableData::PubMessages, 0, 7), double(value));
    QCOMPARE(book.mqtt->toByteArray(), section);
}

// An empty first cell ends the reading of a sheet. Row 2 has no id, so the complete topic 5 in row
// 3 is not imported either, and the import still succeeds.
void TestIotMqttWorkbook::emptyA2ImportsNoTopics()
{
    MqttWorkbook book;
    book.fill();
    const QString path = book.workbook(
        QStringLiteral("gap.xlsx"),
        WorkbookFixture::withMqttSheets({sheet(QStringLiteral("TopicsPublish"),
                                               {row({QJsonValue(), "a"}), row({5, "plant/late", 1, 0, 0})}),
                                         sheet(QStringLiteral("TopicsSubscribe"), {row({9, "plant/in", 1, 2})})}));
    QVERIFY(book.form->importFromExcel(path));
    QCOMPARE(book.mqtt->pubTopicTableModel()->rowCount(), 0);
    // The blocks of fill() are gone as well: an import replaces the tables instead of adding to
    // them.
    QCOMPARE(book.mqtt->pubMessageTableModel()->rowCount(), 0);
    QCOMPARE(book.mqtt->subTopicTableModel()->rowCount(), 1);
    // The id comes from the file and is not renumbered to 1; it is shown padded to three digits.
    QCOMPARE(book.mqtt->cellText(MqttTableData::SubTopics, 0, 0), QStringLiteral("009"));
}

void TestIotMqttWorkbook::missingLabelExportsEmpty()
{
    MqttWorkbook book;
    book.fill();
    // Block 3003 loses its label: its cells stay empty, the rest is written.
    book.core->projectTree()->getBlock(3003)->lineDescription.clear();
    // The export error is a debug message, so the panels category is switched on; the later rule
    // wins over the wildcard. An expected message that does not arrive fails the test, which makes
    // the seven below an exact minimum.
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false\nlumaflow.panels.debug=true"));
    // Two periodic blocks and three trigger blocks are none, 3003 appears twice.
    for (int i = 0; i < 7; ++i)
        QTest::ignoreMessage(QtDebugMsg, "MQTTTableForm:>export error");
    const QString path = book.dir.filePath(QStringLiteral("missing.xlsx"));
    QVERIFY(book.form->exportToExcel(path));
    // Filter rules hold for the whole process, so the category is switched off again for the tests
    // that follow.
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false"));
    const QJsonObject cells = WorkbookFixture::readWorkbook(path).value("cells").toObject();
    const QJsonObject blocks = cells.value("BlocksForTopicsPublish").toObject();
    QVERIFY(!blocks.contains("C4"));
    QCOMPARE(blocks.value("D4").toString(), QStringLiteral("VALVE"));
    QCOMPARE(blocks.value("F4").toInt(), 1);
    // Block 3003 is the first subscribed block, so its label would stand in C2.
    QVERIFY(!cells.value("BlocksForTopicsSubscribed").toObject().contains("C2"));
}

void TestIotMqttWorkbook::barMovesPerRow()
{
    MqttWorkbook book;
    for (int i = 0; i < 3; ++i) {
        pMQTT_PubTopicObjectRow_t topic;
        topic.topicName = QString::number(i);
        book.mqtt->addPubTopicRow(topic);
    }
    // The spy is attached after the rows are added, so it records the export alone. valueChanged
    // is not emitted when the same value is set again, so repeated values leave no entry.
    QSignalSpy values(book.form->loadingBar(), &QProgressBar::valueChanged);
    QVERIFY(book.form->exportToExcel(book.dir.filePath(QStringLiteral("bar.xlsx"))));
    QList<int> seen;
    for (const QList<QVariant> &value : qAsConst(values))
        seen << value.first().toInt();
    // The bar has to return to 0 once the export is done.
    QCOMPARE(seen, (QList<int>{75, 100, 0}));
}

void TestIotMqttWorkbook::refusedFilesKeepTheTables_data()
{
    // The flag picks out the plain text file. The other three rows share false and are told apart
    // by their tag.
    QTest::addColumn<bool>("plainText");
    QTest::newRow("no workbook") << true;
    QTest::newRow("a sheet missing") << false;
    QTest::newRow("no heading row") << false;
    QTest::newRow("headings one row lower") << false;
}

// Whatever is wrong with the file, the import must return false, leave models and database as they
// were, and warn exactly once with the path.
void TestIotMqttWorkbook::refusedFilesKeepTheTables()
{
    QFETCH(bool, plainText);
    MqttWorkbook book;
    book.fill();
    const QList<QStringList> before = book.allRows();
    QString path = book.dir.filePath(QStringLiteral("plain.xlsx"));
    if (plainText) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("plain text");
    } else if (QByteArray(QTest::currentDataTag()) == "no heading row") {
        // Built without sheet(), which would add a heading, so the first topic stands in row 1.
        path = book.workbook(QStringLiteral("headless.xlsx"),
                             WorkbookFixture::withMqttSheets({QJsonArray{
                                 "TopicsPublish", QJsonArray{row({1, "plant/a", 1, 0, 0}), row({2, "plant/b", 1, 0, 0})}}}));
    } else if (QByteArray(QTest::currentDataTag()) == "headings one row lower") {
        // A title takes row 1 and pushes the headings to row 2, where data is otherwise expected.
        path = book.workbook(QStringLiteral("lower.xlsx"),
                             WorkbookFixture::withMqttSheets({QJsonArray{
                                 "TopicsSubscribe", QJsonArray{row({"MQTT"}), row({"stoID", "Topic Name", "QoS"}),
                                                               row({1, "plant/in", 1, 0})}}}));
    } else {
        // Passes two sheets directly, without withMqttSheets(), so the two sheets for blocks are
        // not there.
        path = book.workbook(QStringLiteral("partial.xlsx"),
                             {sheet(QStringLiteral("TopicsPublish"), {row({1, "a"})}),
                              sheet(QStringLiteral("TopicsSubscribe"), {row({1, "b"})})});
    }
    QVERIFY(!book.form->importFromExcel(path));
    QCOMPARE(book.allRows(), before);
    // Filling the models from the database again shows that the refused import did not touch the
    // stored rows either.
    book.mqtt->initTableModels();
    QCOMPARE(book.allRows(), before);
    QCOMPARE(WorkbookFixture::warnings().size(), 1);
    QVERIFY(WorkbookFixture::warnings().first().contains(QDir::toNativeSeparators(path)));
}

void TestIotMqttWorkbook::failedSaveWarns()
{
    MqttWorkbook book;
    book.fill();
    // The folder named in the path does not exist, so the file cannot be created.
    const QString path = book.dir.filePath(QStringLiteral("missing/out.xlsx"));
    QVERIFY(!book.form->exportToExcel(path));
    QCOMPARE(WorkbookFixture::warnings().size(), 1);
    QVERIFY(WorkbookFixture::warnings().first().contains(QDir::toNativeSeparators(path)));
    // A failed export must not leave the bar standing part of the way.
    QCOMPARE(book.form->loadingBar()->value(), 0);
}

QTEST_MAIN(TestIotMqttWorkbook)
#include "tst_iot_mqttworkbook.moc"
