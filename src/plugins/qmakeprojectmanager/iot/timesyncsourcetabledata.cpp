/*
 * Stores the project's time-sync sources in timesync_table, mirrors them in an item model and
 * writes them, with the sync settings, into a section of the device image. Loading fills the model
 * from the table in order; later changes through updateRow() and updateColumnItem() go to the
 * table first and reach the model only if it accepted them. The settings live in the separate
 * program settings table and are read through m_settings. The section is built from the model, not
 * from the table, so initTableModels() has to run before a stored project is written.
 */
#include "iot/timesyncsourcetabledata.h"

#include "compiler/tablesection.h"
#include "database/programsettingstable.h"
#include "database/sectionwriter.h"
#include "database/sqliteconnector.h"
#include "database/blockcells.h"
#include "records/fieldrule.h"
#include "records/ipv4address.h"
#include "model/blockloaddata.h"
#include "model/projectdatatree.h"

#include "records/wholenumbertext.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QStandardItemModel>

// The SQL texts below spell the table name out again, so a new name has to be changed in them too.
const char *const TimeSyncSourceTableData::TableName = "timesync_table";
// In SQLite an INTEGER PRIMARY KEY is the row's own id, so an INSERT that leaves rowid out gets a
// fresh one; addRowtoDatabase() relies on this.
const char *const TimeSyncSourceTableData::CreateStatement =
    "CREATE TABLE `timesync_table` ('rowid'    INTEGER PRIMARY KEY, `resourceType`\tINTEGER,`serverIp`        TEXT,"
    "`serverPort`      INTEGER,`statusBlockNo`   INTEGER,`manualTrigBlockNo` INTEGER,`busyBlockNo` INTEGER,"
    "`orderNo` INTEGER)";
const char *const TimeSyncSourceTableData::SyncPeriodKey = "TIMESYNCSOURCE_SYNC_PERIOD";
const char *const TimeSyncSourceTableData::RetryPeriodKey = "TIMESYNCSOURCE_RETRY_PERIOD";
const char *const TimeSyncSourceTableData::LastUpdateTimeKey = "TIMESYNCSOURCE_LASTUPDATE_TIME";
const char *const TimeSyncSourceTableData::LastUpdateMethodKey = "TIMESYNCSOURCE_LASTUPDATE_METHOD";
const char *const TimeSyncSourceTableData::RemoteUpdateEnabledKey = "TIMESYNCSOURCE_REMOTEUPDATE_ENABLED";

namespace {
// Table columns by model column; column 1 (the id) has none.
const char *const ColumnNames[] = {"orderNo", "rowid", "resourceType", "serverIp",
                                   "serverPort", "statusBlockNo", "manualTrigBlockNo", "busyBlockNo"};
// The order has to match ColumnNames, the captions and the items appended in addRowtoModel().
// Columns from StatusColumn on are handled as block cells by comparisons with >=, so a plain
// column must not be placed after it.
enum Column { OrderColumn = 0, IdColumn = 1, TypeColumn = 2, IpColumn = 3, PortColumn = 4, StatusColumn = 5,
              TriggerColumn = 6, BusyColumn = 7 };
} // namespace

// The two last-update keys have no default and give an empty text, which writeSection() sends as
// 0.
QString TimeSyncSourceTableData::settingDefault(const QString &key)
{
    if (key == QLatin1String(SyncPeriodKey))
        return QStringLiteral("30");
    if (key == QLatin1String(RetryPeriodKey))
        return QStringLiteral("100");
    if (key == QLatin1String(RemoteUpdateEnabledKey))
        return QStringLiteral("1");
    return QString();
}

TimeSyncSourceTableData::TimeSyncSourceTableData(SqliteConnector *connector, ProjectDataTree *tree)
    : TableData(connector, tree)
    , m_tree(tree)
    , m_model(new QStandardItemModel(this))
{
}

// Without a settings table the default is returned, so reading works either way, while
// setSettingValue() then stores nothing and returns false.
QString TimeSyncSourceTableData::settingValue(const QString &key) const
{
    const QString fallback = settingDefault(key);
    return m_settings ? m_settings->getSettingsValue(key, fallback) : fallback;
}

