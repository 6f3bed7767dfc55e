#pragma once

#include "database/modeltableset.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <initializer_list>

class ProjectDataTree;
class QStandardItem;
class QStandardItemModel;

struct pREST_QueryObjectRow_t
{
    qint32 rqry_id = 0;
    qint32 rsrv_id = 0;
    quint16 type = 0; // 0 GET, 1 POST, 2 PUT, 3 DELETE
    quint16 trigBlockNumber = 0xFFFF;
    quint16 statusBlockNumber = 0xFFFF;
    QString routePath;
    QString requestHeader;
    QString requestBody;
    QString responseObjectFilter;
};

struct pREST_ServerObjectRow_t
{
    qint32 rsrv_id = 0;
    QString rootUrl;
    QString authRoutePath;
    QString requestHeaders;
    QString requestBody;
    QString expectedTokenName;
    QString tokenNameForRequests;
};

// The project's REST client: servers and their queries (tables rest_servers and
// rest_queries mirrored in two models), and the REST section of the device image.
class RestTableData : public ModelTableSet
{
    Q_OBJECT
public:
    static const char *const ServersTable;
    static const char *const QueriesTable;
    static const char *const ServersCreateStatement;
    static const char *const QueriesCreateStatement;
    static const Schema TableSchema;
    static constexpr quint16 NoBlock = 0xFFFF;
    static constexpr int TokenFieldSize = 128;
    // The other texts go out with their length in 16 bits.
    static constexpr int TextSize = 65535;
    enum Kind { Servers = 0, Queries = 1 };

    RestTableData(SqliteConnector *connector, ProjectDataTree *tree);

    QStandardItemModel *restServerTableModel() const { return model(Servers); }
    QStandardItemModel *restQueryTableModel() const { return model(Queries); }

    void addServerRow(const pREST_ServerObjectRow_t &row);
    void addServerRowtoModel(const pREST_ServerObjectRow_t &row);
    void addQueryRow(const pREST_QueryObjectRow_t &row);
    int addQueryRowtoDatabase(const pREST_QueryObjectRow_t &row);
    void addQueryRowtoModel(const pREST_QueryObjectRow_t &row);
    void updateServerRow(const pREST_ServerObjectRow_t &row);
    int updateServerDatabaseRow(const pREST_ServerObjectRow_t &row);
    void updateServerModel(const pREST_ServerObjectRow_t &row);
    // A query may move to another server; its server cell then shows the plain id.
    void updateQueryRow(const pREST_QueryObjectRow_t &row);
    int updateQueryDatabaseRow(const pREST_QueryObjectRow_t &row);
    void updateQueryModel(const pREST_QueryObjectRow_t &row);

    QByteArray toByteArray();
    void writeSection(SectionWriter &writer);
    // What does not fit the section's 16-bit counts and lengths; empty when everything does.
    QStringList sectionLimitErrors() const;

    // Lets the compiler place the REST section (once per process).
    static void registerImageSection();

private:
    // Texts of a row that go out with their lengths: the lengths, then the bytes.
    void writeTexts(SectionWriter &writer, int kind, int row, std::initializer_list<int> columns);

    QByteArray m_section;
    ProjectDataTree *m_tree;
};
