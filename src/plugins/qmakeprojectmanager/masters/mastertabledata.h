#pragma once

#include "database/modeltableset.h"
#include "masters/masterrows.h"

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
// (connections, their slaves, the slaves' data objects) and the frame of their image
// sections. The protocols differ only in their tables' columns and record writers.
class MasterTableData : public ModelTableSet
{
    Q_OBJECT
public:
    enum Kind { Connections = 0, Slaves = 1, DataObjects = 2 };
    static constexpr quint16 NoBlock = 0xFFFF;

    MasterTableData(const Schema &schema, SqliteConnector *connector, QObject *parent);
    // The schema with the tables' captions under the protocol's name, the connection's
    // address kept as one, the widths of each table's numbers as its record keeps them,
    // and each table's column captions as the panel shows them.
    static Schema withFieldRules(Schema schema, const QString &name, Widths connections, Widths slaves,
                                 Widths objects, const QVector<QStringList> &captions);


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
    // The section: marker, body length, CRC of the body, connection count, then each
    // connection's record (address, port, interface, media and its own fields), its
    // slaves' and their data objects'; every stored value whole or refused.
    void writeRecords(SectionWriter &writer, const QVector<MasterRecordField> &connectionFields,
                      const QVector<MasterRecordField> &slaveFields, const QVector<MasterRecordField> &objectFields);
    // A serial connection keeps its baud rate's number where others keep their address.
    bool storedFieldApplies(int kind, int row, const QString &column) const override;

    QByteArray m_section;
};
