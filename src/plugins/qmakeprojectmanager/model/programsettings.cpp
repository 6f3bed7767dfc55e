#include "model/programsettings.h"

#include "model/eventlogger.h"

#include <QDebug>
#include <QDir>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItem>
#include <QStandardItemModel>

namespace {

const char kCreateStatement[] =
    "CREATE TABLE `programsettings` ('setting_id'    INTEGER PRIMARY KEY, `setting_key`      TEXT, `setting_value`     TEXT)";
const char kTable[] = "programsettings";

ProgramSettings *g_instance = nullptr;
ProgramSettings::PortListProvider &portListProvider()
{
    static ProgramSettings::PortListProvider provider;
    return provider;
}

QSettings hostSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QStringLiteral("Corvanta"), QStringLiteral("Lumaflow"));
}

QString paddedId(int id)
{
    return QStringLiteral("%1").arg(id, 3, 10, QLatin1Char('0'));
}

QStandardItem *readOnlyItem(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

} // namespace

ProgramSettings::ProgramSettings(QObject *parent)
    : QObject(parent)
{
    initSettings();
}

ProgramSettings::~ProgramSettings()
{
    if (g_instance == this)
        g_instance = nullptr;
}

ProgramSettings *ProgramSettings::instance()
{
    if (!g_instance)
        g_instance = new ProgramSettings;
    return g_instance;
}

void ProgramSettings::setPortListProvider(const PortListProvider &provider)
{
    portListProvider() = provider;
}

QStringList ProgramSettings::getAvailablePorts() const
{
    const PortListProvider &provider = portListProvider();
    return provider ? provider() : QStringList();
}

void ProgramSettings::initSettings()
{
    const QString separator = QDir::separator();
    m_iniPath = QDir::toNativeSeparators(QDir::currentPath()) + separator + QStringLiteral("lumaflow.ini");
    const QString defaultLibDir = QDir::toNativeSeparators(QDir::homePath()) + separator + QStringLiteral("LumaflowLibrary");
    m_appSettings = new QSettings(m_iniPath, QSettings::IniFormat, this);

    m_portName = hostSettings().value(QStringLiteral("Connection/Comport"), QStringLiteral("None")).toString();
    if (!getAvailablePorts().contains(m_portName))
        m_portName = QStringLiteral("None");

    if (!QDir(defaultLibDir).exists())
        QDir().mkdir(defaultLibDir);

    m_libDir = m_appSettings->value(QStringLiteral("libdir"), defaultLibDir).toString();
    m_bgColor = QColor(m_appSettings->value(QStringLiteral("bgcolor"), QStringLiteral("#BEBEBE")).toString());
    m_itmColor = QColor(m_appSettings->value(QStringLiteral("itmcolor"), QStringLiteral("#CDFF6E")).toString());
    m_workDir = m_appSettings->value(QStringLiteral("workdir"), QDir::homePath()).toString();
    m_writeLogFile = m_appSettings->value(QStringLiteral("writeLogFile"), QStringLiteral("0")).toInt() != 0;
    m_currentProjectLibDir = QStringLiteral("none");
}

void ProgramSettings::writeSettings()
{
    m_appSettings->setValue(QStringLiteral("workdir"), m_workDir);
    m_appSettings->setValue(QStringLiteral("libdir"), m_libDir);
    m_appSettings->setValue(QStringLiteral("bgcolor"), m_bgColor.name());
    m_appSettings->setValue(QStringLiteral("itmcolor"), m_itmColor.name());
    m_appSettings->setValue(QStringLiteral("writeLogFile"), m_writeLogFile ? QStringLiteral("1") : QStringLiteral("0"));
    m_appSettings->sync();
    QSettings host = hostSettings();
    host.setValue(QStringLiteral("Connection/Comport"), m_portName);
    host.sync();
}

void ProgramSettings::setPortName(const QString &name)
{
    m_portName = name;
    writeSettings();
}

