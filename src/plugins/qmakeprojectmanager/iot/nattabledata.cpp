/*
 * Stores port-forwarding rules in the nat_data table, mirrors them in an item model and writes the
 * enabled ones into the device image. Rows reach the database first and the model second, so a
 * model row carries the id the database gave it. writeSection reads the model and never the table,
 * so initTableModels has to run before stored rules can appear in the image. Model columns are
 * addressed by position: the SELECT, addRowtoModel, columnCaption and the names in writeSection
 * keep one order.
 */
#include "iot/nattabledata.h"

#include "compiler/tablesection.h"
#include "model/projectdatatree.h"

#include "database/sectionwriter.h"
#include "records/wholenumbertext.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <iterator>

const char *const NatTableData::TableName = "nat_data";
const char *const NatTableData::CreateStatement =
    "CREATE TABLE `nat_data` ('nat_id'     INTEGER PRIMARY KEY, `enabled`    INTEGER, `ext_port`   INTEGER, "
    "`lan_port`   INTEGER,`lan_ip`     TEXT,`flags`      INTEGER)";

NatTableData::NatTableData(SqliteConnector *connector, QObject *parent)
    : TableData(connector, parent)
    , m_model(new QStandardItemModel(this))
{
}

bool NatTableData::createTables()
{
    // executeQuery reports failure as -1, which is turned into false here.
    return executeQuery(QLatin1String(CreateStatement)) != -1;
}

void NatTableData::verifyTables()
{
    createTableIfMissing(QLatin1String(TableName), QLatin1String(CreateStatement));
}

QStringList NatTableData::tableNames() const
{
    return {QLatin1String(TableName)};
}

void NatTableData::initTableModels()
{
    // Clearing first lets this be called again, as replaceRows does, without doubling the rows.
    m_model->clear();
    selectRows(QStringLiteral("SELECT nat_id,enabled, ext_port,lan_port,lan_ip, flags from nat_data"), QVariantList(),
               [this](const QSqlQuery &q) {
                   // The numbers as stored, however wide; the address as its stored text,
                   // which the section reads.
                   pNatTableRow_t row;
                   row.nat_id = q.value(0).toInt();
                   row.enabled = q.value(1).toLongLong() != 0;
                   // Read as 64 bits so that an oversized value reaches the model unchanged: a
                   // stored port of 70000 stays 70000 instead of wrapping to 4464.
                   row.ext_port = q.value(2).toLongLong();
                   row.lan_port = q.value(3).toLongLong();
                   row.flags = q.value(5).toLongLong();
                   addRowtoModel(row);
                   // row.lan_ip was left at 0, so the cell just appended holds "0" until the
                   // stored text replaces it. This relies on addRowtoModel appending exactly one
                   // row at the end.
                   m_model->item(m_model->rowCount() - 1, 4)->setText(q.value(4).toString().trimmed());
               });
}

int NatTableData::addRow(const pNatTableRow_t &row)
{
    // When the insert fails the model is left alone, so it does not show a rule the table lacks.
    const int id = addRowtoDatabase(row);
    if (id == -1)
        return -1;
    pNatTableRow_t stored = row;
    stored.nat_id = id;
    addRowtoModel(stored);
    return id;
}

int NatTableData::addRowtoDatabase(const pNatTableRow_t &row)
{
    // The address goes in as its decimal number, as the table has always held it.
    return executeQuery(QStringLiteral("INSERT INTO nat_data( enabled, ext_port,lan_port, lan_ip,flags  ) "
                                       "VALUES (?, ?, ?, ?, ?)"),
                        QVariantList() << (row.enabled ? 1 : 0) << row.ext_port << row.lan_port
                                       << QString::number(row.lan_ip) << row.flags);
}

