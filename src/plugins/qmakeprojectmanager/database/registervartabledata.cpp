/*
 * Keeps a project's variable addresses and its numbered strings in two SQLite tables, mirrors both
 * in item models and writes the addresses out as a binary register-map section. verifyTables
 * brings an existing database to the expected shape, then initVarTableModels fills the models from
 * it. Adding or updating a row goes to the database first and reaches the model only on success.
 * The section is built from the address model and not from the table, so the models must be loaded
 * before it is written. The table stores a block's number while the model shows its line label,
 * and the project tree translates between the two.
 */
#include "database/registervartabledata.h"

#include "database/databaselog.h"
#include "database/objecttypes.h"
#include "database/sectionwriter.h"
#include "database/sqliteconnector.h"
#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "records/floattext.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>
#include <cstring>

// The order of these columns is not the order of the model: exec_method comes before send_method
// here, while the model has them the other way round. As an INTEGER PRIMARY KEY, uid is SQLite's
// rowid under another name, which is why the loading SELECT can ask for rowid and an INSERT can
// leave uid out.
const char *const RegisterVarTableData::VarTableCreateStatement =
    "CREATE TABLE `varaddress_table` ('uid'    INTEGER PRIMARY KEY, `alias`\tTEXT,`line_label`\tINTEGER,"
    "`points_count`  INTEGER,`variable_type` INTEGER,`protocol_type` INTEGER,`start_address` INTEGER,"
    "`object_type`   INTEGER,`object_class`  INTEGER,`trig_send`     INTEGER,`exec_method`   INTEGER,"
    "`send_method`   INTEGER,`change_value`  INTEGER,`description`   TEXT,`qualityregister` INTEGER,"
    "`sendtrig_block` INTEGER,`object_set`    INTEGER)";
const char *const RegisterVarTableData::StringTableCreateStatement =
    "CREATE TABLE `string_table` ('uid'    INTEGER PRIMARY KEY, `strtext` TEXT)";

