/*
 * Fills the NAT, time-sync, REST and MQTT tables of a project, builds an image from them and
 * compares the decoded sections with the rows that went in. decode() joins the two sides: it hands
 * the image to an external script and returns its JSON, using the interpreter that initTestCase()
 * has to find first. One test uses block numbers that exist, the other numbers that match no
 * block, where the build must warn and write 0xFFFF. Both run for formats 18 and 17, and only 18
 * carries the time-sync section.
 */
#include "iotproject.h"

#include "iot/mqtttabledata.h"
#include "iot/nattabledata.h"
#include "iot/resttabledata.h"
#include "iot/timesyncsourcetabledata.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// The sections of a built image read back by a decoder written apart from the
// builders, in Python, from the layouts the device expects.
class TestIotSections : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decoded_data();
    void decoded();
    void missingBlocksAreReported_data();
    void missingBlocksAreReported();

private:
    QJsonObject decode(const QByteArray &image);
    QString m_python;
};

void TestIotSections::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
    m_python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // A failure in initTestCase() makes Qt Test skip the other test functions, so a missing
    // interpreter gives this one message and not a row of decoding errors.
    QVERIFY2(!m_python.isEmpty(), "python3 is needed to decode the image");
}

// Returns an empty object on any failure: a file that can't be opened, a decoder that fails or
// takes over 30 seconds, or output that is not a JSON object. A caller has to check for that
// before reading values.
QJsonObject TestIotSections::decode(const QByteArray &image)
{
    // The directory and the image in it are deleted on return. The process is declared later, so
    // it is destroyed before them.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("image.bin")));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(image);
    // Closing flushes the buffered bytes; otherwise the decoder could read a truncated image.
    file.close();
    QProcess decoder;
    decoder.start(m_python, {QStringLiteral(DECODER_PATH), file.fileName()});
    // waitForFinished() also returns false when the process could not be started.
    if (!decoder.waitForFinished(30000) || decoder.exitCode() != 0) {
        qWarning().noquote() << decoder.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(decoder.readAllStandardOutput()).object();
}

void TestIotSections::decoded_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("format 18") << 18;
    QTest::newRow("format 17") << 17;
}

