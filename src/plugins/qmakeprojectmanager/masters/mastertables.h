#pragma once

#include "masters/mastertabledata.h"

// The row operations and the section walk both masters share, over a protocol's
// rows: Rows names the connection, slave and data-object records and gives
// `values` (model columns after the id, then the hidden ones) and `connectionAt`,
// `slaveAt`, `objectAt` (a record read from a model row).
template <class Rows>
class MasterTables : public MasterTableData
{
public:
    using Connection = typename Rows::Connection;
    using Slave = typename Rows::Slave;
    using DataObject = typename Rows::DataObject;

    MasterTables(const Schema &schema, SqliteConnector *connector, QObject *parent)
        : MasterTableData(schema, connector, parent)
    {
    }

    QStandardItemModel *connectionsTableModel() const { return model(Connections); }
    QStandardItemModel *slavesTableModel() const { return model(Slaves); }
    QStandardItemModel *dataObjectsTableModel() const { return model(DataObjects); }

    void addConnectionRow(const Connection &row) { addRow(Connections, Rows::values(row)); }
    int addConnectionRowtoDatabase(const Connection &row) { return insertRow(Connections, Rows::values(row)); }
    void addConnectionRowtoModel(const Connection &row) { appendModelRow(Connections, row.con_id, Rows::values(row)); }
    void updateConnectionRow(const Connection &row) { updateRow(Connections, row.con_id, Rows::values(row)); }
    int updateConnectionDatabaseRow(const Connection &row) { return updateDatabase(Connections, row.con_id, row); }
    void updateConnectionModel(const Connection &row) { updateModelRow(Connections, row.con_id, Rows::values(row)); }

    void addSlaveRow(const Slave &row) { addRow(Slaves, Rows::values(row)); }
    int addSlaveRowtoDatabase(const Slave &row) { return insertRow(Slaves, Rows::values(row)); }
    void addSlaveRowtoModel(const Slave &row) { appendModelRow(Slaves, row.s_id, Rows::values(row)); }
    void updateSlaveRow(const Slave &row) { updateRow(Slaves, row.s_id, Rows::values(row)); }
    int updateSlaveDatabaseRow(const Slave &row) { return updateDatabase(Slaves, row.s_id, row); }
    void updateSlaveModel(const Slave &row) { updateModelRow(Slaves, row.s_id, Rows::values(row)); }

    void addDataObjectRow(const DataObject &row) { addRow(DataObjects, Rows::values(row)); }
    int addDataObjectRowtoDatabase(const DataObject &row) { return insertRow(DataObjects, Rows::values(row)); }
    void addDataObjectRowtoModel(const DataObject &row) { appendModelRow(DataObjects, row.do_id, Rows::values(row)); }
    void updateDataObjectRow(const DataObject &row) { updateRow(DataObjects, row.do_id, Rows::values(row)); }
    int updateDataObjectDatabaseRow(const DataObject &row) { return updateDatabase(DataObjects, row.do_id, row); }
    void updateDataObjectModel(const DataObject &row) { updateModelRow(DataObjects, row.do_id, Rows::values(row)); }

    // The section from the models in their current row order: each connection with
    // its slaves, each slave with its data objects.
    void writeSection(SectionWriter &writer)
    {
        writeRecords(writer, Rows::ConnectionFields, Rows::SlaveFields, Rows::ObjectFields);
    }

private:
    template <class Row>
    int updateDatabase(int kind, int id, const Row &row)
    {
        return updateDatabaseRow(kind, id, Rows::values(row)) ? id : -1;
    }
};
