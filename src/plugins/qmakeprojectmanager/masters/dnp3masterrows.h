#pragma once

#include "masters/masterrows.h"

#include <QByteArray>
#include <QList>
#include <QVector>

// Rows of the DNP3 master tables. Block fields hold block numbers, 65535 for none.

struct pDNP3Master_DataObjectRow_t : MasterDataObjectFields
{
    quint32 object_address = 0;
    quint8 object_type = 0;
    quint16 result_block = 0xFFFF;
    quint16 status_block = 0xFFFF;
    quint16 trig_block = 0xFFFF;
};

struct pDNP3Master_SlaveRow_t : MasterSlaveFields
{
    quint16 slave_address = 0;
    quint16 integrityPollPeriod = 0;
    quint16 classDataPollPeriod = 0;
    quint16 timeSyncPeriod = 0;
    quint16 conState_block = 0xFFFF;
    quint16 rxPacket_block = 0xFFFF;
    quint16 txPacket_block = 0xFFFF;
    QList<pDNP3Master_DataObjectRow_t> dataObjects;

};

struct pDNP3Master_ConnectionRow_t : MasterConnectionFields
{
    quint16 master_adr = 0;
    quint8 slave_count = 0;
    QList<pDNP3Master_SlaveRow_t> slaves;

};

// The DNP3 records as the shared master tables take them.
struct Dnp3MasterRows
{
    using Connection = pDNP3Master_ConnectionRow_t;
    using Slave = pDNP3Master_SlaveRow_t;
    using DataObject = pDNP3Master_DataObjectRow_t;
    static QVariantList values(const Connection &row);
    static QVariantList values(const Slave &row);
    static QVariantList values(const DataObject &row);
    // The record fields after the address, port, interface and media of a connection,
    // and the fields of a slave's and a data object's record.
    static const QVector<MasterRecordField> ConnectionFields;
    static const QVector<MasterRecordField> SlaveFields;
    static const QVector<MasterRecordField> ObjectFields;
};
