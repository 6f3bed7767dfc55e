#pragma once

#include "masters/masterrows.h"

#include "database/fieldrange.h"

#include <QByteArray>
#include <QList>
#include <QVector>

// Rows of the IEC 60870-5-103 master tables. Block fields hold block numbers,
// 65535 for none.

// The values of the fields that take less than their width: the codes of their lists
// and the bounds their dialogs give, the same for the dialogs and the import.
namespace Iec103Fields {
constexpr FieldRange InterfaceTypes{0, 2};      // TCP0, Serial Port, UDP
constexpr FieldRange MediaTypes{0, 2};          // Eth0, GSM, WiFi
constexpr FieldRange ObjectAsduAddress{0, 255};
constexpr FieldRange ElementIndex{0, 99};
} // namespace Iec103Fields

struct pIEC103Master_DataObjectRow_t : MasterDataObjectFields
{
    quint16 asdu_address = 0;
    quint8 point_type = 0;
    quint8 function_type = 0;
    quint16 pointvalue_block = 0;
    quint16 quality_block = 0;
    quint16 pointtime_block = 0;
    quint8 information_number = 0;
    quint8 element_index = 0;
};

struct pIEC103Master_SlaveRow_t : MasterSlaveFields
{
    quint16 asdu_address = 0;
    quint16 generalInterrogationPeriod = 0;
    quint16 timeSyncPeriod = 0;
    quint16 conState_block = 0;
    quint16 rxPacket_block = 0;
    quint16 txPacket_block = 0;
    QList<pIEC103Master_DataObjectRow_t> dataObjects;

};

struct pIEC103Master_ConnectionRow_t : MasterConnectionFields
{
    quint8 link_adr = 0;
    quint8 slave_count = 0;
    quint8 parity = 0;
    QList<pIEC103Master_SlaveRow_t> slaves;

};

// The IEC 103 records as the shared master tables take them.
struct Iec103MasterRows
{
    using Connection = pIEC103Master_ConnectionRow_t;
    using Slave = pIEC103Master_SlaveRow_t;
    using DataObject = pIEC103Master_DataObjectRow_t;
    static QVariantList values(const Connection &row);
    static QVariantList values(const Slave &row);
    static QVariantList values(const DataObject &row);
    // The record fields after the address, port, interface and media of a connection,
    // and the fields of a slave's and a data object's record.
    static const QVector<MasterRecordField> ConnectionFields;
    static const QVector<MasterRecordField> SlaveFields;
    static const QVector<MasterRecordField> ObjectFields;
};
