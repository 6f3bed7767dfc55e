#include "masters/mastertabledata.h"

#include "masters/masterrows.h"

#include "comm/crc16modbus.h"
#include "database/sectionwriter.h"

#include <QHash>
#include <QStandardItemModel>

namespace {
const char Marker[] = {0x11, 0x55, 0x77, char(0x99)};
constexpr int MaxConnections = 255;
constexpr int MaxSlaves = 255;
constexpr int MaxObjects = 65535;
constexpr int MaxBody = 65535;
constexpr int SerialInterface = 1;
constexpr int BaudRates = 8;

} // namespace

void readConnectionFields(const PanelTableData &tables, int row, MasterConnectionFields *fields)
{
    using Kind = MasterTableData::Kind;
    fields->con_id = int(tables.cell(Kind::Connections, row, 0));
    fields->ip_address = tables.cellText(Kind::Connections, row, 1);
    fields->port_number = quint16(tables.cell(Kind::Connections, row, 2));
    fields->interface_type = quint8(tables.cell(Kind::Connections, row, 3));
    fields->media_type = quint8(tables.cell(Kind::Connections, row, 4));
}

MasterTableData::MasterTableData(const Schema &schema, SqliteConnector *connector, QObject *parent)
    : ModelTableSet(schema, connector, parent)
{
}

MasterTableData::Schema MasterTableData::withFieldRules(Schema schema, const QString &name, Widths connections,
                                                        Widths slaves, Widths objects)
{
    const char *const tables[] = {"connections", "slaves", "data objects"};
    const Widths widths[] = {connections, slaves, objects};
    for (int kind = Connections; kind <= DataObjects; ++kind) {
        schema[kind].caption = QStringLiteral("%1, %2").arg(name, QLatin1String(tables[kind]));
        schema[kind].unsignedBits = unsignedWidths(widths[kind]);
    }
    schema[Connections].ipv4Columns << QStringLiteral("ip_address");
    return schema;
}

bool MasterTableData::storedFieldApplies(int kind, int row, const QString &column) const
{
    return kind != Connections || column != QLatin1String("ip_address") || cell(Connections, row, 3) != SerialInterface;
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
        // A network connection's address is checked with the stored fields.
        if (interfaceType == SerialInterface) {
            bool ok = false;
            const int baud = address.toInt(&ok);
            if (!ok || baud < 0 || baud >= BaudRates)
                errors << tr("%1: connection %2 has no baud rate of the list (\"%3\").").arg(name).arg(id).arg(address);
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
    w.appendIpv4Text(text);
    return w.take();
}
