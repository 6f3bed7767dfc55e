#include "database/registervartabledata.h"

#include "database/databaselog.h"
#include "database/objecttypes.h"
#include "database/sectionwriter.h"
#include "database/sqliteconnector.h"
#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "records/floattext.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>
#include <cstring>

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
const char kInsertAdrRow[] =
    "INSERT INTO varaddress_table(alias,line_label,points_count, variable_type, protocol_type, "
    "start_address, object_type, object_class,trig_send,  exec_method, send_method, change_value, "
    "description, qualityregister, sendtrig_block, object_set ) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ";

float floatFromBits(quint32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

QStringList readStringTable(RegisterVarTableData *table)
{
    return table ? table->getStringTable() : QStringList();
}

} // namespace

RegisterVarTableData::RegisterVarTableData(SqliteConnector *connector, ProjectDataTree *parent)
    : TableData(connector, parent)
    , m_tree(parent)
{
    setEchoStatements(true);
    createModels();
    ProjectDataTree::setStringTableReader(&readStringTable);
}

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
    runInTransaction([this] {
        queryCustomCommand(QLatin1String(VarTableCreateStatement));
        createStringTable();
        return true;
    });
    return true;
}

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
    if (connector() && !connector()->tableExists(QStringLiteral("string_table")))
        runInTransaction([this] {
            createStringTable();
            return true;
        });
    queryCustomCommand(QStringLiteral("DELETE FROM string_table  WHERE uid >64"));
    queryCustomCommand(QStringLiteral("UPDATE string_table SET strtext = '' WHERE strtext = 'NULL'"));
    const QString table = QLatin1String(kVarTable);
    const QString integer = QStringLiteral("INTEGER");
    checkIfColumnExists(table, QStringLiteral("qualityregister"), integer, true);
    checkIfColumnExists(table, QStringLiteral("exec_method"), integer, true);
    checkIfColumnExists(table, QStringLiteral("sendtrig_block"), integer, true);
    checkIfColumnExists(table, QStringLiteral("object_set"), integer, true);
}

void RegisterVarTableData::initVarTableModels()
{
    m_adrModel->setRowCount(0);
    const QString sql = QStringLiteral(
        "SELECT rowid,         alias,           line_label,   points_count, variable_type, protocol_type, "
        "start_address,   object_type,  object_class, trig_send,     exec_method,  send_method,      change_value,    "
        "description , qualityregister, sendtrig_block, object_set FROM varaddress_table");
    selectRows(sql, QVariantList(), [this](const QSqlQuery &q) {
        pVarAddressTableRow_t row;
        row.uid = q.value(0).toInt();
        row.alias = q.value(1).toString();
        row.line_label = quint16(q.value(2).toLongLong());
        row.points_count = quint16(q.value(3).toLongLong());
        row.variable_type = q.value(4).toInt();
        row.protocol_type = quint8(q.value(5).toLongLong());
        row.start_address = quint32(q.value(6).toLongLong());
        row.object_type = quint8(q.value(7).toLongLong());
        row.object_class = quint8(q.value(8).toLongLong());
        // Cells from the file may hold anything: the flags are worked out unsigned.
        row.flags = quint8(((quint32(q.value(9).toInt()) * 2u + quint32(q.value(10).toInt())) << 6)
                           + quint32(q.value(11).toInt()));
        row.change_value = quint32(q.value(12).toLongLong());
        row.description = q.value(13).toString();
        row.qualityregister = quint16(q.value(14).toLongLong());
        row.sendtrig_block = quint16(q.value(15).toLongLong());
        row.object_set = quint32(q.value(16).toLongLong());
        addAdrRowtoModel(row);
    });

    m_strModel->setRowCount(0);
    selectRows(QStringLiteral("SELECT * from string_table"), QVariantList(), [this](const QSqlQuery &q) {
        pStrTableRow_t row;
        row.uid = q.value(0).toInt() - 1;
        row.strtext = q.value(1).toString();
        addStringRowtoModel(row);
    });
}

// ---- variable-address rows ----

