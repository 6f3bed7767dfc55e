#include "masters/iec103mastertabledata.h"

#include "compiler/tablesection.h"
#include "database/sectionwriter.h"
#include "model/projectdatatree.h"

#include <QStandardItemModel>

namespace {

constexpr int ConnectionBytes = 11;
constexpr int SlaveBytes = 18;
constexpr int ObjectBytes = 16;

} // namespace

QVariantList Iec103MasterRows::values(const Connection &r)
{
    return {r.ip_address, r.port_number, r.interface_type, r.media_type, r.link_adr, r.parity, r.slave_count};
}

QVariantList Iec103MasterRows::values(const Slave &r)
{
    return {r.con_id, r.asdu_address, r.generalInterrogationPeriod, r.timeSyncPeriod,
            r.conState_block, r.rxPacket_block, r.txPacket_block};
}

QVariantList Iec103MasterRows::values(const DataObject &r)
{
    return {r.s_id, r.asdu_address, r.point_type, r.function_type, r.pointvalue_block,
            r.quality_block, r.pointtime_block, r.information_number, r.element_index};
}

Iec103MasterRows::Connection Iec103MasterRows::connectionAt(const PanelTableData &tables, int row)
{
    Connection connection;
    readConnectionFields(tables, row, &connection);
    connection.link_adr = quint8(tables.cell(MasterTableData::Connections, row, 5));
    connection.parity = quint8(tables.cell(MasterTableData::Connections, row, 6));
    return connection;
}

Iec103MasterRows::Slave Iec103MasterRows::slaveAt(const PanelTableData &tables, int row)
{
    Slave slave;
    slave.s_id = int(tables.cell(MasterTableData::Slaves, row, 0));
    quint16 *fields[] = {&slave.asdu_address, &slave.generalInterrogationPeriod, &slave.timeSyncPeriod,
                         &slave.conState_block, &slave.rxPacket_block, &slave.txPacket_block};
    for (int i = 0; i < 6; ++i)
        *fields[i] = quint16(tables.cell(MasterTableData::Slaves, row, 2 + i));
    return slave;
}

Iec103MasterRows::DataObject Iec103MasterRows::objectAt(const PanelTableData &tables, int row)
{
    using Kind = MasterTableData::Kind;
    DataObject object;
    object.do_id = int(tables.cell(Kind::DataObjects, row, 0));
    object.asdu_address = quint16(tables.cell(Kind::DataObjects, row, 2));
    object.point_type = quint8(tables.cell(Kind::DataObjects, row, 3));
    object.function_type = quint8(tables.cell(Kind::DataObjects, row, 4));
    object.pointvalue_block = quint16(tables.cell(Kind::DataObjects, row, 5));
    object.quality_block = quint16(tables.cell(Kind::DataObjects, row, 6));
    object.pointtime_block = quint16(tables.cell(Kind::DataObjects, row, 7));
    object.information_number = quint8(tables.cell(Kind::DataObjects, row, 8));
    object.element_index = quint8(tables.cell(Kind::DataObjects, row, 9));
    return object;
}

const MasterTableData::Schema IEC103MasterTableData::TableSchema = withFieldRules({
    {QStringLiteral("IEC103master_connections"), QStringLiteral("con_id"),
     QStringLiteral("CREATE TABLE `IEC103master_connections` ('con_id'    INTEGER PRIMARY KEY, `ip_address`      TEXT, "
                    "`port_number`     INTEGER,`interface_type`  INTEGER,`media_type`      INTEGER,`link_adr`      "
                    "INTEGER,`parity`      INTEGER,`slave_count`     INTEGER)"),
     {QStringLiteral("con_id"), QStringLiteral("ip_address"), QStringLiteral("port_number"),
      QStringLiteral("interface_type"), QStringLiteral("media_type"), QStringLiteral("link_adr"), QStringLiteral("parity")},
     {QStringLiteral("slave_count")},
     {QStringLiteral("ip_address")}},
    {QStringLiteral("IEC103master_slaves"), QStringLiteral("s_id"),
     QStringLiteral("CREATE TABLE `IEC103master_slaves` ('s_id'           INTEGER PRIMARY KEY, `con_id`         INTEGER, "
                    "`asdu_address`  INTEGER, `generalInterrogationPeriod`  INTEGER, `timeSyncPeriod`    "
                    "INTEGER,`conState_block`    INTEGER,`rxPacket_block`    INTEGER,`txPacket_block`    INTEGER)"),
     {QStringLiteral("s_id"), QStringLiteral("con_id"), QStringLiteral("asdu_address"),
      QStringLiteral("generalInterrogationPeriod"), QStringLiteral("timeSyncPeriod"), QStringLiteral("conState_block"),
      QStringLiteral("rxPacket_block"), QStringLiteral("txPacket_block")},
     {},
     {}},
    {QStringLiteral("IEC103master_data_objects"), QStringLiteral("do_id"),
     QStringLiteral("CREATE TABLE `IEC103master_data_objects` ('do_id'           INTEGER PRIMARY KEY, `s_id`          "
                    "INTEGER, `asdu_address` INTEGER,`point_type`  INTEGER, `function_type`     INTEGER, "
                    "`pointvalue_block`    INTEGER,`quality_block`    INTEGER,`pointtime_block`      "
                    "INTEGER,`information_number`      INTEGER,`element_index`      INTEGER)"),
     {QStringLiteral("do_id"), QStringLiteral("s_id"), QStringLiteral("asdu_address"), QStringLiteral("point_type"),
      QStringLiteral("function_type"), QStringLiteral("pointvalue_block"), QStringLiteral("quality_block"),
      QStringLiteral("pointtime_block"), QStringLiteral("information_number"), QStringLiteral("element_index")},
     {},
     {}},
}, QStringLiteral("IEC 103 master"),
   {{16, {"port_number"}}, {8, {"interface_type", "media_type", "link_adr", "parity"}}},
   {{16, {"asdu_address", "generalInterrogationPeriod", "timeSyncPeriod", "conState_block", "rxPacket_block",
          "txPacket_block"}}},
   {{16, {"asdu_address", "pointvalue_block", "quality_block", "pointtime_block"}},
    {8, {"point_type", "function_type", "information_number", "element_index"}}});

