/*
 * Stores named files as rows of one database table and mirrors them in an item model.
 * initTableModels loads the model from the database; updateFileRow then writes a change to the
 * database first and to the model second. Rows are matched by file name in both places, not by
 * file_id.
 */
#include "database/kvofilestabledata.h"

#include "database/sqliteconnector.h"

#include <QSqlQuery>
#include <QStandardItemModel>

const char *const KvoFilesTableData::TableName = "kvofiles";
const char *const KvoFilesTableData::CreateStatement =
    "CREATE TABLE `kvofiles` ('file_id'    INTEGER PRIMARY KEY, `file_name`      TEXT, `file_data`     TEXT)";

KvoFilesTableData::KvoFilesTableData(SqliteConnector *connector, QObject *parent)
    : TableData(connector, parent)
    , m_model(new QStandardItemModel(this))
{
}

bool KvoFilesTableData::createTables()
{
    executeQuery(QLatin1String(CreateStatement));
    return true;
}

void KvoFilesTableData::verifyTables()
{
    createTableIfMissing(QLatin1String(TableName), QLatin1String(CreateStatement));
}

void KvoFilesTableData::initTableModels()
{
    // Emptied first, so that loading again does not double the rows.
    m_model->clear();
    selectRows(QStringLiteral("SELECT file_id,file_name,file_data from kvofiles"), QVariantList(),
               [this](const QSqlQuery &q) {
                   pKvoFilesTableRow_t row;
                   row.file_id = q.value(0).toInt();
                   row.file_name = q.value(1).toString();
                   row.file_data = q.value(2).toString();
                   addRowtoModel(row);
               });
}

bool KvoFilesTableData::updateFileRow(const pKvoFilesTableRow_t &row)
{
    // The model follows only what the database took.
    if (updateFilesTableDatabase(row) == -1)
        return false;
    updateModel(row);
    return true;
}

// Update, then insert if absent: for a name not yet stored the UPDATE touches no row and the
// INSERT adds it; for a stored name the INSERT adds nothing. A result of -1 from either statement
// is passed on as failure.
int KvoFilesTableData::updateFilesTableDatabase(const pKvoFilesTableRow_t &row)
{
    if (executeQuery(QStringLiteral("UPDATE kvofiles SET  file_data= ?  WHERE file_name= ? "),
                     QVariantList() << row.file_data << row.file_name) == -1)
        return -1;
    return addRowtoDatabase(row);
}

// The table has no unique constraint on file_name, so the NOT EXISTS test is what prevents a
// second row for a name. That is why the name is bound twice, first and last. file_id is left out,
// and SQLite assigns it.
int KvoFilesTableData::addRowtoDatabase(const pKvoFilesTableRow_t &row)
{
    return executeQuery(QStringLiteral("INSERT INTO kvofiles( file_name,file_data  ) SELECT ?, ? "
                                       " WHERE NOT EXISTS (SELECT 1 FROM kvofiles WHERE file_name=?)"),
                        QVariantList() << row.file_name << row.file_data << row.file_name);
}

void KvoFilesTableData::addRowtoModel(const pKvoFilesTableRow_t &row)
{
    m_model->appendRow(QList<QStandardItem *>() << readOnlyItem(paddedId(row.file_id, 3))
                                                << readOnlyItem(row.file_name)
                                                << readOnlyItem(row.file_data));
}

// Changes only a row that is already in the model; a name it does not find is passed over.
void KvoFilesTableData::updateModel(const pKvoFilesTableRow_t &row)
{
    const int r = findRowByText(m_model, 1, row.file_name);
    if (r < 0)
        return;
    // The model sends no change signals during the two writes; the earlier blocking state is
    // restored afterwards, in case the caller had already blocked them.
    const bool blocked = m_model->blockSignals(true);
    m_model->item(r, 1)->setData(row.file_name, Qt::EditRole);
    m_model->item(r, 2)->setData(row.file_data, Qt::EditRole);
    m_model->blockSignals(blocked);
}

QStringList KvoFilesTableData::tableNames() const
{
    return {QLatin1String(TableName)};
}
