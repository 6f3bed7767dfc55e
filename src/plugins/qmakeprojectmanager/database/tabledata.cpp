/*
 * Runs the SQL of the configuration tables on the connector's database and offers helpers for the
 * item models that show them. executeQuery, queryCustomCommand and selectRows share prepareAndRun;
 * they log a failed statement with its SQL and return -1, an invalid QVariant or false. SQL cannot
 * take table and column names as bound values, so the helpers that build statements from names
 * check them with isIdentifier first. Batches run inside the connector's transaction.
 */
#include "database/tabledata.h"

#include "database/databaselog.h"
#include "database/sqliteconnector.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItem>
#include <QStandardItemModel>

TableData::TableData(SqliteConnector *connector, QObject *parent)
    : QObject(parent)
    , m_connector(connector)
{
}

SqliteConnector *TableData::connector() const
{
    return m_connector;
}

void TableData::reportError(const QSqlQuery &query, const QString &sql) const
{
    qCDebug(lcDatabase).noquote() << "Error with the sql: " << query.lastError().text();
    qCDebug(lcDatabase).noquote() << sql;
}

bool TableData::prepareAndRun(QSqlQuery &query, const QString &sql, const QVariantList &values) const
{
    if (m_echoStatements)
        qCDebug(lcDatabase).noquote() << sql;
    // Without values the statement is executed directly. Otherwise the first value goes to the
    // first question mark, the second to the next, so the list must follow the order of the
    // placeholders.
    if (values.isEmpty())
        return query.exec(sql);
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

int TableData::executeQuery(const QString &sql, const QVariantList &values, int *rowsAffected)
{
    // Cleared before anything can fail, so the caller does not read a count left from an earlier
    // statement.
    if (rowsAffected)
        *rowsAffected = 0;
    if (!m_connector)
        return -1;
    QSqlQuery query(m_connector->database());
    if (!prepareAndRun(query, sql, values)) {
        reportError(query, sql);
        return -1;
    }
    if (rowsAffected)
        *rowsAffected = query.numRowsAffected();
    // The connection's last inserted row id (SQLite's last_insert_rowid; 0 before any
    // insert), without a second statement.
    return query.lastInsertId().toInt();
}

QVariant TableData::queryCustomCommand(const QString &sql, const QVariantList &values)
{
    if (!m_connector)
        return QVariant();
    QSqlQuery query(m_connector->database());
    query.setForwardOnly(true);
    if (!prepareAndRun(query, sql, values)) {
        reportError(query, sql);
        return QVariant();
    }
    if (query.next())
        return query.value(0);
    // A SELECT that matches nothing ends here too, and toInt() on this result gives 1, so a caller
    // looking for a number has to allow for the missing row.
    return QVariant(true);
}

bool TableData::selectRows(const QString &sql, const QVariantList &values,
                           const std::function<void(const QSqlQuery &)> &onRow)
{
    if (!m_connector)
        return false;
    QSqlQuery query(m_connector->database());
    // Rows already passed are not cached, which keeps memory low on long tables. onRow has to take
    // what it needs during its call, because the query then moves on.
    query.setForwardOnly(true);
    if (!prepareAndRun(query, sql, values)) {
        qCDebug(lcDatabase).noquote() << query.lastError().text();
        qCDebug(lcDatabase).noquote() << sql;
        return false;
    }
    int rows = 0;
    while (query.next()) {
        // The row after the limit is noticed but not handed over: onRow has run 1000000 times when
        // false is returned, so the caller then holds a partial result.
        if (++rows > MaxRows) {
            qCWarning(lcDatabase).noquote() << QStringLiteral("More than %1 rows: the rest is not read. %2")
                                                   .arg(MaxRows)
                                                   .arg(sql);
            return false;
        }
        onRow(query);
    }
    return true;
}

bool TableData::checkTableKinds(QString *errorText) const
{
    if (!m_connector)
        return false;
    for (const QString &table : tableNames()) {
        QSqlQuery query(m_connector->database());
        query.setForwardOnly(true);
        // A view is listed under its own name, a trigger under its own name with its table in
        // tbl_name, so the table name is bound twice. A name the database does not hold gives no
        // row and passes, which leaves the table to be created later.
        query.prepare(QStringLiteral("SELECT type FROM sqlite_master WHERE (name = ? AND type != 'table') "
                                     "OR (tbl_name = ? AND type = 'trigger')"));
        query.addBindValue(table);
        query.addBindValue(table);
        if (!query.exec()) {
            if (errorText)
                *errorText = QStringLiteral("The project database cannot be read: %1").arg(query.lastError().text());
            return false;
        }
        if (query.next()) {
            const QString kind = query.value(0).toString();
            if (errorText)
                *errorText = kind == QLatin1String("trigger")
                                 ? QStringLiteral("The project database is refused: its table %1 carries a trigger.").arg(table)
                                 : QStringLiteral("The project database is refused: %1 is a %2, not a table.").arg(table, kind);
            return false;
        }
    }
    return true;
}

// Names go into the SQL text unquoted, so spaces, quotes, dots and a leading digit are refused,
// and so is an empty name: table_2 passes, 2table does not.
bool TableData::isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

bool TableData::checkIfColumnExists(const QString &table, const QString &column, const QString &type, bool setDefault)
{
    qCDebug(lcDatabase).noquote() << QStringLiteral("checking db compatibility %1.%2").arg(table, column);
    // The type goes into the SQL text as well. Brackets and spaces are let through for types such
    // as VARCHAR2(250), commas and semicolons are not, and an empty type becomes INTEGER further
    // down.
    static const QRegularExpression typeRe(QStringLiteral("^[A-Za-z0-9_() ]*$"));
    if (!m_connector || !isIdentifier(table) || !isIdentifier(column) || !typeRe.match(type).hasMatch())
        return false;

    {
        // A SELECT that names a missing column fails, so success means there is nothing to add. A
        // missing table fails here too; the ALTER below then fails as well and is logged.
        QSqlQuery probe(m_connector->database());
        probe.setForwardOnly(true);
        if (probe.exec(QStringLiteral("SELECT %2 FROM %1;").arg(table, column)) && !probe.lastError().isValid())
            return true;
    }

    QString columnType = type;
    QVariant defaultValue = 0;
    if (type == QLatin1String("VARCHAR2(250)") || type == QLatin1String("text"))
        defaultValue = QString(QLatin1String(""));
    // This column is added as INTEGER whatever type was passed, and its fill value goes back to 0
    // to match.
    if (column == QLatin1String("parseFormat")) {
        columnType = QStringLiteral("INTEGER");
        defaultValue = 0;
    }
    if (columnType.isEmpty())
        columnType = QStringLiteral("INTEGER");

    QSqlQuery alter(m_connector->database());
    const QString alterSql = QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, column, columnType);
    bool ok = alter.exec(alterSql);
    if (!ok)
        reportError(alter, alterSql);
    if (setDefault) {
        qCDebug(lcDatabase).noquote() << QStringLiteral("Missing column added : %1.%2").arg(table, column);
        QSqlQuery fill(m_connector->database());
        // Unless the type text carries a DEFAULT clause, rows already in the table hold NULL in a
        // new column until this UPDATE. It has no WHERE, so it writes every row.
        const QString fillSql = QStringLiteral("UPDATE %1 SET %2 = ?").arg(table, column);
        ok = prepareAndRun(fill, fillSql, QVariantList() << defaultValue);
        if (!ok)
            reportError(fill, fillSql);
    }
    return ok;
}

