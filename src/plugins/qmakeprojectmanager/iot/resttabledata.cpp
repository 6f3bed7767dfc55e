/*
 * Describes the REST server and query tables to ModelTableSet and writes both into one image
 * section. The add and update methods turn a row struct into a value list, which the base class
 * applies to the table, the model or both. The section is built from the models: each server that
 * has queries is followed by those queries, matched by server id. Schema, value lists and column
 * numbers depend on one column order, so a change to one has to be made in the others.
 */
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

// These are plain pointers to literals, so they are already set when TableSchema, built at run
// time during static initialization, reads them.
const char *const RestTableData::ServersTable = "rest_servers";
const char *const RestTableData::QueriesTable = "rest_queries";
// The table's column order differs from the model's, which follows the column list in TableSchema:
// rootUrl is the fourth column here but model column 1.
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
// Model columns of the queries table, counted from rqry_id at 0. The four texts follow at 5 to 8
// and are addressed by number in writeSection.
enum QueryColumn { QueryServer = 1, QueryType = 2, QueryTrigger = 3, QueryStatus = 4 };

// The id is left out, and the rest has to follow the schema's columns from 1 on. All six are
// strings, so a swapped pair would compile and land in the wrong columns.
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
    // The method is written as a 2-byte number in the section, hence 16 bits.
    schema[RestTableData::Queries].unsignedBits = ModelTableSet::unsignedWidths({{16, {"type"}}});
    // One caption for each model column, in order: seven here, nine for the queries. They are only
    // marked for translation at this point.
    schema[RestTableData::Servers].captions = QStringList{
        QT_TRANSLATE_NOOP("TableColumns", "RsrvId  "), QT_TRANSLATE_NOOP("TableColumns", "Server Url"),
        QT_TRANSLATE_NOOP("TableColumns", "Auth Route Path  "), QT_TRANSLATE_NOOP("TableColumns", "ExpectedToken  Name"),
        QT_TRANSLATE_NOOP("TableColumns", "TokenName For Requests"), QT_TRANSLATE_NOOP("TableColumns", "Request Headers"),
        QT_TRANSLATE_NOOP("TableColumns", "Request Body")};
    schema[RestTableData::Queries].captions = QStringList{
        QT_TRANSLATE_NOOP("TableColumns", "RqryId"), QT_TRANSLATE_NOOP("TableColumns", "RsrvId"),
        QT_TRANSLATE_NOOP("TableColumns", "Method"), QT_TRANSLATE_NOOP("TableColumns", "Trigblock"),
        QT_TRANSLATE_NOOP("TableColumns", "Statusblock"), QT_TRANSLATE_NOOP("TableColumns", "RoutePath"),
        QT_TRANSLATE_NOOP("TableColumns", "RequestHeader"), QT_TRANSLATE_NOOP("TableColumns", "RequestBody"),
        QT_TRANSLATE_NOOP("TableColumns", "Object Filter")};
    return schema;
}

// The entries are filled by position, so the empty braces have to stay to keep later values on
// their fields. withTokenFields indexes the result by Servers and Queries, so the order of the two
// tables has to agree with those kinds.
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

// m_tree is kept as well because writeSection needs it to resolve the block cells.
RestTableData::RestTableData(SqliteConnector *connector, ProjectDataTree *tree)
    : ModelTableSet(TableSchema, connector, tree)
    , m_tree(tree)
{
    setBlockTree(tree);
}

void RestTableData::addServerRow(const pREST_ServerObjectRow_t &row)
{
    // row.rsrv_id is not passed on, so an id set by the caller has no effect here.
    addRow(Servers, values(row));
}