namespace {

const char kVarTable[] = "varaddress_table";
// The model's columns as the panel's header shows them.
const char *const columnCaptions[RegisterVarTableData::ColumnCount] = {
    QT_TRANSLATE_NOOP("TableColumns", "Id"),
    QT_TRANSLATE_NOOP("TableColumns", "Variable Alias"),
    QT_TRANSLATE_NOOP("TableColumns", "Line Label Name"),
    QT_TRANSLATE_NOOP("TableColumns", "Point Count"),
    QT_TRANSLATE_NOOP("TableColumns", "Variable Type"),
    QT_TRANSLATE_NOOP("TableColumns", "Protocol Type"),
    QT_TRANSLATE_NOOP("TableColumns", "Start Address"),
    QT_TRANSLATE_NOOP("TableColumns", "Protocol Object Type"),
    QT_TRANSLATE_NOOP("TableColumns", "Object Class"),
    QT_TRANSLATE_NOOP("TableColumns", "Send Periodically"),
    QT_TRANSLATE_NOOP("TableColumns", "Send Method"),
    QT_TRANSLATE_NOOP("TableColumns", "Execute Method"),
    QT_TRANSLATE_NOOP("TableColumns", "Change Value"),
    QT_TRANSLATE_NOOP("TableColumns", "Quality Register Block"),
    QT_TRANSLATE_NOOP("TableColumns", "Description"),
    QT_TRANSLATE_NOOP("TableColumns", "Send Trig Block"),
    QT_TRANSLATE_NOOP("TableColumns", "Short PulseD Block"),
    QT_TRANSLATE_NOOP("TableColumns", "Long PulseD Block"),
    QT_TRANSLATE_NOOP("TableColumns", "Object Set"),
};

// The protocols of the register map: MODBUS, DNP3, IEC101, IEC104.
constexpr int LastProtocol = 3;

// Where the loading SELECT gives a model column's stored value.
int storedPosition(int column)
{
    using T = RegisterVarTableData;
    // The numbers follow the SELECT in initVarTableModels and must change together with it.
    // Execute method is 10 and send method 11, although the model shows send method first.
    // Position 13 is missing because it is the description, a text that the loader reads by
    // itself; 0 is the row id, so a column without a case here would quietly read the id.
    switch (column) {
    case T::COL_LINELABEL: return 2;
    case T::COL_POINTCOUNT: return 3;
    case T::COL_VARTYPE: return 4;
    case T::COL_PROTOCOL: return 5;
    case T::COL_STARTADR: return 6;
    case T::COL_OBJTYPE: return 7;
    case T::COL_OBJCLASS: return 8;
    case T::COL_SENDPERIOD: return 9;
    case T::COL_EXECMETHOD: return 10;
    case T::COL_SENDMETHOD: return 11;
    case T::COL_CHANGEVALUE: return 12;
    case T::COL_QUALITYREG: return 14;
    case T::COL_SENDTRIG: return 15;
    case T::COL_OBJECTSET: return 16;
    default: return 0;
    }
}
// The sixteen placeholders are filled by position from adrValues, so this column list and that
// list must keep the same order. uid is left out for SQLite to assign.
const char kInsertAdrRow[] =
    "INSERT INTO varaddress_table(alias,line_label,points_count, variable_type, protocol_type, "
    "start_address, object_type, object_class,trig_send,  exec_method, send_method, change_value, "
    "description, qualityregister, sendtrig_block, object_set ) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ";

// Reinterprets the bit pattern instead of converting the number: 0x3F800000, which is 1065353216
// as an integer, gives 1.0. Copying the bytes avoids the undefined behaviour of reading an integer
// through a float pointer.
float floatFromBits(quint32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A plain function, so that its address can be handed to ProjectDataTree as the string reader. A
// null table yields an empty list.
QStringList readStringTable(RegisterVarTableData *table)
{
    return table ? table->getStringTable() : QStringList();
}

} // namespace

// The tree serves both as the QObject parent and as the source of block lookups. The models are
// created before the reader is registered because the reader ends in getStringTable, which uses
// m_strModel without checking it.
RegisterVarTableData::RegisterVarTableData(SqliteConnector *connector, ProjectDataTree *parent)
    : TableData(connector, parent)
    , m_tree(parent)
{
    setEchoStatements(true);
    createModels();
    ProjectDataTree::setStringTableReader(&readStringTable);
}

// Both models have this object as parent and are deleted with it. The string model has two
// columns, the string number and the text.
void RegisterVarTableData::createModels()
{
    m_adrModel = new QStandardItemModel(0, ColumnCount, this);
    m_strModel = new QStandardItemModel(0, 2, this);
}

QString RegisterVarTableData::getDbName() const
{
    return connector() ? connector()->databaseName() : QString();
}

QString RegisterVarTableData::lastError() const
{
    return connector() ? connector()->lastErrorText() : QString();
}

// ---- block lookups through the project tree ----

BlockLoadData_t *RegisterVarTableData::blockByNumber(int number) const
{
    // Without a tree no block can be found. Callers treat the null result as "no such block", so
    // rows can still be loaded and shown.
    if (!m_tree)
        return nullptr;
    return m_tree->getBlock(BLOCK_NO, QVariant(number), Qt::MatchExactly);
}

BlockLoadData_t *RegisterVarTableData::blockByLineLabel(const QString &text) const
{
    if (!m_tree)
        return nullptr;
    return m_tree->getBlock(LINE_LABEL, QVariant(text), Qt::MatchExactly);
}

// ---- tables ----

bool RegisterVarTableData::createTables()
{
    // Both tables and the initial string rows are made inside one transaction. Otherwise SQLite
    // would commit each of the many INSERT statements on its own, which is slow.
    runInTransaction([this] {
        queryCustomCommand(QLatin1String(VarTableCreateStatement));
        createStringTable();
        return true;
    });
    return true;
}

// Fills the new table with StringCount empty rows, whose uids run from 1. String number n
// therefore lives in uid n + 1, and editing a string is an UPDATE of a row that already exists.
void RegisterVarTableData::createStringTable()
{
    queryCustomCommand(QLatin1String(StringTableCreateStatement));
    for (int i = 0; i < StringCount; ++i)
        queryCustomCommand(QStringLiteral("INSERT INTO string_table(strtext ) VALUES( '' ) "));
}

void RegisterVarTableData::verifyTables()
{
    // Missing tables are made as a new project has them.
    createTableIfMissing(QLatin1String(kVarTable), QLatin1String(VarTableCreateStatement));
    // Only a missing string table is created and filled; an existing one keeps its texts. The
    // connector is tested first because it may be null.
    if (connector() && !connector()->tableExists(QStringLiteral("string_table")))
        runInTransaction([this] {
            createStringTable();
            return true;
        });
    // Keeps uids 1 to 64, which are string numbers 0 to 63.
    queryCustomCommand(QStringLiteral("DELETE FROM string_table  WHERE uid >64"));
    // This matches the four-letter text NULL, not an SQL null, which never compares equal to
    // anything.
    queryCustomCommand(QStringLiteral("UPDATE string_table SET strtext = '' WHERE strtext = 'NULL'"));
    const QString table = QLatin1String(kVarTable);
    const QString integer = QStringLiteral("INTEGER");
    // The loading SELECT names these four columns, and SQLite rejects a statement that names a
    // column the table lacks. The check therefore has to run before initVarTableModels.
    checkIfColumnExists(table, QStringLiteral("qualityregister"), integer, true);
    checkIfColumnExists(table, QStringLiteral("exec_method"), integer, true);
    checkIfColumnExists(table, QStringLiteral("sendtrig_block"), integer, true);
    checkIfColumnExists(table, QStringLiteral("object_set"), integer, true);
}

// Rebuilds both models from the database. Each is emptied first, so a second call reloads the rows
// instead of appending them again. A row whose block number matches no block gets an empty line
// label, and collectSectionRows later leaves such a row out of the section.
void RegisterVarTableData::initVarTableModels()
{
    m_adrModel->setRowCount(0);
    const QString sql = QStringLiteral(
        "SELECT rowid,         alias,           line_label,   points_count, variable_type, protocol_type, "
        "start_address,   object_type,  object_class, trig_send,     exec_method,  send_method,      change_value,    "
        "description , qualityregister, sendtrig_block, object_set FROM varaddress_table");
    selectRows(sql, QVariantList(), [this](const QSqlQuery &q) {
        // Each number as stored, however wide: the section refuses what its field
        // cannot hold rather than build it cut.
        StoredAdrRow row;
        // Alias and description are read by fixed position. The numbers go through storedPosition
        // and are kept under their model column, the index adrItems uses to fetch them.
        row.uid = q.value(0).toInt();
        row.alias = q.value(1).toString();
        for (int column : {COL_LINELABEL, COL_POINTCOUNT, COL_VARTYPE, COL_PROTOCOL, COL_STARTADR, COL_OBJTYPE,
                           COL_OBJCLASS, COL_SENDPERIOD, COL_EXECMETHOD, COL_SENDMETHOD, COL_CHANGEVALUE})
            row.number[column] = q.value(storedPosition(column)).toLongLong();
        row.description = q.value(13).toString();
        for (int column : {COL_QUALITYREG, COL_SENDTRIG, COL_OBJECTSET})
            row.number[column] = q.value(storedPosition(column)).toLongLong();
        m_adrModel->appendRow(adrItems(row, blockByNumber(int(row.number[COL_LINELABEL]))));
    });

    m_strModel->setRowCount(0);
    selectRows(QStringLiteral("SELECT * from string_table"), QVariantList(), [this](const QSqlQuery &q) {
        pStrTableRow_t row;
        // The table counts from 1 and the model from 0: uid 1 is shown as string 0.
        // updateStringDatabaseColumn adds the 1 back.
        row.uid = q.value(0).toInt() - 1;
        row.strtext = q.value(1).toString();
        addStringRowtoModel(row);
    });
}

// ---- variable-address rows ----

QVariantList RegisterVarTableData::adrValues(const pVarAddressTableRow_t &row) const
{
    // Gives the values in the order shared by the INSERT and the UPDATE, execute method before
    // send method. The change value is a bit pattern bound as a signed 32-bit number, so
    // 0xFFFFFFFF is stored as -1; adrItems turns it back into unsigned bits before reading it as a
    // float. Index 1 must stay the line label, since updateVarTableDatabase overwrites it there.
    return QVariantList() << row.alias << int(row.line_label) << int(row.points_count) << row.variable_type
                          << int(row.protocol_type) << qlonglong(row.start_address) << int(row.object_type)
                          << int(row.object_class) << row.trigSend() << row.execMethod() << row.sendMethod()
                          << qint32(row.change_value) << row.description << int(row.qualityregister)
                          << int(row.sendtrig_block) << qlonglong(row.object_set);
}

int RegisterVarTableData::addAdrRowtoDatabase(const pVarAddressTableRow_t &row)
{
    return executeQuery(QLatin1String(kInsertAdrRow), adrValues(row));
}

// Takes the row by value so that the new uid can be set on it before it is shown. When the INSERT
// fails the result is -1 and the model stays as it was.
int RegisterVarTableData::addAdrRow(pVarAddressTableRow_t row)
{
    const int id = addAdrRowtoDatabase(row);
    if (id == -1)
        return -1;
    row.uid = id;
    addAdrRowtoModel(row);
    return id;
}

// Inserts the rows as one batch and returns how many reached the model. ids runs parallel to rows,
// with -1 marking a row that was not stored: ids of 7, -1 and 8 add the first and third row and
// return 2. If the batch as a whole fails, nothing is added to the model and the result is 0.
int RegisterVarTableData::addAdrRows(const QList<pVarAddressTableRow_t> &rows)
{
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const pVarAddressTableRow_t &row : rows)
        values.append(adrValues(row));
    QList<int> ids;
    if (!executeBatch(QLatin1String(kInsertAdrRow), values, &ids))
        return 0;
    int stored = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (ids.at(i) == -1)
            continue;
        pVarAddressTableRow_t row = rows.at(i);
        row.uid = ids.at(i);
        addAdrRowtoModel(row);
        ++stored;
    }
    return stored;
}

