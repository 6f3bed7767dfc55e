/*
 * Takes the MQTT topics and messages of a project from storing through showing and migrating to
 * the bytes of the device image. Each test gets a new project from init(), adds rows through the
 * project's table object and checks them in the database, in the item models or in the built
 * section. The database holds block numbers, while the models show the label of the block, so
 * init() labels block 5 "Level" and block 40 "Send". Rows added without an id are numbered from 1,
 * and messages refer to their topic by that number. After changes made directly in the database,
 * initTableModels() has to run before the models show them.
 */
#include "iotproject.h"

#include "database/sectionwriter.h"
#include "iot/mqtttabledata.h"
#include "records/netheader.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

namespace {
// The defaults matter to the expected rows: payload type 3, block 5 for sending on change and
// 0xFFFF, meaning no block, for periodic sending. A topic row therefore reads "3", "Level", "" in
// those columns.
pMQTT_PubTopicObjectRow_t pubTopic(const QString &name, int qos = 0, bool retain = false)
{
    pMQTT_PubTopicObjectRow_t row;
    row.topicName = name;
    row.qos = quint8(qos);
    row.retain = retain ? 1 : 0;
    row.payloadtype = 3;
    row.onChangeSendEnabBlockNumber = 5;
    row.periodSendEnabBlockNumber = 0xFFFF;
    return row;
}

// The quality block is left at 0xFFFF and the trigger block is 40, which a row shows as an empty
// cell and "Send". The topic is given by its id, so the caller has to know which id the topic
// received.
pMQTT_PubMessageObjectRow_t pubMessage(int topic, quint16 block, quint8 properties = 0, float change = 0.0f)
{
    pMQTT_PubMessageObjectRow_t row;
    row.pto_id = topic;
    row.blockNumber = block;
    row.object_properties = properties;
    row.changeValues = change;
    row.qualityBlockNumber = 0xFFFF;
    row.trigBlockNumber = 40;
    return row;
}

// Needs an item in every cell of the row, since item() returns null for a cell that was never
// filled.
QStringList rowTexts(const QStandardItemModel *model, int row)
{
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->item(row, c)->text();
    return texts;
}
} // namespace

class TestIotMqtt : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void topicsAndBlocksShown();
    void qosAndRetainByte();
    void changeValueKeptExactly();
    void subscribeRenameInPlace();
    void textsStayIntact();
    void rowsWithIds();
    void failedStatementsChangeNoModel();
    void updates();
    void removeAndClear();
    void olderDatabasesMigrate();
    void missingTablesCreated();
    void sectionExample();
    void topicsWithoutBlocks();
    void subscribeRecord();
    void topicNameField_data();
    void topicNameField();
    void sectionBlocksByNumber();
    void sectionImage();
    void tooManyBlocksFailTheBuild();
    void reloadDuringTheYieldDoesNotNest();

private:
    // Fetched from the current project at each call, because init() replaces the project and its
    // table before each test.
    MqttTableData *table() const { return m_project->tree()->mqttTable; }
    std::unique_ptr<IotProject> m_project;
};

// QtTest runs this before each test function and before each data row, so rows never carry over.
void TestIotMqtt::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
    m_project = std::make_unique<IotProject>();
    QVERIFY(table());
    // The models show these labels in place of the block numbers, so the expected texts in the
    // tests below depend on them.
    m_project->block(5)->lineDescription = QStringLiteral("Level");
    m_project->block(40)->lineDescription = QStringLiteral("Send");
}

// Ends the project with its test. Members are destroyed in reverse order, so the core goes before
// the temporary directory that its files are in.
void TestIotMqtt::cleanup()
{
    m_project.reset();
}