QVariantList RegisterVarTableData::adrValues(const pVarAddressTableRow_t &row) const
{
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

int RegisterVarTableData::addAdrRow(pVarAddressTableRow_t row)
{
    const int id = addAdrRowtoDatabase(row);
    if (id == -1)
        return -1;
    row.uid = id;
    addAdrRowtoModel(row);
    return id;
}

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

QList<QStandardItem *> RegisterVarTableData::buildAdrItems(const pVarAddressTableRow_t &row,
                                                           const BlockLoadData_t *block) const
{
    const bool command = checkObjectTypeStartsWithC_(row.object_type, row.protocol_type);
    QList<QStandardItem *> items;
    items.reserve(ColumnCount);
    items << readOnlyItem(paddedId(row.uid, 4));
    items << editableItem(row.alias);
    items << readOnlyItem(block ? block->lineDescription : row.line_label_name);
    items << readOnlyItem(QString::number(row.points_count));
    items << readOnlyItem(QString::number(row.variable_type));
    items << readOnlyItem(QString::number(row.protocol_type));
    items << editableItem(QString::number(row.start_address));
    items << readOnlyItem(QString::number(objectTypeToIndex(row.protocol_type, row.object_type)));
    items << readOnlyItem(QString::number(row.object_class));
    items << readOnlyItem(QString::number(row.trigSend()));
    items << readOnlyItem(QString::number(row.sendMethod()));
    items << readOnlyItem(QString::number(row.execMethod()));
    QStandardItem *change = readOnlyItem(command ? QStringLiteral("-")
                                                 : floatText(floatFromBits(row.change_value)));
    change->setData(qint32(row.change_value), ChangeValueRole);
    items << change;
    items << readOnlyItem(QString::number(row.qualityregister));
    items << editableItem(row.description);
    items << readOnlyItem(QString::number(row.sendtrig_block));
    items << readOnlyItem(command ? QString::number(row.change_value & 0xFFFF) : QStringLiteral("-"));
    items << readOnlyItem(command ? QString::number(row.change_value >> 16) : QStringLiteral("-"));
    items << readOnlyItem(QString::number(row.object_set));
    return items;
}

void RegisterVarTableData::addAdrRowtoModel(const pVarAddressTableRow_t &row)
{
    const QList<QStandardItem *> items = buildAdrItems(row, blockByNumber(row.line_label));
    const QStandardItem *objType = items.at(COL_OBJTYPE);
    qCDebug(lcDatabase) << "object type" << objType->data(Qt::DisplayRole) << objType->data(Qt::EditRole)
                        << objType->data(ChangeValueRole);
    m_adrModel->appendRow(items);
}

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

void RegisterVarTableData::setAdrItems(int modelRow, const pVarAddressTableRow_t &row, const BlockLoadData_t *block)
{
    const QList<QStandardItem *> fresh = buildAdrItems(row, block);
    for (int col = COL_ALIAS; col < ColumnCount; ++col) {
        if (col == COL_LINELABEL && !block)
            continue;
        QStandardItem *item = m_adrModel->item(modelRow, col);
        if (!item)
            continue;
        if (col == COL_CHANGEVALUE)
            item->setData(fresh.at(col)->data(ChangeValueRole), ChangeValueRole);
        item->setText(fresh.at(col)->text());
    }
    qDeleteAll(fresh);
}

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

bool RegisterVarTableData::updateAdrRow(const pVarAddressTableRow_t &row)
{
    if (!updateVarTableDatabase(row))
        return false;
    updateModel(row);
    return true;
}

bool RegisterVarTableData::removeAdrDatabaseRow(int uid)
{
    return executeQuery(QStringLiteral("DELETE FROM varaddress_table WHERE uid=?"), QVariantList() << uid) != -1;
}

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
    const QVariant bound = text ? QVariant(value.toString()) : QVariant(cellNumber(value.toString()));
    return executeQuery(QStringLiteral("UPDATE varaddress_table SET %1=? WHERE uid = ?").arg(name),
                        QVariantList() << bound << uid) != -1;
}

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

bool RegisterVarTableData::checkAdrAlias(const QString &alias)
{
    const QVariant count = queryCustomCommand(
        QStringLiteral("SELECT count(alias) from varaddress_table where alias = ?"), QVariantList() << alias);
    return count.isValid() && count.toInt() > 0;
}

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

bool RegisterVarTableData::updateStringDatabaseColumn(int column, const QVariant &value, int row)
{
    if (column != 1) {
        qCDebug(lcDatabase).noquote() << "Error with the sql: " << "no string table column" << column;
        return false;
    }
    return executeQuery(QStringLiteral("UPDATE string_table SET strtext=? WHERE uid = ?"),
                        QVariantList() << value.toString() << row + 1) != -1;
}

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

