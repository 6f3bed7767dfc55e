/*
 * Keeps one QSQLITE connection under a name of its own, hands out handles to it and runs callbacks
 * in transactions that can nest. The path has to be set with setDatabaseName before open. A depth
 * counter decides whether runInTransaction starts a real transaction or a savepoint inside the
 * running one.
 */
#include "database/sqliteconnector.h"

#include "database/databaselog.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const char kConnectionBase[] = "iec61850_register_db";
// Only goes up, so a name is not reused after its connector is gone: the first is
// iec61850_register_db_1, the second iec61850_register_db_2.
int g_connectionCounter = 0;
}

SqliteConnector::SqliteConnector(QObject *parent)
    : QObject(parent)
    , m_connectionName(QStringLiteral("%1_%2").arg(QLatin1String(kConnectionBase)).arg(++g_connectionCounter))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
}

SqliteConnector::~SqliteConnector()
{
    if (m_db.isOpen())
        m_db.close();
    // The handle must be gone before the connection can be removed.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void SqliteConnector::setDatabaseName(const QString &path)
{
    m_db.setDatabaseName(path);
}

bool SqliteConnector::open()
{
    return m_db.open();
}

QSqlDatabase SqliteConnector::database() const
{
    return m_db;
}

QString SqliteConnector::databaseName() const
{
    return m_db.databaseName();
}

QString SqliteConnector::connectionName() const
{
    return m_connectionName;
}

QString SqliteConnector::lastErrorText() const
{
    return m_db.lastError().text();
}

bool SqliteConnector::runInTransaction(const std::function<bool()> &work)
{
    // SQLite refuses a BEGIN inside a transaction, so only depth 0 starts one. A call made from
    // within work at depth 1 sets lf_nested_1, one level deeper lf_nested_2, and each level can
    // undo its own changes.
    const QString savepoint = QStringLiteral("lf_nested_%1").arg(m_transactionDepth);
    QSqlQuery query(m_db);
    const bool nested = m_transactionDepth > 0;
    const bool begun = nested ? query.exec(QStringLiteral("SAVEPOINT %1").arg(savepoint)) : m_db.transaction();
    if (!begun) {
        qCDebug(lcDatabase).noquote() << "Error with the sql: " << (nested ? query.lastError() : m_db.lastError()).text();
        return false;
    }
    ++m_transactionDepth;
    bool done = work();
    --m_transactionDepth;
    if (nested) {
        // ROLLBACK TO undoes the changes but leaves the savepoint in place, so RELEASE follows in
        // both cases.
        if (!done)
            query.exec(QStringLiteral("ROLLBACK TO %1").arg(savepoint));
        query.exec(QStringLiteral("RELEASE %1").arg(savepoint));
        return done;
    }
    if (done && !m_db.commit()) {
        qCDebug(lcDatabase).noquote() << "Error with the sql: " << m_db.lastError().text();
        done = false;
    }
    // A failed commit can leave the transaction open; without the rollback the next one could not
    // begin.
    if (!done)
        m_db.rollback();
    return done;
}

bool SqliteConnector::tableExists(const QString &name) const
{
    if (!m_db.isOpen())
        return false;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?;")))
        return false;
    query.addBindValue(name);
    if (!query.exec())
        return false;
    return query.next();
}
