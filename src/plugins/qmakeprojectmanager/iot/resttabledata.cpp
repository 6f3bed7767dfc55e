#include "iot/resttabledata.h"

#include "compiler/tablesection.h"
#include "database/sectionwriter.h"
#include "database/blockcells.h"
#include "records/latin1text.h"
#include "model/blockloaddata.h"
#include "model/projectdatatree.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QVector>

const char *const RestTableData::ServersTable = "rest_servers";
const char *const RestTableData::QueriesTable = "rest_queries";
const char *const RestTableData::ServersCreateStatement =
    "CREATE TABLE `rest_servers` ('rsrv_id'    INTEGER PRIMARY KEY, `expectedTokenName`     TEXT,"
    "`tokenNameForRequests`  TEXT,`rootUrl`               TEXT, `authRoutePath`         TEXT, "
    "`requestBody`           TEXT, `requestHeaders`        TEXT)";
const char *const RestTableData::QueriesCreateStatement =
    "CREATE TABLE `rest_queries` ('rqry_id'           INTEGER PRIMARY KEY, `rsrv_id`           INTEGER, "
    "`type`              INTEGER, `trigBlockNumber`   INTEGER, `statusBlockNumber` INTEGER, "
    "`routePath`            TEXT, `requestHeader`        TEXT, `requestBody`          TEXT, "
    "`responseObjectFilter` TEXT)";

namespace {
const char *const ServerColumns[] = {"rsrv_id", "rootUrl", "authRoutePath", "expectedTokenName",
                                     "tokenNameForRequests", "requestHeaders", "requestBody"};
const char *const QueryColumns[] = {"rqry_id", "rsrv_id", "type", nullptr, nullptr,
                                    "routePath", "requestHeader", "requestBody", "responseObjectFilter"};
enum QueryColumn { QueryId = 0, QueryServer = 1, QueryType = 2, QueryTrigger = 3, QueryStatus = 4 };

void appendTexts(SectionWriter &w, std::initializer_list<const QString *> texts)
{
    for (const QString *text : texts)
        w.appendU16(quint16(text->size()));
    for (const QString *text : texts)
        w.appendBytes(latin1Text(*text));
}
} // namespace

QByteArray pREST_QueryObjectRow_t::toByteArray() const
{
    SectionWriter w;
    w.appendBytes("24TT");
    w.appendU16(type);
    w.appendU16(trigBlockNumber);
    w.appendU16(statusBlockNumber);
    appendTexts(w, {&routePath, &requestHeader, &requestBody, &responseObjectFilter});
    return w.take();
}

QByteArray pREST_ServerObjectRow_t::toByteArray() const
{
    const quint16 count = quint16(queries.size());
    if (count == 0)
        return QByteArray();
    SectionWriter w;
    w.appendBytes("14TT");
    w.appendU16(count);
    w.appendBytes(latin1Field(expectedTokenName, RestTableData::TokenFieldSize));
    w.appendBytes(latin1Field(tokenNameForRequests, RestTableData::TokenFieldSize));
    appendTexts(w, {&rootUrl, &authRoutePath, &requestHeaders, &requestBody});
    for (const pREST_QueryObjectRow_t &query : queries)
        w.appendBytes(query.toByteArray());
    return w.take();
}

RestTableData::RestTableData(SqliteConnector *connector, ProjectDataTree *tree)
    : PanelTableData(connector, tree)
    , m_servers(new QStandardItemModel(this))
    , m_queries(new QStandardItemModel(this))
    , m_tree(tree)
{
}

bool RestTableData::createTables()
{
    executeQuery(QLatin1String(ServersCreateStatement));
    executeQuery(QLatin1String(QueriesCreateStatement));
    return true;
}

void RestTableData::verifyTables()
{
    // Each missing table is created, the queries too when the servers are there.
    createTableIfMissing(QLatin1String(ServersTable), QLatin1String(ServersCreateStatement));
    createTableIfMissing(QLatin1String(QueriesTable), QLatin1String(QueriesCreateStatement));
}

QStringList RestTableData::tableNames() const
{
    return {QLatin1String(ServersTable), QLatin1String(QueriesTable)};
}

void RestTableData::initTableModels()
{
    reloadModels([this] { fillModels(); });
}

