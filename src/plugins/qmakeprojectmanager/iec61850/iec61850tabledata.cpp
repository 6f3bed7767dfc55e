/*
 * Keeps the rows of the IEC 61850 client in five tables with a model for each, and turns the
 * models into one binary section of the device image. The values() overloads flatten a row struct
 * into the schema's column order for ModelTableSet, and the column numbers used further down are
 * positions in that schema. The section nests data objects, datasets with their members, and
 * reports under their connection by parent id. sectionLimitErrors() computes the size of the same
 * layout from byte constants, so a field changed in writeSection() needs its constant changed too.
 */
#include "iec61850/iec61850tabledata.h"

#include "comm/crc16modbus.h"
#include "compiler/tablesection.h"
#include "database/sectionwriter.h"
#include "model/projectdatatree.h"

#include <QHash>
#include <QStandardItem>
#include <QStandardItemModel>

namespace {

const char Marker[] = {0x44, 0x33, 0x22, 0x11};
// These limits follow from the field widths in writeSection(): the connection count takes one
// byte, the count of each nested list two bytes, and the body length two bytes.
constexpr int MaxConnections = 255;
constexpr int MaxEntries = 65535;
constexpr int MaxBody = 65535;
// Address 4, port 2, interface 1, connect command 4, and 2 for each of the three list counts: 4 +
// 2 + 1 + 4 + 6 = 17.
constexpr int ConnectionBytes = 17;
// Reference 64, object type 1, function 1 and three block numbers of 2: 64 + 1 + 1 + 6 = 72.
constexpr int DataObjectBytes = 72;
// Reference 64, five fields of 2 and the member count of 2: 64 + 10 + 2 = 76. The members
// themselves are counted apart.
constexpr int DataSetBytes = 76;
// Object type and seven indexes of 1 byte each, then the result block of 2: 8 + 2 = 10.
constexpr int MemberBytes = 10;
// Reference 64, dataset 1, trigger type 1, period 2, enable/disable block 2 and options 4: 64 + 1
// + 1 + 2 + 2 + 4 = 74.
constexpr int ReportBytes = 74;

// The order is that of the schema's columns after the id, not that of the struct, where
// connect_command stands before interface_type. The id is left out because it is passed
// separately. The nested lists are left out too, so storing a connection does not store its
// children.
QVariantList values(const pIEC61850_ConnectionRow_t &r)
{
    return {r.con_name, r.ip_address, r.port_number, r.interface_type, qlonglong(r.connect_command)};
}

// The parent id comes first and so lands in column 1, where writeSection() and
// sectionLimitErrors() look for it. The overloads for datasets, members and reports keep the same
// rule.
QVariantList values(const pIEC61850_DataObjectRow_t &r)
{
    return {r.con_id, r.attr_reference, r.object_type, r.function, r.result_block, r.status_block, r.trig_block};
}

// objectList is not part of the values: the members are rows of their own table and have to be
// added one by one under the dataset's id.
QVariantList values(const pIEC61850_DataSetRow_t &r)
{
    return {r.con_id, r.dataset_reference, r.status_block, r.trig_block, r.rx_time, r.rx_count, r.table_block};
}

QVariantList values(const pIEC61850_DataSetObjectRow_t &r)
{
    return {r.ds_id, r.object_type, r.object_index, r.object_index1, r.object_index2, r.object_index3, r.object_index4,
            r.object_index5, r.object_index6, r.result_block};
}

QVariantList values(const pIEC61850_ReportRow_t &r)
{
    // options is an unsigned 32 bit number; as a qlonglong it keeps its full range without turning
    // negative.
    return {r.con_id, r.report_reference, r.dataset, r.trigger_type, r.period, r.reportendis_block,
            qlonglong(r.options)};
}

// Gives the braced lists in the schema below a parameter type to convert to; each list pairs a bit
// width with the columns that have it.
QHash<QString, int> widths(ModelTableSet::Widths groups)
{
    return ModelTableSet::unsignedWidths(groups);
}

// A reference is kept in a field of its record, one byte a character.
ModelTableSet::Schema withReferenceFields(ModelTableSet::Schema schema)
{
    // The limit is the same ReferenceSize that writeSection() uses as the field length, so the
    // length allowed for a reference and the space it gets in the record cannot drift apart.
    schema[Iec61850TableData::DataObjects].latin1TextBytes.insert(QStringLiteral("attr_reference"),
                                                                  Iec61850TableData::ReferenceSize);
    schema[Iec61850TableData::DataSets].latin1TextBytes.insert(QStringLiteral("dataset_reference"),
                                                               Iec61850TableData::ReferenceSize);
    schema[Iec61850TableData::Reports].latin1TextBytes.insert(QStringLiteral("report_reference"),
                                                              Iec61850TableData::ReferenceSize);
    schema[Iec61850TableData::Connections].ipv4Columns << QStringLiteral("ip_address");
    const char *const tables[] = {"connections", "data objects", "datasets", "dataset members", "reports"};
    // The names are matched to the schemas by index, so they have to stand in the order of the
    // Table enum.
    for (int kind = 0; kind < schema.size(); ++kind)
        schema[kind].caption = QStringLiteral("IEC 61850 client, %1").arg(QLatin1String(tables[kind]));
    // One caption for each column, the id included, in column order. QT_TRANSLATE_NOOP only marks
    // the text for translation and leaves it as it is, so the lists hold the source texts.
    schema[Iec61850TableData::Connections].captions = QStringList{
        QT_TRANSLATE_NOOP("TableColumns", "cID"), QT_TRANSLATE_NOOP("TableColumns", "Connection Name"),
        QT_TRANSLATE_NOOP("TableColumns", "Ip Address"), QT_TRANSLATE_NOOP("TableColumns", "Port No"),
        QT_TRANSLATE_NOOP("TableColumns", "Interface"), QT_TRANSLATE_NOOP("TableColumns", "Connect Cmd Block")};
    schema[Iec61850TableData::DataObjects].captions = QStringList{
        QT_TRANSLATE_NOOP("TableColumns", "ID"), QT_TRANSLATE_NOOP("TableColumns", "cID"),
        QT_TRANSLATE_NOOP("TableColumns", "Attribute Reference"), QT_TRANSLATE_NOOP("TableColumns", "Object Type"),
        QT_TRANSLATE_NOOP("TableColumns", "Function"), QT_TRANSLATE_NOOP("TableColumns", "ResultBlock"),
        QT_TRANSLATE_NOOP("TableColumns", "StatusBlock"), QT_TRANSLATE_NOOP("TableColumns", "TrigBlock")};
    // The trailing space in the last caption is part of the text that a translation is looked up
    // by; removing it here alone would lose the match.
    schema[Iec61850TableData::DataSets].captions = QStringList{
        QT_TRANSLATE_NOOP("TableColumns", "ID"), QT_TRANSLATE_NOOP("TableColumns", "cID"),
        QT_TRANSLATE_NOOP("TableColumns", "Dataset Reference"), QT_TRANSLATE_NOOP("TableColumns", "Status Block"),
        QT_TRANSLATE_NOOP("TableColumns", "TrigBlock"), QT_TRANSLATE_NOOP("TableColumns", "RxTime"),
        QT_TRANSLATE_NOOP("TableColumns", "RxCount"), QT_TRANSLATE_NOOP("TableColumns", "DatasetFromReportFlag ")};
    schema[Iec61850TableData::DataSetObjects].captions = QStringList{
        QT_TRANSLATE_NOOP("TableColumns", "ID"), QT_TRANSLATE_NOOP("TableColumns", "Dataset ID"),
        QT_TRANSLATE_NOOP("TableColumns", "Object Type"), QT_TRANSLATE_NOOP("TableColumns", "Index0"),
        QT_TRANSLATE_NOOP("TableColumns", "Index1"), QT_TRANSLATE_NOOP("TableColumns", "Index2"),
        QT_TRANSLATE_NOOP("TableColumns", "Index3"), QT_TRANSLATE_NOOP("TableColumns", "Index4"),
        QT_TRANSLATE_NOOP("TableColumns", "Index5"), QT_TRANSLATE_NOOP("TableColumns", "Index6"),
        QT_TRANSLATE_NOOP("TableColumns", "Result Block")};
    schema[Iec61850TableData::Reports].captions = QStringList{
        QT_TRANSLATE_NOOP("TableColumns", "ID"), QT_TRANSLATE_NOOP("TableColumns", "cID"),
        QT_TRANSLATE_NOOP("TableColumns", "Report Reference"), QT_TRANSLATE_NOOP("TableColumns", "Dataset"),
        QT_TRANSLATE_NOOP("TableColumns", "Trigger Type"), QT_TRANSLATE_NOOP("TableColumns", "Period"),
        QT_TRANSLATE_NOOP("TableColumns", "Report En/Dis Block"), QT_TRANSLATE_NOOP("TableColumns", "Options")};
    return schema;
}

} // namespace