// Adds one row of every kind, reloads, and compares each model row with the texts expected for it.
void TestIotMqtt::topicsAndBlocksShown()
{
    table()->addPubTopicRow(pubTopic(QStringLiteral("plant/level"), 1));
    table()->addPubMessageRow(pubMessage(1, 5, 0x82, 2.5f));
    // Block 777 is not in the project; the row is stored all the same.
    table()->addPubMessageRow(pubMessage(1, 777));
    pMQTT_SubTopicObjectRow_t sub;
    sub.topicName = QStringLiteral("plant/cmd");
    sub.qos = 2;
    sub.parseFormat = 4;
    table()->addSubTopicRow(sub);
    // The values are row id, topic id and block number. The 0 is not used as the id: the row comes
    // back as "001".
    table()->addSubMessageRow({0, 1, 40});
    table()->initTableModels();
    QCOMPARE(rowTexts(table()->pubTopicTableModel(), 0),
             (QStringList{"001", "plant/level", "1", "0", "3", "Level", "", "0"}));
    // Sent periodically and on percent change: 130 in the table, "1" and "2" shown.
    QCOMPARE(rowTexts(table()->pubMessageTableModel(), 0), (QStringList{"001", "001", "Level", "", "Send", "1", "2", "2.5"}));
    QCOMPARE(table()->queryCustomCommand(QStringLiteral("SELECT object_properties FROM mqtt_pubmessages WHERE pmo_id=1"))
                 .toInt(),
             130);
    // A block number that no block carries shows an empty cell.
    QCOMPARE(table()->pubMessageTableModel()->item(1, 2)->text(), QString());
    QCOMPARE(rowTexts(table()->subTopicTableModel(), 0), (QStringList{"001", "plant/cmd", "2", "4"}));
    QCOMPARE(rowTexts(table()->subMessageTableModel(), 0), (QStringList{"001", "001", "Send"}));
    // After a reload the subscribe topic name is the one cell of these three that can be edited in
    // place, which subscribeRenameInPlace() relies on.
    QVERIFY(table()->subTopicTableModel()->item(0, 1)->isEditable());
    QVERIFY(!table()->pubTopicTableModel()->item(0, 1)->isEditable());
    QVERIFY(!table()->subTopicTableModel()->item(0, 2)->isEditable());
}

// QoS and retain are stored and shown as two separate values. Only qosRetainByte() joins them,
// with retain in the top bit: 0x80 + 2 = 0x82.
void TestIotMqtt::qosAndRetainByte()
{
    table()->addPubTopicRow(pubTopic(QStringLiteral("t"), 2, true));
    QCOMPARE(table()->queryCustomCommand(QStringLiteral("SELECT qos FROM mqtt_pubtopics")).toInt(), 2);
    QCOMPARE(table()->queryCustomCommand(QStringLiteral("SELECT retain FROM mqtt_pubtopics")).toInt(), 1);
    table()->initTableModels();
    QCOMPARE(table()->pubTopicTableModel()->item(0, 2)->text(), QStringLiteral("2"));
    QCOMPARE(table()->pubTopicTableModel()->item(0, 3)->text(), QStringLiteral("1"));
    QCOMPARE(pubTopic(QStringLiteral("t"), 2, true).qosRetainByte(), quint8(0x82));
}

// The cell text is rounded to six digits, so the exact number has to travel beside it. Anything
// that reads the value back from the text would turn 1234567 into 1234570.
void TestIotMqtt::changeValueKeptExactly()
{
    table()->addPubTopicRow(pubTopic(QStringLiteral("t")));
    table()->addPubMessageRow(pubMessage(1, 5, 1, 1234567.0f));
    table()->addPubMessageRow(pubMessage(1, 5, 1, 0.1f));
    table()->initTableModels();
    const QStandardItemModel *model = table()->pubMessageTableModel();
    QCOMPARE(model->item(0, 7)->text(), QStringLiteral("1.23457e+06"));
    // This role carries the unrounded number behind the text "1.23457e+06".
    QCOMPARE(model->item(0, 7)->data(MqttTableData::ChangeValueRole).toDouble(), 1234567.0);
    QCOMPARE(table()->queryCustomCommand(QStringLiteral("SELECT changeValues FROM mqtt_pubmessages WHERE pmo_id=1"))
                 .toDouble(),
             1234567.0);
    // 0.1f widened to double is about 0.100000001; the rounding to six digits keeps that tail out
    // of the cell.
    QCOMPARE(model->item(1, 7)->text(), QStringLiteral("0.1"));
}