bool TimeSyncSourceTableData::setSettingValue(const QString &key, const QString &value)
{
    if (!m_settings)
        return false;
    pProgSettingsTable_Row_t row;
    row.setting_key = key;
    row.setting_value = value;
    return m_settings->updateProgSettingsRow(row);
}

bool TimeSyncSourceTableData::createTables()
{
    return queryCustomCommand(QLatin1String(CreateStatement)).isValid();
}

// Uses the same statement as createTables(), so a table added later has the same layout as one
// made with a new project.
void TimeSyncSourceTableData::verifyTables()
{
    createTableIfMissing(QLatin1String(TableName), QLatin1String(CreateStatement));
}

QStringList TimeSyncSourceTableData::tableNames() const
{
    return {QLatin1String(TableName)};
}

void TimeSyncSourceTableData::initTableModels()
{
    // Emptied first, so that loading again does not double the rows.
    m_model->clear();
    // rowid breaks ties between equal order numbers and keeps the sequence the same on every load.
    // The value indexes below follow this column list, where orderNo comes last, not the model's
    // columns.
    selectRows(QStringLiteral("SELECT rowid, resourceType, serverIp, serverPort, statusBlockNo, manualTrigBlockNo, "
                              "busyBlockNo,  orderNo FROM timesync_table ORDER BY orderNo, rowid"),
               QVariantList(), [this](const QSqlQuery &q) {
                   pTimeSyncTableRow_t row;
                   row.rowid = q.value(0).toInt();
                   // The numbers as stored, however wide: the section refuses what its fields cannot hold.
                   row.resourceType = q.value(1).toLongLong();
                   row.serverIp = q.value(2).toString();
                   row.serverPort = q.value(3).toLongLong();
                   row.statusBlockNo = q.value(4).toInt();
                   row.manualTrigBlockNo = q.value(5).toInt();
                   row.busyBlockNo = q.value(6).toInt();
                   row.orderNo = q.value(7).toInt();
                   addRowtoModel(row);
               });
}

// The row is taken by value because the new id is written into it before it goes to the model. If
// the insert fails, the model gets no row and only the renumbering runs.
void TimeSyncSourceTableData::addRow(pTimeSyncTableRow_t row)
{
    const int id = addRowtoDatabase(row);
    if (id != -1) {
        row.rowid = id;
        addRowtoModel(row);
    }
    // A new source goes last, whatever order number it came with.
    updateRowOrderNos();
}

// The result is used by addRow() as the new row's id, with -1 for failure.
int TimeSyncSourceTableData::addRowtoDatabase(const pTimeSyncTableRow_t &row)
{
    return executeQuery(QStringLiteral("INSERT INTO timesync_table(resourceType, serverIp, serverPort, statusBlockNo, "
                                       "manualTrigBlockNo, busyBlockNo,  orderNo ) VALUES (?, ?, ?, ?, ?, ?, ?) "),
                        QVariantList() << row.resourceType << row.serverIp << row.serverPort << row.statusBlockNo
                                       << row.manualTrigBlockNo << row.busyBlockNo << row.orderNo);
}

// The items are appended in the order of the Column enum. The id is stored as padded text, so it
// has to be read back with cellNumber(). Only the type cell is made with editableItem().
void TimeSyncSourceTableData::addRowtoModel(const pTimeSyncTableRow_t &row)
{
    m_model->appendRow(QList<QStandardItem *>()
                       << readOnlyItem(QString::number(row.orderNo)) << readOnlyItem(paddedId(row.rowid, 3))
                       << editableItem(QString::number(row.resourceType)) << readOnlyItem(row.serverIp)
                       << readOnlyItem(QString::number(row.serverPort)) << BlockCells::makeCell(m_tree, row.statusBlockNo)
                       << BlockCells::makeCell(m_tree, row.manualTrigBlockNo)
                       << BlockCells::makeCell(m_tree, row.busyBlockNo));
}

// Deletes from the table only; the model row and the order numbers of the remaining sources stay
// as they are.
bool TimeSyncSourceTableData::removeAdrDatabaseRow(int rowid)
{
    return executeQuery(QStringLiteral("DELETE FROM timesync_table WHERE rowid=?"), QVariantList() << rowid) != -1;
}

