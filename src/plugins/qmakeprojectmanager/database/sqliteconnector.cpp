#include "database/sqliteconnector.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const char kConnectionBase[] = "iec61850_register_db";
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
