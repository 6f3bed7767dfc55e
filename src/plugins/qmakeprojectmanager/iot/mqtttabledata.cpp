#include "iot/mqtttabledata.h"

#include "database/blockcells.h"
#include "records/latin1text.h"

#include "compiler/tablesection.h"
#include "database/sectionwriter.h"
#include "model/projectdatatree.h"

#include <QHash>
#include <QStandardItemModel>
#include <QVector>

namespace {

QVariantList values(const pMQTT_PubTopicObjectRow_t &row)
{
    return {row.topicName, int(row.qos), int(row.retain), int(row.payloadtype), int(row.onChangeSendEnabBlockNumber),
            int(row.periodSendEnabBlockNumber), int(row.isLwt)};
}

QVariantList values(const pMQTT_SubTopicObjectRow_t &row)
{
    return {row.topicName, int(row.qos), int(row.parseFormat)};
}

QVariantList values(const pMQTT_PubMessageObjectRow_t &row)
{
    // The change value goes in as the float it is, not rounded to six digits.
    return {row.pto_id, int(row.blockNumber), int(row.qualityBlockNumber), int(row.trigBlockNumber),
            (row.object_properties >> 7) & 1, row.object_properties & 3, double(row.changeValues),
            int(row.object_properties)};
}

QVariantList values(const pMQTT_SubMessageObjectRow_t &row)
{
    return {row.sto_id, int(row.blockNumber)};
}

// A topic name is kept in a field of its record, one byte a character.
ModelTableSet::Schema withTopicFields(ModelTableSet::Schema schema)
{
    for (int kind : {MqttTableData::PubTopics, MqttTableData::SubTopics})
        schema[kind].latin1TextBytes.insert(QStringLiteral("topicName"), MqttTableData::TopicFieldSize);
    const char *const tables[] = {"publish topics", "subscribe topics", "publish blocks", "subscribe blocks"};
    for (int kind = 0; kind < schema.size(); ++kind)
        schema[kind].caption = QStringLiteral("MQTT Table, %1").arg(QLatin1String(tables[kind]));
    // The widths the records keep the numbers in.
    schema[MqttTableData::PubTopics].unsignedBits =
        ModelTableSet::unsignedWidths({{2, {"qos"}}, {1, {"retain"}}, {8, {"payloadtype", "isLwt"}}});
    schema[MqttTableData::SubTopics].unsignedBits = ModelTableSet::unsignedWidths({{2, {"qos"}}, {6, {"parseFormat"}}});
    return schema;
}

} // namespace