void NatTableData::addRowtoModel(const pNatTableRow_t &row)
{
    m_model->appendRow(QList<QStandardItem *>()
                       << readOnlyItem(paddedId(row.nat_id, 3)) << readOnlyItem(row.enabled ? QStringLiteral("1")
                                                                                             : QStringLiteral("0"))
                       << readOnlyItem(QString::number(row.ext_port)) << readOnlyItem(QString::number(row.lan_port))
                       << readOnlyItem(QString::number(row.lan_ip)) << readOnlyItem(QString::number(row.flags)));
}

int NatTableData::clearTable()
{
    m_model->clear();
    return executeQuery(QStringLiteral("delete from nat_data"));
}

bool NatTableData::replaceRows(const QList<pNatTableRow_t> &rows)
{
    // Returning false from the lambda reports a failed delete or insert to runInTransaction. The
    // ids in the given rows are ignored; after the delete, numbering starts at 1 again.
    const bool stored = runInTransaction([&] {
        if (executeQuery(QStringLiteral("delete from nat_data")) == -1)
            return false;
        for (const pNatTableRow_t &row : rows)
            if (addRowtoDatabase(row) == -1)
                return false;
        return true;
    });
    // Reloaded after success and failure alike, so the model shows what the table really holds.
    initTableModels();
    return stored;
}

QString NatTableData::columnCaption(int column)
{
    static const char *const captions[] = {
        QT_TRANSLATE_NOOP("TableColumns", "Rule"),     QT_TRANSLATE_NOOP("TableColumns", "Enabled"),
        QT_TRANSLATE_NOOP("TableColumns", "External Port"), QT_TRANSLATE_NOOP("TableColumns", "LAN Port"),
        QT_TRANSLATE_NOOP("TableColumns", "LAN IP Address"), QT_TRANSLATE_NOOP("TableColumns", "Protocol")};
    // A column outside 0 to 5 gives an empty string. Translation happens at each call, since the
    // array holds only marked source texts.
    return column >= 0 && column < int(std::size(captions)) ? QCoreApplication::translate("TableColumns", captions[column])
                                                            : QString();
}

void NatTableData::writeSection(SectionWriter &w)
{
    static const char *const names[] = {"nat_id", "enabled", "ext_port", "lan_port", "lan_ip", "flags"};
    const auto column = [](int c) {
        return StoredColumn{QLatin1String(TableName), QLatin1String(names[c]), columnCaption(c)};
    };
    const QString table = tr("NAT Settings");
    for (int r = 0; r < m_model->rowCount(); ++r) {
        // A disabled rule takes no space in the section; it is skipped, not written with a flag.
        if (cellNumber(m_model->item(r, 1)->text()) == 0)
            continue;
        const auto number = [this, r](int c) { return cellNumber(m_model->item(r, c)->text()); };
        w.setRow(table, number(0));
        // One record is external port 2, LAN port 2, address 4 and flags 4 bytes, which adds up to
        // RecordSize, 12.
        w.appendNumber(number(2), 2, column(2));
        w.appendNumber(number(3), 2, column(3));
        // The address is kept as the decimal text of its number.
        qint64 address = -1;
        // Text that is not a whole number becomes -1, which keeps it distinct from the valid
        // address 0.
        if (!readWholeNumber(m_model->item(r, 4)->text(), &address))
            address = -1;
        w.appendNumber(address, 4, column(4));
        w.appendNumber(number(5), 4, column(5));
    }
}

QByteArray NatTableData::toByteArray()
{
    SectionWriter w;
    writeSection(w);
    m_section = w.take();
    return m_section;
}

// The builder calls writeSection directly, so m_section changes only through toByteArray.
void NatTableData::registerImageSection()
{
    // Placed only when the table has rules, even when none is enabled.
    TableSection::registerBuilder<NatTableData>(
        ImageSection::Nat, &ProjectDataTree::natTable,
        [](NatTableData &table) { return table.natTableModel()->rowCount() > 0; },
        [](NatTableData &table, BlockNoManager *, SectionWriter &writer) { table.writeSection(writer); });
}