// Brings a typed row into the same form as one loaded from the table, so that adrItems is the one
// place that decides how cells look. Unlike a loaded row it also carries the label text, which is
// shown when no block is found.
RegisterVarTableData::StoredAdrRow RegisterVarTableData::storedRow(const pVarAddressTableRow_t &row)
{
    StoredAdrRow stored;
    stored.uid = row.uid;
    stored.alias = row.alias;
    stored.description = row.description;
    stored.label = row.line_label_name;
    stored.number[COL_LINELABEL] = row.line_label;
    stored.number[COL_POINTCOUNT] = row.points_count;
    stored.number[COL_VARTYPE] = row.variable_type;
    stored.number[COL_PROTOCOL] = row.protocol_type;
    stored.number[COL_STARTADR] = row.start_address;
    stored.number[COL_OBJTYPE] = row.object_type;
    stored.number[COL_OBJCLASS] = row.object_class;
    stored.number[COL_SENDPERIOD] = row.trigSend();
    stored.number[COL_EXECMETHOD] = row.execMethod();
    stored.number[COL_SENDMETHOD] = row.sendMethod();
    // Signed, as adrValues binds it, so a row just added holds the same number as it will after a
    // reload.
    stored.number[COL_CHANGEVALUE] = qint32(row.change_value);
    stored.number[COL_QUALITYREG] = row.qualityregister;
    stored.number[COL_SENDTRIG] = row.sendtrig_block;
    stored.number[COL_OBJECTSET] = row.object_set;
    return stored;
}

