#include "masters/iec103mastertabledata.h"

#include "compiler/tablesection.h"
#include "database/sectionwriter.h"
#include "model/projectdatatree.h"

#include <QStandardItemModel>

namespace {

constexpr int ConnectionBytes = 11;
constexpr int SlaveBytes = 18;
constexpr int ObjectBytes = 16;

QVariantList values(const pIEC103Master_ConnectionRow_t &r)
{
    return {r.ip_address, r.port_number, r.interface_type, r.media_type, r.link_adr, r.parity, r.slave_count};
}

QVariantList values(const pIEC103Master_SlaveRow_t &r)
{
    return {r.con_id, r.asdu_address, r.generalInterrogationPeriod, r.timeSyncPeriod,
            r.conState_block, r.rxPacket_block, r.txPacket_block};
}

QVariantList values(const pIEC103Master_DataObjectRow_t &r)
{
    return {r.s_id, r.asdu_address, r.point_type, r.function_type, r.pointvalue_block,
            r.quality_block, r.pointtime_block, r.information_number, r.element_index};
}

} // namespace

const MasterTableData::Schema IEC103MasterTableData::TableSchema = {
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
};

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
    : MasterTableData(TableSchema, connector, parent)
{
}

void IEC103MasterTableData::verifyTables()
{
    MasterTableData::verifyTables();
    checkIfColumnExists(QStringLiteral("IEC103master_data_objects"), QStringLiteral("asdu_address"),
                        QStringLiteral("INTEGER"), true);
}

void IEC103MasterTableData::addConnectionRow(pIEC103Master_ConnectionRow_t row)
{
    addRow(Connections, values(row));
}
int IEC103MasterTableData::importConnectionRow(pIEC103Master_ConnectionRow_t row, int id)
{
    return addRow(Connections, values(row), id);
}
int IEC103MasterTableData::addConnectionRowtoDatabase(const pIEC103Master_ConnectionRow_t &row)
{
    return insertRow(Connections, values(row));
}
int IEC103MasterTableData::importConnectionRowtoDatabase(const pIEC103Master_ConnectionRow_t &row, int id)
{
    return insertRow(Connections, values(row), id);
}
void IEC103MasterTableData::addConnectionRowtoModel(const pIEC103Master_ConnectionRow_t &row)
{
    appendModelRow(Connections, row.con_id, values(row));
}
void IEC103MasterTableData::updateConnectionRow(const pIEC103Master_ConnectionRow_t &row)
{
    updateRow(Connections, row.con_id, values(row));
}
int IEC103MasterTableData::updateConnectionDatabaseRow(const pIEC103Master_ConnectionRow_t &row)
{
    return updateDatabaseRow(Connections, row.con_id, values(row)) ? row.con_id : -1;
}
void IEC103MasterTableData::updateConnectionModel(const pIEC103Master_ConnectionRow_t &row)
{
    updateModelRow(Connections, row.con_id, values(row));
}

void IEC103MasterTableData::addSlaveRow(pIEC103Master_SlaveRow_t row)
{
    addRow(Slaves, values(row));
}
int IEC103MasterTableData::importSlaveRow(pIEC103Master_SlaveRow_t row, int id)
{
    return addRow(Slaves, values(row), id);
}
int IEC103MasterTableData::addSlaveRowtoDatabase(const pIEC103Master_SlaveRow_t &row)
{
    return insertRow(Slaves, values(row));
}
int IEC103MasterTableData::importSlaveRowtoDatabase(const pIEC103Master_SlaveRow_t &row, int id)
{
    return insertRow(Slaves, values(row), id);
}
void IEC103MasterTableData::addSlaveRowtoModel(const pIEC103Master_SlaveRow_t &row)
{
    appendModelRow(Slaves, row.s_id, values(row));
}
void IEC103MasterTableData::updateSlaveRow(const pIEC103Master_SlaveRow_t &row)
{
    updateRow(Slaves, row.s_id, values(row));
}
int IEC103MasterTableData::updateSlaveDatabaseRow(const pIEC103Master_SlaveRow_t &row)
{
    return updateDatabaseRow(Slaves, row.s_id, values(row)) ? row.s_id : -1;
}
void IEC103MasterTableData::updateSlaveModel(const pIEC103Master_SlaveRow_t &row)
{
    updateModelRow(Slaves, row.s_id, values(row));
}

