/*
 * Keeps program settings as key and value pairs in a database table and mirrors them in a model.
 * Reads are answered from the model alone, so initProgSettingsTableModels has to run before stored
 * values can be found. Changes go to the database first and reach the model only if that
 * succeeded. Keys are kept unique by the insert statement and not by the table definition, so new
 * rows should go through it.
 */
#include "database/programsettingstable.h"

#include <QSqlQuery>
#include <QStandardItem>
#include <QStandardItemModel>

namespace {

const char kTable[] = "programsettings";
const char kCreateStatement[] =
    "CREATE TABLE `programsettings` ('setting_id'    INTEGER PRIMARY KEY, `setting_key`      TEXT, "
    "`setting_value`     TEXT)";
// Listed in the order of the model's columns, so a column number is also an index here. Entry 0 is
// the key by which rows are deleted and updated.
const char *const kColumns[] = {"setting_id", "setting_key", "setting_value"};
constexpr int kIdWidth = 3;

} // namespace

ProgramSettingsTable::ProgramSettingsTable(SqliteConnector *connector, QObject *parent)
    : TableData(connector, parent)
    , m_model(new QStandardItemModel(this))
{
}

bool ProgramSettingsTable::createTables()
{
    executeQuery(QLatin1String(kCreateStatement));
    return true;
}

// Unlike createTables, this can be called on a database that already has the table.
void ProgramSettingsTable::verifyTables()
{
    createTableIfMissing(QLatin1String(kTable), QLatin1String(kCreateStatement));
}

void ProgramSettingsTable::initProgSettingsTableModels()
{
    // The old rows go first, otherwise a second load would append each setting again. clear also
    // drops header labels set on the model.
    m_model->clear();
    selectRows(QStringLiteral("SELECT setting_id, setting_key, setting_value from programsettings"), {},
               [this](const QSqlQuery &query) {
                   pProgSettingsTable_Row_t row;
                   row.setting_id = query.value(0).toInt();
                   row.setting_key = query.value(1).toString();
                   row.setting_value = query.value(2).toString();
                   addProgSettingsRowto_BaseModel(row);
               });
}

// The default is returned only for a key that is not in the model; a key stored with an empty
// value gives the empty text.
QString ProgramSettingsTable::getSettingsValue(const QString &key, const QString &defaultValue) const
{
    const int row = findRowByText(m_model, 1, key);
    if (row < 0)
        return defaultValue;
    const QStandardItem *value = m_model->item(row, 2);
    return value ? value->text() : QString();
}

// Stores the value whether or not the key exists yet. A result of -1 leaves the model as it was,
// so it does not show a value that the database refused.
bool ProgramSettingsTable::updateProgSettingsRow(const pProgSettingsTable_Row_t &row)
{
    if (upsertProgSettingsRowto_Database(row) == -1)
        return false;
    updateProgSettingsRowto_BaseModel(row);
    return true;
}

bool ProgramSettingsTable::addProgSettingsRow(const pProgSettingsTable_Row_t &row)
{
    // The id alone cannot tell whether a row was written, so the number of affected rows is asked
    // for as well.
    int inserted = 0;
    const int id = addProgSettingsRowto_Database(row, &inserted);
    // A key that is already there inserts nothing; its stale row id must not become a row.
    if (id == -1 || inserted == 0)
        return false;
    pProgSettingsTable_Row_t added = row;
    added.setting_id = id;
    addProgSettingsRowto_BaseModel(added);
    return true;
}

int ProgramSettingsTable::addProgSettingsRowto_Database(const pProgSettingsTable_Row_t &row, int *rowsAffected)
{
    // The key is bound twice, once as the value to insert and once for the test that it is not
    // there yet. With an existing key the SELECT yields no row and nothing is inserted.
    return executeQuery(QStringLiteral("INSERT INTO programsettings( setting_key,setting_value  ) SELECT ?, ? "
                                       " WHERE NOT EXISTS (SELECT 1 FROM programsettings WHERE setting_key=?)"),
                        QVariantList() << row.setting_key << row.setting_value << row.setting_key, rowsAffected);
}

int ProgramSettingsTable::updateProgSettingsRowto_Database(const pProgSettingsTable_Row_t &row)
{
    return executeQuery(QStringLiteral("UPDATE programsettings SET  setting_value= ?  WHERE setting_key= ? "),
                        QVariantList() << row.setting_value << row.setting_key);
}

// Updates first and then inserts if the key is missing. For an existing key the update does the
// work and the insert adds nothing; for a new key the update matches no row and the insert adds
// it. Both statements can therefore run without asking first which case applies.
int ProgramSettingsTable::upsertProgSettingsRowto_Database(const pProgSettingsTable_Row_t &row)
{
    if (updateProgSettingsRowto_Database(row) == -1)
        return -1;
    return addProgSettingsRowto_Database(row);
}

// The cells must be appended in the order id, key, value, because lookups search column 1 and read
// column 2.
void ProgramSettingsTable::addProgSettingsRowto_BaseModel(const pProgSettingsTable_Row_t &row)
{
    m_model->appendRow(QList<QStandardItem *>() << readOnlyItem(paddedId(row.setting_id, kIdWidth))
                                                << readOnlyItem(row.setting_key) << readOnlyItem(row.setting_value));
}

void ProgramSettingsTable::updateProgSettingsRowto_BaseModel(const pProgSettingsTable_Row_t &row)
{
    const int existing = findRowByText(m_model, 1, row.setting_key);
    if (existing >= 0) {
        // With signals blocked the model emits no itemChanged, so a listener does not take this
        // for an edit by the user and write it back. The earlier state is restored rather than
        // false, which keeps a block set by a caller.
        const bool blocked = m_model->blockSignals(true);
        m_model->item(existing, 2)->setText(row.setting_value);
        m_model->blockSignals(blocked);
        return;
    }
    // A new key: show the id the database gave it.
    pProgSettingsTable_Row_t added = row;
    // The upsert does not hand back an id that is sure to belong to this key, so the id is looked
    // up by the key.
    const QVariant id = queryCustomCommand(QStringLiteral("SELECT setting_id FROM programsettings WHERE setting_key=?"),
                                           QVariantList() << row.setting_key);
    // A bool is taken as the sign that no id was found; the row then keeps the id the caller
    // passed.
    if (id.type() != QVariant::Bool)
        added.setting_id = id.toInt();
    addProgSettingsRowto_BaseModel(added);
}

// Deletes from the database only; the rows in the model are left to the caller.
bool ProgramSettingsTable::removeRowsFromTable(const QList<int> &ids)
{
    return removeRowsById(QLatin1String(kTable), QLatin1String(kColumns[0]), ids);
}

// Writes one edited cell back to its database column. An item from another model is refused, since
// its row and column would point at an unrelated setting.
bool ProgramSettingsTable::updateDatabaseTable(QStandardItem *item)
{
    if (!item || item->model() != m_model)
        return false;
    const int column = item->column();
    // Keeps the column within kColumns, which it indexes below.
    if (column < 0 || column > 2)
        return false;
    const QStandardItem *idItem = m_model->item(item->row(), 0);
    const qint64 id = idItem ? cellNumber(idItem->text()) : 0;
    // The id column is numeric: text that is no number gives 0.
    const QVariant value = column == 0 ? QVariant(cellNumber(item->text())) : QVariant(item->text());
    return updateColumnValue(QLatin1String(kTable), QLatin1String(kColumns[column]), value,
                             QLatin1String(kColumns[0]), id);
}

QStringList ProgramSettingsTable::tableNames() const
{
    return {QLatin1String(kTable)};
}
