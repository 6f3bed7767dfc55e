#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

class QSqlQuery;
class QStandardItem;
class QStandardItemModel;
class SqliteConnector;

// Shared base of the project's configuration tables: an SQLite table mirrored in an
// item model. Values always travel as bound parameters; table and column names come
// only from the derived class's own constants.
class TableData : public QObject
{
    Q_OBJECT
public:
    TableData(SqliteConnector *connector, QObject *parent);

    SqliteConnector *connector() const;

    // Most rows read from one table; a table (or what stands in its place) with
    // more is not read further.
    static constexpr int MaxRows = 1000000;

    // A new database: create the tables and their seed rows.
    virtual bool createTables() = 0;
    // An existing database: create missing tables, add missing columns, fix data.
    virtual void verifyTables() = 0;

    // Runs one statement; the new row id after an INSERT (the last inserted row id
    // after anything else), -1 on failure.
    // rowsAffected, when given, receives the number of rows the statement changed.
    int executeQuery(const QString &sql, const QVariantList &values = QVariantList(),
                     int *rowsAffected = nullptr);
    // First column of the first row; true for a statement without rows; invalid on failure.
    QVariant queryCustomCommand(const QString &sql, const QVariantList &values = QVariantList());
    // Adds the column when the table lacks it (and fills it with the type's default).
    bool checkIfColumnExists(const QString &table, const QString &column, const QString &type, bool setDefault);

    // The tables this object reads and writes.
    virtual QStringList tableNames() const = 0;
    // Before a project database is used: each of the tables must be a plain table,
    // neither a view nor carrying a trigger (a hostile file could make them read
    // without end or write elsewhere). False with errorText otherwise.
    bool checkTableKinds(QString *errorText) const;

    // Runs a forward-only SELECT and hands every row, at most MaxRows of them, to
    // onRow; false (logged) on failure or when rows were left unread.
    bool selectRows(const QString &sql, const QVariantList &values,
                    const std::function<void(const QSqlQuery &)> &onRow);
    // Creates the table when the database does not have it.
    bool createTableIfMissing(const QString &table, const QString &createStatement);
    // "delete from <table> where <idColumn> IN (?,...)", up to 500 ids a statement; an
    // empty list does nothing.
    bool removeRowsById(const QString &table, const QString &idColumn, const QList<int> &ids);
    // Writes one value to one column of the row whose key column holds key.
    bool updateColumnValue(const QString &table, const QString &column, const QVariant &value,
                           const QString &keyColumn, const QVariant &key);

    // Runs one prepared statement once per value list, all in one transaction (the
    // import path). ids gets the new row id of every list, -1 where it failed; when
    // the transaction cannot be committed nothing is stored and false is returned.
    bool executeBatch(const QString &sql, const QList<QVariantList> &rows, QList<int> *ids);

    // Runs work inside one transaction (far faster for many statements). When work
    // returns false or the commit fails, everything is rolled back and false returned.
    bool runInTransaction(const std::function<bool()> &work);

    // Model helpers shared by every table.
    static QString paddedId(qint64 id, int width);
    static QStandardItem *readOnlyItem(const QString &text);
    static QStandardItem *editableItem(const QString &text);
    // First row, from the top, whose column holds exactly text; -1 when none.
    static int findRowByText(const QStandardItemModel *model, int column, const QString &text);
    // First row whose column, read as an integer, equals id; -1 when none.
    static int findRowById(const QStandardItemModel *model, int column, qint64 id);
    // Decimal text of a numeric cell; text that is no number gives 0.
    static qint64 cellNumber(const QString &text);
    // Table and column names must be plain identifiers.
    static bool isIdentifier(const QString &name);

protected:
    // When set, every statement is written to the debug output before it runs
    // (the statement text only, never its values).
    void setEchoStatements(bool on) { m_echoStatements = on; }
    void reportError(const QSqlQuery &query, const QString &sql) const;

private:
    bool prepareAndRun(QSqlQuery &query, const QString &sql, const QVariantList &values) const;

    SqliteConnector *m_connector;
    bool m_echoStatements = false;
};
