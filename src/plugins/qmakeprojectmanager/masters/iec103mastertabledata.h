#pragma once

#include "masters/iec103masterrows.h"
#include "masters/mastertabledata.h"

// The device's IEC 60870-5-103 master: connections, slaves and data objects, and
// their section of the device image.
class IEC103MasterTableData : public MasterTableData
{
    Q_OBJECT
public:
    static const Schema TableSchema;

    IEC103MasterTableData(SqliteConnector *connector, QObject *parent);

    QStandardItemModel *connectionsTableModel() const { return model(Connections); }
    QStandardItemModel *slavesTableModel() const { return model(Slaves); }
    QStandardItemModel *dataObjectsTableModel() const { return model(DataObjects); }

    // Creates missing tables and adds the data objects' asdu_address of older databases.
    void verifyTables() override;

    void addConnectionRow(pIEC103Master_ConnectionRow_t row);
    // Stores under the given id; the id, or -1 when the table refused it.
    int importConnectionRow(pIEC103Master_ConnectionRow_t row, int id);
    int addConnectionRowtoDatabase(const pIEC103Master_ConnectionRow_t &row);
    int importConnectionRowtoDatabase(const pIEC103Master_ConnectionRow_t &row, int id);
    void addConnectionRowtoModel(const pIEC103Master_ConnectionRow_t &row);
    void updateConnectionRow(const pIEC103Master_ConnectionRow_t &row);
    int updateConnectionDatabaseRow(const pIEC103Master_ConnectionRow_t &row);
    void updateConnectionModel(const pIEC103Master_ConnectionRow_t &row);

    void addSlaveRow(pIEC103Master_SlaveRow_t row);
    int importSlaveRow(pIEC103Master_SlaveRow_t row, int id);
    int addSlaveRowtoDatabase(const pIEC103Master_SlaveRow_t &row);
    int importSlaveRowtoDatabase(const pIEC103Master_SlaveRow_t &row, int id);
    void addSlaveRowtoModel(const pIEC103Master_SlaveRow_t &row);
    void updateSlaveRow(const pIEC103Master_SlaveRow_t &row);
    int updateSlaveDatabaseRow(const pIEC103Master_SlaveRow_t &row);
    void updateSlaveModel(const pIEC103Master_SlaveRow_t &row);

    void addDataObjectRow(pIEC103Master_DataObjectRow_t row);
    int importDataObjectRow(pIEC103Master_DataObjectRow_t row, int id);
    int addDataObjectRowtoDatabase(const pIEC103Master_DataObjectRow_t &row);
    int importDataObjectRowtoDatabase(const pIEC103Master_DataObjectRow_t &row, int id);
    void addDataObjectRowtoModel(const pIEC103Master_DataObjectRow_t &row);
    void updateDataObjectRow(const pIEC103Master_DataObjectRow_t &row);
    int updateDataObjectDatabaseRow(const pIEC103Master_DataObjectRow_t &row);
    void updateDataObjectModel(const pIEC103Master_DataObjectRow_t &row);

    // The IEC 103 master section, from the models in their current row order.
    QByteArray toByteArray();
    QStringList sectionLimitErrors() const;
    // Lets the compiler place the section (once per process).
    static void registerImageSection();
};
