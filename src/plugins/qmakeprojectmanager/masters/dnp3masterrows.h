#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// Rows of the DNP3 master tables. Block fields hold block numbers, 65535 for none.

struct pDNP3Master_DataObjectRow_t
{
    qint32 do_id = 0;
    qint32 s_id = 0;
    quint32 object_address = 0;
    quint8 object_type = 0;
    quint16 result_block = 0xFFFF;
    quint16 status_block = 0xFFFF;
    quint16 trig_block = 0xFFFF;
    quint8 reserved[4] = {};
};

struct pDNP3Master_SlaveRow_t
{
    qint32 s_id = 0;
    qint32 con_id = 0;
    quint16 slave_address = 0;
    quint16 integrityPollPeriod = 0;
    quint16 classDataPollPeriod = 0;
    quint16 timeSyncPeriod = 0;
    quint16 conState_block = 0xFFFF;
    quint16 rxPacket_block = 0xFFFF;
    quint16 txPacket_block = 0xFFFF;
    quint8 reserved[4] = {};
    QList<pDNP3Master_DataObjectRow_t> dataObjects;

    // The slave record followed by its data-object entries.
    QByteArray toByteArray() const;
};

struct pDNP3Master_ConnectionRow_t
{
    qint32 con_id = 0;
    QString ip_address;
    quint16 port_number = 0;
    quint8 interface_type = 0;
    quint8 media_type = 0;
    quint16 master_adr = 0;
    quint8 slave_count = 0;
    QList<pDNP3Master_SlaveRow_t> slaves;

    // The connection record followed by its slaves; sets slave_count first.
    QByteArray toByteArray();
};
