/*
 * Turns the sheets Connections, Slaves and DataObjects of a workbook into three lists of row
 * structs. readWorkbook first turns away a workbook whose sheets or headings do not fit, then
 * reads sheet by sheet through lambdas that pick cells by column position. The rows are tied by
 * ids: a slave carries the con_id of its connection, a data object the s_id of its slave. Cells
 * that name a block by its label go through block(), and a label without a block ends in
 * reportMissing.
 */
#include "databasepanels/importiec103fromexcell.h"

#include "database/rowdialogfields.h"

#include "xlsx/document.h"

#include <algorithm>

namespace {
// The heading rows of the table's own workbook.
const QStringList ConnectionHeadings{"con_id", "ip_address", "port_number", "interface_type", "media_type",
                                     "link_adr"};
// The order is that of the column indexes in readWorkbook: constate_block is entry 5 and is read
// as c[5]. A heading moved here has to move there too.
const QStringList SlaveHeadings{"slave_id",        "con_id",         "asdu_addr",      "geninter_period",
                                "timesync_period", "constate_block", "rxpacket_block", "txpacket_block"};
// Entry 4, object_type, fills the row's function_type; the other block, number and id columns keep
// the same positions in the reading lambda.
const QStringList ObjectHeadings{"do_id",           "slave_id",      "asdu_addr",      "point_type",
                                 "object_type",     "pointvalue_block", "quality_block", "pointtime_block",
                                 "information_number", "element_index"};
} // namespace

ImportIEC103FromExcell::ImportIEC103FromExcell(LumaflwProjectCore *project, QObject *parent)
    : WorkbookImporter(project, parent)
{
}

// readWorkbook appends to these lists and never assigns them, so without this a second import
// would add its rows to those of the first.
void ImportIEC103FromExcell::clearRows()
{
    m_connections.clear();
    m_dataObjects.clear();
    m_slaves.clear();
}

bool ImportIEC103FromExcell::readWorkbook(QXlsx::Document &document)
{
    const QString slaves = QStringLiteral("Slaves");
    const QString objects = QStringLiteral("DataObjects");
    // A workbook with none of the three sheets is some other workbook; one without a
    // sheet gives no rows of that table.
    const QStringList sheets{QStringLiteral("Connections"), slaves, objects};
    const QStringList present = document.sheetNames();
    // One matching name is enough to go on: a workbook with just a Slaves sheet passes here.
    if (std::none_of(sheets.cbegin(), sheets.cend(), [&present](const QString &sheet) { return present.contains(sheet); })) {
        setRefusal(tr("it has none of the sheets Connections, Slaves and DataObjects"));
        return false;
    }
    // The first heading of the three sheets is checked before the full heading rows. A failure
    // returns before a row is read, so the lists are not half filled.
    if (!headingRowsInPlace(document, {{sheets.at(0), ConnectionHeadings.first()},
                                       {slaves, SlaveHeadings.first()},
                                       {objects, ObjectHeadings.first()}})
        || !headingsInPlace(document, sheets.at(0), ConnectionHeadings) || !headingsInPlace(document, slaves, SlaveHeadings)
        || !headingsInPlace(document, objects, ObjectHeadings))
        return false;
    readSheet(document, QStringLiteral("Connections"), 6, [this](const SheetRow &c) {
        pIEC103Master_ConnectionRow_t row;
        row.con_id = c.number<qint32>(0);
        row.port_number = c.number<quint16>(2);
        // Has to be read before ip_address, since the interface type decides how cell 1 is
        // understood: on a serial link a cell of 3 is stored as the text "3", otherwise the cell
        // is read as an address.
        row.interface_type = c.number<quint8>(3, Iec103Fields::InterfaceTypes);
        // A serial link keeps its baud rate's position where a network link keeps its address.
        row.ip_address = row.interface_type == RowDialogFields::InterfaceFields::Serial
                             ? QString::number(c.number<quint8>(1, {0, 7}))
                             : c.address(1);
        row.media_type = c.number<quint8>(4, Iec103Fields::MediaTypes);
        row.link_adr = c.number<quint8>(5);
        m_connections.append(row);
    });
    readSheet(document, slaves, 9, [this, &slaves](const SheetRow &c) {
        pIEC103Master_SlaveRow_t row;
        row.s_id = c.number<qint32>(0);
        row.con_id = c.number<qint32>(1);
        row.asdu_address = c.number<quint16>(2);
        row.generalInterrogationPeriod = c.number<quint16>(3);
        row.timeSyncPeriod = c.number<quint16>(4);
        // These three cells hold line labels, not numbers; the sheet name goes along so that a
        // missing label can be told by its sheet.
        row.conState_block = block(c[5], slaves);
        row.rxPacket_block = block(c[6], slaves);
        row.txPacket_block = block(c[7], slaves);
        m_slaves.append(row);
    });
    readSheet(document, objects, 10, [this, &objects](const SheetRow &c) {
        pIEC103Master_DataObjectRow_t row;
        row.do_id = c.number<qint32>(0);
        row.s_id = c.number<qint32>(1);
        row.asdu_address = c.number<quint16>(2, Iec103Fields::ObjectAsduAddress);
        row.point_type = c.number<quint8>(3);
        row.function_type = c.number<quint8>(4);
        row.pointvalue_block = block(c[5], objects);
        row.quality_block = block(c[6], objects);
        row.pointtime_block = block(c[7], objects);
        row.information_number = c.number<quint8>(8);
        row.element_index = c.number<quint8>(9, Iec103Fields::ElementIndex);
        m_dataObjects.append(row);
    });
    // Pairs are child sheet, then parent sheet. The lists are already filled at this point and a
    // false result does not empty them here; that is left to clearRows.
    return parentSheetsHoldRows({{slaves, sheets.at(0)}, {objects, slaves}});
}

// Warns at once, one message for each call, and ignores the sheet name because the text does not
// mention it.
void ImportIEC103FromExcell::reportMissing(const QString &label, const QString &)
{
    warn(tr("The block for IEC103 linelabel %1 not found in the project!").arg(label));
}