const ModelTableSet::Schema MqttTableData::TableSchema = withTopicFields({
    {QStringLiteral("mqtt_pubtopics"), QStringLiteral("pto_id"),
     QStringLiteral("CREATE TABLE `mqtt_pubtopics` ('pto_id'    INTEGER PRIMARY KEY, `topicName`        TEXT, `qos`             "
                    "INTEGER, `retain`          INTEGER,`payloadtype`     INTEGER, `onChangeSendEnabBlockNumber`   INTEGER, "
                    "`periodSendEnabBlockNumber`     INTEGER,`isLwt`           INTEGER)"),
     {QStringLiteral("pto_id"), QStringLiteral("topicName"), QStringLiteral("qos"), QStringLiteral("retain"), QStringLiteral("payloadtype"), QStringLiteral("onChangeSendEnabBlockNumber"), QStringLiteral("periodSendEnabBlockNumber"), QStringLiteral("isLwt")},
     {},
     {QStringLiteral("topicName")},
     {},
     {},
     {QStringLiteral("onChangeSendEnabBlockNumber"), QStringLiteral("periodSendEnabBlockNumber")}},
    {QStringLiteral("mqtt_subtopics"), QStringLiteral("sto_id"),
     QStringLiteral("CREATE TABLE `mqtt_subtopics` ('sto_id'    INTEGER PRIMARY KEY, `topicName`        TEXT, `qos`              "
                    "INTEGER,`parseFormat`      INTEGER)"),
     {QStringLiteral("sto_id"), QStringLiteral("topicName"), QStringLiteral("qos"), QStringLiteral("parseFormat")},
     {},
     {QStringLiteral("topicName")},
     {1},
     {},
     {},
     {},
     false,
     true},
    {QStringLiteral("mqtt_pubmessages"), QStringLiteral("pmo_id"),
     QStringLiteral("CREATE TABLE `mqtt_pubmessages` ('pmo_id'          INTEGER PRIMARY KEY, `pto_id`          INTEGER, "
                    "`blockNumber`     INTEGER, `qualityBlockNumber`  INTEGER, `trigBlockNumber`     INTEGER, "
                    "`object_properties`   INTEGER, `changeValues`      REAL)"),
     {QStringLiteral("pmo_id"), QStringLiteral("pto_id"), QStringLiteral("blockNumber"),
      QStringLiteral("qualityBlockNumber"), QStringLiteral("trigBlockNumber"), QStringLiteral("periodic"),
      QStringLiteral("onChangeMode"), QStringLiteral("changeValues")},
     {QStringLiteral("object_properties")},
     {},
     {},
     {},
     {QStringLiteral("blockNumber"), QStringLiteral("qualityBlockNumber"), QStringLiteral("trigBlockNumber")},
     {QStringLiteral("changeValues")},
     false,
     false,
     {{QStringLiteral("periodic"), {QStringLiteral("object_properties"), 7, 1}},
      {QStringLiteral("onChangeMode"), {QStringLiteral("object_properties"), 0, 3}}}},
    {QStringLiteral("mqtt_submessages"), QStringLiteral("smo_id"),
     QStringLiteral("CREATE TABLE `mqtt_submessages` ('smo_id'          INTEGER PRIMARY KEY, `sto_id`          INTEGER, "
                    "`blockNumber`     INTEGER)"),
     {QStringLiteral("smo_id"), QStringLiteral("sto_id"), QStringLiteral("blockNumber")},
     {},
     {},
     {},
     {},
     {QStringLiteral("blockNumber")}},
});

MqttTableData::MqttTableData(SqliteConnector *connector, ProjectDataTree *tree)
    : ModelTableSet(TableSchema, connector, tree)
    , m_tree(tree)
{
    setBlockTree(tree);
}

void MqttTableData::verifyTables()
{
    // Missing tables are created first, then older tables get their newer columns.
    ModelTableSet::verifyTables();
    const QPair<const char *, const char *> columns[] = {
        {"mqtt_subtopics", "parseFormat"},
        {"mqtt_pubmessages", "qualityBlockNumber"},
        {"mqtt_pubmessages", "trigBlockNumber"},
        {"mqtt_pubtopics", "onChangeSendEnabBlockNumber"},
        {"mqtt_pubtopics", "periodSendEnabBlockNumber"},
        {"mqtt_pubtopics", "isLwt"},
    };
    for (const auto &column : columns)
        checkIfColumnExists(QLatin1String(column.first), QLatin1String(column.second), QStringLiteral("INTEGER"), true);
}

// ---- adding ----

void MqttTableData::addPubTopicRow(const pMQTT_PubTopicObjectRow_t &row)
{
    addRow(PubTopics, values(row));
}
int MqttTableData::addPubTopicRowtoDatabase(const pMQTT_PubTopicObjectRow_t &row)
{
    return insertRow(PubTopics, values(row));
}
bool MqttTableData::addPubTopicRowWithId(const pMQTT_PubTopicObjectRow_t &row, int id)
{
    return addRow(PubTopics, values(row), id) != -1;
}
int MqttTableData::addPubTopicRowWithIdtoDatabase(const pMQTT_PubTopicObjectRow_t &row)
{
    return insertRow(PubTopics, values(row), row.pto_id);
}
void MqttTableData::addPubTopicRowtoModel(const pMQTT_PubTopicObjectRow_t &row)
{
    appendModelRow(PubTopics, row.pto_id, values(row));
}

