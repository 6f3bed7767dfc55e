/*
 * Reads five sheets of an IEC 61850 workbook into five lists of row structs. All five sheets must
 * be there with their id heading before a row is read. The ids form a tree: data objects, reports
 * and datasets carry a con_id, dataset members the ds_id of their dataset. Labels without a block
 * are not warned about one by one: reportMissing gathers them in m_missingLabels while the sheets
 * are read, and readWorkbook turns them into a single warning at the end, once the parent sheets
 * have been checked.
 */
#include "databasepanels/importiec61850fromexcell.h"

#include "iec61850/iec61850tabledata.h"
#include "xlsx/document.h"

namespace {
// Shared by the reading code and reportMissing, which compares the sheet name it is given with
// this one to choose its separator.
const QString DataSetObjectsSheet = QStringLiteral("DataSetObjects");
}

ImportIEC61850FromExcell::ImportIEC61850FromExcell(LumaflwProjectCore *project, QObject *parent)
    : WorkbookImporter(project, parent)
{
}

namespace {

// A block number cell: empty means no block, as in the label columns.
template <typename Field>
Field blockNumber(const SheetRow &cells, int index)
{
    // Trimmed first, so a cell of blanks also counts as no block. Anything else, such as "120", is
    // read as a number of the field's own width: quint32 for connect_command, quint16 for
    // reportendis_block.
    return cells[index].trimmed().isEmpty() ? Field(WorkbookCells::NoBlock) : cells.number<Field>(index);
}

} // namespace

// The gathered labels go with the rows: reportMissing just appends, so labels left from an earlier
// read would turn up in the next warning.
void ImportIEC61850FromExcell::clearRows()
{
    m_connections.clear();
    m_reports.clear();
    m_dataSets.clear();
    m_dataSetObjects.clear();
    m_dataObjects.clear();
    m_missingLabels.clear();
}

