/*
 * Lets views that address cells by role name, as QML does, read the columns of an SQL result.
 * roleNames numbers the roles from the current record and data turns such a role back into a
 * column of the same row, so both must keep the same offset.
 */
#include "database/sqlquerymodel.h"

#include <QSqlQuery>
#include <QSqlRecord>

SqlQueryModel::SqlQueryModel(QObject *parent, const QSqlDatabase &database)
    : QSqlTableModel(parent, database)
{
}

QVariant SqlQueryModel::data(const QModelIndex &index, int role) const
{
    if (role < Qt::UserRole)
        return QSqlTableModel::data(index, role);
    // Qt::UserRole is 256, so role 257 gives column 0 and role 259 column 2; 256 itself gives -1
    // and an invalid value.
    const int column = role - Qt::UserRole - 1;
    if (column < 0)
        return QVariant();
    return QSqlQueryModel::data(this->index(index.row(), column), Qt::DisplayRole);
}

QHash<int, QByteArray> SqlQueryModel::roleNames() const
{
    QHash<int, QByteArray> names;
    const QSqlRecord fields = record();
    for (int column = 0; column < fields.count(); ++column)
        names.insert(Qt::UserRole + 1 + column, fields.fieldName(column).toLatin1());
    return names;
}

QStringList SqlQueryModel::roleNamesString() const
{
    QStringList names;
    const QSqlRecord fields = record();
    for (int column = 0; column < fields.count(); ++column)
        names.append(fields.fieldName(column));
    return names;
}

void SqlQueryModel::setQuery(const QSqlQuery &query)
{
    QSqlQueryModel::setQuery(query);
}

void SqlQueryModel::setQuery(const QString &query, const QSqlDatabase &database)
{
    QSqlQueryModel::setQuery(query, database);
}