void MqttTableData::addSubTopicRow(const pMQTT_SubTopicObjectRow_t &row)
{
    addRow(SubTopics, values(row));
}
bool MqttTableData::addSubTopicRowWithId(const pMQTT_SubTopicObjectRow_t &row, int id)
{
    return addRow(SubTopics, values(row), id) != -1;
}
int MqttTableData::addSubTopicRowWithIdtoDatabase(const pMQTT_SubTopicObjectRow_t &row)
{
    return insertRow(SubTopics, values(row), row.sto_id);
}
void MqttTableData::addSubTopicRowtoModel(const pMQTT_SubTopicObjectRow_t &row)
{
    appendModelRow(SubTopics, row.sto_id, values(row));
}

void MqttTableData::addPubMessageRow(const pMQTT_PubMessageObjectRow_t &row)
{
    addRow(PubMessages, values(row));
}
int MqttTableData::addPubMessageRowtoDatabase(const pMQTT_PubMessageObjectRow_t &row)
{
    return insertRow(PubMessages, values(row));
}
bool MqttTableData::addPubMessageRowWithId(const pMQTT_PubMessageObjectRow_t &row, int id)
{
    return addRow(PubMessages, values(row), id) != -1;
}
int MqttTableData::addPubMessageRowWithIdtoDatabase(const pMQTT_PubMessageObjectRow_t &row)
{
    return insertRow(PubMessages, values(row), row.pmo_id);
}
void MqttTableData::addPubMessageRowtoModel(const pMQTT_PubMessageObjectRow_t &row)
{
    appendModelRow(PubMessages, row.pmo_id, values(row));
}

void MqttTableData::addSubMessageRow(const pMQTT_SubMessageObjectRow_t &row)
{
    addRow(SubMessages, values(row));
}
bool MqttTableData::addSubMessageRowWithId(const pMQTT_SubMessageObjectRow_t &row, int id)
{
    return addRow(SubMessages, values(row), id) != -1;
}
void MqttTableData::addSubMessageRowtoModel(const pMQTT_SubMessageObjectRow_t &row)
{
    appendModelRow(SubMessages, row.smo_id, values(row));
}

// ---- updating: the model follows only when the database took the change ----

void MqttTableData::updatePubTopicRow(const pMQTT_PubTopicObjectRow_t &row)
{
    updateRow(PubTopics, row.pto_id, values(row));
}
int MqttTableData::updatePubTopicRowto_Database(const pMQTT_PubTopicObjectRow_t &row)
{
    return updateDatabaseRow(PubTopics, row.pto_id, values(row)) ? row.pto_id : -1;
}
void MqttTableData::updatePubTopicModel(const pMQTT_PubTopicObjectRow_t &row)
{
    updateModelRow(PubTopics, row.pto_id, values(row));
}

void MqttTableData::updateSubTopicRow(const pMQTT_SubTopicObjectRow_t &row)
{
    updateRow(SubTopics, row.sto_id, values(row));
}
int MqttTableData::updateSubTopicRowto_Database(const pMQTT_SubTopicObjectRow_t &row)
{
    return updateDatabaseRow(SubTopics, row.sto_id, values(row)) ? row.sto_id : -1;
}
void MqttTableData::updateSubTopicModel(const pMQTT_SubTopicObjectRow_t &row)
{
    updateModelRow(SubTopics, row.sto_id, values(row));
}

void MqttTableData::updatePubMessageRow(const pMQTT_PubMessageObjectRow_t &row)
{
    updateRow(PubMessages, row.pmo_id, values(row));
}
int MqttTableData::updatePubMessageRowto_Database(const pMQTT_PubMessageObjectRow_t &row)
{
    return updateDatabaseRow(PubMessages, row.pmo_id, values(row)) ? row.pmo_id : -1;
}
void MqttTableData::updatePubMessageModel(const pMQTT_PubMessageObjectRow_t &row)
{
    updateModelRow(PubMessages, row.pmo_id, values(row));
}

void MqttTableData::updateSubMessageRow(const pMQTT_SubMessageObjectRow_t &row)
{
    updateRow(SubMessages, row.smo_id, values(row));
}
int MqttTableData::updateSubMessageRowto_Database(const pMQTT_SubMessageObjectRow_t &row)
{
    return updateDatabaseRow(SubMessages, row.smo_id, values(row)) ? row.smo_id : -1;
}
void MqttTableData::updateSubMessageModel(const pMQTT_SubMessageObjectRow_t &row)
{
    updateModelRow(SubMessages, row.smo_id, values(row));
}