bool ImportIEC61850FromExcell::readWorkbook(QXlsx::Document &document)
{
    // Stricter than the IEC 103 import, which accepts a workbook with one of its sheets: here a
    // single absent sheet refuses the whole workbook.
    if (!hasSheets(document, {QStringLiteral("Connections"), QStringLiteral("DataObjects"), QStringLiteral("Reports"),
                               QStringLiteral("DataSets"), DataSetObjectsSheet})) {
        setRefusal(tr("it lacks one of the sheets Connections, DataObjects, Reports, DataSets and DataSetObjects"));
        return false;
    }
    // Each sheet is paired with the heading of its id column. This comes before the first
    // readSheet, so a refusal here leaves no rows behind.
    if (!headingRowsInPlace(document, {{QStringLiteral("Connections"), QStringLiteral("con_id")},
                                       {QStringLiteral("DataObjects"), QStringLiteral("do_id")},
                                       {QStringLiteral("Reports"), QStringLiteral("rep_id")},
                                       {QStringLiteral("DataSets"), QStringLiteral("ds_id")},
                                       {DataSetObjectsSheet, QStringLiteral("dso_id")}}))
        return false;
    readSheet(document, QStringLiteral("Connections"), 6, [this](const SheetRow &c) {
        pIEC61850_ConnectionRow_t row;
        row.con_id = c.number<qint32>(0);
        row.con_name = c[1];
        row.ip_address = c.address(2);
        row.port_number = c.number<quint16>(3);
        row.interface_type = c.number<quint8>(4, Iec61850Fields::InterfaceTypes);
        // This column holds a block number, not a line label, so it passes through blockNumber and
        // cannot end in reportMissing.
        row.connect_command = blockNumber<quint32>(c, 5);
        m_connections.append(row);
    });
    const QString objects = QStringLiteral("DataObjects");
    readSheet(document, objects, 8, [this, &objects](const SheetRow &c) {
        pIEC61850_DataObjectRow_t row;
        row.do_id = c.number<qint32>(0);
        row.con_id = c.number<qint32>(1);
        row.attr_reference = c.latin1(2, Iec61850TableData::ReferenceSize);
        row.object_type = c.number<quint8>(3);
        row.function = c.number<quint8>(4);
        // Label cells: block() looks the label up, with the sheet name handed on for
        // reportMissing.
        row.result_block = block(c[5], objects);
        row.status_block = block(c[6], objects);
        row.trig_block = block(c[7], objects);
        m_dataObjects.append(row);
    });
    readSheet(document, QStringLiteral("Reports"), 8, [this](const SheetRow &c) {
        pIEC61850_ReportRow_t row;
        row.rep_id = c.number<qint32>(0);
        row.con_id = c.number<qint32>(1);
        row.report_reference = c.latin1(2, Iec61850TableData::ReferenceSize);
        row.dataset = c.number<quint8>(3);
        row.trigger_type = c.number<quint8>(4);
        row.period = c.number<quint16>(5);
        // Like connect_command a plain block number, where an empty cell means that no block is
        // set.
        row.reportendis_block = blockNumber<quint16>(c, 6);
        row.options = c.number<quint32>(7);
        m_reports.append(row);
    });
    const QString sets = QStringLiteral("DataSets");
    readSheet(document, sets, 9, [this, &sets](const SheetRow &c) {
        pIEC61850_DataSetRow_t row;
        row.ds_id = c.number<qint32>(0);
        row.con_id = c.number<qint32>(1);
        row.dataset_reference = c.latin1(2, Iec61850TableData::ReferenceSize);
        row.status_block = block(c[3], sets);
        row.trig_block = block(c[4], sets);
        row.rx_time = block(c[5], sets);
        row.rx_count = block(c[6], sets);
        row.table_block = block(c[7], sets);
        m_dataSets.append(row);
    });
    readSheet(document, DataSetObjectsSheet, 11, [this](const SheetRow &c) {
        pIEC61850_DataSetObjectRow_t row;
        row.dso_id = c.number<qint32>(0);
        row.ds_id = c.number<qint32>(1);
        row.object_type = c.number<quint8>(2);
        // The seven indexes are separate fields of the row, so pointers to them let one loop fill
        // them. Their order here is the column order: object_index is cell 3 and object_index6 is
        // cell 9, which puts the result block in cell 10.
        quint8 *indexes[] = {&row.object_index,  &row.object_index1, &row.object_index2, &row.object_index3,
                             &row.object_index4, &row.object_index5, &row.object_index6};
        for (int i = 0; i < 7; ++i)
            *indexes[i] = c.number<quint8>(3 + i);
        row.result_block = block(c[10], DataSetObjectsSheet);
        m_dataSetObjects.append(row);
    });
    const QString connections = QStringLiteral("Connections");
    // Child sheet first, parent second. Three sheets hang on Connections, while the dataset
    // members hang on DataSets.
    if (!parentSheetsHoldRows({{objects, connections},
                               {QStringLiteral("Reports"), connections},
                               {sets, connections},
                               {DataSetObjectsSheet, sets}})) {
        // A refused workbook gives no warning about labels; its gathered names are dropped here so
        // that they do not reach the next import.
        m_missingLabels.clear();
        return false;
    }
    // Each gathered label is followed by a comma, so a text that is not empty has one to remove,
    // and the last comma is the separator even if a label contains commas. "A" from DataObjects
    // and then "B" from DataSetObjects gather as "A, B," and are shown as "A, B".
    if (!m_missingLabels.isEmpty()) {
        // Only the last comma goes; a blank after it stays.
        m_missingLabels.remove(m_missingLabels.lastIndexOf(QLatin1Char(',')), 1);
        warn(tr("The blocks for IEC61850 linelabels: %1 are not found in the project!").arg(m_missingLabels));
        m_missingLabels.clear();
    }
    return true;
}

// Gathers instead of warning, since a workbook may lack many blocks. The separator follows each
// label, without a blank for dataset members; readWorkbook relies on that trailing comma.
void ImportIEC61850FromExcell::reportMissing(const QString &label, const QString &sheet)
{
    m_missingLabels += label + (sheet == DataSetObjectsSheet ? QStringLiteral(",") : QStringLiteral(", "));
}
