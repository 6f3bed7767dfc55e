/*
 * Each instance opens its own database file in a temporary directory and builds the table class of
 * the chosen protocol on it, so tests share no rows. The helpers put values in the column order
 * that protocol expects and hand them to addRow, whose result serves as the parent id of the next
 * level: connection, then slave, then object. Tests read the outcome through the item models or by
 * SQL. With create false the tables are left for the test to make.
 */
#pragma once

// Both protocol masters over a fresh database, driven through their shared interface.

#include "database/sqliteconnector.h"
#include "masters/dnp3mastertabledata.h"
#include "masters/iec103mastertabledata.h"

#include <QLoggingCategory>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

enum class Protocol { Iec103, Dnp3 };
Q_DECLARE_METATYPE(Protocol)

struct MasterDatabase
{
    // Members are destroyed in reverse order, so this order matters: the table goes before the
    // connector it points to, and the directory is removed last.
    QTemporaryDir dir;
    SqliteConnector connector;
    std::unique_ptr<MasterTableData> table;
    Protocol protocol;

    explicit MasterDatabase(Protocol p, bool create = true)
        : protocol(p)
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
        connector.setDatabaseName(dir.filePath(QStringLiteral("p.data")));
        connector.open();
        if (p == Protocol::Iec103)
            table = std::make_unique<IEC103MasterTableData>(&connector, nullptr);
        else
            table = std::make_unique<Dnp3MasterTableData>(&connector, nullptr);
        if (create)
            table->createTables();
    }
    bool iec103() const { return protocol == Protocol::Iec103; }

    // A connection: address text, port, interface, media, master address (parity 0).
    int connection(const QString &address, int port = 502, int interface = 0, int media = 0, int master = 1, int id = -1)
    {
        QVariantList v{address, port, interface, media, master};
        if (iec103())
            v << 0; // parity
        v << 0;     // slave_count
        return table->addRow(MasterTableData::Connections, v, id);
    }
    int slave(int connectionId, int address, int id = -1)
    {
        QVariantList v{connectionId, address, 60, 120};
        if (!iec103())
            v << 600; // time-sync period
        v << 0xFFFF << 0xFFFF << 0xFFFF;
        return table->addRow(MasterTableData::Slaves, v, id);
    }
    int object(int slaveId, qint64 address, int id = -1)
    {
        QVariantList v = iec103() ? QVariantList{slaveId, address, 1, 160, 65535, 65535, 65535, 23, 0}
                                  : QVariantList{slaveId, address, 30, 3001, 65535, 65535};
        return table->addRow(MasterTableData::DataObjects, v, id);
    }
    QStandardItemModel *model(int kind) const { return table->model(kind); }
    QString cell(int kind, int row, int column) const { return model(kind)->item(row, column)->text(); }
    int count(const QString &sql)
    {
        QSqlQuery q(connector.database());
        // A failed query or an empty result gives -1, which no real count can be mistaken for.
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }
};

inline void addProtocolRows()
{
    QTest::addColumn<Protocol>("protocol");
    QTest::newRow("IEC 103") << Protocol::Iec103;
    QTest::newRow("DNP3") << Protocol::Dnp3;
}
