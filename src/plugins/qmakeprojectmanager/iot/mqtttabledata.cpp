#include "iot/mqtttabledata.h"

#include "database/blockcells.h"
#include "records/latin1text.h"

#include "compiler/tablesection.h"
#include "database/sectionwriter.h"
#include "model/projectdatatree.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QVector>


namespace {
struct TableSpec
{
    const char *name;
    const char *idColumn;
    const char *create;
};

const TableSpec Tables[] = {
    {"mqtt_pubtopics", "pto_id",
     "CREATE TABLE `mqtt_pubtopics` ('pto_id'    INTEGER PRIMARY KEY, `topicName`        TEXT, `qos`             "
     "INTEGER, `retain`          INTEGER,`payloadtype`     INTEGER, `onChangeSendEnabBlockNumber`   INTEGER, "
     "`periodSendEnabBlockNumber`     INTEGER,`isLwt`           INTEGER)"},
    {"mqtt_subtopics", "sto_id",
     "CREATE TABLE `mqtt_subtopics` ('sto_id'    INTEGER PRIMARY KEY, `topicName`        TEXT, `qos`              "
     "INTEGER,`parseFormat`      INTEGER)"},
    {"mqtt_pubmessages", "pmo_id",
     "CREATE TABLE `mqtt_pubmessages` ('pmo_id'          INTEGER PRIMARY KEY, `pto_id`          INTEGER, "
     "`blockNumber`     INTEGER, `qualityBlockNumber`  INTEGER, `trigBlockNumber`     INTEGER, "
     "`object_properties`   INTEGER, `changeValues`      REAL)"},
    {"mqtt_submessages", "smo_id",
     "CREATE TABLE `mqtt_submessages` ('smo_id'          INTEGER PRIMARY KEY, `sto_id`          INTEGER, "
     "`blockNumber`     INTEGER)"},
};

// Columns an edited cell writes back to, by model column (null: no plain column).
const char *const PubTopicColumns[] = {"pto_id", "topicName", "qos", "retain", "payloadtype",
                                       "onChangeSendEnabBlockNumber", "periodSendEnabBlockNumber", "isLwt"};
const char *const SubTopicColumns[] = {"sto_id", "topicName", "qos", "parseFormat"};
const char *const PubMessageColumns[] = {"pmo_id", "pto_id", "blockNumber", "qualityBlockNumber", "trigBlockNumber"};
const char *const SubMessageColumns[] = {"smo_id", "sto_id", "blockNumber"};

QString number(qint64 value)
{
    return QString::number(value);
}

QStandardItem *changeValueCell(float value)
{
    QStandardItem *cell = TableData::readOnlyItem(QString::number(double(value), 'g', 6));
    cell->setData(double(value), MqttTableData::ChangeValueRole);
    return cell;
}
} // namespace

MqttTableData::MqttTableData(SqliteConnector *connector, ProjectDataTree *tree)
    : PanelTableData(connector, tree)
    , m_pubTopics(new QStandardItemModel(this))
    , m_subTopics(new QStandardItemModel(this))
    , m_pubMessages(new QStandardItemModel(this))
    , m_subMessages(new QStandardItemModel(this))
    , m_tree(tree)
{
}

bool MqttTableData::createTables()
{
    for (const TableSpec &table : Tables)
        executeQuery(QLatin1String(table.create));
    return true;
}