// ---- the image section ----

QByteArray pMQTT_PubTopicObjectRow_t::toByteArray() const
{
    if (publishedBlocks.isEmpty())
        return QByteArray();
    SectionWriter w;
    w.appendBytes(latin1Field(topicName, MqttTableData::TopicFieldSize));
    w.appendU8(qosRetainByte());
    w.appendU8(payloadtype);
    w.appendU16(quint16(publishedBlocks.size()));
    w.appendU16(onChangeSendEnabBlockNumber);
    w.appendU16(periodSendEnabBlockNumber);
    w.appendU8(isLwt);
    w.appendBytes(QByteArray(reinterpret_cast<const char *>(reserved), 3));
    for (const pMQTT_PubMessageObjectRow_t &block : publishedBlocks) {
        w.appendU16(block.blockNumber);
        w.appendU8(block.object_properties);
        w.appendFloat(block.changeValues);
        w.appendU16(block.qualityBlockNumber);
        w.appendU16(block.trigBlockNumber);
    }
    return w.take();
}

QByteArray pMQTT_SubTopicObjectRow_t::toByteArray() const
{
    if (subscribedBlocks.isEmpty())
        return QByteArray();
    SectionWriter w;
    w.appendBytes(latin1Field(topicName, MqttTableData::TopicFieldSize));
    w.appendU8(quint8((qos & 3) | (parseFormat << 2)));
    w.appendU16(quint16(subscribedBlocks.size()));
    for (const pMQTT_SubMessageObjectRow_t &block : subscribedBlocks)
        w.appendU16(block.blockNumber);
    return w.take();
}

