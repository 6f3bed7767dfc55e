/*
 * Describes the DNP3 master's three linked tables to the shared master-table code and turns their
 * contents into a section of the device image. Row values, database columns, record fields and
 * captions are matched by position, so a change to one column has to be carried through the other
 * lists. values() flattens a row for storing, and writeSection() later builds the section from the
 * models, either for toByteArray() or for the builder that registerImageSection() hands to the
 * compiler.
 */
#include "masters/dnp3mastertabledata.h"

#include "compiler/tablesection.h"
#include "database/sectionwriter.h"
#include "model/projectdatatree.h"

#include <QStandardItemModel>

namespace {

// Record sizes in bytes, which sectionLimitErrors() passes on. They have to follow the field lists
// below: the slave fields take 7 x 2 = 14 of the 20 bytes, so one more 2-byte field would make it
// 22.
constexpr int ConnectionBytes = 11;
constexpr int SlaveBytes = 20;
constexpr int ObjectBytes = 15;

} // namespace

QVariantList Dnp3MasterRows::values(const Connection &r)
{
    // Same order as the table's columns after con_id. The key is left out, and so are the nested
    // slaves, which are rows of their own table.
    return {r.ip_address, r.port_number, r.interface_type, r.media_type, r.master_adr, r.slave_count};
}

QVariantList Dnp3MasterRows::values(const Slave &r)
{
    // con_id leads because it ties the slave to its connection; the slave's own key, s_id, is not
    // part of the list.
    return {r.con_id, r.slave_address, r.integrityPollPeriod, r.classDataPollPeriod, r.timeSyncPeriod,
            r.conState_block, r.rxPacket_block, r.txPacket_block};
}

QVariantList Dnp3MasterRows::values(const DataObject &r)
{
    // The address is widened to signed 64 bits, so 4294967295 stays a positive number.
    return {r.s_id, qlonglong(r.object_address), r.object_type, r.result_block, r.status_block, r.trig_block};
}

// Pairs of column and width in bytes. Columns count from the key at 0, while values() starts after
// the key: master_adr is column 5 here but index 4 there.
const QVector<MasterRecordField> Dnp3MasterRows::ConnectionFields{{5, 2}};
const QVector<MasterRecordField> Dnp3MasterRows::SlaveFields{{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}};
const QVector<MasterRecordField> Dnp3MasterRows::ObjectFields{{2, 4}, {3, 1}, {4, 2}, {5, 2}, {6, 2}};

// For each table: name, key, CREATE statement, shown columns, stored columns that are not shown,
// and text columns. The rules after the tables give bit widths by column name and have to agree
// with the row structs, such as 32 for object_address. Captions pair with the shown columns by
// position, so slave_count has none; they are only marked for translation here, under the context
// TableColumns.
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
   {{32, {"object_address"}}, {8, {"object_type"}}, {16, {"result_block", "status_block", "trig_block"}}},
   {{QT_TRANSLATE_NOOP("TableColumns", "cID"), QT_TRANSLATE_NOOP("TableColumns", "Ip Address"),
     QT_TRANSLATE_NOOP("TableColumns", "Port No"), QT_TRANSLATE_NOOP("TableColumns", "Interface Type"),
     QT_TRANSLATE_NOOP("TableColumns", "Media Type"), QT_TRANSLATE_NOOP("TableColumns", "Master Address")},
    {QT_TRANSLATE_NOOP("TableColumns", "sID"), QT_TRANSLATE_NOOP("TableColumns", "cID"),
     QT_TRANSLATE_NOOP("TableColumns", "Slave Address"), QT_TRANSLATE_NOOP("TableColumns", "Integrity Poll Period"),
     QT_TRANSLATE_NOOP("TableColumns", "Class Data Poll Period"), QT_TRANSLATE_NOOP("TableColumns", "Timer Sync Period"),
     QT_TRANSLATE_NOOP("TableColumns", "Con State Block"), QT_TRANSLATE_NOOP("TableColumns", "Rx Count Block"),
     QT_TRANSLATE_NOOP("TableColumns", "Tx Count Block")},
    {QT_TRANSLATE_NOOP("TableColumns", "ID"), QT_TRANSLATE_NOOP("TableColumns", "sID"),
     QT_TRANSLATE_NOOP("TableColumns", "Object Address"), QT_TRANSLATE_NOOP("TableColumns", "Object Type"),
     QT_TRANSLATE_NOOP("TableColumns", "ResultBlock"), QT_TRANSLATE_NOOP("TableColumns", "StatusBlock"),
     QT_TRANSLATE_NOOP("TableColumns", "TrigBlock")}});

Dnp3MasterTableData::Dnp3MasterTableData(SqliteConnector *connector, QObject *parent)
    : MasterTables(TableSchema, connector, parent)
{
}

QByteArray Dnp3MasterTableData::toByteArray(bool)
{
    // Uses the same writeSection() as the registered builder, so both give the same bytes for the
    // same models. The result is also kept in m_section until the next call.
    SectionWriter w;
    writeSection(w);
    m_section = w.take();
    return m_section;
}

QStringList Dnp3MasterTableData::sectionLimitErrors() const
{
    return MasterTableData::sectionLimitErrors(QStringLiteral("DNP3 master"), ConnectionBytes, SlaveBytes, ObjectBytes);
}

// The row count of the connections model alone decides on the section. The block manager is
// ignored because the rows already hold block numbers.
void Dnp3MasterTableData::registerImageSection()
{
    // Placed only when there is a connection.
    TableSection::registerCheckedBuilder<Dnp3MasterTableData>(
        ImageSection::Dnp3, &ProjectDataTree::dnp3Table,
        [](Dnp3MasterTableData &table) { return table.connectionsTableModel()->rowCount() > 0; },
        [](Dnp3MasterTableData &table, BlockNoManager *, SectionWriter &writer) { table.writeSection(writer); });
}
