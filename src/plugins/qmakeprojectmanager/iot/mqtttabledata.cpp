/*
 * Keeps publish topics, subscribe topics and the blocks linked to each in four tables, and packs
 * them into an image section. The schema tells the base class ModelTableSet the columns, widths
 * and captions; the add and update methods turn a row struct into a value list and leave the work
 * to the base class. writeSection reads the item models, not the structs, and joins block rows to
 * topics by topic id. Column order is therefore shared by the schema, the value lists and the
 * column numbers in writeSection, and has to change in all of them together.
 */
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

// The values follow the schema's column list from its second entry on, because the id is passed
// separately: topicName is model column 1 and isLwt column 7. The row's publishedBlocks are left
// out, so they have to be added as rows of their own.
QVariantList values(const pMQTT_PubTopicObjectRow_t &row)
{
    return {row.topicName, int(row.qos), int(row.retain), int(row.payloadtype), int(row.onChangeSendEnabBlockNumber),
            int(row.periodSendEnabBlockNumber), int(row.isLwt)};
}

QVariantList values(const pMQTT_SubTopicObjectRow_t &row)
{
    return {row.topicName, int(row.qos), int(row.parseFormat)};
}

// The packed byte goes in twice: split into the periodic and onChangeMode columns, and whole at
// the end for the stored object_properties. A byte of 130 gives 1, 2 and 130. The link to the
// topic, pto_id, comes first and so lands in model column 1.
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
    // The table kinds serve as positions in the schema, so the order of its entries, of the kinds
    // and of the names below has to agree.
    for (int kind : {MqttTableData::PubTopics, MqttTableData::SubTopics})
        schema[kind].latin1TextBytes.insert(QStringLiteral("topicName"), MqttTableData::TopicFieldSize);
    const char *const tables[] = {"publish topics", "subscribe topics", "publish blocks", "subscribe blocks"};
    for (int kind = 0; kind < schema.size(); ++kind)
        schema[kind].caption = QStringLiteral("MQTT Table, %1").arg(QLatin1String(tables[kind]));
    // The widths the records keep the numbers in.
    schema[MqttTableData::PubTopics].unsignedBits =
        ModelTableSet::unsignedWidths({{2, {"qos"}}, {1, {"retain"}}, {8, {"payloadtype", "isLwt"}}});
    // Two bits and six bits fill the one byte written for a subscribe topic, so the largest parse
    // format that fits is 63.
    schema[MqttTableData::SubTopics].unsignedBits = ModelTableSet::unsignedWidths({{2, {"qos"}}, {6, {"parseFormat"}}});
    // One caption for each model column, the id first. QT_TRANSLATE_NOOP only marks the text for
    // the translators under the context "TableColumns"; the strings held here stay untranslated.
    schema[MqttTableData::PubTopics].captions = QStringList{
        QT_TRANSLATE_NOOP("TableColumns", "ptoID"), QT_TRANSLATE_NOOP("TableColumns", "Topic Name"),
        QT_TRANSLATE_NOOP("TableColumns", "QoS"), QT_TRANSLATE_NOOP("TableColumns", "Retain"),
        QT_TRANSLATE_NOOP("TableColumns", "Payload Type"), QT_TRANSLATE_NOOP("TableColumns", "OnChange Send Enable Block"),
        QT_TRANSLATE_NOOP("TableColumns", "Periodic Send Enable Block"),
        QT_TRANSLATE_NOOP("TableColumns", "Is Last Will Topic")};
    schema[MqttTableData::SubTopics].captions =
        QStringList{QT_TRANSLATE_NOOP("TableColumns", "stoID"), QT_TRANSLATE_NOOP("TableColumns", "Topic Name"),
                    QT_TRANSLATE_NOOP("TableColumns", "QoS"), QT_TRANSLATE_NOOP("TableColumns", "ParseFormat")};
    // Eight captions for eight model columns. object_properties gets none, as it is stored beside
    // the columns and shown only through "Send Periodically" and "Send On Change".
    schema[MqttTableData::PubMessages].captions = QStringList{
        QT_TRANSLATE_NOOP("TableColumns", "pmoID"), QT_TRANSLATE_NOOP("TableColumns", "ptoID"),
        QT_TRANSLATE_NOOP("TableColumns", "Line Label"), QT_TRANSLATE_NOOP("TableColumns", "QBlock Line Label"),
        QT_TRANSLATE_NOOP("TableColumns", "TrgBlock Line Label"), QT_TRANSLATE_NOOP("TableColumns", "Send Periodically"),
        QT_TRANSLATE_NOOP("TableColumns", "Send On Change"), QT_TRANSLATE_NOOP("TableColumns", "Change Values")};
    schema[MqttTableData::SubMessages].captions =
        QStringList{QT_TRANSLATE_NOOP("TableColumns", "smoID"), QT_TRANSLATE_NOOP("TableColumns", "stoID"),
                    QT_TRANSLATE_NOOP("TableColumns", "Line Label")};
    return schema;
}

} // namespace

