#include "masters/mastertabledata.h"

#include "comm/crc16modbus.h"
#include "database/modelchangewatch.h"
#include "database/sectionwriter.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlQuery>
#include <QStandardItem>
#include <QStandardItemModel>

namespace {
constexpr int IdWidth = 3;
const char Marker[] = {0x11, 0x55, 0x77, char(0x99)};
constexpr int MaxConnections = 255;
constexpr int MaxSlaves = 255;
constexpr int MaxObjects = 65535;
constexpr int MaxBody = 65535;
constexpr int SerialInterface = 1;
constexpr int BaudRates = 8;

bool isIdColumn(int kind, int column)
{
    return column == 0 || (kind != MasterTableData::Connections && column == 1);
}

bool isDottedAddress(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        const int octet = part.toInt(&ok);
        if (!ok || octet < 0 || octet > 255)
            return false;
    }
    return true;
}
} // namespace

MasterTableData::MasterTableData(const Schema &schema, SqliteConnector *connector, QObject *parent)
    : TableData(connector, parent)
    , m_schema(schema)
    , m_models{new QStandardItemModel(this), new QStandardItemModel(this), new QStandardItemModel(this)}
{
    for (int kind = Connections; kind <= DataObjects; ++kind)
        watchModelChanges(m_models[size_t(kind)], this, [this, kind] { m_numbersStale[size_t(kind)] = true; });
}

const QVector<QVector<qint64>> &MasterTableData::numbers(int kind) const
{
    if (!m_numbersStale[size_t(kind)])
        return m_numbers[size_t(kind)];
    const QStandardItemModel *m = model(kind);
    QVector<QVector<qint64>> &rows = m_numbers[size_t(kind)];
    rows.resize(m->rowCount());
    for (int row = 0; row < m->rowCount(); ++row) {
        QVector<qint64> &values = rows[row];
        values.resize(m->columnCount());
        for (int column = 0; column < m->columnCount(); ++column) {
            const QStandardItem *item = m->item(row, column);
            const QVariant number = item ? item->data(NumberRole) : QVariant();
            values[column] = number.isValid() ? number.toLongLong()
                                              : item ? cellNumber(item->data(Qt::DisplayRole).toString()) : 0;
        }
    }
    m_numbersStale[size_t(kind)] = false;
    return rows;
}

QStringList MasterTableData::tableColumns(int kind) const
{
    return spec(kind).modelColumns.mid(1) + spec(kind).hiddenColumns;
}

bool MasterTableData::isText(int kind, const QString &column) const
{
    return spec(kind).textColumns.contains(column);
}

bool MasterTableData::createTables()
{
    for (const TableSpec &table : m_schema)
        executeQuery(table.createStatement);
    return true;
}

void MasterTableData::verifyTables()
{
    for (const TableSpec &table : m_schema)
        createTableIfMissing(table.table, table.createStatement);
}

QStringList MasterTableData::tableNames() const
{
    return {m_schema[0].table, m_schema[1].table, m_schema[2].table};
}

void MasterTableData::initTableModels()
{
    for (int kind = Connections; kind <= DataObjects; ++kind) {
        model(kind)->clear();
        const QStringList columns = QStringList{spec(kind).idColumn} + tableColumns(kind);
        selectRows(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), spec(kind).table),
                   QVariantList(), [this, kind, &columns](const QSqlQuery &q) {
                       QVariantList values;
                       for (int i = 1; i < columns.size(); ++i)
                           values << (isText(kind, columns.at(i)) ? QVariant(q.value(i).toString())
                                                                  : QVariant(q.value(i).toLongLong()));
                       appendModelRow(kind, q.value(0).toInt(), values);
                   });
    }
}

QStandardItem *MasterTableData::cellItem(int kind, int column, const QVariant &value) const
{
    QStandardItem *item = isIdColumn(kind, column) ? readOnlyItem(paddedId(value.toLongLong(), IdWidth))
                                                   : readOnlyItem(value.toString());
    // The number behind the text, so that building the section parses nothing.
    if (!isText(kind, spec(kind).modelColumns.at(column)))
        item->setData(value.toLongLong(), NumberRole);
    return item;
}