QStringList RegisterVarTableData::getStringTable()
{
    m_strings.clear();
    for (int r = 0; r < m_strModel->rowCount(); ++r) {
        const QStandardItem *item = m_strModel->item(r, 1);
        m_strings << (item ? item->text() : QString());
    }
    return m_strings;
}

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

template <typename Row>
QList<Row> RegisterVarTableData::collectSectionRows()
{
    QList<Row> rows;
    const QHash<QString, BlockLoadData_t *> blocks = lineLabelIndex();
    auto text = [this](int r, int c) {
        const QStandardItem *item = m_adrModel->item(r, c);
        return item ? item->text() : QString();
    };
    auto number = [&text](int r, int c) { return cellNumber(text(r, c)); };

    for (int r = 0; r < m_adrModel->rowCount(); ++r) {
        // The lookup compares the text before a picker's " :: " exactly. A row without
        // a label names no block; it must not bind to the first unlabelled one.
        QString label = text(r, COL_LINELABEL);
        const int cut = label.indexOf(QLatin1String(" :: "));
        if (cut >= 0)
            label.truncate(cut);
        if (label.isEmpty())
            continue;
        BlockLoadData_t *block = blocks.value(label, nullptr);
        if (!block)
            continue;
        Row row;
        row.magic = pVarAddressTableRow_t::Magic;
        row.line_label = quint16(block->blockNo());
        row.start_address = quint32(number(r, COL_STARTADR));
        row.points_count = quint16(number(r, COL_POINTCOUNT));
        row.protocol_type = quint8(number(r, COL_PROTOCOL));
        const int objectType = indexToObjectType(int(number(r, COL_OBJTYPE)));
        row.object_type = objectType < 0 ? quint8(0xFF) : quint8(objectType);
        row.object_class = quint8(number(r, COL_OBJCLASS));
        row.flags = quint8(((quint64(number(r, COL_SENDPERIOD)) * 2u + quint64(number(r, COL_EXECMETHOD))) << 6)
                           + quint64(number(r, COL_SENDMETHOD)));
        const QStandardItem *change = m_adrModel->item(r, COL_CHANGEVALUE);
        row.change_value = change ? quint32(change->data(ChangeValueRole).toInt()) : 0u;
        row.qualityregister = quint16(number(r, COL_QUALITYREG));
        row.sendtrig_block = quint16(number(r, COL_SENDTRIG));
        if constexpr (std::is_same<Row, pVarAddressTableRow_t>::value)
            row.object_set = quint32(number(r, COL_OBJECTSET));
        rows.append(row);
    }
    // Protocol first, start address second, model order among equals.
    sortByMember(rows, [](const Row &a, const Row &b) { return a.start_address < b.start_address; });
    sortByMember(rows, [](const Row &a, const Row &b) { return a.protocol_type < b.protocol_type; });
    return rows;
}

namespace {

template <typename Row>
void writeCommonFields(SectionWriter &w, const Row &row)
{
    w.appendU32(row.magic);
    w.appendU16(row.line_label);
    w.appendU32(row.start_address);
    w.appendU16(row.points_count);
    w.appendU8(row.protocol_type);
    w.appendU8(row.object_type);
    w.appendU8(row.object_class);
    w.appendU8(row.flags);
    w.appendU32(row.change_value);
    w.appendU16(row.qualityregister);
    w.appendU16(row.sendtrig_block);
}

} // namespace

QByteArray RegisterVarTableData::toByteArray(bool byteOrder)
{
    Q_UNUSED(byteOrder)   // format 18 is little-endian throughout
    m_section.clear();
    const QList<pVarAddressTableRow_t> rows = collectSectionRows<pVarAddressTableRow_t>();
    SectionWriter w(false);
    for (const pVarAddressTableRow_t &row : rows) {
        writeCommonFields(w, row);
        w.appendU32(row.object_set);
        w.appendBytes(QByteArray(reinterpret_cast<const char *>(row.reserved), sizeof row.reserved));
    }
    m_section = w.take();
    return m_section;
}

QByteArray RegisterVarTableData::toByteArray_v17(bool byteOrder)
{
    m_section.clear();
    const QList<pVarAddressTableRow_v17_t> rows = collectSectionRows<pVarAddressTableRow_v17_t>();
    SectionWriter w(byteOrder);
    for (const pVarAddressTableRow_v17_t &row : rows)
        writeCommonFields(w, row);
    m_section = w.take();
    return m_section;
}

QStringList RegisterVarTableData::tableNames() const
{
    return {QLatin1String(kVarTable), QStringLiteral("string_table")};
}