// Swaps rows in the model only. The stored order changes when updateRowOrderNos() runs afterwards.
// Equal or out-of-range positions leave everything untouched.
void TimeSyncSourceTableData::swapRows(int a, int b)
{
    const int hi = qMax(a, b);
    const int lo = qMin(a, b);
    if (lo < 0 || hi >= m_model->rowCount() || lo == hi)
        return;
    // The higher row is taken first so that the lower index stays valid, and put back last for the
    // same reason. Swapping 1 and 3 in A B C D: taking D and B leaves A C, inserting D at 1 gives
    // A D C, and inserting B at 3 gives A D C B. takeRow() passes ownership of the items to this
    // function until insertRow() gives it back.
    const QList<QStandardItem *> high = m_model->takeRow(hi);
    const QList<QStandardItem *> low = m_model->takeRow(lo);
    m_model->insertRow(lo, high);
    m_model->insertRow(hi, low);
}

// Makes each source's order number its model position, counted from 0, in both the cell and the
// table. All updates share one transaction.
void TimeSyncSourceTableData::updateRowOrderNos()
{
    runInTransaction([this] {
        for (int i = 0; i < m_model->rowCount(); ++i) {
            // Signals are off so that setting the cell does not emit itemChanged for a number that
            // is written to the table right here. The earlier state is restored afterwards, so a
            // caller's own blocking survives.
            const bool blocked = m_model->blockSignals(true);
            const qint64 id = cellNumber(m_model->item(i, IdColumn)->text());
            m_model->item(i, OrderColumn)->setText(QString::number(i));
            updateColumnValue(QLatin1String(TableName), QStringLiteral("orderNo"), i, QStringLiteral("rowid"), id);
            m_model->blockSignals(blocked);
        }
        return true;
    });
}

void TimeSyncSourceTableData::updateRow(const pTimeSyncTableRow_t &row)
{
    // The model follows the table only when the table took the change.
    if (updateDatabaseRow(row) != -1)
        updateModel(row);
}

int TimeSyncSourceTableData::updateDatabaseRow(const pTimeSyncTableRow_t &row)
{
    return executeQuery(QStringLiteral("UPDATE timesync_table SET resourceType= ?, serverIp=?, serverPort=?, "
                                       "statusBlockNo=?, manualTrigBlockNo=?, busyBlockNo=?, orderNo=?   WHERE rowid=?"),
                        QVariantList() << row.resourceType << row.serverIp << row.serverPort << row.statusBlockNo
                                       << row.manualTrigBlockNo << row.busyBlockNo << row.orderNo << row.rowid);
}

// The row is looked up by id, because positions change with swapRows(). An unknown id changes
// nothing. A new order number only changes the cell's text; the row is not moved. Signals are
// blocked as in updateRowOrderNos().
void TimeSyncSourceTableData::updateModel(const pTimeSyncTableRow_t &row)
{
    const int r = findRowById(m_model, IdColumn, row.rowid);
    if (r < 0)
        return;
    const bool blocked = m_model->blockSignals(true);
    m_model->item(r, TypeColumn)->setText(QString::number(row.resourceType));
    m_model->item(r, IpColumn)->setText(row.serverIp);
    m_model->item(r, PortColumn)->setText(QString::number(row.serverPort));
    BlockCells::setCell(m_model->item(r, StatusColumn), m_tree, row.statusBlockNo);
    BlockCells::setCell(m_model->item(r, TriggerColumn), m_tree, row.manualTrigBlockNo);
    BlockCells::setCell(m_model->item(r, BusyColumn), m_tree, row.busyBlockNo);
    m_model->item(r, OrderColumn)->setText(QString::number(row.orderNo));
    m_model->blockSignals(blocked);
}

