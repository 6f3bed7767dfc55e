#pragma once

#include "database/tabledata.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <array>
#include <functional>

class QStandardItem;
class QStandardItemModel;

// The shared part of the two protocol masters (DNP3, IEC 60870-5-103): three tables
// (connections, their slaves, the slaves' data objects) mirrored in three models,
// and the frame of their image sections. The protocols differ only in their tables'
// columns and in their record writers.
class MasterTableData : public TableData
{
    Q_OBJECT
public:
    enum Kind { Connections = 0, Slaves = 1, DataObjects = 2 };
    static constexpr int RowsPerYield = 500;
    static constexpr quint16 NoBlock = 0xFFFF;
    // Numeric cells also keep their number under this role.
    static constexpr int NumberRole = Qt::UserRole + 1;

    // One table: its name, id column, CREATE statement, the columns its model shows
    // (id first; the parent id second for slaves and data objects), the columns kept
    // in the table only, and the text columns (all others are numbers).
    struct TableSpec
    {
        QString table;
        QString idColumn;
        QString createStatement;
        QStringList modelColumns;
        QStringList hiddenColumns;
        QStringList textColumns;
    };
    using Schema = std::array<TableSpec, 3>;

    MasterTableData(const Schema &schema, SqliteConnector *connector, QObject *parent);

    QStandardItemModel *model(int kind) const { return m_models[size_t(kind)]; }
    const TableSpec &spec(int kind) const { return m_schema[size_t(kind)]; }

    bool createTables() override;
    void verifyTables() override;
    QStringList tableNames() const override;
    void initTableModels();

    // Values are given in model column order after the id, then the hidden columns.
    // The INSERT alone: the new id, or -1 (the given id is kept when not -1).
    int insertRow(int kind, const QVariantList &values, int id = -1);
    void appendModelRow(int kind, int id, const QVariantList &values);
    // Inserts, and shows the row only when the INSERT succeeded; the new id or -1.
    int addRow(int kind, const QVariantList &values, int id = -1);
    // The UPDATE alone (hidden and parent columns stay); true on success.
    bool updateDatabaseRow(int kind, int id, const QVariantList &values);
    // The model row of that id, numeric cells as numbers; the id and parent cells stay.
    void updateModelRow(int kind, int id, const QVariantList &values);
    // Both, the model only when the database took the change.
    void updateRow(int kind, int id, const QVariantList &values);
    void updateDatabaseTableModelitem(int kind, QStandardItem *item);
    void removeDatabaseRows(int kind, const QList<int> &ids);
    void clearTables();
    // Runs a workbook import (its import operations) as one transaction: far faster,
    // and nothing is half stored when the commit fails.
    bool importInOneTransaction(const std::function<void()> &imports);

    // The section's frame: marker, body length, CRC of the body, connection count.
    static QByteArray wrapSection(const QByteArray &body, int connections);
    // A connection's four address bytes: a serial link's number, else the octets.
    static QByteArray addressBytes(const QString &text, int interfaceType);
    // A model cell read as a number (padded ids and numbers alike); 0 when it is none.
    qint64 cell(int kind, int row, int column) const;
    QString cellText(int kind, int row, int column) const;

    // The model rows that go into the section, grouped in one pass: every connection
    // row in model order with its slave rows, each with its data-object rows.
    struct SectionSlave
    {
        int row;
        QList<int> objectRows;
    };
    struct SectionConnection
    {
        int row;
        QList<SectionSlave> slaves;
    };
    QList<SectionConnection> sectionTree() const;
    // What the section could not carry (counts, lengths, addresses); empty when it fits.
    QStringList sectionLimitErrors(const QString &name, int connectionBytes, int slaveBytes, int objectBytes) const;

protected:
    const Schema m_schema;
    std::array<QStandardItemModel *, 3> m_models;
    QByteArray m_section;
    mutable std::array<QVector<QVector<qint64>>, 3> m_numbers;
    mutable std::array<bool, 3> m_numbersStale{{true, true, true}};

private:
    // The numbers of a model's cells, read once after each change of the model.
    const QVector<QVector<qint64>> &numbers(int kind) const;
    QStringList tableColumns(int kind) const;
    bool isText(int kind, const QString &column) const;
    QStandardItem *cellItem(int kind, int column, const QVariant &value) const;
};
