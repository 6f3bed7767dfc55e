#include "databasepanels/importiec103fromexcell.h"

#include "xlsx/document.h"

#include <algorithm>

using namespace WorkbookCells;

ImportIEC103FromExcell::ImportIEC103FromExcell(LumaflwProjectCore *project, QObject *parent)
    : WorkbookImporter(project, parent)
{
}

bool ImportIEC103FromExcell::importFile(const QString &path)
{
    m_connections.clear();
    m_dataObjects.clear();
    m_slaves.clear();
    const QString slaves = QStringLiteral("Slaves");
    const QString objects = QStringLiteral("DataObjects");
    std::unique_ptr<QXlsx::Document> document = open(path);
    // A workbook with none of the three sheets is some other workbook; one without a
    // sheet gives no rows of that table.
    const QStringList sheets{QStringLiteral("Connections"), slaves, objects};
    if (!document
        || std::none_of(sheets.cbegin(), sheets.cend(), [&document](const QString &sheet) {
               return document->sheetNames().contains(sheet);
           }))
        return false;
    readSheet(*document, QStringLiteral("Connections"), 6, [this](const QStringList &c) {
        pIEC103Master_ConnectionRow_t row;
        row.con_id = toInt(c[0]);
        row.ip_address = c[1];
        row.port_number = toUInt16(c[2]);
        row.interface_type = toByte(c[3]);
        row.media_type = toByte(c[4]);
        row.link_adr = toByte(c[5]);
        m_connections.append(row);
    });
    readSheet(*document, slaves, 9, [this, &slaves](const QStringList &c) {
        pIEC103Master_SlaveRow_t row;
        row.s_id = toInt(c[0]);
        row.con_id = toInt(c[1]);
        row.asdu_address = toUInt16(c[2]);
        row.generalInterrogationPeriod = toUInt16(c[3]);
        row.timeSyncPeriod = toUInt16(c[4]);
        row.conState_block = block(c[5], slaves);
        row.rxPacket_block = block(c[6], slaves);
        row.txPacket_block = block(c[7], slaves);
        m_slaves.append(row);
    });
    readSheet(*document, objects, 10, [this, &objects](const QStringList &c) {
        pIEC103Master_DataObjectRow_t row;
        row.do_id = toInt(c[0]);
        row.s_id = toInt(c[1]);
        row.asdu_address = toUInt16(c[2]);
        row.point_type = toByte(c[3]);
        row.function_type = toByte(c[4]);
        row.pointvalue_block = block(c[5], objects);
        row.quality_block = block(c[6], objects);
        row.pointtime_block = block(c[7], objects);
        row.information_number = toByte(c[8]);
        row.element_index = toByte(c[9]);
        m_dataObjects.append(row);
    });
    return true;
}

void ImportIEC103FromExcell::reportMissing(const QString &label, const QString &)
{
    warn(tr("The block for IEC103 linelabel %1 not found in the project!").arg(label));
}
