#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QSettings;
class QStandardItem;
class QStandardItemModel;

struct pProgSettingsTable_Row_t
{
    int setting_id = 0;
    QString setting_key;
    QString setting_value;
};

// Application settings ("lumaflow.ini" in the working folder), the chosen serial port
// (host user settings) and the per-project key/value table programsettings.
// The per-project table is kept apart for every project database: each call names the
// database (its project's connector) it works on, so two open projects never write
// into each other's settings.
class ProgramSettings : public QObject
{
    Q_OBJECT
public:
    using PortListProvider = std::function<QStringList()>;

    explicit ProgramSettings(QObject *parent = nullptr);
    ~ProgramSettings() override;

    static ProgramSettings *instance();

    // The serial-port watcher hands over its current list of port names here.
    static void setPortListProvider(const PortListProvider &provider);

    QString getPortName() const { return m_portName; }
    QStringList getAvailablePorts() const;
    QColor getBgColor() const { return m_bgColor; }
    QColor getItmColor() const { return m_itmColor; }
    QString getWorkDir() const { return m_workDir; }
    QString getLibDir() const { return m_libDir; }
    QString getCurrentProjectLibDir() const { return m_currentProjectLibDir; }
    bool isWriteLogFile() const { return m_writeLogFile; }
    QString iniFilePath() const { return m_iniPath; }

    void setPortName(const QString &name);
    void setBgColor(const QColor &color);
    void setItemColor(const QColor &color);
    void setWorkdir(const QString &dir);
    void setLibdir(const QString &dir);
    void setWriteLogFile(bool on);
    void setCurrentProjectLibDir(const QString &dir);

    // Per-project table programsettings of the given project database.
    bool createTables(const QSqlDatabase &db);
    void verifyTables(const QSqlDatabase &db);
    void initProgSettingsTableModels(const QSqlDatabase &db);
    QStandardItemModel *progSettingsTableModel(const QSqlDatabase &db);
    QString getSettingsValue(const QSqlDatabase &db, const QString &key, const QString &defaultValue) const;
    bool updateProgSettingsRow(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row);
    bool addProgSettingsRow(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row);
    int addProgSettingsRowto_Database(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row,
                                      int *rowsAffected = nullptr);
    int updateProgSettingsRowto_Database(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row);
    int upsertProgSettingsRowto_Database(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row);
    void addProgSettingsRowto_BaseModel(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row);
    void updateProgSettingsRowto_BaseModel(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row);
    bool removeRowsFromTable(const QSqlDatabase &db, const QList<int> &ids);
    bool updateDatabaseTable(const QSqlDatabase &db, QStandardItem *item);
    int executeQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values = QVariantList(),
                     int *rowsAffected = nullptr) const;

    // Drops the settings model of a project database that is being closed.
    static void forgetDatabase(const QString &connectionName);

private:
    void initSettings();
    void writeSettings();
    QStandardItemModel *modelFor(const QSqlDatabase &db);
    const QStandardItemModel *findModel(const QSqlDatabase &db) const;

    QSettings *m_appSettings = nullptr;
    QString m_iniPath;
    QString m_portName;
    QColor m_bgColor;
    QColor m_itmColor;
    QString m_workDir;
    QString m_libDir;
    QString m_currentProjectLibDir;
    bool m_writeLogFile = false;
    QHash<QString, QStandardItemModel *> m_projectModels;   // by connection name
};