void ProgramSettings::setBgColor(const QColor &color)
{
    m_bgColor = color;
    writeSettings();
}

void ProgramSettings::setItemColor(const QColor &color)
{
    m_itmColor = color;
    writeSettings();
}

void ProgramSettings::setWorkdir(const QString &dir)
{
    m_workDir = dir;
    writeSettings();
}

void ProgramSettings::setLibdir(const QString &dir)
{
    m_libDir = dir;
    writeSettings();
}

void ProgramSettings::setWriteLogFile(bool on)
{
    m_writeLogFile = on;
    writeSettings();
    if (on)
        EventLogger::activate();
    else
        EventLogger::deactivate();
}

void ProgramSettings::setCurrentProjectLibDir(const QString &dir)
{
    m_currentProjectLibDir = dir;
}

// ---- per-project table ----

QStandardItemModel *ProgramSettings::modelFor(const QSqlDatabase &db)
{
    QStandardItemModel *&model = m_projectModels[db.connectionName()];
    if (!model)
        model = new QStandardItemModel(this);
    return model;
}

const QStandardItemModel *ProgramSettings::findModel(const QSqlDatabase &db) const
{
    return m_projectModels.value(db.connectionName(), nullptr);
}

QStandardItemModel *ProgramSettings::progSettingsTableModel(const QSqlDatabase &db)
{
    return modelFor(db);
}

void ProgramSettings::forgetDatabase(const QString &connectionName)
{
    if (!g_instance)
        return;
    delete g_instance->m_projectModels.take(connectionName);
}

int ProgramSettings::executeQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                                  int *rowsAffected) const
{
    if (rowsAffected)
        *rowsAffected = 0;
    QSqlQuery query(db);
    bool ok;
    if (values.isEmpty()) {
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        ok = ok && query.exec();
    }
    if (!ok) {
        qDebug().noquote() << "Error with the sql: " << query.lastError().text();
        qDebug().noquote() << sql;
        return -1;
    }
    if (rowsAffected)
        *rowsAffected = query.numRowsAffected();
    if (!query.exec(QStringLiteral("SELECT last_insert_rowid()")) || !query.next()) {
        qDebug().noquote() << "Error with the sql: " << query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}

bool ProgramSettings::createTables(const QSqlDatabase &db)
{
    executeQuery(db, QLatin1String(kCreateStatement));
    return true;
}

void ProgramSettings::verifyTables(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?;"));
    query.addBindValue(QLatin1String(kTable));
    if (query.exec() && query.next())
        return;
    executeQuery(db, QLatin1String(kCreateStatement));
}

void ProgramSettings::initProgSettingsTableModels(const QSqlDatabase &db)
{
    QStandardItemModel *model = modelFor(db);
    model->clear();
    const QString sql = QStringLiteral("SELECT setting_id, setting_key, setting_value from programsettings");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        qDebug().noquote() << query.lastError().text();
        qDebug().noquote() << sql;
        return;
    }
    while (query.next()) {
        pProgSettingsTable_Row_t row;
        row.setting_id = query.value(0).toInt();
        row.setting_key = query.value(1).toString();
        row.setting_value = query.value(2).toString();
        addProgSettingsRowto_BaseModel(db, row);
    }
}

QString ProgramSettings::getSettingsValue(const QSqlDatabase &db, const QString &key, const QString &defaultValue) const
{
    const QStandardItemModel *model = findModel(db);
    if (!model)
        return defaultValue;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QStandardItem *keyItem = model->item(r, 1);
        if (keyItem && keyItem->text() == key) {
            const QStandardItem *valueItem = model->item(r, 2);
            return valueItem ? valueItem->text() : QString();
        }
    }
    return defaultValue;
}

bool ProgramSettings::updateProgSettingsRow(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row)
{
    if (upsertProgSettingsRowto_Database(db, row) == -1)
        return false;
    updateProgSettingsRowto_BaseModel(db, row);
    return true;
}

