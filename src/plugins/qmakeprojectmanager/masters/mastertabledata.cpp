/*
 * Builds and checks the image section of a protocol master from three table models: connections,
 * slaves and data objects. sectionTree joins the models by parent id, and both sectionLimitErrors
 * and writeRecords walk its result, so the check and the output cover the same rows in the same
 * order. writeRecords emits a header with placeholders, then the nested records, and fills in
 * length and checksum once the body is complete. A connection's address column has two meanings,
 * chosen by its interface type: a baud rate number on a serial link, an IPv4 address otherwise.
 */
#include "masters/mastertabledata.h"

#include "masters/masterrows.h"

#include "comm/crc16modbus.h"
#include "database/sectionwriter.h"
#include "records/wholenumbertext.h"

#include <QHash>
#include <QStandardItemModel>

namespace {
// The cast is needed because 0x99 does not fit a signed char in a braced list. No terminating zero
// follows, so users must pass the length 4.
const char Marker[] = {0x11, 0x55, 0x77, char(0x99)};
// These limits follow the widths writeRecords uses: one byte for the connection and slave counts,
// two for the object count and the body length. Widen a field there and its limit here together.
constexpr int MaxConnections = 255;
constexpr int MaxSlaves = 255;
constexpr int MaxObjects = 65535;
constexpr int MaxBody = 65535;
constexpr int SerialInterface = 1;
// Valid baud rate numbers run from 0 to 7.
constexpr int BaudRates = 8;

} // namespace

MasterTableData::MasterTableData(const Schema &schema, SqliteConnector *connector, QObject *parent)
    : ModelTableSet(schema, connector, parent)
{
}

MasterTableData::Schema MasterTableData::withFieldRules(Schema schema, const QString &name, Widths connections,
                                                        Widths slaves, Widths objects, const QVector<QStringList> &captions)
{
    // A kind without an entry in captions gets an empty list, since value() does not fail on a
    // missing index.
    for (int kind = Connections; kind <= DataObjects; ++kind)
        schema[kind].captions = captions.value(kind);
    const char *const tables[] = {"connections", "slaves", "data objects"};
    const Widths widths[] = {connections, slaves, objects};
    for (int kind = Connections; kind <= DataObjects; ++kind) {
        schema[kind].caption = QStringLiteral("%1, %2").arg(name, QLatin1String(tables[kind]));
        schema[kind].unsignedBits = unsignedWidths(widths[kind]);
    }
    // This marks the column for every connection row; storedFieldApplies takes the serial ones out
    // again.
    schema[Connections].ipv4Columns << QStringLiteral("ip_address");
    return schema;
}

bool MasterTableData::storedFieldApplies(int kind, int row, const QString &column) const
{
    // Column 3 is the interface type. The test must match the branch in writeRecords, or a baud
    // rate number such as 3 would be treated as an address.
    return kind != Connections || column != QLatin1String("ip_address") || cell(Connections, row, 3) != SerialInterface;
}

QList<MasterTableData::SectionConnection> MasterTableData::sectionTree() const
{
    // Children grouped by parent id in one pass each, in model order.
    QHash<qint64, QList<int>> slavesOf;
    // Column 1 of a slave or data object holds its parent's id, column 0 its own.
    for (int row = 0; row < model(Slaves)->rowCount(); ++row)
        slavesOf[cell(Slaves, row, 1)].append(row);
    QHash<qint64, QList<int>> objectsOf;
    for (int row = 0; row < model(DataObjects)->rowCount(); ++row)
        objectsOf[cell(DataObjects, row, 1)].append(row);

    QList<SectionConnection> tree;
    for (int row = 0; row < model(Connections)->rowCount(); ++row) {
        SectionConnection connection{row, {}};
        // A parent without children gets an empty list. A slave whose parent id matches no
        // connection is never looked up, so it and its objects stay out of the section.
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
    // Summed in 64 bits so that an oversized section is reported with its real size instead of
    // wrapping.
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
            // The sizes passed in must cover whole records, including the child counts and the
            // four zero bytes. With sizes 10, 20 and 12, one connection with two slaves of three
            // objects each needs 10 + 2 * (20 + 36) = 122 bytes.
            body += slaveBytes + qint64(objectBytes) * slave.objectRows.size();
        }
    }
    if (body > MaxBody)
        errors << tr("%1: the section needs %2 bytes, at most %3 fit.").arg(name).arg(body).arg(MaxBody);
    return errors;
}

void MasterTableData::writeRecords(SectionWriter &w, const QVector<MasterRecordField> &connectionFields,
                                   const QVector<MasterRecordField> &slaveFields,
                                   const QVector<MasterRecordField> &objectFields)
{
    const auto fields = [this, &w](int kind, int row, const QVector<MasterRecordField> &layout) {
        for (const MasterRecordField &field : layout)
            w.appendNumber(cell(kind, row, field.column), field.bytes, storedColumn(kind, field.column));
    };
    const QList<SectionConnection> tree = sectionTree();
    w.appendFixed(QByteArray(Marker, 4), "section marker");
    // Length and checksum are known only after the body is written, so their places are reserved
    // here and patched at the end.
    const int lengthAt = w.reserveCount(2, "body length");
    const int crcAt = w.reserveCount(2, "body checksum");
    w.appendCount(tree.size(), 1, caption(Connections));
    // Taken after the connection count, so neither the body length nor the checksum includes that
    // byte.
    const int body = w.size();
    for (const SectionConnection &connection : tree) {
        const int c = connection.row;
        w.setRow(caption(Connections), cell(Connections, c, 0));
        // A serial link keeps its baud rate's number where a network link keeps its address.
        const QString address = cellText(Connections, c, 1);
        if (cell(Connections, c, 3) == SerialInterface) {
            qint64 baud = -1;
            // Text that is no whole number becomes -1, which lies outside the list, whatever a
            // failed read left in baud.
            if (!readWholeNumber(address, &baud))
                baud = -1;
            w.appendNumber(baud, 4, storedColumn(Connections, 1));
        } else {
            w.appendIpv4(address, true, storedColumn(Connections, 1));
        }
        // Port in two bytes, then interface type and media type in one each, ahead of the
        // protocol's own fields.
        fields(Connections, c, {{2, 2}, {3, 1}, {4, 1}});
        fields(Connections, c, connectionFields);
        w.appendCount(connection.slaves.size(), 1,
                      tr("%1, row %2: slaves").arg(caption(Connections)).arg(cell(Connections, c, 0)));
        for (const SectionSlave &slave : connection.slaves) {
            w.setRow(caption(Slaves), cell(Slaves, slave.row, 0));
            fields(Slaves, slave.row, slaveFields);
            w.appendZeros(4);
            w.appendCount(slave.objectRows.size(), 2,
                          tr("%1, row %2: data objects").arg(caption(Slaves)).arg(cell(Slaves, slave.row, 0)));
            for (int object : slave.objectRows) {
                w.setRow(caption(DataObjects), cell(DataObjects, object, 0));
                fields(DataObjects, object, objectFields);
                w.appendZeros(4);
            }
        }
    }
    // Must come after the last append, because both patched values are computed from these bytes.
    // The 16-bit sizes hold only up to 65535 bytes, the limit sectionLimitErrors reports.
    const QByteArray bytes = w.data().mid(body);
    w.patch(lengthAt, quint32(bytes.size()), 2);
    w.patch(crcAt, crc16Modbus(bytes.constData(), quint16(bytes.size())), 2);
}