// Refuses the id column, since the id is the key by which the row is found, and any column outside
// the table.
bool TimeSyncSourceTableData::updateDatabaseColumnItem(int column, const QVariant &value, int rowid)
{
    if (column < 0 || column >= ColumnCount || column == IdColumn)
        return false;
    QVariant stored = value;
    // Callers pass the address with its quotes, as the statement once took it.
    if (column == IpColumn) {
        QString text = value.toString();
        // Only a surrounding pair of quotes is removed: 'abc' becomes abc. The size check keeps a
        // lone quote, which both starts and ends the text, from counting as a pair.
        if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
            text = text.mid(1, text.size() - 2);
        stored = text;
    }
    return updateColumnValue(QLatin1String(TableName), QLatin1String(ColumnNames[column]), stored,
                             QStringLiteral("rowid"), rowid);
}

bool TimeSyncSourceTableData::updateModelColumnItem(int column, const QVariant &value, int rowid)
{
    const int r = findRowById(m_model, IdColumn, rowid);
    if (r < 0 || column < 0 || column >= ColumnCount)
        return false;
    // Block cells go through setCell() because they carry the block number in a data role beside
    // their text; setText() alone would leave the old number behind.
    if (column >= StatusColumn)
        BlockCells::setCell(m_model->item(r, column), m_tree, value.toInt());
    else
        m_model->item(r, column)->setText(value.toString());
    return true;
}

// The id column is turned down by the first call, so it changes on neither side.
void TimeSyncSourceTableData::updateColumnItem(int column, const QVariant &value, int rowid)
{
    if (updateDatabaseColumnItem(column, value, rowid))
        updateModelColumnItem(column, value, rowid);
}

// Writes an edited cell back to the table. The model already holds the new value, so only the
// table is updated. Items of another model are ignored, as their row would point at an unrelated
// source here.
void TimeSyncSourceTableData::updateDatabaseTableModelitem(QStandardItem *item)
{
    if (!item || item->model() != m_model)
        return;
    const int rowid = int(cellNumber(m_model->item(item->row(), IdColumn)->text()));
    // A block cell's number is in its role, not in its text; the other cells are stored as their
    // text.
    const QVariant value = item->column() >= StatusColumn ? item->data(BlockCells::BlockNumberRole) : QVariant(item->text());
    updateDatabaseColumnItem(item->column(), value, rowid);
}

QString TimeSyncSourceTableData::getDbName() const
{
    return connector() ? connector()->databaseName() : QString();
}

QString TimeSyncSourceTableData::lastError() const
{
    return connector() ? connector()->lastErrorText() : QString();
}

QString TimeSyncSourceTableData::columnCaption(int column)
{
    // The array holds only the source texts, marked for translation; they are translated on each
    // call, so the language in use at that moment applies. The context has to be the same in the
    // marks and in translate().
    static const char *const captions[ColumnCount] = {
        QT_TRANSLATE_NOOP("TableColumns", "Order No"),    QT_TRANSLATE_NOOP("TableColumns", "Id"),
        QT_TRANSLATE_NOOP("TableColumns", "Resource Type"), QT_TRANSLATE_NOOP("TableColumns", "Server Ip"),
        QT_TRANSLATE_NOOP("TableColumns", "Server Port"), QT_TRANSLATE_NOOP("TableColumns", "Status Block"),
        QT_TRANSLATE_NOOP("TableColumns", "Manual Trig Block"), QT_TRANSLATE_NOOP("TableColumns", "Busy Block")};
    return column >= 0 && column < ColumnCount ? QCoreApplication::translate("TableColumns", captions[column])
                                               : QString();
}

// A key that matches none of the tests gets the last caption, so pass only the setting keys of
// this class.
QString TimeSyncSourceTableData::settingCaption(const QString &key)
{
    if (key == QLatin1String(SyncPeriodKey))
        return tr("Sync Period(sec)");
    if (key == QLatin1String(RetryPeriodKey))
        return tr("Retry Period(sec)");
    if (key == QLatin1String(LastUpdateTimeKey))
        return tr("Last Update Time Block");
    if (key == QLatin1String(LastUpdateMethodKey))
        return tr("Last Update Method Block");
    return tr("Remote Update Enabled");
}

