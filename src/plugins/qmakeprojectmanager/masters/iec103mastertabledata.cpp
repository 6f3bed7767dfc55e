/*
 * Describes the IEC 103 master's connections, slaves and data objects to the shared master-table
 * code, imports rows under given ids, and builds their section of the device image. The import
 * methods flatten a row with values() and pass it to the inherited addRow() or insertRow(), so the
 * order in values() has to match the columns in TableSchema. A parent's id must be known before
 * its children are stored, as they carry it in con_id or s_id. Field lists and byte sizes describe
 * the same records and have to change together.
 */
#include "masters/iec103mastertabledata.h"

#include "compiler/tablesection.h"
#include "database/sectionwriter.h"
#include "model/projectdatatree.h"

#include <QStandardItemModel>

namespace {

// Record sizes in bytes for sectionLimitErrors(). The object fields listed below add up to 12 of
// the 16 bytes and the slave fields to 12 of the 18, so widening a field there means raising the
// size here.
constexpr int ConnectionBytes = 11;
constexpr int SlaveBytes = 18;
constexpr int ObjectBytes = 16;

} // namespace

QVariantList Iec103MasterRows::values(const Connection &r)
{
    // parity stands before slave_count, as in the CREATE statement. con_id is left out because the
    // id is handed over separately when the row is stored.
    return {r.ip_address, r.port_number, r.interface_type, r.media_type, r.link_adr, r.parity, r.slave_count};
}

QVariantList Iec103MasterRows::values(const Slave &r)
{
    // The link to the connection comes from the row itself, so con_id has to be set before the
    // slave is stored.
    return {r.con_id, r.asdu_address, r.generalInterrogationPeriod, r.timeSyncPeriod,
            r.conState_block, r.rxPacket_block, r.txPacket_block};
}

QVariantList Iec103MasterRows::values(const DataObject &r)
{
    // Column order, not record order: information_number and element_index come last here but
    // ahead of the block numbers in ObjectFields.
    return {r.s_id, r.asdu_address, r.point_type, r.function_type, r.pointvalue_block,
            r.quality_block, r.pointtime_block, r.information_number, r.element_index};
}

// Column and width in bytes, with the key as column 0: 5 is link_adr and 6 is parity, one byte
// each. slave_count is not listed, since it is not among the shown columns.
const QVector<MasterRecordField> Iec103MasterRows::ConnectionFields{{5, 1}, {6, 1}};
const QVector<MasterRecordField> Iec103MasterRows::SlaveFields{{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}};
// The list order is the order in the record, not in the table. The one-byte columns 8 and 9 are
// placed before the block numbers in columns 5 to 7, so sorting this list by column would change
// the section's layout.
const QVector<MasterRecordField> Iec103MasterRows::ObjectFields{{2, 2}, {3, 1}, {4, 1}, {8, 1}, {9, 1},
                                                                {5, 2}, {6, 2}, {7, 2}};

