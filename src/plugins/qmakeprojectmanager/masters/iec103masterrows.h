#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// Rows of the IEC 60870-5-103 master tables. Block fields hold block numbers,
// 65535 for none.

struct pIEC103Master_DataObjectRow_t
{
    qint32 do_id = 0;
    qint32 s_id = 0;
    quint16 asdu_address = 0;
    quint8 point_type = 0;
    quint8 function_type = 0;
    quint16 pointvalue_block = 0;
    quint16 quality_block = 0;
    quint16 pointtime_block = 0;
    quint8 reserved[4] = {};
    quint8 information_number = 0;
    quint8 element_index = 0;
};

struct pIEC103Master_SlaveRow_t
{
    qint32 s_id = 0;
    qint32 con_id = 0;
    quint16 asdu_address = 0;
    quint16 generalInterrogationPeriod = 0;
    quint16 timeSyncPeriod = 0;
    quint16 conState_block = 0;
    quint16 rxPacket_block = 0;
    quint16 txPacket_block = 0;
    quint8 reserved[4] = {};
    QList<pIEC103Master_DataObjectRow_t> dataObjects;

    // The slave record followed by its data objects.
    QByteArray toByteArray() const;
};

struct pIEC103Master_ConnectionRow_t
{
    qint32 con_id = 0;
    QString ip_address;
    quint16 port_number = 0;
    quint8 interface_type = 0;
    quint8 media_type = 0;
    quint8 link_adr = 0;
    quint8 slave_count = 0;
    quint8 parity = 0;
    QList<pIEC103Master_SlaveRow_t> slaves;

    // The connection record followed by its slaves; sets slave_count first.
    QByteArray toByteArray();
};