// Returns an empty text when the address is acceptable, otherwise the rule to show. The dialog and
// writeSection() both ask here, so they judge an address alike. The parsed number is not needed
// and is dropped.
QString TimeSyncSourceTableData::addressRefusal(int resourceType, const QString &text)
{
    // An NTP source names its server; the others take an empty address or a whole one.
    quint32 address = 0;
    if (resourceType == NtpSource)
        return FieldRule::ipv4(text);
    return Ipv4Address::fieldValue(text, &address) ? QString() : Ipv4Address::fieldRule();
}

// Writes the marker, a fixed count, the settings, the number of sources and then the sources.
// Nothing in the output names a field, so the order of the calls is the format.
void TimeSyncSourceTableData::writeSection(SectionWriter &w)
{
    const auto column = [](int c) {
        return StoredColumn{QLatin1String(TableName), QLatin1String(ColumnNames[c]), columnCaption(c)};
    };
    const QString table = tr("Time Sync Source Table");
    w.appendFixed(QByteArray("\x44\x33\x22\x11", 4), "section marker");
    w.appendFixedU32(8, "setting count");
    // The settings as the project stores them, each a whole 32-bit number.
    for (const char *key : {SyncPeriodKey, RetryPeriodKey, LastUpdateTimeKey, LastUpdateMethodKey,
                            RemoteUpdateEnabledKey}) {
        const QString name = QLatin1String(key);
        w.setRow(tr("Time Sync Settings"), name, name, QStringLiteral("setting_key"));
        const QString text = settingValue(name);
        qint64 value = 0;
        // An empty setting stays 0, and "30" gives 30. A text that is not a whole number becomes
        // -1, so it cannot pass for an empty one.
        if (!text.isEmpty() && !readWholeNumber(text, &value))
            value = -1;
        w.appendNumber(value, 4, StoredColumn{QStringLiteral("programsettings"), QStringLiteral("setting_value"),
                                              settingCaption(name)});
    }
    w.appendCount(m_model->rowCount(), 4, tr("%1: sources").arg(table));
    // The fields go out as type, address, port, busy, status and trigger block; the busy block
    // comes first of the three, unlike in the model.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const auto number = [this, r](int c) { return cellNumber(m_model->item(r, c)->text()); };
        // Set before the fields, because the calls that follow name only a column and not the row.
        w.setRow(table, number(IdColumn));
        const qint64 type = number(TypeColumn);
        w.appendNumber(type, 4, column(TypeColumn));
        const QString address = m_model->item(r, IpColumn)->text();
        const QString rule = addressRefusal(int(type), address);
        // A refused address is reported once here, and appendIpv4() then gets an empty text
        // instead of it.
        if (!rule.isEmpty())
            w.refuse(column(IpColumn), rule);
        // Kept as a number, the first octet its most significant byte.
        w.appendIpv4(rule.isEmpty() ? address : QString(), false, column(IpColumn), true);
        w.appendNumber(number(PortColumn), 4, column(PortColumn));
        // Every source is written; a block that was never chosen or is gone is 0xFFFF.
        for (int c : {BusyColumn, StatusColumn, TriggerColumn})
            w.appendBlock(BlockCells::blockNumber(m_model->item(r, c), m_tree, table, r + 1), 4, column(c));
    }
}

QByteArray TimeSyncSourceTableData::toByteArray()
{
    SectionWriter w;
    writeSection(w);
    m_section = w.take();
    return m_section;
}

// Has nothing to list in advance: an address that breaks its rule is refused while writeSection()
// runs.
QStringList TimeSyncSourceTableData::sectionLimitErrors() const
{
    return QStringList();
}

// The first function reports content only when there is at least one source, so settings alone do
// not count. The second leaves the block manager unused, because the block numbers come from the
// model's cells and the project tree.
void TimeSyncSourceTableData::registerImageSection()
{
    // Format 17 has no such section: the compiler skips it there.
    TableSection::registerCheckedBuilder<TimeSyncSourceTableData>(
        ImageSection::TimeSync, &ProjectDataTree::timeSyncTable,
        [](TimeSyncSourceTableData &table) { return table.timeSyncTableModel()->rowCount() > 0; },
        [](TimeSyncSourceTableData &table, BlockNoManager *, SectionWriter &writer) { table.writeSection(writer); });
}