// Shown columns and captions pair up by position: 7 for connections, 8 for slaves and 10 for data
// objects. Some captions differ from the column names: link_adr is shown as Master Address, and a
// slave's asdu_address as Link Address, the name its dialog uses too. asdu_address appears in both
// the slave and the object table, which is why the bit widths are given per table.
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
    {8, {"point_type", "function_type", "information_number", "element_index"}}},
   {{QT_TRANSLATE_NOOP("TableColumns", "cID"), QT_TRANSLATE_NOOP("TableColumns", "Ip Address"),
     QT_TRANSLATE_NOOP("TableColumns", "Port No"), QT_TRANSLATE_NOOP("TableColumns", "Interface Type"),
     QT_TRANSLATE_NOOP("TableColumns", "Media Type"), QT_TRANSLATE_NOOP("TableColumns", "Master Address"),
     QT_TRANSLATE_NOOP("TableColumns", "Parity")},
    {QT_TRANSLATE_NOOP("TableColumns", "sID"), QT_TRANSLATE_NOOP("TableColumns", "cID"),
     QT_TRANSLATE_NOOP("TableColumns", "Link Address"), QT_TRANSLATE_NOOP("TableColumns", "Integrity Poll Period"),
     QT_TRANSLATE_NOOP("TableColumns", "Timer Sync Period"), QT_TRANSLATE_NOOP("TableColumns", "Con State Block"),
     QT_TRANSLATE_NOOP("TableColumns", "Rx Count Block"), QT_TRANSLATE_NOOP("TableColumns", "Tx Count Block")},
    {QT_TRANSLATE_NOOP("TableColumns", "ID"), QT_TRANSLATE_NOOP("TableColumns", "sID"),
     QT_TRANSLATE_NOOP("TableColumns", "Asdu Address"), QT_TRANSLATE_NOOP("TableColumns", "Point Type"),
     QT_TRANSLATE_NOOP("TableColumns", "Function Type"), QT_TRANSLATE_NOOP("TableColumns", "PointValueBlock"),
     QT_TRANSLATE_NOOP("TableColumns", "QualityBlock"), QT_TRANSLATE_NOOP("TableColumns", "PointTimeBlock"),
     QT_TRANSLATE_NOOP("TableColumns", "Information Nuber"), QT_TRANSLATE_NOOP("TableColumns", "Element Index")}});

IEC103MasterTableData::IEC103MasterTableData(SqliteConnector *connector, QObject *parent)
    : MasterTables(TableSchema, connector, parent)
{
}

void IEC103MasterTableData::verifyTables()
{
    // The base runs first so that the data object table exists by the time its column is checked.
    MasterTableData::verifyTables();
    checkIfColumnExists(QStringLiteral("IEC103master_data_objects"), QStringLiteral("asdu_address"),
                        QStringLiteral("INTEGER"), true);
}

// The id parameter becomes the key; a con_id inside the row is not used. The row's nested slaves
// are not stored with it and need their own calls.
int IEC103MasterTableData::importConnectionRow(const pIEC103Master_ConnectionRow_t &row, int id)
{
    return addRow(Connections, Iec103MasterRows::values(row), id);
}
int IEC103MasterTableData::importConnectionRowtoDatabase(const pIEC103Master_ConnectionRow_t &row, int id)
{
    // Same values as importConnectionRow(), but through insertRow() instead of addRow().
    return insertRow(Connections, Iec103MasterRows::values(row), id);
}
// The slave is attached to the connection named by row.con_id. If connections got new ids during
// the import, that field has to be updated first.
int IEC103MasterTableData::importSlaveRow(const pIEC103Master_SlaveRow_t &row, int id)
{
    return addRow(Slaves, Iec103MasterRows::values(row), id);
}
int IEC103MasterTableData::importSlaveRowtoDatabase(const pIEC103Master_SlaveRow_t &row, int id)
{
    return insertRow(Slaves, Iec103MasterRows::values(row), id);
}
// The parent slave is taken from row.s_id, while id becomes the object's own key, do_id.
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
    // A fresh writer for each call keeps earlier bytes out of the result; m_section then holds the
    // latest section.
    SectionWriter w;
    writeSection(w);
    m_section = w.take();
    return m_section;
}

QStringList IEC103MasterTableData::sectionLimitErrors() const
{
    return MasterTableData::sectionLimitErrors(QStringLiteral("IEC 103 master"), ConnectionBytes, SlaveBytes, ObjectBytes);
}

// The compiler reaches the table through ProjectDataTree::iec103Table. Slaves or objects without a
// connection row do not bring the section in, because only connections are counted.
void IEC103MasterTableData::registerImageSection()
{
    // Placed only when there is a connection.
    TableSection::registerCheckedBuilder<IEC103MasterTableData>(
        ImageSection::Iec103, &ProjectDataTree::iec103Table,
        [](IEC103MasterTableData &table) { return table.connectionsTableModel()->rowCount() > 0; },
        [](IEC103MasterTableData &table, BlockNoManager *, SectionWriter &writer) { table.writeSection(writer); });
}
