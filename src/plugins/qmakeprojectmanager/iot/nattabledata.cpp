#include "iot/nattabledata.h"

#include "compiler/tablesection.h"
#include "model/projectdatatree.h"

#include <QSqlQuery>
#include <QStandardItemModel>
#include <QtEndian>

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
    m_model->clear();
    selectRows(QStringLiteral("SELECT nat_id,enabled, ext_port,lan_port,lan_ip, flags from nat_data"), QVariantList(),
               [this](const QSqlQuery &q) {
                   pNatTableRow_t row;
                   row.nat_id = q.value(0).toInt();
                   row.enabled = q.value(1).toInt() != 0;
                   row.ext_port = quint16(q.value(2).toInt());
                   row.lan_port = quint16(q.value(3).toInt());
                   row.lan_ip = quint32(q.value(4).toString().toLongLong());
                   row.flags = quint32(q.value(5).toLongLong());
                   addRowtoModel(row);
               });
}

int NatTableData::addRow(const pNatTableRow_t &row)
{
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
                                       << QString::number(row.lan_ip) << qlonglong(row.flags));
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
    const bool stored = runInTransaction([&] {
        if (executeQuery(QStringLiteral("delete from nat_data")) == -1)
            return false;
        for (const pNatTableRow_t &row : rows)
            if (addRowtoDatabase(row) == -1)
                return false;
        return true;
    });
    initTableModels();
    return stored;
}

QByteArray NatTableData::toByteArray()
{
    m_section.clear();
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (cellNumber(m_model->item(r, 1)->text()) == 0)
            continue;
        uchar record[RecordSize];
        qToLittleEndian(quint16(cellNumber(m_model->item(r, 2)->text())), record);
        qToLittleEndian(quint16(cellNumber(m_model->item(r, 3)->text())), record + 2);
        qToLittleEndian(quint32(cellNumber(m_model->item(r, 4)->text())), record + 4);
        qToLittleEndian(quint32(cellNumber(m_model->item(r, 5)->text())), record + 8);
        m_section.append(reinterpret_cast<const char *>(record), RecordSize);
    }
    return m_section;
}

void NatTableData::registerImageSection()
{
    // Placed only when the table has rules, even when none is enabled.
    TableSection::registerBuilder<NatTableData>(
        ImageSection::Nat, &ProjectDataTree::natTable,
        [](NatTableData &table) { return table.natTableModel()->rowCount() > 0; },
        [](NatTableData &table, BlockNoManager *) { return table.toByteArray(); });
}
