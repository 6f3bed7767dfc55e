#include "masters/dnp3mastertabledata.h"

#include "compiler/tablesection.h"
#include "database/sectionwriter.h"
#include "model/projectdatatree.h"

#include <QStandardItemModel>

namespace {

constexpr int ConnectionBytes = 11;
constexpr int SlaveBytes = 20;
constexpr int ObjectBytes = 15;

} // namespace

QVariantList Dnp3MasterRows::values(const Connection &r)
{
    return {r.ip_address, r.port_number, r.interface_type, r.media_type, r.master_adr, r.slave_count};
}

QVariantList Dnp3MasterRows::values(const Slave &r)
{
    return {r.con_id, r.slave_address, r.integrityPollPeriod, r.classDataPollPeriod, r.timeSyncPeriod,
            r.conState_block, r.rxPacket_block, r.txPacket_block};
}

QVariantList Dnp3MasterRows::values(const DataObject &r)
{
    return {r.s_id, qlonglong(r.object_address), r.object_type, r.result_block, r.status_block, r.trig_block};
}

Dnp3MasterRows::Connection Dnp3MasterRows::connectionAt(const PanelTableData &tables, int row)
{
    Connection connection;
    readConnectionFields(tables, row, &connection);
    connection.master_adr = quint16(tables.cell(MasterTableData::Connections, row, 5));
    return connection;
}

Dnp3MasterRows::Slave Dnp3MasterRows::slaveAt(const PanelTableData &tables, int row)
{
    Slave slave;
    slave.s_id = int(tables.cell(MasterTableData::Slaves, row, 0));
    quint16 *fields[] = {&slave.slave_address, &slave.integrityPollPeriod, &slave.classDataPollPeriod,
                         &slave.timeSyncPeriod, &slave.conState_block, &slave.rxPacket_block, &slave.txPacket_block};
    for (int i = 0; i < 7; ++i)
        *fields[i] = quint16(tables.cell(MasterTableData::Slaves, row, 2 + i));
    return slave;
}

Dnp3MasterRows::DataObject Dnp3MasterRows::objectAt(const PanelTableData &tables, int row)
{
    using Kind = MasterTableData::Kind;
    DataObject object;
    object.do_id = int(tables.cell(Kind::DataObjects, row, 0));
    object.object_address = quint32(tables.cell(Kind::DataObjects, row, 2));
    object.object_type = quint8(tables.cell(Kind::DataObjects, row, 3));
    object.result_block = quint16(tables.cell(Kind::DataObjects, row, 4));
    object.status_block = quint16(tables.cell(Kind::DataObjects, row, 5));
    object.trig_block = quint16(tables.cell(Kind::DataObjects, row, 6));
    return object;
}

