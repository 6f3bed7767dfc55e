#pragma once

#include <QSqlTableModel>
#include <QStringList>

// A query model whose columns are also offered as named roles: role 257 + column.
class SqlQueryModel : public QSqlTableModel
{
    Q_OBJECT
public:
    explicit SqlQueryModel(QObject *parent = nullptr, const QSqlDatabase &database = QSqlDatabase());

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    QStringList roleNamesString() const;

    void setQuery(const QSqlQuery &query);
    void setQuery(const QString &query, const QSqlDatabase &database = QSqlDatabase());
};
