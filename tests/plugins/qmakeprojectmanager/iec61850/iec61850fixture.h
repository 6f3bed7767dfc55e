/*
 * Opens a SQLite database file in a temporary directory and puts the client tables on top of it,
 * so a test starts with no rows. Rows go in through the table object and can be checked by SQL or
 * in the table models.
 */
#pragma once

// The IEC 61850 client tables over a fresh database.

#include "database/sqliteconnector.h"
#include "iec61850/iec61850tabledata.h"

#include <QLoggingCategory>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

struct ClientTables
{
    // Members are destroyed in reverse order: the table goes before the connector it was given,
    // and the connector before the directory that holds its file.
    QTemporaryDir dir;
    SqliteConnector connector;
    std::unique_ptr<Iec61850TableData> table;

    explicit ClientTables(bool create = true)
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
        connector.setDatabaseName(dir.filePath(QStringLiteral("p.data")));
        connector.open();
        table = std::make_unique<Iec61850TableData>(&connector, nullptr);
        if (create)
            table->createTables();
    }
    static pIEC61850_ConnectionRow_t connection(const QString &address, quint16 port = 102, quint32 command = 65535)
    {
        pIEC61850_ConnectionRow_t row;
        row.con_name = QStringLiteral("IED1");
        row.ip_address = address;
        row.port_number = port;
        row.connect_command = command;
        return row;
    }
    // Gives an invalid QVariant both when the query fails and when it finds no row.
    QVariant stored(const QString &sql)
    {
        QSqlQuery q(connector.database());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    QString cell(int table, int row, int column) const { return this->table->model(table)->item(row, column)->text(); }
};
