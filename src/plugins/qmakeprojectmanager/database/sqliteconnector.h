#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// The connection to one project's SQLite database. Every connector registers its own
// connection name, so several open projects never share a connection.
class SqliteConnector : public QObject
{
    Q_OBJECT
public:
    explicit SqliteConnector(QObject *parent = nullptr);
    ~SqliteConnector() override;

    void setDatabaseName(const QString &path);
    bool open();

    QSqlDatabase database() const;
    QString databaseName() const;
    QString connectionName() const;
    QString lastErrorText() const;

    bool tableExists(const QString &name) const;

    // Runs work as one transaction; inside another one, as a savepoint of it. When
    // work returns false or the commit fails, its changes are rolled back and false
    // is returned.
    bool runInTransaction(const std::function<bool()> &work);

private:
    QString m_connectionName;
    QSqlDatabase m_db;
    int m_transactionDepth = 0;
};