// Builds one item per model column. appendRow places the items by position, so they must be added
// in the order of the column constants. The caller owns the returned items until it hands them to
// a model.
QList<QStandardItem *> RegisterVarTableData::adrItems(const StoredAdrRow &row, const BlockLoadData_t *block) const
{
    const auto number = [&row](int column) { return QString::number(row.number[column]); };
    const qint64 protocol = row.number[COL_PROTOCOL];
    const qint64 objectType = row.number[COL_OBJTYPE];
    // The range is tested before the casts because quint8 would cut a wide number to a wrong but
    // valid one: 259 would become 3. For a command the change value holds two pulse lengths; for
    // other types it holds the bits of a float.
    const bool command = objectType >= 0 && objectType <= 0xFF && protocol >= 0 && protocol <= 0xFF
                         && checkObjectTypeStartsWithC_(quint8(objectType), quint8(protocol));
    // An object type the protocol does not have shows no position.
    const bool known = protocol >= 0 && protocol <= 4 && objectType >= 0 && objectType <= 0xFF;
    const qint64 change = row.number[COL_CHANGEVALUE];
    QList<QStandardItem *> items;
    items.reserve(ColumnCount);
    items << readOnlyItem(paddedId(row.uid, 4));
    items << editableItem(row.alias);
    items << readOnlyItem(block ? block->lineDescription : row.label);
    items << readOnlyItem(number(COL_POINTCOUNT));
    items << readOnlyItem(number(COL_VARTYPE));
    items << readOnlyItem(number(COL_PROTOCOL));
    items << editableItem(number(COL_STARTADR));
    // The cell shows the type's position in the list of its protocol, not the type number, and -1
    // when there is none. The number itself is kept under StoredObjectTypeRole, so that
    // writeRecords can still name it when it refuses the row.
    QStandardItem *type = readOnlyItem(QString::number(known ? objectTypeToIndex(int(protocol), int(objectType)) : -1));
    type->setData(objectType, StoredObjectTypeRole);
    items << type;
    items << readOnlyItem(number(COL_OBJCLASS));
    items << readOnlyItem(number(COL_SENDPERIOD));
    items << readOnlyItem(number(COL_SENDMETHOD));
    items << readOnlyItem(number(COL_EXECMETHOD));
    // A command shows a dash here and its two pulse lengths further on; other types show the float
    // here and dashes there. The raw number goes into ChangeValueRole in both cases, because the
    // text cannot always be turned back into it.
    QStandardItem *changeItem = readOnlyItem(command ? QStringLiteral("-") : floatText(floatFromBits(quint32(change))));
    changeItem->setData(change, ChangeValueRole);
    items << changeItem;
    items << readOnlyItem(number(COL_QUALITYREG));
    items << editableItem(row.description);
    items << readOnlyItem(number(COL_SENDTRIG));
    // The low 16 bits are the short pulse and the next 16 bits the long one: 13107300 is
    // 0x00C80064, shown as 100 and 200.
    items << readOnlyItem(command ? QString::number(change & 0xFFFF) : QStringLiteral("-"));
    items << readOnlyItem(command ? QString::number((change >> 16) & 0xFFFF) : QStringLiteral("-"));
    items << readOnlyItem(number(COL_OBJECTSET));
    return items;
}

QList<QStandardItem *> RegisterVarTableData::buildAdrItems(const pVarAddressTableRow_t &row,
                                                           const BlockLoadData_t *block) const
{
    return adrItems(storedRow(row), block);
}

// The block is looked up by the row's number, while updates look it up by label text. The model
// takes ownership of the items.
void RegisterVarTableData::addAdrRowtoModel(const pVarAddressTableRow_t &row)
{
    const QList<QStandardItem *> items = buildAdrItems(row, blockByNumber(row.line_label));
    const QStandardItem *objType = items.at(COL_OBJTYPE);
    qCDebug(lcDatabase) << "object type" << objType->data(Qt::DisplayRole) << objType->data(Qt::EditRole)
                        << objType->data(ChangeValueRole);
    m_adrModel->appendRow(items);
}