void RestTableData::fillModels()
{
    m_servers->clear();
    selectRows(QStringLiteral("SELECT rsrv_id, expectedTokenName, tokenNameForRequests, rootUrl, authRoutePath,"
                              "requestBody,requestHeaders  from rest_servers"),
               QVariantList(), [this](const QSqlQuery &q) {
                   pREST_ServerObjectRow_t row;
                   row.rsrv_id = q.value(0).toInt();
                   row.expectedTokenName = q.value(1).toString();
                   row.tokenNameForRequests = q.value(2).toString();
                   row.rootUrl = q.value(3).toString();
                   row.authRoutePath = q.value(4).toString();
                   row.requestBody = q.value(5).toString();
                   row.requestHeaders = q.value(6).toString();
                   addServerRowtoModel(row);
               });
    m_queries->clear();
    selectRows(QStringLiteral("SELECT rqry_id,rsrv_id,type, trigBlockNumber, statusBlockNumber, routePath, "
                              "requestHeader, requestBody, responseObjectFilter from rest_queries"),
               QVariantList(), [this](const QSqlQuery &q) {
                   pREST_QueryObjectRow_t row;
                   row.rqry_id = q.value(0).toInt();
                   row.rsrv_id = q.value(1).toInt();
                   row.type = quint16(q.value(2).toInt());
                   row.trigBlockNumber = quint16(q.value(3).toInt());
                   row.statusBlockNumber = quint16(q.value(4).toInt());
                   row.routePath = q.value(5).toString();
                   row.requestHeader = q.value(6).toString();
                   row.requestBody = q.value(7).toString();
                   row.responseObjectFilter = q.value(8).toString();
                   addQueryRowtoModel(row);
               });
}

void RestTableData::addServerRow(pREST_ServerObjectRow_t row)
{
    const int id = executeQuery(QStringLiteral("INSERT INTO rest_servers(expectedTokenName, tokenNameForRequests, "
                                               "rootUrl, authRoutePath, requestBody, requestHeaders) "
                                               "VALUES (?, ?, ?, ?, ?, ?)"),
                                QVariantList() << row.expectedTokenName << row.tokenNameForRequests << row.rootUrl
                                               << row.authRoutePath << row.requestBody << row.requestHeaders);
    if (id == -1)
        return;
    row.rsrv_id = id;
    addServerRowtoModel(row);
}

void RestTableData::addServerRowtoModel(const pREST_ServerObjectRow_t &row)
{
    m_servers->appendRow(QList<QStandardItem *>()
                         << readOnlyItem(paddedId(row.rsrv_id, 3)) << readOnlyItem(row.rootUrl)
                         << readOnlyItem(row.authRoutePath) << readOnlyItem(row.expectedTokenName)
                         << readOnlyItem(row.tokenNameForRequests) << readOnlyItem(row.requestHeaders)
                         << readOnlyItem(row.requestBody));
}

void RestTableData::addQueryRow(pREST_QueryObjectRow_t row)
{
    const int id = addQueryRowtoDatabase(row);
    if (id == -1)
        return;
    row.rqry_id = id;
    addQueryRowtoModel(row);
}