void RestTableData::addServerRowtoModel(const pREST_ServerObjectRow_t &row)
{
    // Changes the model alone and needs the id in the row, unlike addServerRow.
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
    // Gives the row's own id on success and -1 on failure, not a count of changed rows.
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

void RestTableData::writeTexts(SectionWriter &w, int kind, int row, std::initializer_list<int> columns)
{
    // Their lengths first, then their bytes.
    QVector<QByteArray> bytes;
    // Converted once and kept, so each length written below counts exactly the bytes that follow
    // it. For the columns 1, 2, 5 and 6 the section gets four 2-byte lengths, then the four texts
    // in the same order.
    for (int column : columns)
        bytes.append(w.textBytes(cellText(kind, row, column), TextSize, TextCode::Latin1, storedColumn(kind, column)));
    int i = 0;
    // Captions carry padding for the table header; simplified() turns "Auth Route Path  " into
    // "Auth Route Path" before it goes into the message. The index i counts positions in the list,
    // not model columns.
    for (int column : columns)
        w.appendCount(bytes.at(i++).size(), 2, tr("%1, %2 length").arg(caption(kind), columnCaption(kind, column).simplified()));
    i = 0;
    for (int column : columns)
        w.appendTextBytes(bytes.at(i++), TextSize, TextCode::Latin1, storedColumn(kind, column));
}

void RestTableData::writeSection(SectionWriter &w)
{
    // The query rows of each server, in model order, found in one pass.
    QHash<qint64, QVector<int>> queryRows;
    // Query rows 0, 1 and 2 with server ids 5, 7 and 5 give 5: {0, 2} and 7: {1}. A query whose
    // server id matches no server row is collected but never written.
    for (int q = 0; q < model(Queries)->rowCount(); ++q)
        queryRows[cell(Queries, q, QueryServer)].append(q);
    // The count precedes the records, so it is worked out in a pass of its own. Its test has to
    // match the one that skips servers below, or the count would disagree with what follows.
    int written = 0;
    for (int r = 0; r < model(Servers)->rowCount(); ++r)
        written += !queryRows.value(cell(Servers, r, 0)).isEmpty();
    w.appendFixed("04TT", "section marker");
    w.appendCount(written, 2, tr("REST Table: servers with queries"));
    // A server without queries is not written.
    for (int r = 0; r < model(Servers)->rowCount(); ++r) {
        const qint64 id = cell(Servers, r, 0);
        const QVector<int> queries = queryRows.value(id);
        if (queries.isEmpty())
            continue;
        // Sets the row that the following fields belong to; the query loop replaces it, and the
        // next server sets it again.
        w.setRow(caption(Servers), id);
        w.appendFixed("14TT", "server marker");
        w.appendCount(queries.size(), 2, tr("REST Table, server \"%1\": queries").arg(cellText(Servers, r, 1)));
        // The two token names have fixed-size fields and so no length word. They come before the
        // variable texts, which is why columns 3 and 4 are missing from the list given to
        // writeTexts.
        w.appendText(cellText(Servers, r, 3), TokenFieldSize, TextCode::Latin1, storedColumn(Servers, 3));
        w.appendText(cellText(Servers, r, 4), TokenFieldSize, TextCode::Latin1, storedColumn(Servers, 4));
        writeTexts(w, Servers, r, {1, 2, 5, 6});
        const QString queryTable = tr("REST Table, queries of server \"%1\"").arg(cellText(Servers, r, 1));
        int shown = 0;
        for (int q : queries) {
            // Counts from 1 within this server, so it differs from the model row q. It goes to
            // blockNumber together with the server's table title.
            ++shown;
            w.setRow(caption(Queries), cell(Queries, q, 0));
            w.appendFixed("24TT", "query marker");
            w.appendNumber(cell(Queries, q, QueryType), 2, storedColumn(Queries, QueryType));
            // The trigger block comes before the status block, 2 bytes each.
            for (int column : {QueryTrigger, QueryStatus})
                w.appendBlock(BlockCells::blockNumber(model(Queries)->item(q, column), m_tree, queryTable, shown), 2,
                              storedColumn(Queries, column));
            writeTexts(w, Queries, q, {5, 6, 7, 8});
        }
    }
}

// Builds the section anew from the current models at each call and keeps the result in m_section.
QByteArray RestTableData::toByteArray()
{
    SectionWriter w;
    writeSection(w);
    m_section = w.take();
    return m_section;
}

QStringList RestTableData::sectionLimitErrors() const
{
    // The largest value of a 2-byte count: 65535 queries under one server pass, 65536 are
    // reported.
    constexpr int Limit = 0xFFFF;
    QStringList errors;
    // Each text's length is checked with the stored fields: its field is narrower than
    // the length word.
    QHash<qint64, int> perServer;
    // A missing key starts at 0, so the first query of a server makes its count 1.
    for (int q = 0; q < model(Queries)->rowCount(); ++q)
        ++perServer[cellNumber(model(Queries)->item(q, QueryServer)->text())];
    int withQueries = 0;
    for (int r = 0; r < model(Servers)->rowCount(); ++r) {
        // Going through the server rows leaves out queries without a server, just as writeSection
        // does.
        const int count = perServer.value(cellNumber(model(Servers)->item(r, 0)->text()));
        withQueries += count > 0;
        if (count > Limit)
            errors << tr("REST Table: the server \"%1\" has %2 queries; at most %3 fit.")
                          .arg(model(Servers)->item(r, 1)->text())
                          .arg(count)
                          .arg(Limit);
    }
    // This is the same number that writeSection puts after the section marker.
    if (withQueries > Limit)
        errors << tr("REST Table: %1 servers have queries; at most %2 fit.").arg(withQueries).arg(Limit);
    return errors;
}

// Servers without any queries still place the section, which then holds only its marker and a
// count of 0.
void RestTableData::registerImageSection()
{
    // Placed only when there is a server.
    TableSection::registerCheckedBuilder<RestTableData>(
        ImageSection::Rest, &ProjectDataTree::restTable,
        [](RestTableData &table) { return table.restServerTableModel()->rowCount() > 0; },
        [](RestTableData &table, BlockNoManager *, SectionWriter &writer) { table.writeSection(writer); });
}