bool ProgramSettings::addProgSettingsRow(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row)
{
    int inserted = 0;
    const int id = addProgSettingsRowto_Database(db, row, &inserted);
    // A key that is already there inserts nothing; its stale row id must not become a row.
    if (id == -1 || inserted == 0)
        return false;
    pProgSettingsTable_Row_t added = row;
    added.setting_id = id;
    addProgSettingsRowto_BaseModel(db, added);
    return true;
}

int ProgramSettings::addProgSettingsRowto_Database(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row,
                                                    int *rowsAffected)
{
    return executeQuery(db,
                        QStringLiteral("INSERT INTO programsettings( setting_key,setting_value  ) SELECT ?, ? "
                                       " WHERE NOT EXISTS (SELECT 1 FROM programsettings WHERE setting_key=?)"),
                        QVariantList() << row.setting_key << row.setting_value << row.setting_key, rowsAffected);
}

int ProgramSettings::updateProgSettingsRowto_Database(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row)
{
    return executeQuery(db, QStringLiteral("UPDATE programsettings SET  setting_value= ?  WHERE setting_key= ? "),
                        QVariantList() << row.setting_value << row.setting_key);
}

int ProgramSettings::upsertProgSettingsRowto_Database(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row)
{
    if (updateProgSettingsRowto_Database(db, row) == -1)
        return -1;
    return addProgSettingsRowto_Database(db, row);
}

void ProgramSettings::addProgSettingsRowto_BaseModel(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row)
{
    modelFor(db)->appendRow(QList<QStandardItem *>() << readOnlyItem(paddedId(row.setting_id))
                                                     << readOnlyItem(row.setting_key)
                                                     << readOnlyItem(row.setting_value));
}

void ProgramSettings::updateProgSettingsRowto_BaseModel(const QSqlDatabase &db, const pProgSettingsTable_Row_t &row)
{
    QStandardItemModel *model = modelFor(db);
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->item(r, 1) && model->item(r, 1)->text() == row.setting_key) {
            const bool blocked = model->blockSignals(true);
            model->item(r, 1)->setText(row.setting_key);
            model->item(r, 2)->setText(row.setting_value);
            model->blockSignals(blocked);
            return;
        }
    }
    // A new key: show the id the database gave it.
    pProgSettingsTable_Row_t added = row;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT setting_id FROM programsettings WHERE setting_key=?"));
    query.addBindValue(row.setting_key);
    if (query.exec() && query.next())
        added.setting_id = query.value(0).toInt();
    addProgSettingsRowto_BaseModel(db, added);
}

bool ProgramSettings::removeRowsFromTable(const QSqlDatabase &db, const QList<int> &ids)
{
    if (ids.isEmpty())
        return true;
    QStringList conditions;
    QVariantList values;
    for (int id : ids) {
        conditions << QStringLiteral("setting_id = ?");
        values << id;
    }
    const QString sql = QStringLiteral("delete from %1 %2;")
                            .arg(QLatin1String(kTable), QStringLiteral("where ") + conditions.join(QStringLiteral(" OR ")));
    qDebug().noquote() << sql;
    return executeQuery(db, sql, values) != -1;
}

bool ProgramSettings::updateDatabaseTable(const QSqlDatabase &db, QStandardItem *item)
{
    if (!item || !item->model())
        return false;
    static const char *const columns[] = {"setting_id", "setting_key", "setting_value"};
    const int column = item->column();
    if (column < 0 || column > 2)
        return false;
    const QStandardItem *idItem = item->model()->item(item->row(), 0);
    const int id = idItem ? idItem->text().toInt() : 0;
    QVariant value;
    if (column == 0)
        value = item->text().toInt();   // text that is no number gives 0
    else
        value = item->text();
    const QString sql = QStringLiteral("update %1 set %2=? where %3=?;")
                            .arg(QLatin1String(kTable), QLatin1String(columns[column]), QStringLiteral("setting_id"));
    qDebug().noquote() << sql;
    return executeQuery(db, sql, QVariantList() << value << id) != -1;
}