void MasterTableData::appendModelRow(int kind, int id, const QVariantList &values)
{
    QList<QStandardItem *> items{cellItem(kind, 0, id)};
    for (int column = 1; column < spec(kind).modelColumns.size(); ++column)
        items << cellItem(kind, column, values.value(column - 1));
    QStandardItemModel *m = model(kind);
    m->appendRow(items);
    // Thousands of rows: the window stays alive.
    if (kind != Connections && m->rowCount() % RowsPerYield == 0)
        QCoreApplication::processEvents();
}

int MasterTableData::insertRow(int kind, const QVariantList &values, int id)
{
    QStringList columns = tableColumns(kind);
    QVariantList bound = values;
    if (id != -1) {
        columns.prepend(spec(kind).idColumn);
        bound.prepend(id);
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return executeQuery(QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
                            .arg(spec(kind).table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                        bound);
}

int MasterTableData::addRow(int kind, const QVariantList &values, int id)
{
    const int newId = insertRow(kind, values, id);
    if (newId == -1)
        return -1;
    appendModelRow(kind, id != -1 ? id : newId, values);
    return id != -1 ? id : newId;
}

bool MasterTableData::updateDatabaseRow(int kind, int id, const QVariantList &values)
{
    // The parent column (slaves, data objects) and the hidden ones are not changed.
    const QStringList shown = spec(kind).modelColumns;
    const int first = kind == Connections ? 1 : 2;
    QStringList assignments;
    QVariantList bound;
    for (int column = first; column < shown.size(); ++column) {
        assignments << shown.at(column) + QStringLiteral(" = ?");
        bound << values.value(column - 1);
    }
    bound << id;
    return executeQuery(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(spec(kind).table, assignments.join(QStringLiteral(", ")), spec(kind).idColumn),
                        bound)
        != -1;
}

void MasterTableData::updateModelRow(int kind, int id, const QVariantList &values)
{
    QStandardItemModel *m = model(kind);
    const int row = findRowById(m, 0, id);
    if (row < 0)
        return;
    const bool blocked = m->blockSignals(true);
    for (int column = 1; column < spec(kind).modelColumns.size(); ++column) {
        if (isIdColumn(kind, column))
            continue;
        const QVariant value = values.value(column - 1);
        const bool text = isText(kind, spec(kind).modelColumns.at(column));
        QStandardItem *item = m->item(row, column);
        item->setData(text ? QVariant(value.toString()) : QVariant(value.toLongLong()), Qt::EditRole);
        if (!text)
            item->setData(value.toLongLong(), NumberRole);
    }
    m->blockSignals(blocked);
    m_numbersStale[size_t(kind)] = true; // the signals that say so were blocked
}

void MasterTableData::updateRow(int kind, int id, const QVariantList &values)
{
    if (updateDatabaseRow(kind, id, values))
        updateModelRow(kind, id, values);
}

void MasterTableData::updateDatabaseTableModelitem(int kind, QStandardItem *item)
{
    if (!item || !item->model())
        return;
    const QStandardItemModel *m = model(kind);
    const int id = int(cellNumber(m->item(item->row(), 0)->text()));
    const QString column = spec(kind).modelColumns.value(item->column());
    if (column.isEmpty())
        return;
    const QVariant value = isText(kind, column) ? QVariant(item->text()) : QVariant(cellNumber(item->text()));
    updateColumnValue(spec(kind).table, column, value, spec(kind).idColumn, id);
}

void MasterTableData::removeDatabaseRows(int kind, const QList<int> &ids)
{
    removeRowsById(spec(kind).table, spec(kind).idColumn, ids);
}

void MasterTableData::clearTables()
{
    for (const TableSpec &table : m_schema)
        executeQuery(QStringLiteral("delete from %1;").arg(table.table));
}

bool MasterTableData::importInOneTransaction(const std::function<void()> &imports)
{
    return runInTransaction([&imports] {
        imports();
        return true;
    });
}

qint64 MasterTableData::cell(int kind, int row, int column) const
{
    const QVector<QVector<qint64>> &rows = numbers(kind);
    return row >= 0 && row < rows.size() ? rows.at(row).value(column) : 0;
}

QString MasterTableData::cellText(int kind, int row, int column) const
{
    const QStandardItem *item = model(kind)->item(row, column);
    return item ? item->text() : QString();
}

QList<MasterTableData::SectionConnection> MasterTableData::sectionTree() const
{
    // Children grouped by parent id in one pass each, in model order.
    QHash<qint64, QList<int>> slavesOf;
    for (int row = 0; row < model(Slaves)->rowCount(); ++row)
        slavesOf[cell(Slaves, row, 1)].append(row);
    QHash<qint64, QList<int>> objectsOf;
    for (int row = 0; row < model(DataObjects)->rowCount(); ++row)
        objectsOf[cell(DataObjects, row, 1)].append(row);

    QList<SectionConnection> tree;
    for (int row = 0; row < model(Connections)->rowCount(); ++row) {
        SectionConnection connection{row, {}};
        for (int slaveRow : slavesOf.value(cell(Connections, row, 0)))
            connection.slaves.append({slaveRow, objectsOf.value(cell(Slaves, slaveRow, 0))});
        tree.append(connection);
    }
    return tree;
}

QStringList MasterTableData::sectionLimitErrors(const QString &name, int connectionBytes, int slaveBytes,
                                                int objectBytes) const
{
    QStringList errors;
    const QList<SectionConnection> tree = sectionTree();
    if (tree.size() > MaxConnections)
        errors << tr("%1: %2 connections, at most %3 fit the device image.").arg(name).arg(tree.size()).arg(MaxConnections);
    qint64 body = 0;
    for (const SectionConnection &connection : tree) {
        const QString address = cellText(Connections, connection.row, 1);
        const int interfaceType = int(cell(Connections, connection.row, 3));
        const int id = int(cell(Connections, connection.row, 0));
        if (interfaceType == SerialInterface) {
            bool ok = false;
            const int baud = address.toInt(&ok);
            if (!ok || baud < 0 || baud >= BaudRates)
                errors << tr("%1: connection %2 has no baud rate of the list (\"%3\").").arg(name).arg(id).arg(address);
        } else if (!isDottedAddress(address)) {
            errors << tr("%1: connection %2 has no valid IPv4 address (\"%3\").").arg(name).arg(id).arg(address);
        }
        if (connection.slaves.size() > MaxSlaves)
            errors << tr("%1: connection %2 has %3 slaves, at most %4 fit.").arg(name).arg(id).arg(connection.slaves.size()).arg(MaxSlaves);
        body += connectionBytes;
        for (const SectionSlave &slave : connection.slaves) {
            if (slave.objectRows.size() > MaxObjects)
                errors << tr("%1: slave %2 has %3 data objects, at most %4 fit.")
                              .arg(name)
                              .arg(cell(Slaves, slave.row, 0))
                              .arg(slave.objectRows.size())
                              .arg(MaxObjects);
            body += slaveBytes + qint64(objectBytes) * slave.objectRows.size();
        }
    }
    if (body > MaxBody)
        errors << tr("%1: the section needs %2 bytes, at most %3 fit.").arg(name).arg(body).arg(MaxBody);
    return errors;
}

QByteArray MasterTableData::wrapSection(const QByteArray &body, int connections)
{
    SectionWriter w;
    w.appendBytes(QByteArray(Marker, 4));
    const quint16 length = quint16(body.size());
    w.appendU16(length);
    w.appendU16(crc16Modbus(body.constData(), length));
    w.appendU8(quint8(connections));
    w.appendBytes(body);
    return w.take();
}

QByteArray MasterTableData::addressBytes(const QString &text, int interfaceType)
{
    SectionWriter w;
    if (interfaceType == SerialInterface) {
        w.appendU32(quint32(qint32(text.toInt())));
        return w.take();
    }
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        w.appendU8(quint8(parts.value(i).toUShort() & 0xFF));
    return w.take();
}