const MasterTableData::Schema Dnp3MasterTableData::TableSchema = withFieldRules({
    {QStringLiteral("dnp3master_connections"), QStringLiteral("con_id"),
     QStringLiteral("CREATE TABLE `dnp3master_connections` ('con_id'    INTEGER PRIMARY KEY, `ip_address`      TEXT, "
                    "`port_number`     INTEGER,`interface_type`  INTEGER,`media_type`      INTEGER,`master_adr`      "
                    "INTEGER,`slave_count`     INTEGER)"),
     {QStringLiteral("con_id"), QStringLiteral("ip_address"), QStringLiteral("port_number"),
      QStringLiteral("interface_type"), QStringLiteral("media_type"), QStringLiteral("master_adr")},
     {QStringLiteral("slave_count")},
     {QStringLiteral("ip_address")}},
    {QStringLiteral("dnp3master_slaves"), QStringLiteral("s_id"),
     QStringLiteral("CREATE TABLE `dnp3master_slaves` ('s_id'           INTEGER PRIMARY KEY, `con_id`         INTEGER, "
                    "`slave_address`  INTEGER, `integrityPollPeriod`  INTEGER, `classDataPollPeriod`  INTEGER, "
                    "`timeSyncPeriod`    INTEGER,`conState_block`    INTEGER,`rxPacket_block`    "
                    "INTEGER,`txPacket_block`    INTEGER)"),
     {QStringLiteral("s_id"), QStringLiteral("con_id"), QStringLiteral("slave_address"),
      QStringLiteral("integrityPollPeriod"), QStringLiteral("classDataPollPeriod"), QStringLiteral("timeSyncPeriod"),
      QStringLiteral("conState_block"), QStringLiteral("rxPacket_block"), QStringLiteral("txPacket_block")},
     {},
     {}},
    {QStringLiteral("dnp3master_data_objects"), QStringLiteral("do_id"),
     QStringLiteral("CREATE TABLE `dnp3master_data_objects` ('do_id'           INTEGER PRIMARY KEY, `s_id`          "
                    "INTEGER, `object_address`  INTEGER, `object_type`     INTEGER, `result_block`    "
                    "INTEGER,`status_block`    INTEGER,`trig_block`      INTEGER)"),
     {QStringLiteral("do_id"), QStringLiteral("s_id"), QStringLiteral("object_address"), QStringLiteral("object_type"),
      QStringLiteral("result_block"), QStringLiteral("status_block"), QStringLiteral("trig_block")},
     {},
     {}},
}, QStringLiteral("DNP3 master"),
   {{16, {"port_number", "master_adr"}}, {8, {"interface_type", "media_type"}}},
   {{16, {"slave_address", "integrityPollPeriod", "classDataPollPeriod", "timeSyncPeriod", "conState_block",
          "rxPacket_block", "txPacket_block"}}},
   {{32, {"object_address"}}, {8, {"object_type"}}, {16, {"result_block", "status_block", "trig_block"}}});

QByteArray pDNP3Master_SlaveRow_t::toByteArray() const
{
    SectionWriter w;
    for (quint16 field : {slave_address, integrityPollPeriod, classDataPollPeriod, timeSyncPeriod, conState_block,
                          rxPacket_block, txPacket_block})
        w.appendU16(field);
    w.appendBytes(QByteArray(reinterpret_cast<const char *>(reserved), 4));
    w.appendU16(quint16(dataObjects.size()));
    for (const pDNP3Master_DataObjectRow_t &object : dataObjects) {
        w.appendU32(object.object_address);
        w.appendU8(object.object_type);
        w.appendU16(object.result_block);
        w.appendU16(object.status_block);
        w.appendU16(object.trig_block);
        w.appendBytes(QByteArray(reinterpret_cast<const char *>(object.reserved), 4));
    }
    return w.take();
}

QByteArray pDNP3Master_ConnectionRow_t::toByteArray()
{
    slave_count = quint8(slaves.size());
    SectionWriter w;
    w.appendBytes(MasterTableData::addressBytes(ip_address, interface_type));
    w.appendU16(port_number);
    w.appendU8(interface_type);
    w.appendU8(media_type);
    w.appendU16(master_adr);
    w.appendU8(slave_count);
    for (const pDNP3Master_SlaveRow_t &slave : slaves)
        w.appendBytes(slave.toByteArray());
    return w.take();
}

Dnp3MasterTableData::Dnp3MasterTableData(SqliteConnector *connector, QObject *parent)
    : MasterTables(TableSchema, connector, parent)
{
}

QByteArray Dnp3MasterTableData::toByteArray(bool)
{
    return sectionFromModels();
}

QStringList Dnp3MasterTableData::sectionLimitErrors() const
{
    return MasterTableData::sectionLimitErrors(QStringLiteral("DNP3 master"), ConnectionBytes, SlaveBytes, ObjectBytes);
}

void Dnp3MasterTableData::registerImageSection()
{
    // Placed only when there is a connection.
    TableSection::registerCheckedBuilder<Dnp3MasterTableData>(
        ImageSection::Dnp3, &ProjectDataTree::dnp3Table,
        [](Dnp3MasterTableData &table) { return table.connectionsTableModel()->rowCount() > 0; },
        [](Dnp3MasterTableData &table, BlockNoManager *) { return table.toByteArray(false); });
}
