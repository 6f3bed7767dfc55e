#pragma once

#include "database/tabledata.h"

#include <QString>

class QStandardItem;
class QStandardItemModel;

struct pProgSettingsTable_Row_t
{
    int setting_id = 0;
    QString setting_key;
    QString setting_value;
};

// The per-project key/value table programsettings of one project database,
// mirrored in an item model of three read-only columns (id, key, value).
class ProgramSettingsTable : public TableData
{
    Q_OBJECT
public:
    ProgramSettingsTable(SqliteConnector *connector, QObject *parent);

    bool createTables() override;
    void verifyTables() override;
    QStringList tableNames() const override;

    void initProgSettingsTableModels();
    QStandardItemModel *progSettingsTableModel() const { return m_model; }
    // The value of the key as the model holds it; defaultValue for a key it lacks.
    QString getSettingsValue(const QString &key, const QString &defaultValue) const;

    // Writes the key's value, adding the key when it is new.
    bool updateProgSettingsRow(const pProgSettingsTable_Row_t &row);
    // Adds a new key; false (and no model row) for a key already there.
    bool addProgSettingsRow(const pProgSettingsTable_Row_t &row);
    int addProgSettingsRowto_Database(const pProgSettingsTable_Row_t &row, int *rowsAffected = nullptr);
    int updateProgSettingsRowto_Database(const pProgSettingsTable_Row_t &row);
    int upsertProgSettingsRowto_Database(const pProgSettingsTable_Row_t &row);
    void addProgSettingsRowto_BaseModel(const pProgSettingsTable_Row_t &row);
    void updateProgSettingsRowto_BaseModel(const pProgSettingsTable_Row_t &row);
    bool removeRowsFromTable(const QList<int> &ids);
    // Writes an edited cell of the model back to its row.
    bool updateDatabaseTable(QStandardItem *item);

private:
    QStandardItemModel *m_model;
};