bool TableData::createTableIfMissing(const QString &table, const QString &createStatement)
{
    // The statement runs only for an absent table, so a column added to it later does not reach
    // existing databases; checkIfColumnExists is the way to add it there.
    if (m_connector && m_connector->tableExists(table))
        return true;
    return executeQuery(createStatement) != -1;
}

bool TableData::removeRowsById(const QString &table, const QString &idColumn, const QList<int> &ids)
{
    if (ids.isEmpty())
        return true;
    if (!isIdentifier(table) || !isIdentifier(idColumn))
        return false;
    // An IN list finds each row by its key (an OR chain makes SQLite test every row
    // against every term); SQLite caps the bound values a statement may take.
    constexpr int IdsPerStatement = 500;
    bool removed = true;
    // 1200 ids make three statements of 500, 500 and 200. They are separate statements, so a
    // caller who needs all or nothing has to wrap the call in runInTransaction.
    for (int first = 0; first < ids.size(); first += IdsPerStatement) {
        const QList<int> chunk = ids.mid(first, IdsPerStatement);
        QStringList marks;
        QVariantList values;
        for (int id : chunk) {
            marks << QStringLiteral("?");
            values << id;
        }
        const QString sql = QStringLiteral("delete from %1 where %2 IN (%3);")
                                .arg(table, idColumn, marks.join(QLatin1Char(',')));
        qCDebug(lcDatabase).noquote() << sql;
        // executeQuery stands left of the && so that it still runs after an earlier chunk has
        // failed; the other way round, the remaining ids would be skipped.
        removed = executeQuery(sql, values) != -1 && removed;
    }
    return removed;
}