// The label text decides the block here, and the number in row.line_label is ignored: values[1] is
// replaced by the number of the block found, or by -1 when no block has that label. The uid is
// appended last to match the placeholder in the WHERE clause.
bool RegisterVarTableData::updateVarTableDatabase(const pVarAddressTableRow_t &row)
{
    const BlockLoadData_t *block = blockByLineLabel(row.line_label_name);
    QVariantList values = adrValues(row);
    values[1] = block ? block->blockNo() : -1;
    values << row.uid;
    return executeQuery(QStringLiteral("UPDATE varaddress_table SET alias= ?, line_label=?, points_count=?, "
                                       "variable_type=?, protocol_type=?, start_address=?, object_type=?, "
                                       "object_class=? , trig_send=?, exec_method=?, send_method=?, change_value=?, "
                                       "description=?, qualityregister=?, sendtrig_block=?, object_set=? WHERE uid=?"),
                        values) != -1;
}

// Builds a fresh set of items and copies their contents into the existing ones, so the items in
// the model stay the same objects. The loop starts at the alias because the id does not change,
// and the old label stays when no block was found. The fresh items never enter a model, so they
// have to be deleted here.
void RegisterVarTableData::setAdrItems(int modelRow, const pVarAddressTableRow_t &row, const BlockLoadData_t *block)
{
    const QList<QStandardItem *> fresh = buildAdrItems(row, block);
    for (int col = COL_ALIAS; col < ColumnCount; ++col) {
        if (col == COL_LINELABEL && !block)
            continue;
        QStandardItem *item = m_adrModel->item(modelRow, col);
        if (!item)
            continue;
        // The section takes the change value from this role and not from the text, so copying the
        // text alone would leave the old value in the output.
        if (col == COL_CHANGEVALUE)
            item->setData(fresh.at(col)->data(ChangeValueRole), ChangeValueRole);
        item->setText(fresh.at(col)->text());
    }
    qDeleteAll(fresh);
}

// Does nothing when no model row has this uid. Signals are blocked while the cells are filled,
// since each changed cell would otherwise emit itemChanged as if it had been edited; the earlier
// blocking state is then restored rather than simply switched off.
void RegisterVarTableData::updateModel(const pVarAddressTableRow_t &row)
{
    const BlockLoadData_t *block = blockByLineLabel(row.line_label_name);
    const int r = findRowById(m_adrModel, COL_ID, row.uid);
    if (r < 0)
        return;
    const bool blocked = m_adrModel->blockSignals(true);
    setAdrItems(r, row, block);
    m_adrModel->blockSignals(blocked);
    qCDebug(lcDatabase) << "COL_SENDMETHOD :" << row.sendMethod();
    qCDebug(lcDatabase) << "COL_EXECMETHOD :" << row.execMethod();
}

// The database goes first, so a failed UPDATE leaves the model showing what is still stored.
bool RegisterVarTableData::updateAdrRow(const pVarAddressTableRow_t &row)
{
    if (!updateVarTableDatabase(row))
        return false;
    updateModel(row);
    return true;
}

// Deletes the table row only; the row in m_adrModel is left for the caller to remove.
bool RegisterVarTableData::removeAdrDatabaseRow(int uid)
{
    return executeQuery(QStringLiteral("DELETE FROM varaddress_table WHERE uid=?"), QVariantList() << uid) != -1;
}

// The id and the two pulse columns have no name here: the id is not to be edited, and the pulses
// are derived from change_value. Callers take the empty string as a refusal. Since a column name
// cannot be bound as a parameter, it is inserted into the SQL text, and this list limits it to
// known names.
QString RegisterVarTableData::adrColumnName(int column)
{
    switch (column) {
    case COL_ALIAS: return QStringLiteral("alias");
    case COL_LINELABEL: return QStringLiteral("line_label");
    case COL_POINTCOUNT: return QStringLiteral("points_count");
    case COL_VARTYPE: return QStringLiteral("variable_type");
    case COL_PROTOCOL: return QStringLiteral("protocol_type");
    case COL_STARTADR: return QStringLiteral("start_address");
    case COL_OBJTYPE: return QStringLiteral("object_type");
    case COL_OBJCLASS: return QStringLiteral("object_class");
    case COL_SENDPERIOD: return QStringLiteral("trig_send");
    case COL_SENDMETHOD: return QStringLiteral("send_method");
    case COL_EXECMETHOD: return QStringLiteral("exec_method");
    case COL_CHANGEVALUE: return QStringLiteral("change_value");
    case COL_QUALITYREG: return QStringLiteral("qualityregister");
    case COL_DESCRIPTION: return QStringLiteral("description");
    case COL_SENDTRIG: return QStringLiteral("sendtrig_block");
    case COL_OBJECTSET: return QStringLiteral("object_set");
    default: return QString();
    }
}

bool RegisterVarTableData::updateAdrDatabaseColumn(int column, const QVariant &value, int uid)
{
    const QString name = adrColumnName(column);
    if (name.isEmpty()) {
        qCDebug(lcDatabase).noquote() << "Error with the sql: " << "no table column for model column" << column;
        return false;
    }
    const bool text = column == COL_ALIAS || column == COL_DESCRIPTION;
    // Alias and description are bound as text and the other columns as the number read from the
    // cell text, so that a number does not reach the table as a string.
    const QVariant bound = text ? QVariant(value.toString()) : QVariant(cellNumber(value.toString()));
    return executeQuery(QStringLiteral("UPDATE varaddress_table SET %1=? WHERE uid = ?").arg(name),
                        QVariantList() << bound << uid) != -1;
}

