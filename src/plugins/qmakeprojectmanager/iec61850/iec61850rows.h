#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include "database/fieldrange.h"

// Rows of the IEC 61850 client tables, as the dialogs, the workbook import and the
// image section pass them. Block fields hold block numbers, 65535 for none.

// The interfaces a connection goes out of: Eth0 and Eth1, the connection dialog's list
// and the import's.
namespace Iec61850Fields {
constexpr FieldRange InterfaceTypes{0, 1};
} // namespace Iec61850Fields

struct pIEC61850_DataObjectRow_t
{
    qint32 do_id = 0;
    qint32 con_id = 0;
    QString attr_reference;
    quint8 object_type = 0;
    quint8 function = 0;
    quint16 result_block = 0;
    quint16 status_block = 0;
    quint16 trig_block = 0;
};

struct pIEC61850_DataSetObjectRow_t
{
    qint32 dso_id = 0;
    qint32 ds_id = 0;
    quint8 object_type = 0;
    quint8 object_index = 0;
    quint8 object_index1 = 0;
    quint8 object_index2 = 0;
    quint8 object_index3 = 0;
    quint8 object_index4 = 0;
    quint8 object_index5 = 0;
    quint8 object_index6 = 0;
    quint16 result_block = 0;
};

struct pIEC61850_DataSetRow_t
{
    qint32 ds_id = 0;
    qint32 con_id = 0;
    QString dataset_reference;
    quint16 status_block = 0;
    quint16 trig_block = 0;
    quint16 rx_time = 0;
    quint16 rx_count = 0;
    quint16 table_block = 0;
    QList<pIEC61850_DataSetObjectRow_t> objectList;
};

struct pIEC61850_ReportRow_t
{
    qint32 rep_id = 0;
    qint32 con_id = 0;
    QString report_reference;
    quint8 dataset = 0;
    quint8 trigger_type = 0;
    quint16 period = 0;
    quint16 reportendis_block = 0;
    quint32 options = 0;
};

struct pIEC61850_ConnectionRow_t
{
    qint32 con_id = 0;
    QString con_name;
    QString ip_address;
    quint16 port_number = 0;
    quint32 connect_command = 0;
    quint8 interface_type = 0;
    QList<pIEC61850_DataObjectRow_t> dataObjectList;
    QList<pIEC61850_DataSetRow_t> dataSetList;
    QList<pIEC61850_ReportRow_t> reportList;
};

Q_DECLARE_METATYPE(pIEC61850_ConnectionRow_t)
Q_DECLARE_METATYPE(pIEC61850_DataObjectRow_t)
Q_DECLARE_METATYPE(pIEC61850_DataSetRow_t)
Q_DECLARE_METATYPE(pIEC61850_DataSetObjectRow_t)
Q_DECLARE_METATYPE(pIEC61850_ReportRow_t)