// The entries stand in the order of the Table enum, which is used as the index into this list.
// Within an entry the column list fixes the numbers that cell(), storedColumn() and lockCells()
// are called with, so a column inserted in the middle shifts each later number in this file.
const ModelTableSet::Schema Iec61850TableData::TableSchema = withReferenceFields({
    {QStringLiteral("iec61850_connections"), QStringLiteral("con_id"),
     QStringLiteral("CREATE TABLE `iec61850_connections` ('con_id' INTEGER PRIMARY KEY, `con_name` TEXT, "
                    "`ip_address` TEXT, `port_number` INTEGER, `interface_type` INTEGER, "
                    "`connect_command` INTEGER)"),
     {QStringLiteral("con_id"), QStringLiteral("con_name"), QStringLiteral("ip_address"), QStringLiteral("port_number"),
      QStringLiteral("interface_type"), QStringLiteral("connect_command")},
     {},
     {QStringLiteral("con_name"), QStringLiteral("ip_address")},
     {},
     widths({{16, {"port_number"}}, {8, {"interface_type"}}, {32, {"connect_command"}}})},
    {QStringLiteral("data_objects"), QStringLiteral("do_id"),
     QStringLiteral("CREATE TABLE `data_objects` ('do_id' INTEGER PRIMARY KEY, `con_id` INTEGER, "
                    "`attr_reference` TEXT, `object_type` INTEGER, `function` INTEGER, "
                    "`result_block` INTEGER, `status_block` INTEGER, `trig_block` INTEGER)"),
     {QStringLiteral("do_id"), QStringLiteral("con_id"), QStringLiteral("attr_reference"),
      QStringLiteral("object_type"), QStringLiteral("function"), QStringLiteral("result_block"),
      QStringLiteral("status_block"), QStringLiteral("trig_block")},
     {},
     {QStringLiteral("attr_reference")},
     {2, 3, 4, 5, 6, 7},
     widths({{8, {"object_type", "function"}}, {16, {"result_block", "status_block", "trig_block"}}})},
    {QStringLiteral("data_sets"), QStringLiteral("ds_id"),
     QStringLiteral("CREATE TABLE `data_sets` ('ds_id' INTEGER PRIMARY KEY, `con_id` INTEGER, "
                    "`dataset_reference` TEXT, `status_block` INTEGER, `trig_block` INTEGER, "
                    "`rx_time` INTEGER, `rx_count` INTEGER, `table_block` INTEGER)"),
     {QStringLiteral("ds_id"), QStringLiteral("con_id"), QStringLiteral("dataset_reference"),
      QStringLiteral("status_block"), QStringLiteral("trig_block"), QStringLiteral("rx_time"),
      QStringLiteral("rx_count"), QStringLiteral("table_block")},
     {},
     {QStringLiteral("dataset_reference")},
     {2, 3, 5, 6, 7},
     widths({{16, {"status_block", "trig_block", "rx_time", "rx_count", "table_block"}}})},
    {QStringLiteral("dataset_objects"), QStringLiteral("dso_id"),
     QStringLiteral("CREATE TABLE `dataset_objects` ('dso_id' INTEGER PRIMARY KEY, `ds_id` INTEGER, "
                    "`object_type` INTEGER, `object_index` INTEGER, `object_index1` INTEGER, "
                    "`object_index2` INTEGER, `object_index3` INTEGER, `object_index4` INTEGER, "
                    "`object_index5` INTEGER, `object_index6` INTEGER, `result_block` INTEGER)"),
     {QStringLiteral("dso_id"), QStringLiteral("ds_id"), QStringLiteral("object_type"), QStringLiteral("object_index"),
      QStringLiteral("object_index1"), QStringLiteral("object_index2"), QStringLiteral("object_index3"),
      QStringLiteral("object_index4"), QStringLiteral("object_index5"), QStringLiteral("object_index6"),
      QStringLiteral("result_block")},
     {},
     {},
     {2, 3, 4, 5, 6, 7, 8, 9, 10},
     widths({{8, {"object_type", "object_index", "object_index1", "object_index2", "object_index3", "object_index4",
                  "object_index5", "object_index6"}},
             {16, {"result_block"}}})},
    {QStringLiteral("reports"), QStringLiteral("rep_id"),
     QStringLiteral("CREATE TABLE `reports` ('rep_id' INTEGER PRIMARY KEY, `con_id` INTEGER, "
                    "`report_reference` TEXT, `dataset` INTEGER, `trigger_type` INTEGER, `period` INTEGER, "
                    "`reportendis_block` INTEGER, `options` INTEGER)"),
     {QStringLiteral("rep_id"), QStringLiteral("con_id"), QStringLiteral("report_reference"), QStringLiteral("dataset"),
      QStringLiteral("trigger_type"), QStringLiteral("period"), QStringLiteral("reportendis_block"),
      QStringLiteral("options")},
     {},
     {QStringLiteral("report_reference")},
     {2, 3, 4, 5, 6, 7},
     widths({{8, {"dataset", "trigger_type"}}, {16, {"period", "reportendis_block"}}, {32, {"options"}}})},
});