QByteArray pIEC103Master_SlaveRow_t::toByteArray() const
{
    SectionWriter w;
    for (quint16 field : {asdu_address, generalInterrogationPeriod, timeSyncPeriod, conState_block, rxPacket_block,
                          txPacket_block})
        w.appendU16(field);
    w.appendBytes(QByteArray(reinterpret_cast<const char *>(reserved), 4));
    w.appendU16(quint16(dataObjects.size()));
    for (const pIEC103Master_DataObjectRow_t &object : dataObjects) {
        w.appendU16(object.asdu_address);
        w.appendU8(object.point_type);
        w.appendU8(object.function_type);
        w.appendU8(object.information_number);
        w.appendU8(object.element_index);
        w.appendU16(object.pointvalue_block);
        w.appendU16(object.quality_block);
        w.appendU16(object.pointtime_block);
        w.appendBytes(QByteArray(reinterpret_cast<const char *>(object.reserved), 4));
    }
    return w.take();
}

QByteArray pIEC103Master_ConnectionRow_t::toByteArray()
{
    slave_count = quint8(slaves.size());
    SectionWriter w;
    w.appendBytes(MasterTableData::addressBytes(ip_address, interface_type));
    w.appendU16(port_number);
    w.appendU8(interface_type);
    w.appendU8(media_type);
    w.appendU8(link_adr);
    w.appendU8(parity);
    w.appendU8(slave_count);
    for (const pIEC103Master_SlaveRow_t &slave : slaves)
        w.appendBytes(slave.toByteArray());
    return w.take();
}

IEC103MasterTableData::IEC103MasterTableData(SqliteConnector *connector, QObject *parent)
    : MasterTables(TableSchema, connector, parent)
{
}

void IEC103MasterTableData::verifyTables()
{
    MasterTableData::verifyTables();
    checkIfColumnExists(QStringLiteral("IEC103master_data_objects"), QStringLiteral("asdu_address"),
                        QStringLiteral("INTEGER"), true);
}

int IEC103MasterTableData::importConnectionRow(const pIEC103Master_ConnectionRow_t &row, int id)
{
    return addRow(Connections, Iec103MasterRows::values(row), id);
}
int IEC103MasterTableData::importConnectionRowtoDatabase(const pIEC103Master_ConnectionRow_t &row, int id)
{
    return insertRow(Connections, Iec103MasterRows::values(row), id);
}
int IEC103MasterTableData::importSlaveRow(const pIEC103Master_SlaveRow_t &row, int id)
{
    return addRow(Slaves, Iec103MasterRows::values(row), id);
}
int IEC103MasterTableData::importSlaveRowtoDatabase(const pIEC103Master_SlaveRow_t &row, int id)
{
    return insertRow(Slaves, Iec103MasterRows::values(row), id);
}
int IEC103MasterTableData::importDataObjectRow(const pIEC103Master_DataObjectRow_t &row, int id)
{
    return addRow(DataObjects, Iec103MasterRows::values(row), id);
}
int IEC103MasterTableData::importDataObjectRowtoDatabase(const pIEC103Master_DataObjectRow_t &row, int id)
{
    return insertRow(DataObjects, Iec103MasterRows::values(row), id);
}

QByteArray IEC103MasterTableData::toByteArray()
{
    return sectionFromModels();
}

QStringList IEC103MasterTableData::sectionLimitErrors() const
{
    return MasterTableData::sectionLimitErrors(QStringLiteral("IEC 103 master"), ConnectionBytes, SlaveBytes, ObjectBytes);
}

void IEC103MasterTableData::registerImageSection()
{
    // Placed only when there is a connection.
    TableSection::registerCheckedBuilder<IEC103MasterTableData>(
        ImageSection::Iec103, &ProjectDataTree::iec103Table,
        [](IEC103MasterTableData &table) { return table.connectionsTableModel()->rowCount() > 0; },
        [](IEC103MasterTableData &table, BlockNoManager *) { return table.toByteArray(); });
}