void TestIotMqtt::subscribeRenameInPlace()
{
    pMQTT_SubTopicObjectRow_t sub;
    sub.topicName = QStringLiteral("old/name");
    table()->addSubTopicRow(sub);
    QStandardItemModel *model = table()->subTopicTableModel();
    // Connects the model to the table the way an editing view needs it. The signal is delivered
    // directly, so the database is already updated when setText() returns.
    connect(model, &QStandardItemModel::itemChanged, this,
            [this](QStandardItem *item) { table()->updateDatabaseTableModelitem(MqttTableData::SubTopics, item); });
    model->item(0, 1)->setText(QStringLiteral("new/name"));
    QCOMPARE(table()->queryCustomCommand(QStringLiteral("SELECT topicName FROM mqtt_subtopics WHERE sto_id=1")).toString(),
             QStringLiteral("new/name"));
}

// The topic name holds a quote, a %1 and a whole SQL statement. It has to survive both ways of
// adding a row, with and without a given id, and the reload that reads it back.
void TestIotMqtt::textsStayIntact()
{
    const QString odd = QStringLiteral("it's/%1/topic'; DROP TABLE mqtt_pubtopics; --");
    table()->addPubTopicRow(pubTopic(odd));
    pMQTT_SubTopicObjectRow_t sub;
    sub.topicName = odd;
    table()->addSubTopicRowWithId(sub, 7);
    table()->initTableModels();
    QCOMPARE(table()->pubTopicTableModel()->item(0, 1)->text(), odd);
    QCOMPARE(table()->subTopicTableModel()->item(0, 1)->text(), odd);
    QCOMPARE(table()->subTopicTableModel()->item(0, 0)->text(), QStringLiteral("007"));
}

// Checks the cells twice over: first as the add calls fill them, then after a reload, which must
// not double the rows.
void TestIotMqtt::rowsWithIds()
{
    table()->addPubTopicRowWithId(pubTopic(QStringLiteral("a")), 1234);
    table()->addPubMessageRowWithId(pubMessage(1234, 5), 7);
    // There is no subscribe topic 3 here; a message row is accepted without its topic.
    table()->addSubMessageRowWithId({0, 3, 40}, 9);
    QCOMPARE(table()->pubTopicTableModel()->item(0, 0)->text(), QStringLiteral("1234"));
    QCOMPARE(table()->pubMessageTableModel()->item(0, 0)->text(), QStringLiteral("007"));
    QCOMPARE(table()->pubMessageTableModel()->item(0, 1)->text(), QStringLiteral("1234"));
    QCOMPARE(table()->subMessageTableModel()->item(0, 0)->text(), QStringLiteral("009"));
    table()->initTableModels();
    QCOMPARE(table()->pubMessageTableModel()->rowCount(), 1);
}

// The database decides first and the model follows. A refused insert, and later an update and an
// insert without a table, must leave the one row as it was.
void TestIotMqtt::failedStatementsChangeNoModel()
{
    table()->addPubTopicRowWithId(pubTopic(QStringLiteral("a")), 5);
    // The same id again: the insert fails and the model keeps one row.
    table()->addPubTopicRowWithId(pubTopic(QStringLiteral("b")), 5);
    QCOMPARE(table()->pubTopicTableModel()->rowCount(), 1);
    // With the table gone, the two calls below cannot succeed. executeQuery() gives -1 for a
    // failed statement, so this also makes sure that the drop itself worked.
    QVERIFY(table()->executeQuery(QStringLiteral("DROP TABLE mqtt_pubtopics")) != -1);
    pMQTT_PubTopicObjectRow_t renamed = pubTopic(QStringLiteral("renamed"));
    renamed.pto_id = 5;
    table()->updatePubTopicRow(renamed);
    table()->addPubTopicRow(pubTopic(QStringLiteral("lost")));
    QCOMPARE(table()->pubTopicTableModel()->rowCount(), 1);
    QCOMPARE(table()->pubTopicTableModel()->item(0, 1)->text(), QStringLiteral("a"));
}

