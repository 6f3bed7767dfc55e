#pragma once

#include "masters/dnp3masterrows.h"
#include "masters/mastertabledata.h"

// The device's DNP3 master: connections, slaves and data objects, and their section
// of the device image.
class Dnp3MasterTableData : public MasterTableData
{
    Q_OBJECT
public:
    static const Schema TableSchema;

    Dnp3MasterTableData(SqliteConnector *connector, QObject *parent);

    QStandardItemModel *connectionsTableModel() const { return model(Connections); }
    QStandardItemModel *slavesTableModel() const { return model(Slaves); }
    QStandardItemModel *dataObjectsTableModel() const { return model(DataObjects); }

    void addConnectionRow(pDNP3Master_ConnectionRow_t row);
    int addConnectionRowtoDatabase(const pDNP3Master_ConnectionRow_t &row);
    void addConnectionRowtoModel(const pDNP3Master_ConnectionRow_t &row);
    void updateConnectionRow(const pDNP3Master_ConnectionRow_t &row);
    int updateConnectionDatabaseRow(const pDNP3Master_ConnectionRow_t &row);
    void updateConnectionModel(const pDNP3Master_ConnectionRow_t &row);

    void addSlaveRow(pDNP3Master_SlaveRow_t row);
    int addSlaveRowtoDatabase(const pDNP3Master_SlaveRow_t &row);
    void addSlaveRowtoModel(const pDNP3Master_SlaveRow_t &row);
    void updateSlaveRow(const pDNP3Master_SlaveRow_t &row);
    int updateSlaveDatabaseRow(const pDNP3Master_SlaveRow_t &row);
    void updateSlaveModel(const pDNP3Master_SlaveRow_t &row);

    void addDataObjectRow(pDNP3Master_DataObjectRow_t row);
    int addDataObjectRowtoDatabase(const pDNP3Master_DataObjectRow_t &row);
    void addDataObjectRowtoModel(const pDNP3Master_DataObjectRow_t &row);
    void updateDataObjectRow(const pDNP3Master_DataObjectRow_t &row);
    int updateDataObjectDatabaseRow(const pDNP3Master_DataObjectRow_t &row);
    void updateDataObjectModel(const pDNP3Master_DataObjectRow_t &row);

    // The DNP3 master section, from the models in their current row order; the flag
    // is not used.
    QByteArray toByteArray(bool unused = false);
    QStringList sectionLimitErrors() const;
    // Lets the compiler place the section (once per process).
    static void registerImageSection();
};