// Returns -1 for a column without a table name or a failed query, and an invalid QVariant when the
// query ran but no row has this uid.
QVariant RegisterVarTableData::getAdrDatabaseValue(int column, int uid)
{
    const QString name = adrColumnName(column);
    if (name.isEmpty()) {
        qCDebug(lcDatabase).noquote() << "Error with the sql: " << "no table column for model column" << column;
        return QVariant(-1);
    }
    QVariant result;
    if (!selectRows(QStringLiteral("SELECT %1 from  varaddress_table WHERE uid= ?").arg(name), QVariantList() << uid,
                    [&result](const QSqlQuery &q) {
                        if (!result.isValid())
                            result = q.value(0);
                    }))
        return QVariant(-1);
    return result;
}

// The comparison uses SQLite's default collation, which is case-sensitive: "Pump" does not count
// as a duplicate of "pump". A query without a valid result counts as "not in use".
bool RegisterVarTableData::checkAdrAlias(const QString &alias)
{
    const QVariant count = queryCustomCommand(
        QStringLiteral("SELECT count(alias) from varaddress_table where alias = ?"), QVariantList() << alias);
    return count.isValid() && count.toInt() > 0;
}

// Decides whether adrItems shows the change value as pulses or as a float. Protocol 3 is judged by
// its IEC type name and protocol 1 by its DNP3 group name; any other protocol gives false. A name
// passes by the prefix C_, as in C_SC_NA_1, or by containing _CONTROL, despite what the method's
// name suggests.
bool RegisterVarTableData::checkObjectTypeStartsWithC_(quint8 objectType, quint8 protocolType)
{
    QString name;
    if (protocolType == 3)
        name = iecTypeIdName(objectType);
    else if (protocolType == 1)
        name = dnp3GroupName(objectType);
    else
        return false;
    return name.startsWith(QLatin1String("C_")) || name.contains(QLatin1String("_CONTROL"));
}

// ---- strings ----

int RegisterVarTableData::addStringRowtoDatabase(const pStrTableRow_t &row)
{
    return executeQuery(QStringLiteral("INSERT INTO string_table( strtext ) VALUES (? )"), QVariantList() << row.strtext);
}

// Returns the table's uid, or -1 on failure, while the model row gets the string number: a new uid
// of 12 is shown as 11.
int RegisterVarTableData::addStringRow(const pStrTableRow_t &row)
{
    const int id = addStringRowtoDatabase(row);
    if (id == -1)
        return -1;
    pStrTableRow_t shown = row;
    shown.uid = id - 1;   // the model shows string numbers, uid - 1
    addStringRowtoModel(shown);
    return id;
}

void RegisterVarTableData::addStringRowtoModel(const pStrTableRow_t &row)
{
    m_strModel->appendRow(QList<QStandardItem *>() << readOnlyItem(paddedId(row.uid, 3)) << editableItem(row.strtext));
}

// row is the string number as the model shows it, so 1 is added to reach the uid: string 0 is uid
// 1. Only column 1, the text, can be written.
bool RegisterVarTableData::updateStringDatabaseColumn(int column, const QVariant &value, int row)
{
    if (column != 1) {
        qCDebug(lcDatabase).noquote() << "Error with the sql: " << "no string table column" << column;
        return false;
    }
    return executeQuery(QStringLiteral("UPDATE string_table SET strtext=? WHERE uid = ?"),
                        QVariantList() << value.toString() << row + 1) != -1;
}

// Takes the table's uid directly, unlike updateStringDatabaseColumn, which takes the string
// number. The result is -1 for a wrong column or a failed query, and invalid when there is no such
// row.
QVariant RegisterVarTableData::getStringDatabaseValue(int column, int uid)
{
    if (column != 1) {
        qCDebug(lcDatabase).noquote() << "Error with the sql: " << "no string table column" << column;
        return QVariant(-1);
    }
    QVariant result;
    if (!selectRows(QStringLiteral("SELECT strtext from  string_table WHERE uid= ?"), QVariantList() << uid,
                    [&result](const QSqlQuery &q) {
                        if (!result.isValid())
                            result = q.value(0);
                    }))
        return QVariant(-1);
    return result;
}

// Reads the model and not the database, so the list follows what the model holds now. A missing
// item becomes an empty string, which keeps the index of each text equal to its model row.
QStringList RegisterVarTableData::getStringTable()
{
    m_strings.clear();
    for (int r = 0; r < m_strModel->rowCount(); ++r) {
        const QStandardItem *item = m_strModel->item(r, 1);
        m_strings << (item ? item->text() : QString());
    }
    return m_strings;
}