// An update has to leave the model with the same texts that a reload from the database gives, so
// the message row is compared before and after initTableModels().
void TestIotMqtt::updates()
{
    table()->addPubTopicRow(pubTopic(QStringLiteral("a")));
    table()->addPubMessageRow(pubMessage(1, 5));
    // Updating a row must not emit itemChanged. A listener such as the one in
    // subscribeRenameInPlace() would take it for a user's edit and write the cells back to the
    // database.
    QSignalSpy changed(table()->pubMessageTableModel(), &QStandardItemModel::itemChanged);
    // 0x83 is 128 + 3, so the property cells show "1" and "3".
    pMQTT_PubMessageObjectRow_t edited = pubMessage(1, 40, 0x83, 12.5f);
    edited.pmo_id = 1;
    table()->updatePubMessageRow(edited);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(rowTexts(table()->pubMessageTableModel(), 0), (QStringList{"001", "001", "Send", "", "Send", "1", "3", "12.5"}));
    table()->initTableModels();
    QCOMPARE(rowTexts(table()->pubMessageTableModel(), 0), (QStringList{"001", "001", "Send", "", "Send", "1", "3", "12.5"}));
    pMQTT_PubTopicObjectRow_t topic = pubTopic(QStringLiteral("b"), 1, true);
    topic.pto_id = 1;
    topic.isLwt = 1;
    table()->updatePubTopicRow(topic);
    table()->initTableModels();
    QCOMPARE(rowTexts(table()->pubTopicTableModel(), 0), (QStringList{"001", "b", "1", "1", "3", "Level", "", "1"}));
    // An id that no row carries changes nothing.
    topic.pto_id = 99;
    table()->updatePubTopicModel(topic);
    QCOMPARE(table()->pubTopicTableModel()->rowCount(), 1);
}

void TestIotMqtt::removeAndClear()
{
    table()->addPubTopicRow(pubTopic(QStringLiteral("a")));
    for (int i = 0; i < 10; ++i)
        table()->addPubMessageRow(pubMessage(1, 5));
    // An empty list removes nothing; the ten rows are still complete when 4 and 9 are removed
    // next.
    table()->removeDatabaseRows(MqttTableData::PubMessages, {});
    table()->removeDatabaseRows(MqttTableData::PubMessages, {4, 9});
    // Removing works on the database alone, so the model still has ten rows until the reload
    // brings it down to eight.
    QCOMPARE(table()->pubMessageTableModel()->rowCount(), 10);
    table()->initTableModels();
    QCOMPARE(table()->pubMessageTableModel()->rowCount(), 8);
    // With 4 gone the ids run 1, 2, 3, 5, so model row 3 holds id 5.
    QCOMPARE(table()->pubMessageTableModel()->item(3, 0)->text(), QStringLiteral("005"));
    table()->clearTables();
    table()->initTableModels();
    QCOMPARE(table()->pubMessageTableModel()->rowCount(), 0);
    QCOMPARE(table()->pubTopicTableModel()->rowCount(), 0);
}

// Replaces two tables with shorter ones that already hold a row, then lets verifyTables() add the
// columns. The old row must keep its values and get usable ones in the new columns.
void TestIotMqtt::olderDatabasesMigrate()
{
    table()->addPubTopicRow(pubTopic(QStringLiteral("a")));
    // A table from before the last-will flag, and one before the parse format.
    QVERIFY(table()->executeQuery(QStringLiteral("DROP TABLE mqtt_pubtopics")) != -1);
    QVERIFY(table()->executeQuery(QStringLiteral("CREATE TABLE mqtt_pubtopics (pto_id INTEGER PRIMARY KEY, topicName TEXT, "
                                                 "qos INTEGER, retain INTEGER, payloadtype INTEGER)"))
            != -1);
    QVERIFY(table()->executeQuery(QStringLiteral("INSERT INTO mqtt_pubtopics VALUES (1, 'old', 1, 0, 2)")) != -1);
    QVERIFY(table()->executeQuery(QStringLiteral("DROP TABLE mqtt_subtopics")) != -1);
    QVERIFY(table()->executeQuery(QStringLiteral("CREATE TABLE mqtt_subtopics (sto_id INTEGER PRIMARY KEY, topicName TEXT, "
                                                 "qos INTEGER)"))
            != -1);
    QVERIFY(table()->executeQuery(QStringLiteral("INSERT INTO mqtt_subtopics VALUES (1, 'sub', 0)")) != -1);
    table()->verifyTables();
    table()->initTableModels();
    // The added columns read as no block for both enable cells and 0 for the last-will flag, while
    // name, QoS, retain and payload type are untouched.
    QCOMPARE(rowTexts(table()->pubTopicTableModel(), 0), (QStringList{"001", "old", "1", "0", "2", "", "", "0"}));
    QCOMPARE(rowTexts(table()->subTopicTableModel(), 0), (QStringList{"001", "sub", "0", "0"}));
}