Iec61850TableData::Iec61850TableData(SqliteConnector *connector, QObject *parent)
    : ModelTableSet(TableSchema, connector, parent)
{
}

// A column added to a CREATE statement above reaches only tables that are created from then on.
// Projects that already have the table get it from the checks here, so a new column needs both.
void Iec61850TableData::verifyTables()
{
    ModelTableSet::verifyTables(); // missing tables first
    const QString integer = QStringLiteral("INTEGER");
    for (const char *column : {"object_index2", "object_index1", "object_index3", "object_index4", "object_index5",
                               "object_index6"})
        checkIfColumnExists(QStringLiteral("dataset_objects"), QLatin1String(column), integer, true);
    checkIfColumnExists(QStringLiteral("iec61850_connections"), QStringLiteral("connect_command"), integer, true);
    checkIfColumnExists(QStringLiteral("reports"), QStringLiteral("reportendis_block"), integer, true);
    checkIfColumnExists(QStringLiteral("reports"), QStringLiteral("options"), integer, true);
}

// The row's own con_id is not used, since values() leaves it out, and the caller does not learn
// whether the row was stored.
void Iec61850TableData::addConnectionRow(pIEC61850_ConnectionRow_t row)
{
    addRow(Connections, values(row));
}
int Iec61850TableData::addConnectionRowtoDatabaseWithId(const pIEC61850_ConnectionRow_t &row, int id)
{
    return insertRow(Connections, values(row), id);
}
// An id of -1, the default, means the id in the row: with con_id 7 and no id given the row is
// shown under 7. The table is not written here.
void Iec61850TableData::addConnectionRowtoModel(const pIEC61850_ConnectionRow_t &row, int id)
{
    appendModelRow(Connections, id == -1 ? row.con_id : id, values(row));
}
int Iec61850TableData::addConnectionRowWithId(const pIEC61850_ConnectionRow_t &row, int id)
{
    return addRow(Connections, values(row), id);
}
// The id that comes back can differ from the one asked for when that one is taken. Children being
// imported with the connection need the returned id as their con_id, or they end up under another
// connection.
int Iec61850TableData::importConnectionRow(const pIEC61850_ConnectionRow_t &row, int id)
{
    return addRowUnderFreeId(Connections, values(row), id);
}