int RestTableData::addQueryRowtoDatabase(const pREST_QueryObjectRow_t &row)
{
    return executeQuery(QStringLiteral("INSERT INTO rest_queries( rsrv_id, type, trigBlockNumber, statusBlockNumber, "
                                       "routePath, requestHeader, requestBody, responseObjectFilter) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        QVariantList() << row.rsrv_id << row.type << row.trigBlockNumber << row.statusBlockNumber
                                       << row.routePath << row.requestHeader << row.requestBody
                                       << row.responseObjectFilter);
}

void RestTableData::addQueryRowtoModel(const pREST_QueryObjectRow_t &row)
{
    appendFilledRow(m_queries, QList<QStandardItem *>()
                         << readOnlyItem(paddedId(row.rqry_id, 3)) << readOnlyItem(paddedId(row.rsrv_id, 3))
                         << readOnlyItem(QString::number(row.type)) << BlockCells::makeCell(m_tree, row.trigBlockNumber)
                         << BlockCells::makeCell(m_tree, row.statusBlockNumber) << readOnlyItem(row.routePath)
                         << readOnlyItem(row.requestHeader) << readOnlyItem(row.requestBody)
                         << readOnlyItem(row.responseObjectFilter));
}

void RestTableData::updateServerRow(const pREST_ServerObjectRow_t &row)
{
    if (updateServerDatabaseRow(row) != -1)
        updateServerModel(row);
}

int RestTableData::updateServerDatabaseRow(const pREST_ServerObjectRow_t &row)
{
    return executeQuery(QStringLiteral("UPDATE rest_servers SET expectedTokenName= ?, tokenNameForRequests= ?, "
                                       "rootUrl= ?, authRoutePath= ?, requestBody= ?, requestHeaders= ? "
                                       "WHERE rsrv_id=?"),
                        QVariantList() << row.expectedTokenName << row.tokenNameForRequests << row.rootUrl
                                       << row.authRoutePath << row.requestBody << row.requestHeaders << row.rsrv_id);
}

void RestTableData::updateServerModel(const pREST_ServerObjectRow_t &row)
{
    const int r = findRowById(m_servers, 0, row.rsrv_id);
    if (r < 0)
        return;
    const bool blocked = m_servers->blockSignals(true);
    m_servers->item(r, 3)->setText(row.expectedTokenName);
    m_servers->item(r, 4)->setText(row.tokenNameForRequests);
    m_servers->item(r, 1)->setText(row.rootUrl);
    m_servers->item(r, 2)->setText(row.authRoutePath);
    m_servers->item(r, 6)->setText(row.requestBody);
    m_servers->item(r, 5)->setText(row.requestHeaders);
    m_servers->blockSignals(blocked);
}

void RestTableData::updateQueryRow(const pREST_QueryObjectRow_t &row)
{
    if (updateQueryDatabaseRow(row) != -1)
        updateQueryModel(row);
}

int RestTableData::updateQueryDatabaseRow(const pREST_QueryObjectRow_t &row)
{
    return executeQuery(QStringLiteral("UPDATE rest_queries SET rsrv_id= ?, type=? , trigBlockNumber=?, "
                                       "statusBlockNumber=?, routePath=? , requestHeader=?, requestBody=?, "
                                       "responseObjectFilter=? WHERE rqry_id=?"),
                        QVariantList() << row.rsrv_id << row.type << row.trigBlockNumber << row.statusBlockNumber
                                       << row.routePath << row.requestHeader << row.requestBody
                                       << row.responseObjectFilter << row.rqry_id);
}

void RestTableData::updateQueryModel(const pREST_QueryObjectRow_t &row)
{
    const int r = findRowById(m_queries, QueryId, row.rqry_id);
    if (r < 0)
        return;
    const bool blocked = m_queries->blockSignals(true);
    m_queries->item(r, QueryServer)->setText(QString::number(row.rsrv_id));
    m_queries->item(r, QueryType)->setText(QString::number(row.type));
    BlockCells::setCell(m_queries->item(r, QueryTrigger), m_tree, row.trigBlockNumber);
    BlockCells::setCell(m_queries->item(r, QueryStatus), m_tree, row.statusBlockNumber);
    m_queries->item(r, 5)->setText(row.routePath);
    m_queries->item(r, 6)->setText(row.requestHeader);
    m_queries->item(r, 7)->setText(row.requestBody);
    m_queries->item(r, 8)->setText(row.responseObjectFilter);
    m_queries->blockSignals(blocked);
}

bool RestTableData::removeDatabaseRows(int kind, const QList<int> &ids)
{
    if (kind == Servers)
        return removeRowsById(QLatin1String(ServersTable), QStringLiteral("rsrv_id"), ids);
    if (kind == Queries)
        return removeRowsById(QLatin1String(QueriesTable), QStringLiteral("rqry_id"), ids);
    return false;
}

void RestTableData::clearTables()
{
    runInTransaction([this] {
        return executeQuery(QStringLiteral("delete from %1;").arg(QLatin1String(QueriesTable))) != -1
               && executeQuery(QStringLiteral("delete from %1;").arg(QLatin1String(ServersTable))) != -1;
    });
}

void RestTableData::updateDatabaseTableModelitem(int kind, QStandardItem *item)
{
    const QStandardItemModel *model = kind == Servers ? m_servers : m_queries;
    if (!item || item->model() != model)
        return;
    const int column = item->column();
    const char *name = nullptr;
    if (kind == Servers && column >= 0 && column < 7)
        name = ServerColumns[column];
    else if (kind == Queries && column >= 0 && column < 9)
        name = QueryColumns[column];
    // The trigger and status cells show labels: they have no column to write back.
    if (!name)
        return;
    const qint64 id = cellNumber(model->item(item->row(), 0)->text());
    updateColumnValue(QLatin1String(kind == Servers ? ServersTable : QueriesTable), QLatin1String(name), item->text(),
                      QLatin1String(kind == Servers ? "rsrv_id" : "rqry_id"), id);
}

QByteArray RestTableData::toByteArray()
{
    // The query rows of each server, in model order, found in one pass.
    QHash<qint64, QVector<int>> queryRows;
    for (int q = 0; q < m_queries->rowCount(); ++q)
        queryRows[cellNumber(m_queries->item(q, QueryServer)->text())].append(q);
    QList<pREST_ServerObjectRow_t> servers;
    for (int r = 0; r < m_servers->rowCount(); ++r) {
        pREST_ServerObjectRow_t server;
        server.rsrv_id = int(cellNumber(m_servers->item(r, 0)->text()));
        server.rootUrl = m_servers->item(r, 1)->text();
        server.authRoutePath = m_servers->item(r, 2)->text();
        server.expectedTokenName = m_servers->item(r, 3)->text();
        server.tokenNameForRequests = m_servers->item(r, 4)->text();
        server.requestHeaders = m_servers->item(r, 5)->text();
        server.requestBody = m_servers->item(r, 6)->text();
        for (int q : queryRows.value(server.rsrv_id)) {
            pREST_QueryObjectRow_t query;
            query.type = quint16(cellNumber(m_queries->item(q, QueryType)->text()));
            query.trigBlockNumber = BlockCells::blockNumber(m_queries->item(q, QueryTrigger), m_tree);
            query.statusBlockNumber = BlockCells::blockNumber(m_queries->item(q, QueryStatus), m_tree);
            query.routePath = m_queries->item(q, 5)->text();
            query.requestHeader = m_queries->item(q, 6)->text();
            query.requestBody = m_queries->item(q, 7)->text();
            query.responseObjectFilter = m_queries->item(q, 8)->text();
            server.queries.append(query);
        }
        servers.append(server);
    }
    QByteArray records;
    quint16 written = 0;
    for (const pREST_ServerObjectRow_t &server : qAsConst(servers)) {
        const QByteArray record = server.toByteArray();
        if (record.isEmpty())
            continue;
        records.append(record);
        ++written;
    }
    SectionWriter w;
    w.appendBytes("04TT");
    w.appendU16(written);
    w.appendBytes(records);
    m_section = w.take();
    return m_section;
}

QStringList RestTableData::sectionLimitErrors() const
{
    constexpr int Limit = 0xFFFF;
    QStringList errors;
    const auto checkTexts = [&errors](const QStandardItemModel *model, const QList<int> &columns, const QString &what) {
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c : columns)
                if (model->item(r, c)->text().size() > Limit)
                    errors << tr("REST Table: a %1 text of %2 characters; at most %3 fit.")
                                  .arg(what)
                                  .arg(model->item(r, c)->text().size())
                                  .arg(Limit);
    };
    checkTexts(m_servers, {1, 2, 5, 6}, tr("server"));
    checkTexts(m_queries, {5, 6, 7, 8}, tr("query"));
    QHash<qint64, int> perServer;
    for (int q = 0; q < m_queries->rowCount(); ++q)
        ++perServer[cellNumber(m_queries->item(q, QueryServer)->text())];
    int withQueries = 0;
    for (int r = 0; r < m_servers->rowCount(); ++r) {
        const int count = perServer.value(cellNumber(m_servers->item(r, 0)->text()));
        withQueries += count > 0;
        if (count > Limit)
            errors << tr("REST Table: the server \"%1\" has %2 queries; at most %3 fit.")
                          .arg(m_servers->item(r, 1)->text())
                          .arg(count)
                          .arg(Limit);
    }
    if (withQueries > Limit)
        errors << tr("REST Table: %1 servers have queries; at most %2 fit.").arg(withQueries).arg(Limit);
    return errors;
}

void RestTableData::registerImageSection()
{
    // Placed only when there is a server.
    TableSection::registerCheckedBuilder<RestTableData>(
        ImageSection::Rest, &ProjectDataTree::restTable,
        [](RestTableData &table) { return table.restServerTableModel()->rowCount() > 0; },
        [](RestTableData &table, BlockNoManager *) { return table.toByteArray(); });
}