// Entries are filled by position, so an empty {} holds the place of a member that is not set. In
// mqtt_pubmessages the columns periodic and onChangeMode are missing from the CREATE statement:
// they are parts of object_properties, shifted by 7 with mask 1 and by 0 with mask 3, the same
// split values() makes.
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

// The tree is kept in m_tree as well, because writeSection looks up block cells in it.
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
    // Table first, then column. A column added to a CREATE statement also needs an entry here,
    // since that statement does nothing for a table that already exists.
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
    // The id in the row is not used, unlike in addPubTopicRowWithIdtoDatabase, which passes it on.
    return insertRow(PubTopics, values(row));
}
bool MqttTableData::addPubTopicRowWithId(const pMQTT_PubTopicObjectRow_t &row, int id)
{
    // The id argument counts and row.pto_id is ignored. addRow answers -1 on failure, which
    // becomes false here.
    return addRow(PubTopics, values(row), id) != -1;
}
int MqttTableData::addPubTopicRowWithIdtoDatabase(const pMQTT_PubTopicObjectRow_t &row)
{
    return insertRow(PubTopics, values(row), row.pto_id);
}
void MqttTableData::addPubTopicRowtoModel(const pMQTT_PubTopicObjectRow_t &row)
{
    // The model needs an id to append under, so row.pto_id must already hold the one the row has
    // in the database.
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
    // Takes the id from the row itself, while addSubTopicRowWithId takes it as an argument.
    return insertRow(SubTopics, values(row), row.sto_id);
}
void MqttTableData::addSubTopicRowtoModel(const pMQTT_SubTopicObjectRow_t &row)
{
    appendModelRow(SubTopics, row.sto_id, values(row));
}