void Iec61850TableData::addDataObjectRow(pIEC61850_DataObjectRow_t row)
{
    addRow(DataObjects, values(row));
}
int Iec61850TableData::addDataObjectRowtoDatabase(const pIEC61850_DataObjectRow_t &row)
{
    return insertRow(DataObjects, values(row));
}
int Iec61850TableData::addDataObjectRowtoDatabaseWithId(const pIEC61850_DataObjectRow_t &row, int id)
{
    return insertRow(DataObjects, values(row), id);
}
void Iec61850TableData::addDataObjectRowtoModel(const pIEC61850_DataObjectRow_t &row, int id)
{
    appendModelRow(DataObjects, id == -1 ? row.do_id : id, values(row));
}
int Iec61850TableData::addDataObjectRowWithId(const pIEC61850_DataObjectRow_t &row, int id)
{
    return addRow(DataObjects, values(row), id);
}
// row.con_id is stored as it stands, so the caller has to set it to the id its connection really
// got before the call.
int Iec61850TableData::importDataObjectRow(const pIEC61850_DataObjectRow_t &row, int id)
{
    return addRowUnderFreeId(DataObjects, values(row), id);
}

void Iec61850TableData::addDataSetRow(pIEC61850_DataSetRow_t row)
{
    addRow(DataSets, values(row));
}
int Iec61850TableData::addDataSetRowtoDatabase(const pIEC61850_DataSetRow_t &row)
{
    return insertRow(DataSets, values(row));
}
int Iec61850TableData::addDataSetRowtoDatabaseWithId(const pIEC61850_DataSetRow_t &row, int id)
{
    return insertRow(DataSets, values(row), id);
}
void Iec61850TableData::addDataSetRowtoModel(const pIEC61850_DataSetRow_t &row, int id)
{
    appendModelRow(DataSets, id == -1 ? row.ds_id : id, values(row));
}
int Iec61850TableData::addDataSetRowWithId(const pIEC61850_DataSetRow_t &row, int id)
{
    return addRow(DataSets, values(row), id);
}
// As with a connection, the returned id is the one the members need as their ds_id, not the id the
// dataset had in its source.
int Iec61850TableData::importDataSetRow(const pIEC61850_DataSetRow_t &row, int id)
{
    return addRowUnderFreeId(DataSets, values(row), id);
}