// Drops all four tables and expects verifyTables() to create them again. Adding and reloading rows
// shows that the new tables have the columns that the insert statements name.
void TestIotMqtt::missingTablesCreated()
{
    for (const char *name : {"mqtt_pubtopics", "mqtt_subtopics", "mqtt_pubmessages", "mqtt_submessages"})
        QVERIFY(table()->executeQuery(QStringLiteral("DROP TABLE %1").arg(QLatin1String(name))) != -1);
    table()->verifyTables();
    table()->addPubTopicRow(pubTopic(QStringLiteral("a")));
    table()->addPubMessageRow(pubMessage(1, 5));
    table()->initTableModels();
    QCOMPARE(table()->pubTopicTableModel()->rowCount(), 1);
    QCOMPARE(table()->pubMessageTableModel()->rowCount(), 1);
}

// Compares one topic with one message to the section byte by byte, so a change in field order,
// width or byte order shows here first.
void TestIotMqtt::sectionExample()
{
    m_project->diagram()->addBlock(CompileFixture::makeBlock(29, 3000));
    pMQTT_PubTopicObjectRow_t topic = pubTopic(QStringLiteral("a/b"), 1, true);
    topic.payloadtype = 0;
    topic.onChangeSendEnabBlockNumber = 0xFFFF;
    table()->addPubTopicRow(topic);
    pMQTT_PubMessageObjectRow_t block = pubMessage(1, 3000, 1, 0.5f);
    block.trigBlockNumber = 0xFFFF;
    table()->addPubMessageRow(block);
    QByteArray expected = QByteArray::fromHex("11EE22FF0100");
    expected.append("a/b");
    expected.append(QByteArray(61, '\0'));
    // The topic goes on with 0x81, which is retain (0x80) plus QoS 1, and has FFFF for both enable
    // blocks. In the message B80B is 3000 with the low byte first and 0000003F is the float 0.5.
    // The closing 0000 is the number of subscribe topics.
    expected.append(QByteArray::fromHex("81000100FFFFFFFF00000000" "B80B010000003FFFFFFFFF" "0000"));
    const QByteArray section = table()->toByteArray();
    // 6 bytes of mark and topic count, 64 + 12 for the topic, 11 for the message and 2 for the
    // subscribe count make 95.
    QCOMPARE(section.size(), 95);
    QCOMPARE(section, expected);
}

void TestIotMqtt::topicsWithoutBlocks()
{
    table()->addPubTopicRow(pubTopic(QStringLiteral("empty")));
    // A four-byte mark and two zero counts: a topic without messages leaves no record, but the
    // section is still written.
    QCOMPARE(table()->toByteArray(), QByteArray::fromHex("11EE22FF00000000"));
    // Only topics with blocks are written and counted.
    table()->addPubTopicRow(pubTopic(QStringLiteral("second")));
    table()->addPubMessageRow(pubMessage(2, 5));
    const QByteArray section = table()->toByteArray();
    QCOMPARE(halfAt(section, 4), quint16(1));
    // The first record starts right after the count, at byte 6. Finding "second" there shows that
    // "empty" was skipped and left no gap.
    QCOMPARE(section.mid(6, 6), QByteArray("second"));
    QCOMPARE(section.size(), 6 + 76 + 11 + 2);
}