bool TableData::updateColumnValue(const QString &table, const QString &column, const QVariant &value,
                                  const QString &keyColumn, const QVariant &key)
{
    if (!isIdentifier(table) || !isIdentifier(column) || !isIdentifier(keyColumn))
        return false;
    const QString sql = QStringLiteral("update %1 set %2=? where %3=?;").arg(table, column, keyColumn);
    qCDebug(lcDatabase).noquote() << sql;
    // Only a failed statement gives -1, so an update whose key matches no row still returns true.
    return executeQuery(sql, QVariantList() << value << key) != -1;
}

bool TableData::executeBatch(const QString &sql, const QList<QVariantList> &rows, QList<int> *ids)
{
    QList<int> result;
    result.reserve(rows.size());
    // runInTransaction tests the connector before it calls work, so the callback can use
    // m_connector directly. The query lives inside the callback and is therefore gone before the
    // commit.
    const bool committed = runInTransaction([&] {
        QSqlQuery query(m_connector->database());
        if (!query.prepare(sql)) {
            reportError(query, sql);
            return false;
        }
        // The statement is prepared once and bound anew for each list. Every list should fill all
        // the placeholders, because binding by position replaces only the places it names.
        for (const QVariantList &values : rows) {
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, values.at(i));
            if (query.exec()) {
                result.append(query.lastInsertId().toInt());
            } else {
                // A failed row does not stop the batch. Its -1 keeps ids in step with rows, so
                // three rows of which the second fails may give 7, -1, 8, and the other two are
                // still committed.
                reportError(query, sql);
                result.append(-1);
            }
        }
        return true;
    });
    // After a rollback the collected ids would name rows that are not stored, so they are dropped
    // and the list is filled up with -1 to the length of rows.
    if (!committed)
        result = QList<int>();
    if (ids) {
        *ids = result;
        while (ids->size() < rows.size())
            ids->append(-1);
    }
    return committed;
}

bool TableData::runInTransaction(const std::function<bool()> &work)
{
    return m_connector && m_connector->runInTransaction(work);
}

QString TableData::paddedId(qint64 id, int width)
{
    // The width is a minimum: id 7 with width 3 gives 007, while 1234 stays 1234.
    return QStringLiteral("%1").arg(id, width, 10, QLatin1Char('0'));
}

QStandardItem *TableData::readOnlyItem(const QString &text)
{
    // The item has no owner yet; the caller has to put it into a model or delete it.
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

QStandardItem *TableData::editableItem(const QString &text)
{
    return new QStandardItem(text);
}

int TableData::findRowByText(const QStandardItemModel *model, int column, const QString &text)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem *item = model->item(row, column);
        if (item && item->text() == text)
            return row;
    }
    return -1;
}

int TableData::findRowById(const QStandardItemModel *model, int column, qint64 id)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem *item = model->item(row, column);
        // Comparing numbers lets a padded cell such as 007 match id 7, which findRowByText would
        // miss when given 7. A cell without a number reads as 0 and so matches id 0.
        if (item && cellNumber(item->text()) == id)
            return row;
    }
    return -1;
}

qint64 TableData::cellNumber(const QString &text)
{
    bool ok = false;
    // Spaces around the number are dropped, so " 42 " gives 42. Empty text, 12.5 and a number too
    // large for qint64 fail the conversion and give 0.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}