// The parent here is a dataset, not a connection: column 1 holds ds_id, and the connection is
// found only through the dataset.
void Iec61850TableData::addDataSetObjectRow(pIEC61850_DataSetObjectRow_t row)
{
    addRow(DataSetObjects, values(row));
}
int Iec61850TableData::addDataSetObjectRowtoDatabase(const pIEC61850_DataSetObjectRow_t &row)
{
    return insertRow(DataSetObjects, values(row));
}
int Iec61850TableData::addDataSetObjectRowtoDatabaseWithId(const pIEC61850_DataSetObjectRow_t &row, int id)
{
    return insertRow(DataSetObjects, values(row), id);
}
void Iec61850TableData::addDataSetObjectRowtoModel(const pIEC61850_DataSetObjectRow_t &row, int id)
{
    appendModelRow(DataSetObjects, id == -1 ? row.dso_id : id, values(row));
}
int Iec61850TableData::addDataSetObjectRowWithId(const pIEC61850_DataSetObjectRow_t &row, int id)
{
    return addRow(DataSetObjects, values(row), id);
}
int Iec61850TableData::importDataSetObjectRow(const pIEC61850_DataSetObjectRow_t &row, int id)
{
    return addRowUnderFreeId(DataSetObjects, values(row), id);
}

void Iec61850TableData::addReportRow(pIEC61850_ReportRow_t row)
{
    addRow(Reports, values(row));
}
int Iec61850TableData::addReportRowtoDatabase(const pIEC61850_ReportRow_t &row)
{
    return insertRow(Reports, values(row));
}
int Iec61850TableData::addReportRowtoDatabaseWithId(const pIEC61850_ReportRow_t &row, int id)
{
    return insertRow(Reports, values(row), id);
}
void Iec61850TableData::addReportRowtoModel(const pIEC61850_ReportRow_t &row, int id)
{
    appendModelRow(Reports, id == -1 ? row.rep_id : id, values(row));
}
int Iec61850TableData::addReportRowWithId(const pIEC61850_ReportRow_t &row, int id)
{
    return addRow(Reports, values(row), id);
}
int Iec61850TableData::importReportRow(const pIEC61850_ReportRow_t &row, int id)
{
    return addRowUnderFreeId(Reports, values(row), id);
}