// With no publish topics the two counts stand side by side at 4 and 6, and the first subscribe
// record starts at 8. It has 64 bytes of name, one byte of options and a two-byte block count, 67
// in all, followed by two bytes for each block.
void TestIotMqtt::subscribeRecord()
{
    pMQTT_SubTopicObjectRow_t sub;
    sub.topicName = QStringLiteral("cmd");
    sub.qos = 2;
    sub.parseFormat = 4;
    table()->addSubTopicRow(sub);
    table()->addSubMessageRow({0, 1, 40});
    table()->addSubMessageRow({0, 1, 5});
    const QByteArray section = table()->toByteArray();
    QCOMPARE(section.size(), 8 + 67 + 4);
    QCOMPARE(halfAt(section, 4), quint16(0));
    QCOMPARE(halfAt(section, 6), quint16(1));
    // QoS sits in the low two bits and the parse format above them: 4 * 4 + 2 = 18, which is 0x12.
    QCOMPARE(quint8(section.at(8 + 64)), quint8(0x12));
    QCOMPARE(halfAt(section, 8 + 65), quint16(2));
    // Blocks are written in the order they were added, 40 before 5, not sorted by number.
    QCOMPARE(halfAt(section, 8 + 67), quint16(40));
    QCOMPARE(halfAt(section, 8 + 69), quint16(5));
}

void TestIotMqtt::topicNameField_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("63") << 63;
    QTest::newRow("exactly 64") << 64;
    QTest::newRow("one past") << 65;
}

// A name of exactly 64 characters fills the field and leaves no closing zero, so a reader has to
// go by the width and not look for an end mark.
void TestIotMqtt::topicNameField()
{
    QFETCH(int, length);
    table()->addPubTopicRow(pubTopic(QString(length, QLatin1Char('x'))));
    table()->addPubMessageRow(pubMessage(1, 5));
    // The writer collects the refusals, so the test passes its own instead of calling
    // toByteArray(), which returns only the bytes.
    SectionWriter writer;
    table()->writeSection(writer);
    const QByteArray field = writer.data().mid(6, 64);
    // A name longer than its field is refused, never built cut.
    const bool fits = length <= 64;
    QCOMPARE(writer.refusals(),
             fits ? QStringList()
                  : QStringList{"MQTT Table, publish topics, row 1, Topic Name: at most 64 characters, each of Latin-1."});
    // A refused name leaves its field as 64 zeros. The width stays the same, so the fields after
    // it keep their offsets.
    QCOMPARE(field.count('x'), fits ? length : 0);
    QCOMPARE(field.count('\0'), fits ? 64 - length : 64);
}

// The section must be built from block numbers, not from the labels in the cells. The test gives
// two blocks the same label and then deletes one of them to tell the two apart.
void TestIotMqtt::sectionBlocksByNumber()
{
    table()->addPubTopicRow(pubTopic(QStringLiteral("t")));
    // The change value goes out as stored (1234567.0), not as shown (1.23457e+06).
    table()->addPubMessageRow(pubMessage(1, 5, 1, 1234567.0f));
    m_project->block(40)->lineDescription = QStringLiteral("Level"); // a duplicate label
    QByteArray section = table()->toByteArray();
    // Byte 68 of the topic is its on-change block and byte 76 begins the first message. Both must
    // still be 5, although "Level" now also fits block 40.
    QCOMPARE(halfAt(section, 6 + 68), quint16(5));
    QCOMPARE(halfAt(section, 6 + 76), quint16(5));
    float change;
    // The change value is at 6 + 76 + 3 = 85, which is not aligned for a float, so it is copied
    // out instead of being read through a cast pointer.
    std::memcpy(&change, section.constData() + 6 + 76 + 3, 4);
    QCOMPARE(change, 1234567.0f);
    // Byte 9 of the message is its trigger block, still 40 under its new label.
    QCOMPARE(halfAt(section, 6 + 76 + 9), quint16(40));
    // A deleted block goes out as 0xFFFF.
    BlockLoadData_t *gone = m_project->diagram()->getBlock(5);
    // removeBlock() only takes the block out of the diagram, so the test deletes it itself. The
    // rows still name number 5, which no block carries any more.
    m_project->diagram()->removeBlock(gone);
    delete gone;
    section = table()->toByteArray();
    QCOMPARE(halfAt(section, 6 + 76), quint16(0xFFFF));
    QCOMPARE(halfAt(section, 6 + 68), quint16(0xFFFF));
}