// Pads on the left: "7" with fill "0" and length 3 becomes "007". An empty fill is turned away
// because the loop would never end. A fill of several characters can overshoot: "7" with "ab" and
// length 4 becomes "abab7".
void RegisterVarTableData::fillString(QString &text, const QString &fill, int length)
{
    if (fill.isEmpty())
        return;
    while (text.length() < length)
        text.prepend(fill);
}

// ---- register-map section ----

void RegisterVarTableData::sortByMember(
    QList<pVarAddressTableRow_t> &rows,
    const std::function<bool(const pVarAddressTableRow_t &, const pVarAddressTableRow_t &)> &less)
{
    // The sort is stable, so rows that compare equal keep their order. Sorting by start address
    // and then by protocol therefore leaves the addresses ascending within each protocol.
    std::stable_sort(rows.begin(), rows.end(), less);
}

void RegisterVarTableData::sortByMember(
    QList<pVarAddressTableRow_v17_t> &rows,
    const std::function<bool(const pVarAddressTableRow_v17_t &, const pVarAddressTableRow_v17_t &)> &less)
{
    std::stable_sort(rows.begin(), rows.end(), less);
}

void RegisterVarTableData::sortByProtocolType(QList<pVarAddressTableRow_t> &rows)
{
    sortByMember(rows, [](const pVarAddressTableRow_t &a, const pVarAddressTableRow_t &b) {
        return a.protocol_type < b.protocol_type;
    });
}

void RegisterVarTableData::sortByStartAdr(QList<pVarAddressTableRow_t> &rows)
{
    sortByMember(rows, [](const pVarAddressTableRow_t &a, const pVarAddressTableRow_t &b) {
        return a.start_address < b.start_address;
    });
}

// Built once per section so that each row costs a hash lookup instead of a search through the
// tree. Where two blocks share a label the first one wins; empty diagram and block pointers are
// skipped.
QHash<QString, BlockLoadData_t *> RegisterVarTableData::lineLabelIndex() const
{
    // The first block per line label, in the order the tree's own search visits them.
    QHash<QString, BlockLoadData_t *> index;
    if (!m_tree)
        return index;
    for (ProjectData *diagram : qAsConst(*m_tree->getData())) {
        if (!diagram)
            continue;
        for (BlockLoadData_t *block : qAsConst(*diagram->getBlocks()))
            if (block && !index.contains(block->lineDescription))
                index.insert(block->lineDescription, block);
    }
    return index;
}

// Picks the model rows that belong in the section, resolves each one's block and puts them in
// output order. A row whose label matches no block is left out without an error.
QVector<RegisterVarTableData::SectionRow> RegisterVarTableData::collectSectionRows()
{
    QVector<SectionRow> rows;
    const QHash<QString, BlockLoadData_t *> blocks = lineLabelIndex();
    for (int r = 0; r < m_adrModel->rowCount(); ++r) {
        // The lookup compares the text before a picker's " :: " exactly. A row without
        // a label names no block; it must not bind to the first unlabelled one.
        QString label = m_adrModel->item(r, COL_LINELABEL)->text();
        // A label of "M1 :: Pump" is looked up as "M1".
        const int cut = label.indexOf(QLatin1String(" :: "));
        if (cut >= 0)
            label.truncate(cut);
        if (label.isEmpty())
            continue;
        if (BlockLoadData_t *block = blocks.value(label, nullptr))
            rows.append({r, block->blockNo(), cellNumber(m_adrModel->item(r, COL_PROTOCOL)->text()),
                         cellNumber(m_adrModel->item(r, COL_STARTADR)->text())});
    }
    // Protocol first, start address second, model order among equals.
    std::stable_sort(rows.begin(), rows.end(), [](const SectionRow &a, const SectionRow &b) {
        // Rows given as protocol and address (1, 5), (0, 9), (0, 2) come out as (0, 2), (0, 9),
        // (1, 5).
        return a.protocol != b.protocol ? a.protocol < b.protocol : a.startAddress < b.startAddress;
    });
    return rows;
}

// The list is built on the first call and then shared, so the captions keep the language active at
// that moment. The index must be a valid model column, since it is not checked here.
const StoredColumn &RegisterVarTableData::storedColumn(int column)
{
    static const QVector<StoredColumn> columns = [] {
        QVector<StoredColumn> all;
        for (int c = 0; c < ColumnCount; ++c)
            all.append({QLatin1String(kVarTable), adrColumnName(c), columnCaption(c)});
        return all;
    }();
    return columns.at(column);
}

// QT_TRANSLATE_NOOP only marks the captions for translation; the lookup happens here, under the
// same "TableColumns" context. A column outside the model gives an empty string.
QString RegisterVarTableData::columnCaption(int column)
{
    return column >= 0 && column < ColumnCount ? QCoreApplication::translate("TableColumns", columnCaptions[column])
                                               : QString();
}