void MqttTableData::addPubMessageRow(const pMQTT_PubMessageObjectRow_t &row)
{
    // pmo_id is ignored, but pto_id is stored with the values. It must name an existing topic for
    // the block to reach the image section.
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
    // As with published blocks, smo_id is ignored and sto_id is stored as the link to the topic.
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
    // Turns the yes or no of the base class into the row's id or -1.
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
    // pto_id is among the values, so an update can also move the block to another topic.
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
    // Finds the row by smo_id; a changed sto_id moves the block to another subscribe topic.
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

void MqttTableData::writeSection(SectionWriter &w)
{
    // Reads a model cell as a number; the column is counted with the id as 0.
    const auto number = [this](int kind, int row, int column) { return cell(kind, row, column); };
    // The block rows of each topic, in model order, found in one pass.
    const auto rowsByTopic = [this](int kind) {
        // Column 1 of both block tables is the topic id. Block rows with the topics 5, 7, 5 give
        // 5: [0, 2] and 7: [1], so each topic finds its rows without another search through the
        // model.
        QHash<qint64, QVector<int>> rows;
        for (int b = 0; b < model(kind)->rowCount(); ++b)
            rows[cell(kind, b, 1)].append(b);
        return rows;
    };
    const QHash<qint64, QVector<int>> publishedRows = rowsByTopic(PubMessages);
    const QHash<qint64, QVector<int>> subscribedRows = rowsByTopic(SubMessages);
    // A block cell, reported when its number names no block.
    const auto block = [this, &w](int kind, int row, int column, const QString &table, int shownRow) {
        // A block takes two bytes. The table name and shownRow, which counts from 1, tell the
        // reader of a report where the cell is.
        w.appendBlock(BlockCells::blockNumber(model(kind)->item(row, column), m_tree, table, shownRow), 2,
                      storedColumn(kind, column));
    };
    // Only a topic with blocks is written.
    const auto written = [](const QHash<qint64, QVector<int>> &rows, qint64 topic) { return !rows.value(topic).isEmpty(); };

    // Marker and both counts are written in any case: with no linked blocks the section is these
    // four bytes and two counts of zero, eight bytes in all.
    w.appendFixed(QByteArray("\x11\xEE\x22\xFF", 4), "section marker");
    int publishCount = 0;
    // The count stands before the records, so it needs a pass of its own. Its test has to match
    // the one that skips topics in the loop below, or the count would disagree with the records
    // that follow.
    for (int r = 0; r < model(PubTopics)->rowCount(); ++r)
        publishCount += written(publishedRows, number(PubTopics, r, 0));
    w.appendCount(publishCount, 2, tr("MQTT Table: publish topics with blocks"));
    const QString topicTable = caption(PubTopics);
    const QString topicCells = tr("MQTT Table, publish topics");
    for (int r = 0; r < model(PubTopics)->rowCount(); ++r) {
        const qint64 id = number(PubTopics, r, 0);
        const QVector<int> blocks = publishedRows.value(id);
        if (blocks.isEmpty())
            continue;
        const QString name = cellText(PubTopics, r, 1);
        // Set before the row's values are appended, so that they are tied to this topic; the block
        // loop sets it again for each block row.
        w.setRow(topicTable, id);
        w.appendText(name, TopicFieldSize, TextCode::Latin1, storedColumn(PubTopics, 1));
        // QoS takes bits 0 and 1, retain bit 7, and appendPacked then writes the byte: QoS 2 with
        // retain gives 0x82. Bits 2 to 6 stay 0.
        w.packBits(number(PubTopics, r, 2), 2, 0, storedColumn(PubTopics, 2));
        w.packBits(number(PubTopics, r, 3), 1, 7, storedColumn(PubTopics, 3));
        w.appendPacked(1);
        w.appendNumber(number(PubTopics, r, 4), 1, storedColumn(PubTopics, 4));
        // The number of block records sits in the middle of the topic's header, ahead of the two
        // enable blocks, and the records themselves follow only after the padding.
        w.appendCount(blocks.size(), 2, tr("MQTT Table, publish topic \"%1\": blocks").arg(name));
        block(PubTopics, r, 5, topicCells, r + 1);
        block(PubTopics, r, 6, topicCells, r + 1);
        w.appendNumber(number(PubTopics, r, 7), 1, storedColumn(PubTopics, 7));
        // Stands for the three reserved bytes of the row struct. With a name field of 64 bytes the
        // topic header comes to 64 + 1 + 1 + 2 + 2 + 2 + 1 + 3 = 76 bytes.
        w.appendZeros(3);
        const QString blockTable = tr("MQTT Table, blocks of publish topic \"%1\"").arg(name);
        // Counts the blocks within this topic, for messages; b is the row in the model that holds
        // the blocks of all topics.
        int shown = 0;
        for (int b : blocks) {
            ++shown;
            w.setRow(caption(PubMessages), number(PubMessages, b, 0));
            block(PubMessages, b, 2, blockTable, shown);
            // The stored byte whole: the bits its two columns show, and no other.
            const qint64 properties = storedBits(PubMessages, b, QStringLiteral("object_properties"));
            // The two columns cover bits 0, 1 and 7, a mask of 0x83. A stored 130 passes; 4 is
            // refused for bit 2, and 256 for not fitting a byte.
            const quint64 used = bitFieldMask(PubMessages, QStringLiteral("object_properties"));
            if (properties < 0 || properties > 0xFF || (quint64(properties) & ~used))
                w.refuse(StoredColumn{storedColumn(PubMessages, 5).table, storedColumn(PubMessages, 5).column,
                                      tr("%1 and %2").arg(columnCaption(PubMessages, 5), columnCaption(PubMessages, 6))},
                         tr("the stored properties %1 hold bits beyond bit 7 (send periodically) and bits 0 and 1 "
                            "(send on change).")
                             .arg(properties));
            // The byte written is put together from the two columns; the stored number above
            // serves only for the check. Mode 2 with periodic sending gives 0x82.
            w.packBits(number(PubMessages, b, 6), 2, 0, storedColumn(PubMessages, 6), 0);
            w.packBits(number(PubMessages, b, 5), 1, 7, storedColumn(PubMessages, 5), 7);
            w.appendPacked(1);
            // The value as stored, not as the six-digit text shows it.
            w.appendReal(cellReal(PubMessages, b, 7), storedColumn(PubMessages, 7));
            // Quality and trigger block follow the change value, although their columns come
            // before it in the model. This is the field order of the section, not of the table.
            block(PubMessages, b, 3, blockTable, shown);
            block(PubMessages, b, 4, blockTable, shown);
        }
    }
    // Subscribe topics follow the same pattern: a counting pass, then one record for each topic
    // that has blocks.
    int subscribeCount = 0;
    for (int r = 0; r < model(SubTopics)->rowCount(); ++r)
        subscribeCount += written(subscribedRows, number(SubTopics, r, 0));
    w.appendCount(subscribeCount, 2, tr("MQTT Table: subscribe topics with blocks"));
    for (int r = 0; r < model(SubTopics)->rowCount(); ++r) {
        const qint64 id = number(SubTopics, r, 0);
        const QVector<int> blocks = subscribedRows.value(id);
        if (blocks.isEmpty())
            continue;
        const QString name = cellText(SubTopics, r, 1);
        w.setRow(caption(SubTopics), id);
        w.appendText(name, TopicFieldSize, TextCode::Latin1, storedColumn(SubTopics, 1));
        w.packBits(number(SubTopics, r, 2), 2, 0, storedColumn(SubTopics, 2));
        // The parse format sits above QoS in bits 2 to 7: QoS 1 with format 3 gives 1 + 12 = 13.
        w.packBits(number(SubTopics, r, 3), 6, 2, storedColumn(SubTopics, 3));
        w.appendPacked(1);
        w.appendCount(blocks.size(), 2, tr("MQTT Table, subscribe topic \"%1\": blocks").arg(name));
        const QString blockTable = tr("MQTT Table, blocks of subscribe topic \"%1\"").arg(name);
        int shown = 0;
        for (int b : blocks) {
            w.setRow(caption(SubMessages), number(SubMessages, b, 0));
            // A subscribed block is nothing but its two-byte number, with no properties or value
            // after it.
            block(SubMessages, b, 2, blockTable, ++shown);
        }
    }
}

QByteArray MqttTableData::toByteArray()
{
    // A new writer for each call, so the section is rebuilt from the current models and m_section
    // keeps the latest result.
    SectionWriter w;
    writeSection(w);
    m_section = w.take();
    return m_section;
}

QStringList MqttTableData::sectionLimitErrors() const
{
    // The largest number that fits the two-byte counts of writeSection, 65535.
    constexpr int Limit = 0xFFFF;
    QStringList errors;
    const auto check = [&errors](const QStandardItemModel *topics, const QStandardItemModel *blocks,
                                 const QString &kind) {
        // Counts the blocks of each topic id in one pass. A topic without blocks is not in the
        // hash and reads as 0.
        QHash<qint64, int> perTopic;
        for (int b = 0; b < blocks->rowCount(); ++b)
            ++perTopic[cellNumber(blocks->item(b, 1)->text())];
        int withBlocks = 0;
        for (int t = 0; t < topics->rowCount(); ++t) {
            const int count = perTopic.value(cellNumber(topics->item(t, 0)->text()));
            // Only topics with blocks count towards the limit, as only those are written: 70000
            // topics of which 10 have blocks are accepted.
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
    // The two kinds are checked apart, because each has a count of its own in the section.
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
            // Looser than the test in writeSection: topics without blocks bring about a section,
            // but no record of their own in it.
            return table.pubTopicTableModel()->rowCount() > 0 || table.subTopicTableModel()->rowCount() > 0;
        },
        [](MqttTableData &table, BlockNoManager *, SectionWriter &writer) { table.writeSection(writer); });
}