// Goes through the whole model, because a row's position says nothing about its id. The column
// range includes both ends, and each cell in it must have an item, as the pointer is used
// unchecked. An id that is not in the model changes nothing.
void Iec61850TableData::lockCells(int table, int id, int firstColumn, int lastColumn)
{
    QStandardItemModel *m = model(table);
    for (int row = 0; row < m->rowCount(); ++row)
        if (cell(table, row, 0) == id)
            for (int column = firstColumn; column <= lastColumn; ++column)
                m->item(row, column)->setEditable(false);
}

// The id selects the row and is not itself changed. A failed update returns before the cells are
// locked, so they stay as they were.
int Iec61850TableData::updateConnectionRow(const pIEC61850_ConnectionRow_t &row)
{
    if (!updateRow(Connections, row.con_id, values(row)))
        return -1;
    // Columns 1 to 5 run from the name to the connect command, which is everything but the id.
    lockCells(Connections, row.con_id, 1, 5);
    return 0;
}

int Iec61850TableData::updateReportRow(const pIEC61850_ReportRow_t &row)
{
    if (!updateRow(Reports, row.rep_id, values(row)))
        return -1;
    // Starts at 2, the report reference, and so leaves the id and the parent con_id as they are.
    lockCells(Reports, row.rep_id, 2, 7);
    return 0;
}