void MqttTableData::verifyTables()
{
    // Missing tables are created first, then older tables get their newer columns.
    for (const TableSpec &table : Tables)
        createTableIfMissing(QLatin1String(table.name), QLatin1String(table.create));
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

QStringList MqttTableData::tableNames() const
{
    QStringList names;
    for (const TableSpec &table : Tables)
        names << QLatin1String(table.name);
    return names;
}

void MqttTableData::initTableModels()
{
    reloadModels([this] { fillModels(); });
}

void MqttTableData::fillModels()
{
    m_pubTopics->clear();
    selectRows(QStringLiteral("SELECT pto_id,topicName,qos, retain, payloadtype,onChangeSendEnabBlockNumber,"
                              "periodSendEnabBlockNumber, isLwt from mqtt_pubtopics"),
               QVariantList(), [this](const QSqlQuery &q) {
                   pMQTT_PubTopicObjectRow_t row;
                   row.pto_id = q.value(0).toInt();
                   row.topicName = q.value(1).toString();
                   row.qos = quint8(q.value(2).toInt() & 0x3);
                   row.retain = quint8(q.value(3).toInt() & 0x1);
                   row.payloadtype = quint8(q.value(4).toInt());
                   row.onChangeSendEnabBlockNumber = quint16(q.value(5).toInt());
                   row.periodSendEnabBlockNumber = quint16(q.value(6).toInt());
                   row.isLwt = quint8(q.value(7).toInt());
                   addPubTopicRowtoModel(row);
               });
    m_subTopics->clear();
    selectRows(QStringLiteral("SELECT sto_id,topicName,qos,parseFormat from mqtt_subtopics"), QVariantList(),
               [this](const QSqlQuery &q) {
                   pMQTT_SubTopicObjectRow_t row;
                   row.sto_id = q.value(0).toInt();
                   row.topicName = q.value(1).toString();
                   row.qos = quint8(q.value(2).toInt());
                   row.parseFormat = quint8(q.value(3).toInt());
                   addSubTopicRowtoModel(row);
               });
    m_pubMessages->clear();
    selectRows(QStringLiteral("SELECT pmo_id,pto_id,blockNumber,qualityBlockNumber, trigBlockNumber, "
                              "object_properties, changeValues from mqtt_pubmessages"),
               QVariantList(), [this](const QSqlQuery &q) {
                   pMQTT_PubMessageObjectRow_t row;
                   row.pmo_id = q.value(0).toInt();
                   row.pto_id = q.value(1).toInt();
                   row.blockNumber = quint16(q.value(2).toInt());
                   row.qualityBlockNumber = quint16(q.value(3).toInt());
                   row.trigBlockNumber = quint16(q.value(4).toInt());
                   row.object_properties = quint8(q.value(5).toInt());
                   row.changeValues = q.value(6).toFloat();
                   addPubMessageRowtoModel(row);
               });
    m_subMessages->clear();
    selectRows(QStringLiteral("SELECT smo_id,sto_id,blockNumber from mqtt_submessages"), QVariantList(),
               [this](const QSqlQuery &q) {
                   pMQTT_SubMessageObjectRow_t row;
                   row.smo_id = q.value(0).toInt();
                   row.sto_id = q.value(1).toInt();
                   row.blockNumber = quint16(q.value(2).toInt());
                   addSubMessageRowtoModel(row);
               });
}

// ---- rows into cells ----

QList<QStandardItem *> MqttTableData::pubTopicCells(const pMQTT_PubTopicObjectRow_t &row) const
{
    return {readOnlyItem(paddedId(row.pto_id, 3)), readOnlyItem(row.topicName), readOnlyItem(number(row.qos)),
            readOnlyItem(number(row.retain)), readOnlyItem(number(row.payloadtype)),
            BlockCells::makeCell(m_tree, row.onChangeSendEnabBlockNumber),
            BlockCells::makeCell(m_tree, row.periodSendEnabBlockNumber), readOnlyItem(number(row.isLwt))};
}

QList<QStandardItem *> MqttTableData::subTopicCells(const pMQTT_SubTopicObjectRow_t &row) const
{
    return {readOnlyItem(paddedId(row.sto_id, 3)), editableItem(row.topicName), readOnlyItem(number(row.qos)),
            readOnlyItem(number(row.parseFormat))};
}

QList<QStandardItem *> MqttTableData::pubMessageCells(const pMQTT_PubMessageObjectRow_t &row) const
{
    return {readOnlyItem(paddedId(row.pmo_id, 3)), readOnlyItem(paddedId(row.pto_id, 3)),
            BlockCells::makeCell(m_tree, row.blockNumber), BlockCells::makeCell(m_tree, row.qualityBlockNumber),
            BlockCells::makeCell(m_tree, row.trigBlockNumber),
            readOnlyItem(number((row.object_properties >> 7) & 1)), readOnlyItem(number(row.object_properties & 3)),
            changeValueCell(row.changeValues)};
}

QList<QStandardItem *> MqttTableData::subMessageCells(const pMQTT_SubMessageObjectRow_t &row) const
{
    return {readOnlyItem(paddedId(row.smo_id, 3)), readOnlyItem(paddedId(row.sto_id, 3)),
            BlockCells::makeCell(m_tree, row.blockNumber)};
}

void MqttTableData::rewriteRow(QStandardItemModel *model, int id, const QList<QStandardItem *> &cells)
{
    const int r = findRowById(model, 0, id);
    const bool blocked = model->blockSignals(true);
    for (int c = 1; r >= 0 && c < cells.size(); ++c)
        model->setItem(r, c, cells.at(c));
    model->blockSignals(blocked);
    if (r < 0)
        qDeleteAll(cells);
    else
        delete cells.first();
}

void MqttTableData::addPubTopicRowtoModel(const pMQTT_PubTopicObjectRow_t &row)
{
    m_pubTopics->appendRow(pubTopicCells(row));
}

void MqttTableData::addSubTopicRowtoModel(const pMQTT_SubTopicObjectRow_t &row)
{
    m_subTopics->appendRow(subTopicCells(row));
}

void MqttTableData::addPubMessageRowtoModel(const pMQTT_PubMessageObjectRow_t &row)
{
    appendFilledRow(m_pubMessages, pubMessageCells(row));
}

void MqttTableData::addSubMessageRowtoModel(const pMQTT_SubMessageObjectRow_t &row)
{
    appendFilledRow(m_subMessages, subMessageCells(row));
}

// ---- adding ----

namespace {
QVariantList pubTopicValues(const pMQTT_PubTopicObjectRow_t &row)
{
    return {row.topicName, int(row.qos), int(row.retain), int(row.payloadtype), int(row.onChangeSendEnabBlockNumber),
            int(row.periodSendEnabBlockNumber), int(row.isLwt)};
}

QVariantList pubMessageValues(const pMQTT_PubMessageObjectRow_t &row)
{
    // The change value goes in as the float it is, not rounded to six digits.
    return {row.pto_id, int(row.blockNumber), int(row.qualityBlockNumber), int(row.trigBlockNumber),
            int(row.object_properties), double(row.changeValues)};
}
} // namespace

int MqttTableData::addPubTopicRowtoDatabase(const pMQTT_PubTopicObjectRow_t &row)
{
    return executeQuery(QStringLiteral("INSERT INTO mqtt_pubtopics(topicName,qos, retain, payloadtype, "
                                       "onChangeSendEnabBlockNumber, periodSendEnabBlockNumber, isLwt) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        pubTopicValues(row));
}

int MqttTableData::addPubTopicRowWithIdtoDatabase(const pMQTT_PubTopicObjectRow_t &row)
{
    return executeQuery(QStringLiteral("INSERT INTO mqtt_pubtopics(pto_id, topicName,qos, retain, payloadtype, "
                                       "onChangeSendEnabBlockNumber, periodSendEnabBlockNumber, isLwt) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        QVariantList{row.pto_id} + pubTopicValues(row));
}

void MqttTableData::addPubTopicRow(pMQTT_PubTopicObjectRow_t row)
{
    const int id = addPubTopicRowtoDatabase(row);
    if (id == -1)
        return;
    row.pto_id = id;
    addPubTopicRowtoModel(row);
}

bool MqttTableData::addPubTopicRowWithId(pMQTT_PubTopicObjectRow_t row, int id)
{
    row.pto_id = id;
    const bool stored = addPubTopicRowWithIdtoDatabase(row) != -1;
    if (stored)
        addPubTopicRowtoModel(row);
    return stored;
}

void MqttTableData::addSubTopicRow(pMQTT_SubTopicObjectRow_t row)
{
    const int id = executeQuery(QStringLiteral("INSERT INTO mqtt_subtopics(topicName,qos,parseFormat) VALUES (?, ?, ?)"),
                                {row.topicName, int(row.qos), int(row.parseFormat)});
    if (id == -1)
        return;
    row.sto_id = id;
    addSubTopicRowtoModel(row);
}

int MqttTableData::addSubTopicRowWithIdtoDatabase(const pMQTT_SubTopicObjectRow_t &row)
{
    return executeQuery(QStringLiteral("INSERT INTO mqtt_subtopics(sto_id, topicName,qos,parseFormat) "
                                       "VALUES (?, ?, ?, ?)"),
                        {row.sto_id, row.topicName, int(row.qos), int(row.parseFormat)});
}

bool MqttTableData::addSubTopicRowWithId(pMQTT_SubTopicObjectRow_t row, int id)
{
    row.sto_id = id;
    const bool stored = addSubTopicRowWithIdtoDatabase(row) != -1;
    if (stored)
        addSubTopicRowtoModel(row);
    return stored;
}

int MqttTableData::addPubMessageRowtoDatabase(const pMQTT_PubMessageObjectRow_t &row)
{
    return executeQuery(QStringLiteral("INSERT INTO mqtt_pubmessages(pto_id,blockNumber, qualityBlockNumber,"
                                       "trigBlockNumber, object_properties, changeValues) VALUES (?, ?, ?, ?, ?, ?)"),
                        pubMessageValues(row));
}

int MqttTableData::addPubMessageRowWithIdtoDatabase(const pMQTT_PubMessageObjectRow_t &row)
{
    return executeQuery(QStringLiteral("INSERT INTO mqtt_pubmessages(pmo_id, pto_id,blockNumber, qualityBlockNumber,"
                                       "trigBlockNumber, object_properties, changeValues) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        QVariantList{row.pmo_id} + pubMessageValues(row));
}

void MqttTableData::addPubMessageRow(pMQTT_PubMessageObjectRow_t row)
{
    const int id = addPubMessageRowtoDatabase(row);
    if (id == -1)
        return;
    row.pmo_id = id;
    addPubMessageRowtoModel(row);
}

bool MqttTableData::addPubMessageRowWithId(pMQTT_PubMessageObjectRow_t row, int id)
{
    row.pmo_id = id;
    const bool stored = addPubMessageRowWithIdtoDatabase(row) != -1;
    if (stored)
        addPubMessageRowtoModel(row);
    return stored;
}

void MqttTableData::addSubMessageRow(pMQTT_SubMessageObjectRow_t row)
{
    const int id = executeQuery(QStringLiteral("INSERT INTO mqtt_submessages(sto_id,blockNumber) VALUES (?, ?)"),
                                {row.sto_id, int(row.blockNumber)});
    if (id == -1)
        return;
    row.smo_id = id;
    addSubMessageRowtoModel(row);
}

bool MqttTableData::addSubMessageRowWithId(pMQTT_SubMessageObjectRow_t row, int id)
{
    row.smo_id = id;
    const bool stored =
        executeQuery(QStringLiteral("INSERT INTO mqtt_submessages(smo_id, sto_id,blockNumber) VALUES (?, ?, ?)"),
                     {id, row.sto_id, int(row.blockNumber)})
        != -1;
    if (stored)
        addSubMessageRowtoModel(row);
    return stored;
}

// ---- updating ----

int MqttTableData::updatePubTopicRowto_Database(const pMQTT_PubTopicObjectRow_t &row)
{
    return executeQuery(QStringLiteral("UPDATE mqtt_pubtopics SET topicName= ?, qos=?, retain=?, payloadtype=?, "
                                       "onChangeSendEnabBlockNumber=?, periodSendEnabBlockNumber=?, isLwt=? "
                                       "WHERE pto_id=?"),
                        pubTopicValues(row) << row.pto_id);
}

void MqttTableData::updatePubTopicModel(const pMQTT_PubTopicObjectRow_t &row)
{
    rewriteRow(m_pubTopics, row.pto_id, pubTopicCells(row));
}

void MqttTableData::updatePubTopicRow(const pMQTT_PubTopicObjectRow_t &row)
{
    if (updatePubTopicRowto_Database(row) != -1)
        updatePubTopicModel(row);
}

int MqttTableData::updateSubTopicRowto_Database(const pMQTT_SubTopicObjectRow_t &row)
{
    return executeQuery(QStringLiteral("UPDATE mqtt_subtopics SET topicName= ?, qos=?, parseFormat=? WHERE sto_id=?"),
                        {row.topicName, int(row.qos), int(row.parseFormat), row.sto_id});
}

void MqttTableData::updateSubTopicModel(const pMQTT_SubTopicObjectRow_t &row)
{
    rewriteRow(m_subTopics, row.sto_id, subTopicCells(row));
}

void MqttTableData::updateSubTopicRow(const pMQTT_SubTopicObjectRow_t &row)
{
    if (updateSubTopicRowto_Database(row) != -1)
        updateSubTopicModel(row);
}

int MqttTableData::updatePubMessageRowto_Database(const pMQTT_PubMessageObjectRow_t &row)
{
    return executeQuery(QStringLiteral("UPDATE mqtt_pubmessages SET pto_id= ?, blockNumber=? , qualityBlockNumber=?, "
                                       "trigBlockNumber=?, object_properties=? , changeValues=? WHERE pmo_id=?"),
                        pubMessageValues(row) << row.pmo_id);
}

void MqttTableData::updatePubMessageModel(const pMQTT_PubMessageObjectRow_t &row)
{
    rewriteRow(m_pubMessages, row.pmo_id, pubMessageCells(row));
}

void MqttTableData::updatePubMessageRow(const pMQTT_PubMessageObjectRow_t &row)
{
    if (updatePubMessageRowto_Database(row) != -1)
        updatePubMessageModel(row);
}

int MqttTableData::updateSubMessageRowto_Database(const pMQTT_SubMessageObjectRow_t &row)
{
    return executeQuery(QStringLiteral("UPDATE mqtt_submessages SET sto_id= ?, blockNumber=? WHERE smo_id=?"),
                        {row.sto_id, int(row.blockNumber), row.smo_id});
}

void MqttTableData::updateSubMessageModel(const pMQTT_SubMessageObjectRow_t &row)
{
    rewriteRow(m_subMessages, row.smo_id, subMessageCells(row));
}

void MqttTableData::updateSubMessageRow(const pMQTT_SubMessageObjectRow_t &row)
{
    if (updateSubMessageRowto_Database(row) != -1)
        updateSubMessageModel(row);
}

// ---- removing and write-back ----

bool MqttTableData::removeDatabaseRows(int kind, const QList<int> &ids)
{
    if (kind < PubTopics || kind > SubMessages)
        return false;
    return removeRowsById(QLatin1String(Tables[kind].name), QLatin1String(Tables[kind].idColumn), ids);
}

QStandardItemModel *MqttTableData::model(int kind) const
{
    switch (kind) {
    case PubTopics:
        return m_pubTopics;
    case SubTopics:
        return m_subTopics;
    case PubMessages:
        return m_pubMessages;
    default:
        return m_subMessages;
    }
}

void MqttTableData::clearTables()
{
    runInTransaction([this] {
        bool cleared = true;
        for (const TableSpec &table : Tables)
            cleared = executeQuery(QStringLiteral("delete from %1;").arg(QLatin1String(table.name))) != -1 && cleared;
        return cleared;
    });
}

void MqttTableData::updateDatabaseTableModelitem(int kind, QStandardItem *item)
{
    static const QList<QList<const char *>> columns = {
        {std::begin(PubTopicColumns), std::end(PubTopicColumns)},
        {std::begin(SubTopicColumns), std::end(SubTopicColumns)},
        {std::begin(PubMessageColumns), std::end(PubMessageColumns)},
        {std::begin(SubMessageColumns), std::end(SubMessageColumns)},
    };
    const QStandardItemModel *models[] = {m_pubTopics, m_subTopics, m_pubMessages, m_subMessages};
    if (kind < PubTopics || kind > SubMessages || !item || item->model() != models[kind])
        return;
    const int column = item->column();
    // Columns past the plain ones (the published block's flags and change value) are
    // written only through the row updates.
    if (column < 0 || column >= columns.at(kind).size())
        return;
    // A block cell writes the number it keeps, never its label.
    const QVariant blockNumber = item->data(BlockCells::BlockNumberRole);
    const QVariant value = blockNumber.isValid() ? blockNumber : QVariant(item->text());
    const qint64 id = cellNumber(models[kind]->item(item->row(), 0)->text());
    updateColumnValue(QLatin1String(Tables[kind].name), QLatin1String(columns.at(kind).at(column)), value,
                      QLatin1String(Tables[kind].idColumn), id);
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
    const QHash<qint64, QVector<int>> publishedRows = rowsByTopic(m_pubMessages);
    const QHash<qint64, QVector<int>> subscribedRows = rowsByTopic(m_subMessages);
    QByteArray publish;
    quint16 publishCount = 0;
    for (int r = 0; r < m_pubTopics->rowCount(); ++r) {
        pMQTT_PubTopicObjectRow_t topic;
        topic.pto_id = int(number(m_pubTopics, r, 0));
        topic.topicName = cell(m_pubTopics, r, 1)->text();
        topic.qos = quint8(number(m_pubTopics, r, 2) & 3);
        topic.retain = quint8(number(m_pubTopics, r, 3) & 1);
        topic.payloadtype = quint8(number(m_pubTopics, r, 4));
        topic.onChangeSendEnabBlockNumber = BlockCells::blockNumber(cell(m_pubTopics, r, 5), m_tree);
        topic.periodSendEnabBlockNumber = BlockCells::blockNumber(cell(m_pubTopics, r, 6), m_tree);
        topic.isLwt = quint8(number(m_pubTopics, r, 7));
        for (int b : publishedRows.value(topic.pto_id)) {
            pMQTT_PubMessageObjectRow_t block;
            block.blockNumber = BlockCells::blockNumber(cell(m_pubMessages, b, 2), m_tree);
            block.qualityBlockNumber = BlockCells::blockNumber(cell(m_pubMessages, b, 3), m_tree);
            block.trigBlockNumber = BlockCells::blockNumber(cell(m_pubMessages, b, 4), m_tree);
            block.object_properties = quint8(number(m_pubMessages, b, 6) + number(m_pubMessages, b, 5) * 128);
            // The value as stored, not as the six-digit text shows it.
            const QVariant exact = cell(m_pubMessages, b, 7)->data(ChangeValueRole);
            block.changeValues = exact.isValid() ? exact.toFloat() : cell(m_pubMessages, b, 7)->text().toFloat();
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
    for (int r = 0; r < m_subTopics->rowCount(); ++r) {
        pMQTT_SubTopicObjectRow_t topic;
        topic.sto_id = int(number(m_subTopics, r, 0));
        topic.topicName = cell(m_subTopics, r, 1)->text();
        topic.qos = quint8(number(m_subTopics, r, 2));
        topic.parseFormat = quint8(number(m_subTopics, r, 3));
        for (int b : subscribedRows.value(topic.sto_id)) {
            pMQTT_SubMessageObjectRow_t block;
            block.blockNumber = BlockCells::blockNumber(cell(m_subMessages, b, 2), m_tree);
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
    check(m_pubTopics, m_pubMessages, tr("publish"));
    check(m_subTopics, m_subMessages, tr("subscribe"));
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
