#pragma once

#include "masters/iec103masterrows.h"
#include "masters/mastertables.h"

// The device's IEC 60870-5-103 master: connections, slaves and data objects, and
// their section of the device image.
class IEC103MasterTableData : public MasterTables<Iec103MasterRows>
{
    Q_OBJECT
public:
    static const Schema TableSchema;

    IEC103MasterTableData(SqliteConnector *connector, QObject *parent);

    // Creates missing tables and adds the data objects' asdu_address of older databases.
    void verifyTables() override;

    // Store under the given id; the id, or -1 when the table refused it.
    int importConnectionRow(const pIEC103Master_ConnectionRow_t &row, int id);
    int importConnectionRowtoDatabase(const pIEC103Master_ConnectionRow_t &row, int id);
    int importSlaveRow(const pIEC103Master_SlaveRow_t &row, int id);
    int importSlaveRowtoDatabase(const pIEC103Master_SlaveRow_t &row, int id);
    int importDataObjectRow(const pIEC103Master_DataObjectRow_t &row, int id);
    int importDataObjectRowtoDatabase(const pIEC103Master_DataObjectRow_t &row, int id);

    // The IEC 103 master section, from the models in their current row order.
    QByteArray toByteArray();
    QStringList sectionLimitErrors() const;
    // Lets the compiler place the section (once per process).
    static void registerImageSection();
};
