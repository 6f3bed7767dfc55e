#include "iot/resttabledata.h"

#include "compiler/tablesection.h"
#include "database/sectionwriter.h"
#include "database/blockcells.h"
#include "records/latin1text.h"
#include "model/blockloaddata.h"
#include "model/projectdatatree.h"

#include <QHash>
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
enum QueryColumn { QueryServer = 1, QueryType = 2, QueryTrigger = 3, QueryStatus = 4 };

void appendTexts(SectionWriter &w, std::initializer_list<const QString *> texts)
{
    for (const QString *text : texts)
        w.appendU16(quint16(text->size()));
    for (const QString *text : texts)
        w.appendBytes(latin1Text(*text));
}

QVariantList values(const pREST_ServerObjectRow_t &row)
{
    return {row.rootUrl, row.authRoutePath, row.expectedTokenName, row.tokenNameForRequests, row.requestHeaders,
            row.requestBody};
}

QVariantList values(const pREST_QueryObjectRow_t &row)
{
    return {row.rsrv_id, row.type, row.trigBlockNumber, row.statusBlockNumber, row.routePath, row.requestHeader,
            row.requestBody, row.responseObjectFilter};
}
} // namespace

// A token name is kept in a field of its record, the other texts with their length;
// both one byte a character.
static ModelTableSet::Schema withTokenFields(ModelTableSet::Schema schema)
{
    for (const char *column : {"expectedTokenName", "tokenNameForRequests"})
        schema[RestTableData::Servers].latin1TextBytes.insert(QLatin1String(column), RestTableData::TokenFieldSize);
    for (const char *column : {"rootUrl", "authRoutePath", "requestHeaders", "requestBody"})
        schema[RestTableData::Servers].latin1TextBytes.insert(QLatin1String(column), RestTableData::TextSize);
    for (const char *column : {"routePath", "requestHeader", "requestBody", "responseObjectFilter"})
        schema[RestTableData::Queries].latin1TextBytes.insert(QLatin1String(column), RestTableData::TextSize);
    schema[RestTableData::Servers].caption = QStringLiteral("REST Table, servers");
    schema[RestTableData::Queries].caption = QStringLiteral("REST Table, queries");
    schema[RestTableData::Queries].unsignedBits = ModelTableSet::unsignedWidths({{16, {"type"}}});
    return schema;
}

const ModelTableSet::Schema RestTableData::TableSchema = withTokenFields({
    {QLatin1String(ServersTable), QStringLiteral("rsrv_id"), QLatin1String(ServersCreateStatement),
     {QStringLiteral("rsrv_id"), QStringLiteral("rootUrl"), QStringLiteral("authRoutePath"),
      QStringLiteral("expectedTokenName"), QStringLiteral("tokenNameForRequests"), QStringLiteral("requestHeaders"),
      QStringLiteral("requestBody")},
     {},
     {QStringLiteral("rootUrl"), QStringLiteral("authRoutePath"), QStringLiteral("expectedTokenName"),
      QStringLiteral("tokenNameForRequests"), QStringLiteral("requestHeaders"), QStringLiteral("requestBody")},
     {}},
    {QLatin1String(QueriesTable), QStringLiteral("rqry_id"), QLatin1String(QueriesCreateStatement),
     {QStringLiteral("rqry_id"), QStringLiteral("rsrv_id"), QStringLiteral("type"), QStringLiteral("trigBlockNumber"),
      QStringLiteral("statusBlockNumber"), QStringLiteral("routePath"), QStringLiteral("requestHeader"),
      QStringLiteral("requestBody"), QStringLiteral("responseObjectFilter")},
     {},
     {QStringLiteral("routePath"), QStringLiteral("requestHeader"), QStringLiteral("requestBody"),
      QStringLiteral("responseObjectFilter")},
     {},
     {},
     {QStringLiteral("trigBlockNumber"), QStringLiteral("statusBlockNumber")},
     {},
     true},
});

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
    : ModelTableSet(TableSchema, connector, tree)
    , m_tree(tree)
{
    setBlockTree(tree);
}

void RestTableData::addServerRow(const pREST_ServerObjectRow_t &row)
{
    addRow(Servers, values(row));
}