// Writes one fixed-size record per collected row for both formats. The order and sizes of the
// append calls are the record layout, so moving or resizing a field shifts everything behind it.
// The formats agree up to the send trigger block; only format 18 adds the object set and a
// reserved tail.
void RegisterVarTableData::writeRecords(SectionWriter &w, bool format18)
{
    const QVector<SectionRow> rows = collectSectionRows();
    const QString table = tr("Variable Address Table");
    w.reserve(rows.size() * (format18 ? pVarAddressTableRow_t::RecordSize : pVarAddressTableRow_v17_t::RecordSize));
    for (const SectionRow &row : rows) {
        const int r = row.modelRow;
        const auto number = [this, r](int column) { return cellNumber(m_adrModel->item(r, column)->text()); };
        w.setRow(table, cellNumber(m_adrModel->item(r, COL_ID)->text()));
        w.appendFixedU32(pVarAddressTableRow_t::Magic, "record marker");
        w.appendBlock(quint16(row.blockNo), 2, storedColumn(COL_LINELABEL));
        w.appendNumber(row.startAddress, 4, storedColumn(COL_STARTADR));
        w.appendNumber(number(COL_POINTCOUNT), 2, storedColumn(COL_POINTCOUNT));
        w.appendNumber(row.protocol, 1, storedColumn(COL_PROTOCOL));
        // A type its protocol does not have would reach the device as no type at all.
        const int objectType = indexToObjectType(int(number(COL_OBJTYPE)));
        // The protocol is judged first, because a type can only be right or wrong for a known
        // protocol. A row with a bad protocol is refused for that alone.
        const bool knownProtocol = row.protocol >= 0 && row.protocol <= LastProtocol;
        if (!knownProtocol)
            w.refuse(storedColumn(COL_PROTOCOL), tr("%1 is no protocol of the list (0 to %2).")
                                                     .arg(row.protocol)
                                                     .arg(LastProtocol));
        else if (objectType < 0) {
            // A position of 0 or more is reported as it stands. The -1 that adrItems shows for an
            // unknown type would tell the user nothing, so the stored type number is reported
            // instead.
            const qint64 position = number(COL_OBJTYPE);
            w.refuse(storedColumn(COL_OBJTYPE),
                     position >= 0 ? tr("position %1 names no object type of protocol %2.").arg(position).arg(row.protocol)
                                   : tr("the stored type %1 is no object type of protocol %2.")
                                         .arg(m_adrModel->item(r, COL_OBJTYPE)->data(StoredObjectTypeRole).toLongLong())
                                         .arg(row.protocol));
        }
        // A negative type has already been refused above; writing 0 in its place keeps it from
        // being handed on as a value for a one-byte field.
        w.appendNumber(qMax(0, objectType), 1, storedColumn(COL_OBJTYPE));
        w.appendNumber(number(COL_OBJCLASS), 1, storedColumn(COL_OBJCLASS));
        // Three settings share one byte: send periodically in bit 7, execute method in bit 6 and
        // send method in bits 0 and 1. Values 1, 0 and 2 give 128 + 2 = 130. appendPacked has to
        // follow the three calls, as it puts the collected byte into the record.
        w.packBits(number(COL_SENDPERIOD), 1, 7, storedColumn(COL_SENDPERIOD));
        w.packBits(number(COL_EXECMETHOD), 1, 6, storedColumn(COL_EXECMETHOD));
        w.packBits(number(COL_SENDMETHOD), 2, 0, storedColumn(COL_SENDMETHOD));
        w.appendPacked(1);
        // Taken from the role because the cell's text is a dash for commands and a formatted float
        // otherwise, neither of which is the stored bit pattern.
        w.appendWord(m_adrModel->item(r, COL_CHANGEVALUE)->data(ChangeValueRole).toLongLong(), 4,
                     storedColumn(COL_CHANGEVALUE));
        w.appendNumber(number(COL_QUALITYREG), 2, storedColumn(COL_QUALITYREG));
        w.appendNumber(number(COL_SENDTRIG), 2, storedColumn(COL_SENDTRIG));
        if (!format18)
            continue;
        w.appendNumber(number(COL_OBJECTSET), 4, storedColumn(COL_OBJECTSET));
        w.appendZeros(int(sizeof pVarAddressTableRow_t::reserved));
    }
}

void RegisterVarTableData::writeSection(SectionWriter &w)
{
    writeRecords(w, true);
}

void RegisterVarTableData::writeSection_v17(SectionWriter &w)
{
    writeRecords(w, false);
}

// Builds the format 18 section from the current model. The bytes are also kept in m_section, which
// toByteArray_v17 shares, so it holds whichever section was built last.
QByteArray RegisterVarTableData::toByteArray(bool byteOrder)
{
    Q_UNUSED(byteOrder)   // format 18 is little-endian throughout
    SectionWriter w(false);
    writeSection(w);
    m_section = w.take();
    return m_section;
}

// Here the byte order does matter and is passed to the writer, unlike in format 18.
QByteArray RegisterVarTableData::toByteArray_v17(bool byteOrder)
{
    SectionWriter w(byteOrder);
    writeSection_v17(w);
    m_section = w.take();
    return m_section;
}

QStringList RegisterVarTableData::tableNames() const
{
    return {QLatin1String(kVarTable), QStringLiteral("string_table")};
}
