/*
 * Gives a test an open SQLite file in a temporary directory and helpers that write meters, OBIS
 * rows and commands through the table class, while stored() reads back with plain SQL. The id
 * returned by addMeter() is what addObis() and addCommand() take as their meter. Constructed with
 * false, it leaves table creation to the test.
 */
#pragma once

// The meter tables over a fresh database.

#include "database/sqliteconnector.h"
#include "metering/sayacdatatable.h"

#include <QLoggingCategory>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

struct MeterTables
{
    // Members are destroyed in reverse order: the table goes before the connector it points to,
    // and the directory is removed last.
    QTemporaryDir dir;
    SqliteConnector connector;
    std::unique_ptr<SayacDataTable> table;

    explicit MeterTables(bool create = true)
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
        connector.setDatabaseName(dir.filePath(QStringLiteral("p.data")));
        connector.open();
        table = std::make_unique<SayacDataTable>(&connector, nullptr);
        if (create)
            table->createTables();
    }
    static pSayac_DataRow_t meter(const QString &prefix, quint32 serial = 1000)
    {
        pSayac_DataRow_t row;
        row.prefix = prefix;
        row.serial = serial;
        row.err_count = 65535;
        row.rx_count = 65535;
        row.uart_baud = 300;
        row.modc_speed = 9600;
        row.protocol = 2;
        row.client_address = 16;
        row.physical_server = 1;
        row.logical_server = 1;
        return row;
    }
    int addMeter(const QString &prefix, quint32 serial = 1000) { return table->addSayacRow(meter(prefix, serial)); }
    void addObis(int meter, const QString &name, qint8 scaler = 0)
    {
        pObisCodeObjectRow_t row;
        row.say_id = meter;
        row.obis_name = name;
        row.code1_type = 1;
        row.code1_value = 3001;
        row.scaler = scaler;
        table->addObisRow(row);
    }
    void addCommand(int meter, const QString &text) { table->addCommandRow({0, meter, text}); }
    // Gives an invalid QVariant when the query fails or finds no row, so toInt() on it reads 0
    // just like a stored 0.
    QVariant stored(const QString &sql)
    {
        QSqlQuery q(connector.database());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
};