void IEC103MasterTableData::addDataObjectRow(pIEC103Master_DataObjectRow_t row)
{
    addRow(DataObjects, values(row));
}
int IEC103MasterTableData::importDataObjectRow(pIEC103Master_DataObjectRow_t row, int id)
{
    return addRow(DataObjects, values(row), id);
}
int IEC103MasterTableData::addDataObjectRowtoDatabase(const pIEC103Master_DataObjectRow_t &row)
{
    return insertRow(DataObjects, values(row));
}
int IEC103MasterTableData::importDataObjectRowtoDatabase(const pIEC103Master_DataObjectRow_t &row, int id)
{
    return insertRow(DataObjects, values(row), id);
}
void IEC103MasterTableData::addDataObjectRowtoModel(const pIEC103Master_DataObjectRow_t &row)
{
    appendModelRow(DataObjects, row.do_id, values(row));
}
void IEC103MasterTableData::updateDataObjectRow(const pIEC103Master_DataObjectRow_t &row)
{
    updateRow(DataObjects, row.do_id, values(row));
}
int IEC103MasterTableData::updateDataObjectDatabaseRow(const pIEC103Master_DataObjectRow_t &row)
{
    return updateDatabaseRow(DataObjects, row.do_id, values(row)) ? row.do_id : -1;
}
void IEC103MasterTableData::updateDataObjectModel(const pIEC103Master_DataObjectRow_t &row)
{
    updateModelRow(DataObjects, row.do_id, values(row));
}

QByteArray IEC103MasterTableData::toByteArray()
{
    QByteArray body;
    const QList<SectionConnection> tree = sectionTree();
    for (const SectionConnection &c : tree) {
        pIEC103Master_ConnectionRow_t connection;
        connection.con_id = int(cell(Connections, c.row, 0));
        connection.ip_address = cellText(Connections, c.row, 1);
        connection.port_number = quint16(cell(Connections, c.row, 2));
        connection.interface_type = quint8(cell(Connections, c.row, 3));
        connection.media_type = quint8(cell(Connections, c.row, 4));
        connection.link_adr = quint8(cell(Connections, c.row, 5));
        connection.parity = quint8(cell(Connections, c.row, 6));
        for (const SectionSlave &s : c.slaves) {
            pIEC103Master_SlaveRow_t slave;
            slave.s_id = int(cell(Slaves, s.row, 0));
            slave.con_id = connection.con_id;
            quint16 *fields[] = {&slave.asdu_address, &slave.generalInterrogationPeriod, &slave.timeSyncPeriod,
                                 &slave.conState_block, &slave.rxPacket_block, &slave.txPacket_block};
            for (int i = 0; i < 6; ++i)
                *fields[i] = quint16(cell(Slaves, s.row, 2 + i));
            for (int o : s.objectRows) {
                pIEC103Master_DataObjectRow_t object;
                object.do_id = int(cell(DataObjects, o, 0));
                object.s_id = slave.s_id;
                object.asdu_address = quint16(cell(DataObjects, o, 2));
                object.point_type = quint8(cell(DataObjects, o, 3));
                object.function_type = quint8(cell(DataObjects, o, 4));
                object.pointvalue_block = quint16(cell(DataObjects, o, 5));
                object.quality_block = quint16(cell(DataObjects, o, 6));
                object.pointtime_block = quint16(cell(DataObjects, o, 7));
                object.information_number = quint8(cell(DataObjects, o, 8));
                object.element_index = quint8(cell(DataObjects, o, 9));
                slave.dataObjects.append(object);
            }
            connection.slaves.append(slave);
        }
        body += connection.toByteArray();
    }
    m_section = wrapSection(body, tree.size());
    return m_section;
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