// Writes marker, body length, body checksum and connection count, then the body with each
// connection followed by its three lists. Ids and connection names are not written: a child's
// place in the nesting tells its parent. With no connections the body is empty and its length 0.
void Iec61850TableData::writeSection(SectionWriter &w)
{
    // Children grouped by parent id in one pass each, in model order.
    const auto group = [this](int table) {
        // Maps a parent id to the row numbers of its children. The numbers are used as model rows
        // afterwards, so the models must not change until the section is written. Grouping first
        // avoids searching each child table again for each connection.
        QHash<qint64, QList<int>> rows;
        const QVector<QVector<qint64>> &n = numbers(table);
        for (int row = 0; row < n.size(); ++row)
            rows[n.at(row).value(1)].append(row);
        return rows;
    };
    // Children whose parent id matches no connection stay in these maps but are never looked up,
    // so they do not reach the section.
    const QHash<qint64, QList<int>> objectsOf = group(DataObjects);
    const QHash<qint64, QList<int>> setsOf = group(DataSets);
    const QHash<qint64, QList<int>> membersOf = group(DataSetObjects);
    const QHash<qint64, QList<int>> reportsOf = group(Reports);
    const auto number = [this, &w](int table, int row, int column, int bytes) {
        w.appendNumber(cell(table, row, column), bytes, storedColumn(table, column));
    };
    // The field takes ReferenceSize bytes whatever the length of the text; the record sizes above
    // count on that.
    const auto reference = [this, &w](int table, int row, int column) {
        w.appendText(cellText(table, row, column), ReferenceSize, TextCode::Latin1, storedColumn(table, column));
    };

    // The length is given because the marker array has no terminating zero.
    w.appendFixed(QByteArray(Marker, 4), "section marker");
    // Length and checksum stand before the body but are known only after it, so their places are
    // reserved here and filled in at the end.
    const int lengthAt = w.reserveCount(2, "body length");
    const int crcAt = w.reserveCount(2, "body checksum");
    const int connections = connectionsModel()->rowCount();
    w.appendCount(connections, 1, tr("IEC 61850 client: connections"));
    // Taken after the connection count, so neither the count nor the header before it belongs to
    // the length and the checksum. It is a position in the writer, which also works when the
    // writer already holds other data.
    const int body = w.size();
    for (int c = 0; c < connections; ++c) {
        const qint64 conId = cell(Connections, c, 0);
        // Names the row that the next fields come from. Each nested row sets its own, so this call
        // has to stand before the fields of its row.
        w.setRow(caption(Connections), conId);
        // A connection names the server it connects to.
        w.appendIpv4(cellText(Connections, c, 2), true, storedColumn(Connections, 2));
        number(Connections, c, 3, 2);
        number(Connections, c, 4, 1);
        number(Connections, c, 5, 4);

        // A connection without data objects gets an empty list here and still writes a count of 0;
        // the same holds for datasets and reports.
        const QList<int> objects = objectsOf.value(conId);
        w.appendCount(objects.size(), 2, tr("IEC 61850 client, connection %1: data objects").arg(conId));
        for (int o : objects) {
            w.setRow(caption(DataObjects), cell(DataObjects, o, 0));
            reference(DataObjects, o, 2);
            number(DataObjects, o, 3, 1);
            number(DataObjects, o, 4, 1);
            for (int column = 5; column <= 7; ++column)
                number(DataObjects, o, column, 2);
        }
        const QList<int> sets = setsOf.value(conId);
        w.appendCount(sets.size(), 2, tr("IEC 61850 client, connection %1: datasets").arg(conId));
        for (int s : sets) {
            const qint64 setId = cell(DataSets, s, 0);
            w.setRow(caption(DataSets), setId);
            reference(DataSets, s, 2);
            // Columns 3 to 7 are the status and trigger blocks, rx_time, rx_count and table_block,
            // each 2 bytes wide.
            for (int column = 3; column <= 7; ++column)
                number(DataSets, s, column, 2);
            // The members follow their own dataset directly, before the next dataset begins. They
            // are found by dataset id, not by connection id.
            const QList<int> members = membersOf.value(setId);
            w.appendCount(members.size(), 2, tr("IEC 61850 client, dataset %1: members").arg(setId));
            for (int m : members) {
                w.setRow(caption(DataSetObjects), cell(DataSetObjects, m, 0));
                // Columns 2 to 9 are the object type and the seven indexes; the result block in
                // column 10 is the one wider field.
                for (int column = 2; column <= 9; ++column)
                    number(DataSetObjects, m, column, 1);
                number(DataSetObjects, m, 10, 2);
            }
        }
        const QList<int> reports = reportsOf.value(conId);
        w.appendCount(reports.size(), 2, tr("IEC 61850 client, connection %1: reports").arg(conId));
        for (int r : reports) {
            w.setRow(caption(Reports), cell(Reports, r, 0));
            reference(Reports, r, 2);
            number(Reports, r, 3, 1);
            number(Reports, r, 4, 1);
            number(Reports, r, 5, 2);
            number(Reports, r, 6, 2);
            number(Reports, r, 7, 4);
        }
    }
    // Taken before the header is patched and after the last list, so it holds exactly the bytes
    // that length and checksum describe. Both pass the size as 16 bits, which is why
    // sectionLimitErrors() holds the body to MaxBody.
    const QByteArray bytes = w.data().mid(body);
    w.patch(lengthAt, quint32(bytes.size()), 2);
    w.patch(crcAt, crc16Modbus(bytes.constData(), quint16(bytes.size())), 2);
}

