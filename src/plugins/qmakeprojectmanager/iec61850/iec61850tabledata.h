#pragma once

#include "database/modeltableset.h"
#include "iec61850/iec61850rows.h"

// The device's IEC 61850 client: the servers it connects to, the data objects,
// datasets (with their members) and reports of each, in five tables mirrored in five
// models, and the client's section of the device image.
class Iec61850TableData : public ModelTableSet
{
    Q_OBJECT
public:
    enum Table { Connections = 0, DataObjects = 1, DataSets = 2, DataSetObjects = 3, Reports = 4 };
    static const Schema TableSchema;
    static constexpr int ReferenceSize = 64;

    Iec61850TableData(SqliteConnector *connector, QObject *parent);

    QStandardItemModel *connectionsModel() const { return model(Connections); }
    QStandardItemModel *dataObjectsModel() const { return model(DataObjects); }
    QStandardItemModel *dataSetsModel() const { return model(DataSets); }
    QStandardItemModel *dataSetObjectsModel() const { return model(DataSetObjects); }
    QStandardItemModel *reportsModel() const { return model(Reports); }

    // Creates missing tables, then adds the newer columns to older ones.
    void verifyTables() override;

    // Each family: add a new row; the INSERT without and with id; append to the model;
    // store under the given id (shown only when stored; the id or -1); store under a
    // free id not below the given one (the id used, or -1).
    void addConnectionRow(pIEC61850_ConnectionRow_t row);
    int addConnectionRowtoDatabaseWithId(const pIEC61850_ConnectionRow_t &row, int id);
    void addConnectionRowtoModel(const pIEC61850_ConnectionRow_t &row, int id = -1);
    int addConnectionRowWithId(const pIEC61850_ConnectionRow_t &row, int id);
    int importConnectionRow(const pIEC61850_ConnectionRow_t &row, int id);

    void addDataObjectRow(pIEC61850_DataObjectRow_t row);
    int addDataObjectRowtoDatabase(const pIEC61850_DataObjectRow_t &row);
    int addDataObjectRowtoDatabaseWithId(const pIEC61850_DataObjectRow_t &row, int id);
    void addDataObjectRowtoModel(const pIEC61850_DataObjectRow_t &row, int id = -1);
    int addDataObjectRowWithId(const pIEC61850_DataObjectRow_t &row, int id);
    int importDataObjectRow(const pIEC61850_DataObjectRow_t &row, int id);

    void addDataSetRow(pIEC61850_DataSetRow_t row);
    int addDataSetRowtoDatabase(const pIEC61850_DataSetRow_t &row);
    int addDataSetRowtoDatabaseWithId(const pIEC61850_DataSetRow_t &row, int id);
    void addDataSetRowtoModel(const pIEC61850_DataSetRow_t &row, int id = -1);
    int addDataSetRowWithId(const pIEC61850_DataSetRow_t &row, int id);
    int importDataSetRow(const pIEC61850_DataSetRow_t &row, int id);

    void addDataSetObjectRow(pIEC61850_DataSetObjectRow_t row);
    int addDataSetObjectRowtoDatabase(const pIEC61850_DataSetObjectRow_t &row);
    int addDataSetObjectRowtoDatabaseWithId(const pIEC61850_DataSetObjectRow_t &row, int id);
    void addDataSetObjectRowtoModel(const pIEC61850_DataSetObjectRow_t &row, int id = -1);
    int addDataSetObjectRowWithId(const pIEC61850_DataSetObjectRow_t &row, int id);
    int importDataSetObjectRow(const pIEC61850_DataSetObjectRow_t &row, int id);

    void addReportRow(pIEC61850_ReportRow_t row);
    int addReportRowtoDatabase(const pIEC61850_ReportRow_t &row);
    int addReportRowtoDatabaseWithId(const pIEC61850_ReportRow_t &row, int id);
    void addReportRowtoModel(const pIEC61850_ReportRow_t &row, int id = -1);
    int addReportRowWithId(const pIEC61850_ReportRow_t &row, int id);
    int importReportRow(const pIEC61850_ReportRow_t &row, int id);

    // An edited row into table and model (the model only when the table took it);
    // its cells are then no longer edited in place. 0, or -1 when not stored.
    int updateConnectionRow(const pIEC61850_ConnectionRow_t &row);
    int updateReportRow(const pIEC61850_ReportRow_t &row);

    void removeRows(int table, const QList<int> &ids) { removeDatabaseRows(table, ids); }

    // The IEC 61850 client section, from the models in their current row order.
    QByteArray toByteArray(int unused = 0);
    void writeSection(SectionWriter &writer);
    QStringList sectionLimitErrors() const;
    // Lets the compiler place the section (once per process).
    static void registerImageSection();

private:
    void lockCells(int table, int id, int firstColumn, int lastColumn);

    QByteArray m_section;
};
