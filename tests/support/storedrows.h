#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

// What a project database stores, as text to compare before and after an operation.
namespace StoredRows {

// Every stored row of every table of the database, by table: its values without the
// row key SQLite assigns (a column "INTEGER PRIMARY KEY", which no operation reads),
// sorted.
inline QMap<QString, QStringList> byTable(const QSqlDatabase &database)
{
    QMap<QString, QStringList> rows;
    QSqlQuery tables(database);
    tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    QStringList names;
    while (tables.next())
        names.append(tables.value(0).toString());
    for (const QString &name : qAsConst(names)) {
        QStringList columns;
        QSqlQuery info(database);
        info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(name));
        while (info.next())
            if (!(info.value(5).toInt() > 0 && info.value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0))
                columns.append(QLatin1Char('"') + info.value(1).toString() + QLatin1Char('"'));
        QSqlQuery q(database);
        if (columns.isEmpty()
            || !q.exec(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(columns.join(QLatin1Char(',')), name)))
            continue;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values.append(q.value(i).toString());
            rows[name].append(values.join(QLatin1Char('|')));
        }
        rows[name].sort();
    }
    return rows;
}

} // namespace StoredRows
