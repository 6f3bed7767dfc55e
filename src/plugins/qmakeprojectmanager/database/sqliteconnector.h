#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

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

private:
    QString m_connectionName;
    QSqlDatabase m_db;
};