// Without topics the header has 0 for both start and end. A single topic without messages is
// enough to bring in the section, here its shortest form of 8 bytes, in both image formats.
void TestIotMqtt::sectionImage()
{
    QByteArray image = m_project->image();
    QVERIFY(!image.isEmpty());
    auto header = reinterpret_cast<const pNetHeader_t *>(image.constData());
    QCOMPARE(qFromLittleEndian(header->mqttStart), 0u);
    QCOMPARE(qFromLittleEndian(header->mqttEnd), 0u);
    table()->addPubTopicRow(pubTopic(QStringLiteral("t")));
    for (int format : {18, 17}) {
        image = m_project->image(format);
        QVERIFY(!image.isEmpty());
        // The header pointer points into the bytes of the image, so it has to be taken again each
        // time image gets a new value.
        header = reinterpret_cast<const pNetHeader_t *>(image.constData());
        const quint32 start = qFromLittleEndian(header->mqttStart);
        QCOMPARE(qFromLittleEndian(header->mqttEnd) - start, 8u);
        QCOMPARE(image.mid(int(start), 8), QByteArray::fromHex("11EE22FF00000000"));
    }
}

// The block count of a topic is a 16-bit field that ends at 65535. One block more must be reported
// with topic name and count and must stop the build, since the count would wrap to 0.
void TestIotMqtt::tooManyBlocksFailTheBuild()
{
    pMQTT_SubTopicObjectRow_t sub;
    sub.topicName = QStringLiteral("crowded");
    table()->addSubTopicRow(sub);
    QList<QVariantList> rows;
    for (int i = 0; i < 65536; ++i)
        rows.append({1, 40});
    QList<int> ids;
    // The rows go in as one batch because adding 65536 of them singly would be slow. This bypasses
    // the models, hence the reload that follows.
    QVERIFY(table()->executeBatch(QStringLiteral("INSERT INTO mqtt_submessages(sto_id,blockNumber) VALUES (?, ?)"), rows,
                                  &ids));
    table()->initTableModels();
    const QStringList errors = table()->sectionLimitErrors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("\"crowded\" has 65536 blocks")), qPrintable(errors.first()));
    // An empty image means that the build was refused, not just that the error was listed.
    QVERIFY(m_project->image().isEmpty());
    // One fewer fits.
    table()->removeDatabaseRows(MqttTableData::SubMessages, {1});
    table()->initTableModels();
    QVERIFY(table()->sectionLimitErrors().isEmpty());
    QVERIFY(!m_project->image().isEmpty());
}

// Loading many rows lets events run in between, so a second reload can be asked for while the
// first is half done. It must not start inside the first one, or rows would be filled in twice.
void TestIotMqtt::reloadDuringTheYieldDoesNotNest()
{
    pMQTT_SubTopicObjectRow_t sub;
    sub.topicName = QStringLiteral("many");
    table()->addSubTopicRow(sub);
    QList<QVariantList> rows;
    // 1200 rows are more than the 500 after which the load first lets events run, so the timer
    // below gets its turn during the load.
    for (int i = 0; i < 1200; ++i)
        rows.append({1, 40});
    QVERIFY(table()->executeBatch(QStringLiteral("INSERT INTO mqtt_submessages(sto_id,blockNumber) VALUES (?, ?)"), rows,
                                  nullptr));
    // A reload asked for while the first one lets events run (after 500 rows).
    bool filling = false;
    // A timer of 0 fires as soon as events are processed, and the first time that happens is
    // inside the initTableModels() call below. isFilling() is read before the nested call, to
    // record that a load was under way.
    QTimer::singleShot(0, table(), [this, &filling] {
        filling = table()->isFilling();
        table()->initTableModels();
    });
    table()->initTableModels();
    // Proves that the timer really fired during the load; otherwise the row counts below would say
    // nothing about nesting.
    QVERIFY(filling);
    QVERIFY(!table()->isFilling());
    // A nested load could leave 2400 rows or a partial set; exactly 1200 messages and one topic
    // are expected.
    QCOMPARE(table()->subMessageTableModel()->rowCount(), 1200);
    QCOMPARE(table()->subTopicTableModel()->rowCount(), 1);
    // Mark, two counts, the name and the options byte take 4 + 2 + 2 + 64 + 1 = 73 bytes, so the
    // block count of the topic is at 73.
    QCOMPARE(halfAt(table()->toByteArray(), 4 + 2 + 2 + 64 + 1), quint16(1200));
}

QTEST_MAIN(TestIotMqtt)
#include "tst_iot_mqtt.moc"