QByteArray MqttTableData::toByteArray()
{
    const auto cell = [](const QStandardItemModel *model, int row, int column) { return model->item(row, column); };
    const auto number = [&cell](const QStandardItemModel *model, int row, int column) {
        return cellNumber(cell(model, row, column)->text());
    };
    // The block rows of each topic, in model order, found in one pass.
    const auto rowsByTopic = [&number](const QStandardItemModel *blocks) {
        QHash<qint64, QVector<int>> rows;
        for (int b = 0; b < blocks->rowCount(); ++b)
            rows[number(blocks, b, 1)].append(b);
        return rows;
    };
    const QHash<qint64, QVector<int>> publishedRows = rowsByTopic(model(PubMessages));
    const QHash<qint64, QVector<int>> subscribedRows = rowsByTopic(model(SubMessages));
    // A block cell, reported when its number names no block.
    const auto blockOf = [this](const QStandardItemModel *model, int row, int column, const QString &table, int shownRow) {
        return BlockCells::blockNumber(model->item(row, column), m_tree, table, shownRow);
    };
    QByteArray publish;
    quint16 publishCount = 0;
    const QString topicTable = tr("MQTT Table, publish topics");
    for (int r = 0; r < model(PubTopics)->rowCount(); ++r) {
        pMQTT_PubTopicObjectRow_t topic;
        topic.pto_id = int(number(model(PubTopics), r, 0));
        topic.topicName = cell(model(PubTopics), r, 1)->text();
        topic.qos = quint8(number(model(PubTopics), r, 2) & 3);
        topic.retain = quint8(number(model(PubTopics), r, 3) & 1);
        topic.payloadtype = quint8(number(model(PubTopics), r, 4));
        topic.onChangeSendEnabBlockNumber = blockOf(model(PubTopics), r, 5, topicTable, r + 1);
        topic.periodSendEnabBlockNumber = blockOf(model(PubTopics), r, 6, topicTable, r + 1);
        topic.isLwt = quint8(number(model(PubTopics), r, 7));
        const QString blockTable = tr("MQTT Table, blocks of publish topic \"%1\"").arg(topic.topicName);
        int shown = 0;
        for (int b : publishedRows.value(topic.pto_id)) {
            ++shown;
            pMQTT_PubMessageObjectRow_t block;
            block.blockNumber = blockOf(model(PubMessages), b, 2, blockTable, shown);
            block.qualityBlockNumber = blockOf(model(PubMessages), b, 3, blockTable, shown);
            block.trigBlockNumber = blockOf(model(PubMessages), b, 4, blockTable, shown);
            block.object_properties = quint8(number(model(PubMessages), b, 6) + number(model(PubMessages), b, 5) * 128);
            // The value as stored, not as the six-digit text shows it.
            const QVariant exact = cell(model(PubMessages), b, 7)->data(ChangeValueRole);
            block.changeValues = exact.isValid() ? exact.toFloat() : cell(model(PubMessages), b, 7)->text().toFloat();
            topic.publishedBlocks.append(block);
        }
        const QByteArray record = topic.toByteArray();
        if (!record.isEmpty()) {
            publish.append(record);
            ++publishCount;
        }
    }
    QByteArray subscribe;
    quint16 subscribeCount = 0;
    for (int r = 0; r < model(SubTopics)->rowCount(); ++r) {
        pMQTT_SubTopicObjectRow_t topic;
        topic.sto_id = int(number(model(SubTopics), r, 0));
        topic.topicName = cell(model(SubTopics), r, 1)->text();
        topic.qos = quint8(number(model(SubTopics), r, 2));
        topic.parseFormat = quint8(number(model(SubTopics), r, 3));
        const QString blockTable = tr("MQTT Table, blocks of subscribe topic \"%1\"").arg(topic.topicName);
        int shown = 0;
        for (int b : subscribedRows.value(topic.sto_id)) {
            pMQTT_SubMessageObjectRow_t block;
            block.blockNumber = blockOf(model(SubMessages), b, 2, blockTable, ++shown);
            topic.subscribedBlocks.append(block);
        }
        const QByteArray record = topic.toByteArray();
        if (!record.isEmpty()) {
            subscribe.append(record);
            ++subscribeCount;
        }
    }
    SectionWriter w;
    w.appendBytes(QByteArray("\x11\xEE\x22\xFF", 4));
    w.appendU16(publishCount);
    w.appendBytes(publish);
    w.appendU16(subscribeCount);
    w.appendBytes(subscribe);
    m_section = w.take();
    return m_section;
}

QStringList MqttTableData::sectionLimitErrors() const
{
    constexpr int Limit = 0xFFFF;
    QStringList errors;
    const auto check = [&errors](const QStandardItemModel *topics, const QStandardItemModel *blocks,
                                 const QString &kind) {
        QHash<qint64, int> perTopic;
        for (int b = 0; b < blocks->rowCount(); ++b)
            ++perTopic[cellNumber(blocks->item(b, 1)->text())];
        int withBlocks = 0;
        for (int t = 0; t < topics->rowCount(); ++t) {
            const int count = perTopic.value(cellNumber(topics->item(t, 0)->text()));
            withBlocks += count > 0;
            if (count > Limit)
                errors << tr("MQTT Table: the %1 topic \"%2\" has %3 blocks; at most %4 fit.")
                              .arg(kind, topics->item(t, 1)->text())
                              .arg(count)
                              .arg(Limit);
        }
        if (withBlocks > Limit)
            errors << tr("MQTT Table: %1 %2 topics have blocks; at most %3 fit.").arg(withBlocks).arg(kind).arg(Limit);
    };
    check(model(PubTopics), model(PubMessages), tr("publish"));
    check(model(SubTopics), model(SubMessages), tr("subscribe"));
    return errors;
}

void MqttTableData::registerImageSection()
{
    // Placed when there is a topic, with or without blocks.
    TableSection::registerCheckedBuilder<MqttTableData>(
        ImageSection::Mqtt, &ProjectDataTree::mqttTable,
        [](MqttTableData &table) {
            return table.pubTopicTableModel()->rowCount() > 0 || table.subTopicTableModel()->rowCount() > 0;
        },
        [](MqttTableData &table, BlockNoManager *) { return table.toByteArray(); });
}
