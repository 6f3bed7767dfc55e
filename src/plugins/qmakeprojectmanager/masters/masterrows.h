#pragma once

#include <QString>
#include <QVariantList>
#include <QtGlobal>

class PanelTableData;

// What the connection, slave and data-object records of both masters share.
struct MasterConnectionFields
{
    qint32 con_id = 0;
    QString ip_address;
    quint16 port_number = 0;
    quint8 interface_type = 0;
    quint8 media_type = 0;
};

// Where a record of a master's section takes its stored values: each model column
// written at its width in bytes, in record order.
struct MasterRecordField
{
    int column;
    int bytes;
};

struct MasterSlaveFields
{
    qint32 s_id = 0;
    qint32 con_id = 0;
    quint8 reserved[4] = {};
};

struct MasterDataObjectFields
{
    qint32 do_id = 0;
    qint32 s_id = 0;
    quint8 reserved[4] = {};
};
