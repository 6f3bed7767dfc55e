#pragma once

#include "database/programsettingstable.h"
#include "database/tabledata.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

class ProjectDataTree;
class SectionWriter;
class QStandardItem;
class QStandardItemModel;

struct pTimeSyncTableRow_t
{
    qint32 rowid = 0;
    qint32 orderNo = 0;
    qint64 resourceType = 0; // 0 RTC, 1 GPS, 2 NTP; as stored, whole
    QString serverIp;        // dotted IPv4, empty for RTC and GPS
    qint64 serverPort = 0;
    qint32 statusBlockNo = 0xFFFF;
    qint32 manualTrigBlockNo = 0xFFFF;
    qint32 busyBlockNo = 0xFFFF;
};

// The project's time-synchronisation sources in priority order (table
// timesync_table mirrored in a model), the five synchronisation settings, and the
// time-sync section of the device image (format 18 only).
class TimeSyncSourceTableData : public TableData
{
    Q_OBJECT
public:
    static const char *const TableName;
    static const char *const CreateStatement;
    static constexpr quint16 NoBlock = 0xFFFF;

    // The project settings the section reads, and their defaults.
    static const char *const SyncPeriodKey;
    static const char *const RetryPeriodKey;
    static const char *const LastUpdateTimeKey;
    static const char *const LastUpdateMethodKey;
    static const char *const RemoteUpdateEnabledKey;
    static QString settingDefault(const QString &key);

    TimeSyncSourceTableData(SqliteConnector *connector, ProjectDataTree *tree);

    QStandardItemModel *timeSyncTableModel() const { return m_model; }
    // The project's own settings table (each open project has its own).
    void setSettingsTable(ProgramSettingsTable *settings) { m_settings = settings; }
    QString settingValue(const QString &key) const;
    bool setSettingValue(const QString &key, const QString &value);

    bool createTables() override;
    void verifyTables() override;
    QStringList tableNames() const override;
    void initTableModels();

    void addRow(pTimeSyncTableRow_t row);
    int addRowtoDatabase(const pTimeSyncTableRow_t &row);
    void addRowtoModel(const pTimeSyncTableRow_t &row);
    bool removeAdrDatabaseRow(int rowid);
    void swapRows(int a, int b);
    void updateRowOrderNos();
    void updateRow(const pTimeSyncTableRow_t &row);
    int updateDatabaseRow(const pTimeSyncTableRow_t &row);
    void updateModel(const pTimeSyncTableRow_t &row);
    bool updateDatabaseColumnItem(int column, const QVariant &value, int rowid);
    bool updateModelColumnItem(int column, const QVariant &value, int rowid);
    void updateColumnItem(int column, const QVariant &value, int rowid);
    void updateDatabaseTableModelitem(QStandardItem *item);
    QString getDbName() const;
    QString lastError() const;

    static constexpr int ColumnCount = 8;
    QByteArray toByteArray();
    void writeSection(SectionWriter &writer);
    // Nothing beyond the fields: every source's values are refused by the writer.
    QStringList sectionLimitErrors() const;
    // The model's columns as the panel's header shows them; a setting as its panel names it.
    static QString columnCaption(int column);
    static QString settingCaption(const QString &key);
    // What a source's server address takes: an NTP source's names its server, the others'
    // are empty or whole; empty when the text is one.
    static QString addressRefusal(int resourceType, const QString &text);
    // The source type that names its server by address.
    static constexpr int NtpSource = 2;

    // Lets the compiler place the time-sync section (once per process).
    static void registerImageSection();

private:
    ProjectDataTree *m_tree;
    QStandardItemModel *m_model;
    QPointer<ProgramSettingsTable> m_settings;
    QByteArray m_section;
};