// The argument is ignored. The section is built anew on each call, and m_section keeps the last
// result.
QByteArray Iec61850TableData::toByteArray(int)
{
    SectionWriter w;
    writeSection(w);
    m_section = w.take();
    return m_section;
}

// Works out the size from row counts alone, without writing the section. One connection with 2
// data objects, 1 report and 1 dataset of 3 members needs 17 + 144 + 74 + 76 + 30 = 341 bytes. An
// empty list means that no limit is exceeded.
QStringList Iec61850TableData::sectionLimitErrors() const
{
    QStringList errors;
    const int connections = connectionsModel()->rowCount();
    if (connections > MaxConnections)
        errors << tr("IEC 61850 client: %1 connections, at most %2 fit the device image.").arg(connections).arg(MaxConnections);
    // Counts children by the parent id in column 1, the same column that writeSection() groups by.
    const auto counts = [this](int table) {
        QHash<qint64, int> n;
        for (const QVector<qint64> &row : numbers(table))
            ++n[row.value(1)];
        return n;
    };
    const QHash<qint64, int> objects = counts(DataObjects);
    const QHash<qint64, int> sets = counts(DataSets);
    const QHash<qint64, int> members = counts(DataSetObjects);
    const QHash<qint64, int> reports = counts(Reports);
    const char *const listNames[] = {"data objects", "datasets", "reports"};
    qint64 body = 0;
    for (int c = 0; c < connections; ++c) {
        const qint64 id = cell(Connections, c, 0);
        // The order has to match listNames. Datasets are only checked for their number here; their
        // bytes are added further down, where the member counts are at hand.
        const int lists[] = {objects.value(id), sets.value(id), reports.value(id)};
        for (int i = 0; i < 3; ++i)
            if (lists[i] > MaxEntries)
                errors << tr("IEC 61850 client: connection %1 has %2 %3, at most %4 fit.")
                              .arg(id).arg(lists[i]).arg(QLatin1String(listNames[i])).arg(MaxEntries);
        // Summed in 64 bits, so that very large tables give a true total for the message instead
        // of an overflow.
        body += ConnectionBytes + qint64(DataObjectBytes) * lists[0] + qint64(ReportBytes) * lists[2];
    }
    // Datasets of no existing connection are not written, so they must not add to the size either.
    const QSet<qint64> connectionIds = [this, connections] {
        QSet<qint64> ids;
        for (int c = 0; c < connections; ++c)
            ids.insert(cell(Connections, c, 0));
        return ids;
    }();
    const QVector<QVector<qint64>> &setRows = numbers(DataSets);
    for (const QVector<qint64> &set : setRows) {
        if (!connectionIds.contains(set.value(1)))
            continue;
        // A dataset without members gives 0 and still costs its own DataSetBytes.
        const int m = members.value(set.value(0));
        if (m > MaxEntries)
            errors << tr("IEC 61850 client: dataset %1 has %2 members, at most %3 fit.").arg(set.value(0)).arg(m).arg(MaxEntries);
        body += DataSetBytes + qint64(MemberBytes) * m;
    }
    // This limit is reached well before the list limits: a single connection has room for 909 data
    // objects, since 17 + 909 * 72 = 65465 and one more would pass 65535.
    if (body > MaxBody)
        errors << tr("IEC 61850 client: the section needs %1 bytes, at most %2 fit.").arg(body).arg(MaxBody);
    return errors;
}

// The block number manager goes unused because the rows already hold block numbers. writeSection()
// writes straight into the compiler's writer, so toByteArray() and m_section are not involved.
void Iec61850TableData::registerImageSection()
{
    // Placed only when there is a connection.
    TableSection::registerCheckedBuilder<Iec61850TableData>(
        ImageSection::Iec61850, &ProjectDataTree::iec61850Table,
        [](Iec61850TableData &table) { return table.connectionsModel()->rowCount() > 0; },
        [](Iec61850TableData &table, BlockNoManager *, SectionWriter &writer) { table.writeSection(writer); });
}