void RestTableData::addServerRowtoModel(const pREST_ServerObjectRow_t &row)
{
    appendModelRow(Servers, row.rsrv_id, values(row));
}

void RestTableData::addQueryRow(const pREST_QueryObjectRow_t &row)
{
    addRow(Queries, values(row));
}

int RestTableData::addQueryRowtoDatabase(const pREST_QueryObjectRow_t &row)
{
    return insertRow(Queries, values(row));
}

void RestTableData::addQueryRowtoModel(const pREST_QueryObjectRow_t &row)
{
    appendModelRow(Queries, row.rqry_id, values(row));
}

void RestTableData::updateServerRow(const pREST_ServerObjectRow_t &row)
{
    updateRow(Servers, row.rsrv_id, values(row));
}

int RestTableData::updateServerDatabaseRow(const pREST_ServerObjectRow_t &row)
{
    return updateDatabaseRow(Servers, row.rsrv_id, values(row)) ? row.rsrv_id : -1;
}

void RestTableData::updateServerModel(const pREST_ServerObjectRow_t &row)
{
    updateModelRow(Servers, row.rsrv_id, values(row));
}

void RestTableData::updateQueryRow(const pREST_QueryObjectRow_t &row)
{
    updateRow(Queries, row.rqry_id, values(row));
}

int RestTableData::updateQueryDatabaseRow(const pREST_QueryObjectRow_t &row)
{
    return updateDatabaseRow(Queries, row.rqry_id, values(row)) ? row.rqry_id : -1;
}

void RestTableData::updateQueryModel(const pREST_QueryObjectRow_t &row)
{
    updateModelRow(Queries, row.rqry_id, values(row));
}

QByteArray RestTableData::toByteArray()
{
    // The query rows of each server, in model order, found in one pass.
    QHash<qint64, QVector<int>> queryRows;
    for (int q = 0; q < model(Queries)->rowCount(); ++q)
        queryRows[cellNumber(model(Queries)->item(q, QueryServer)->text())].append(q);
    QList<pREST_ServerObjectRow_t> servers;
    for (int r = 0; r < model(Servers)->rowCount(); ++r) {
        pREST_ServerObjectRow_t server;
        server.rsrv_id = int(cellNumber(model(Servers)->item(r, 0)->text()));
        server.rootUrl = model(Servers)->item(r, 1)->text();
        server.authRoutePath = model(Servers)->item(r, 2)->text();
        server.expectedTokenName = model(Servers)->item(r, 3)->text();
        server.tokenNameForRequests = model(Servers)->item(r, 4)->text();
        server.requestHeaders = model(Servers)->item(r, 5)->text();
        server.requestBody = model(Servers)->item(r, 6)->text();
        const QString queryTable = tr("REST Table, queries of server \"%1\"").arg(server.rootUrl);
        int shown = 0;
        for (int q : queryRows.value(server.rsrv_id)) {
            ++shown;
            pREST_QueryObjectRow_t query;
            query.type = quint16(cellNumber(model(Queries)->item(q, QueryType)->text()));
            query.trigBlockNumber = BlockCells::blockNumber(model(Queries)->item(q, QueryTrigger), m_tree, queryTable, shown);
            query.statusBlockNumber = BlockCells::blockNumber(model(Queries)->item(q, QueryStatus), m_tree, queryTable, shown);
            query.routePath = model(Queries)->item(q, 5)->text();
            query.requestHeader = model(Queries)->item(q, 6)->text();
            query.requestBody = model(Queries)->item(q, 7)->text();
            query.responseObjectFilter = model(Queries)->item(q, 8)->text();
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
    // Each text's length is checked with the stored fields: its field is narrower than
    // the length word.
    QHash<qint64, int> perServer;
    for (int q = 0; q < model(Queries)->rowCount(); ++q)
        ++perServer[cellNumber(model(Queries)->item(q, QueryServer)->text())];
    int withQueries = 0;
    for (int r = 0; r < model(Servers)->rowCount(); ++r) {
        const int count = perServer.value(cellNumber(model(Servers)->item(r, 0)->text()));
        withQueries += count > 0;
        if (count > Limit)
            errors << tr("REST Table: the server \"%1\" has %2 queries; at most %3 fit.")
                          .arg(model(Servers)->item(r, 1)->text())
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
