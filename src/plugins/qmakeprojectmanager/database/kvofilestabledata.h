#pragma once

#include "database/tabledata.h"

#include <QString>

class QStandardItemModel;

struct pKvoFilesTableRow_t
{
    int file_id = 0;
    QString file_name;
    QString file_data;
};

// Table kvofiles: the text of every diagram file of the project, so the diagrams can
// be rebuilt from the database alone.
class KvoFilesTableData : public TableData
{
    Q_OBJECT
public:
    KvoFilesTableData(SqliteConnector *connector, QObject *parent);

    bool createTables() override;
    void verifyTables() override;
    QStringList tableNames() const override;
    void initTableModels();

    QStandardItemModel *getKvoFilesTableModel() const { return m_model; }

    // Replaces the text of the file's row, or adds the row; false when nothing was stored.
    bool updateFileRow(const pKvoFilesTableRow_t &row);
    int updateFilesTableDatabase(const pKvoFilesTableRow_t &row);
    int addRowtoDatabase(const pKvoFilesTableRow_t &row);
    void addRowtoModel(const pKvoFilesTableRow_t &row);
    void updateModel(const pKvoFilesTableRow_t &row);

    static const char *const TableName;
    static const char *const CreateStatement;

private:
    QStandardItemModel *m_model;
};