// Gives the fields distinctive values where it can, so that a swapped or shifted field shows up in
// the comparison. The rows must all be in place before image() is called.
void TestIotSections::decoded()
{
    QFETCH(int, format);
    IotProject project;
    // Blocks 5 and 40 exist in the project and serve as the valid references below; 0xFFFF stands
    // for no block.
    project.block(5)->lineDescription = QStringLiteral("Level");
    project.block(40)->lineDescription = QStringLiteral("Send");
    ProjectDataTree *tree = project.tree();

    pNatTableRow_t rule;
    rule.enabled = true;
    rule.ext_port = 8080;
    rule.lan_port = 80;
    // toIPv4Address() gives the number in host byte order, here 0xC0A8010A. The decoder returns
    // dotted text, so a wrong byte order in the section would read as another address.
    rule.lan_ip = QHostAddress(QStringLiteral("192.168.1.10")).toIPv4Address();
    rule.flags = 1;
    tree->natTable->addRow(rule);

    pTimeSyncTableRow_t source;
    source.resourceType = 2;
    source.serverIp = QStringLiteral("10.0.0.1");
    source.serverPort = 123;
    source.statusBlockNo = 5;
    source.busyBlockNo = 40;
    tree->timeSyncTable->addRow(source);

    pREST_ServerObjectRow_t server;
    server.rootUrl = QStringLiteral("https://api.example.org");
    server.authRoutePath = QStringLiteral("/login");
    server.expectedTokenName = QStringLiteral("access_token");
    tree->restTable->addServerRow(server);
    pREST_QueryObjectRow_t query;
    // The first server added has id 1, which ties the query to it. The published message refers to
    // its topic by pto_id in the same way.
    query.rsrv_id = 1;
    query.type = 1;
    query.trigBlockNumber = 40;
    query.statusBlockNumber = 5;
    query.routePath = QStringLiteral("/values");
    query.requestBody = QStringLiteral("{\"v\": 1}");
    tree->restTable->addQueryRow(query);

    pMQTT_PubTopicObjectRow_t topic;
    topic.topicName = QStringLiteral("plant/level");
    topic.qos = 1;
    topic.retain = 1;
    topic.payloadtype = 2;
    topic.onChangeSendEnabBlockNumber = 40;
    topic.periodSendEnabBlockNumber = 0xFFFF;
    tree->mqttTable->addPubTopicRow(topic);
    pMQTT_PubMessageObjectRow_t published;
    published.pto_id = 1;
    published.blockNumber = 5;
    // The top bit is set on purpose: 0x82 is 130, but would come back as -126 if the byte were
    // read as signed.
    published.object_properties = 0x82;
    // 2.5 has an exact binary form, so it survives the way through float and JSON unchanged.
    published.changeValues = 2.5f;
    published.qualityBlockNumber = 0xFFFF;
    published.trigBlockNumber = 40;
    tree->mqttTable->addPubMessageRow(published);
    pMQTT_SubTopicObjectRow_t subscribed;
    subscribed.topicName = QStringLiteral("plant/cmd");
    subscribed.qos = 2;
    subscribed.parseFormat = 3;
    tree->mqttTable->addSubTopicRow(subscribed);
    // The last number is the block, read back below as the first entry of the topic's blocks.
    tree->mqttTable->addSubMessageRow({0, 1, 40});

    const QByteArray image = project.image(format);
    QVERIFY(!image.isEmpty());
    const QJsonObject sections = decode(image);
    QVERIFY(!sections.isEmpty());

    // An absent section or entry does not crash these lookups. Qt gives an undefined value, which
    // turns into 0 or an empty string and fails the comparison.
    const QJsonObject nat = sections.value("nat").toArray().at(0).toObject();
    QCOMPARE(nat.value("external").toInt(), 8080);
    QCOMPARE(nat.value("lanIp").toString(), QStringLiteral("192.168.1.10"));
    QCOMPARE(nat.value("flags").toInt(), 1);

    const QJsonObject restServer = sections.value("rest").toArray().at(0).toObject();
    QCOMPARE(restServer.value("rootUrl").toString(), server.rootUrl);
    QCOMPARE(restServer.value("expectedToken").toString(), server.expectedTokenName);
    const QJsonObject restQuery = restServer.value("queries").toArray().at(0).toObject();
    QCOMPARE(restQuery.value("method").toInt(), 1);
    QCOMPARE(restQuery.value("trigger").toInt(), 40);
    QCOMPARE(restQuery.value("status").toInt(), 5);
    QCOMPARE(restQuery.value("body").toString(), query.requestBody);

    const QJsonObject mqtt = sections.value("mqtt").toObject();
    const QJsonObject pub = mqtt.value("publish").toArray().at(0).toObject();
    QCOMPARE(pub.value("name").toString(), topic.topicName);
    QCOMPARE(pub.value("qos").toInt(), 1);
    QCOMPARE(pub.value("retain").toInt(), 1);
    QCOMPARE(pub.value("onChange").toInt(), 40);
    QCOMPARE(pub.value("periodic").toInt(), 0xFFFF);
    const QJsonObject block = pub.value("blocks").toArray().at(0).toObject();
    QCOMPARE(block.value("block").toInt(), 5);
    QCOMPARE(block.value("properties").toInt(), 0x82);
    QCOMPARE(block.value("change").toDouble(), 2.5);
    QCOMPARE(block.value("trigger").toInt(), 40);
    const QJsonObject sub = mqtt.value("subscribe").toArray().at(0).toObject();
    QCOMPARE(sub.value("qos").toInt(), 2);
    QCOMPARE(sub.value("parseFormat").toInt(), 3);
    QCOMPARE(sub.value("blocks").toArray().at(0).toInt(), 40);

    if (format == 17) {
        // isNull() is true only for an explicit JSON null, not for an absent key, so the decoder
        // has to name the section even for format 17.
        QVERIFY(sections.value("timesync").isNull());
        return;
    }
    const QJsonObject timeSync = sections.value("timesync").toObject();
    // The values 30 and 1 are not set in this test; they come with the project.
    QCOMPARE(timeSync.value("sync").toInt(), 30);
    QCOMPARE(timeSync.value("remote").toInt(), 1);
    const QJsonObject ntp = timeSync.value("sources").toArray().at(0).toObject();
    QCOMPARE(ntp.value("ip").toString(), QStringLiteral("10.0.0.1"));
    QCOMPARE(ntp.value("status").toInt(), 5);
    QCOMPARE(ntp.value("busy").toInt(), 40);
    // The source row names no trigger block, so it must read as none.
    QCOMPARE(ntp.value("trigger").toInt(), 0xFFFF);
}

void TestIotSections::missingBlocksAreReported_data()
{
    // Uses the same two formats, 18 and 17.
    decoded_data();
}

// Cells naming no block build as no block, and Build says which: table, row, number.
void TestIotSections::missingBlocksAreReported()
{
    QFETCH(int, format);
    IotProject project;
    ProjectDataTree *tree = project.tree();
    QStringList output;
    // Connected before the build so that no line is missed. The lines are kept in order of
    // arrival, which the comparison by index relies on.
    connect(project.core.get(), &LumaflwProjectCore::outputLine, this,
            [&output](const QString &line) { output.append(line); });

    pTimeSyncTableRow_t source;
    source.serverIp = QStringLiteral("10.0.0.1");
    source.statusBlockNo = 5;
    source.busyBlockNo = 0xFFFF;
    source.manualTrigBlockNo = 0xFFFF;
    tree->timeSyncTable->addRow(source);
    // The same struct is added again with one number changed. The first row is valid and must
    // cause no warning, so the message has to name row 2, counted from 1.
    source.busyBlockNo = 77;
    tree->timeSyncTable->addRow(source);

    pREST_ServerObjectRow_t server;
    server.rootUrl = QStringLiteral("https://api.example.org");
    tree->restTable->addServerRow(server);
    pREST_QueryObjectRow_t query;
    query.rsrv_id = 1;
    query.trigBlockNumber = 40;
    query.statusBlockNumber = 0xFFFF;
    tree->restTable->addQueryRow(query);
    // Again only the second row is wrong: 78 matches no block, while the trigger 40 it keeps does.
    query.statusBlockNumber = 78;
    tree->restTable->addQueryRow(query);

    pMQTT_PubTopicObjectRow_t topic;
    topic.topicName = QStringLiteral("plant/level");
    topic.onChangeSendEnabBlockNumber = 79;
    topic.periodSendEnabBlockNumber = 0xFFFF;
    tree->mqttTable->addPubTopicRow(topic);
    pMQTT_PubMessageObjectRow_t published;
    published.pto_id = 1;
    published.blockNumber = 5;
    published.qualityBlockNumber = 0xFFFF;
    published.trigBlockNumber = 0xFFFF;
    tree->mqttTable->addPubMessageRow(published);
    published.trigBlockNumber = 80;
    tree->mqttTable->addPubMessageRow(published);
    pMQTT_SubTopicObjectRow_t subscribed;
    subscribed.topicName = QStringLiteral("plant/cmd");
    tree->mqttTable->addSubTopicRow(subscribed);
    tree->mqttTable->addSubMessageRow({0, 1, 81});

    const QByteArray image = project.image(format);
    QVERIFY(!image.isEmpty());
    // The order is that of the build's messages, MQTT, then REST, then time sync, and not the
    // order in which the rows were added above.
    QStringList expected{
        QStringLiteral("MQTT Table, publish topics, row 1: no block has the number 79; it is built as no block."),
        QStringLiteral("MQTT Table, blocks of publish topic \"plant/level\", row 2: no block has the number 80; "
                       "it is built as no block."),
        QStringLiteral("MQTT Table, blocks of subscribe topic \"plant/cmd\", row 1: no block has the number 81; "
                       "it is built as no block."),
        QStringLiteral("REST Table, queries of server \"https://api.example.org\", row 2: no block has the number 78; "
                       "it is built as no block."),
    };
    if (format == 18) // format 17 has no time-sync section
        expected << QStringLiteral("Time Sync Source Table, row 2: no block has the number 77; it is built as no block.");
    QStringList warnings;
    for (const QString &line : qAsConst(output))
        if (line.contains(QLatin1String("no block has")))
            warnings << line;
    // Checked before the loop, where at(i) would run past the end if there were fewer warnings
    // than expected.
    QCOMPARE(warnings.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(warnings.at(i).contains(expected.at(i).toHtmlEscaped()), qPrintable(warnings.at(i)));
    // The closing line shows that an unknown block is only a warning and does not stop the build.
    QVERIFY(output.last().contains(QLatin1String("Output created at: ")));

    // Built as no block.
    const QJsonObject sections = decode(image);
    const QJsonObject pub = sections.value("mqtt").toObject().value("publish").toArray().at(0).toObject();
    QCOMPARE(pub.value("onChange").toInt(), 0xFFFF);
    // The valid block 5 of the same topic must stay untouched by the replacement of its
    // neighbours.
    QCOMPARE(pub.value("blocks").toArray().at(0).toObject().value("block").toInt(), 5);
    QCOMPARE(pub.value("blocks").toArray().at(1).toObject().value("trigger").toInt(), 0xFFFF);
    const QJsonObject sub = sections.value("mqtt").toObject().value("subscribe").toArray().at(0).toObject();
    QCOMPARE(sub.value("blocks").toArray().at(0).toInt(), 0xFFFF);
    const QJsonArray queries = sections.value("rest").toArray().at(0).toObject().value("queries").toArray();
    // Index 1 is the second query, whose 78 has become 0xFFFF.
    QCOMPARE(queries.at(1).toObject().value("status").toInt(), 0xFFFF);
    if (format == 18)
        QCOMPARE(sections.value("timesync").toObject().value("sources").toArray().at(1).toObject().value("busy").toInt(),
                 0xFFFF);

    // A build with the tables unchanged says the same again, once.
    output.clear();
    QVERIFY(!project.image(format).isEmpty());
    QCOMPARE(output.filter(QStringLiteral("no block has")).size(), expected.size());
}

QTEST_MAIN(TestIotSections)
#include "tst_iot_sections.moc"
