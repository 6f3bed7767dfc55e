/*
 * Turns a semicolon-separated text table, held as a Qt resource, into an array of product records
 * and looks them up by code. The first access builds the table once, and later ones only index
 * into it. positionOf packs three separate code ranges into one index without gaps, used both to
 * store and to find a record. A line that cannot be used is reported and skipped.
 */
#include "model/pproductfeature.h"

#include <QDebug>
#include <QFile>
#include <QList>
#include <QStringList>

#include <cstring>

// Stands outside the namespace below because Q_INIT_RESOURCE cannot be used inside one.
static void initDeviceResource()
{
    Q_INIT_RESOURCE(modeldevices);
}

namespace {

const char kTableFile[] = ":/model/devices.txt";
constexpr int kColumnCount = 31;

// Table position of a code, or -1.
int positionOf(int code)
{
    // Codes 1 to 161 take positions 0 to 160, 1000 to 1035 take 161 to 196, and 2001 to 2089 take
    // 197 to 285.
    if (code >= 1 && code <= 161)
        return code - 1;
    if (code >= 1000 && code <= 1035)
        return code - 839;
    if (code >= 2001 && code <= 2089)
        return code - 1804;
    return -1;
}

bool parseRecord(const QByteArray &line, pProductFeature_t *out, int *code)
{
    const QList<QByteArray> f = line.split(';');
    if (f.size() != kColumnCount)
        return false;
    bool ok = true;
    QList<quint32> n;
    for (int i = 0; i < f.size(); ++i) {
        if (i == 1 || i == 20) {
            // Columns 1 and 20 are not decimal numbers; the placeholder keeps n[i] in step with
            // column i.
            n.append(0);
            continue;
        }
        bool good = false;
        n.append(f.at(i).toUInt(&good));
        ok = ok && good;
    }
    const QByteArray name = f.at(1);
    const QByteArray flags = QByteArray::fromHex(f.at(20));
    // All checks come before the first write, so a refused line leaves *out and *code untouched. A
    // name of 61 bytes takes 63 with its two tabs, and 17 flag bytes are 34 hex digits in the
    // file.
    if (!ok || name.isEmpty() || name.size() > 61 || flags.size() != 17)
        return false;

    std::memset(out, 0, sizeof(*out));
    const QByteArray stored = '\t' + name + '\t';
    std::memcpy(out->name, stored.constData(), size_t(stored.size()));
    *code = int(n[0]);
    out->family = quint8(n[2]);
    out->ethernetPorts = quint8(n[3]);
    out->gsmModem = quint8(n[4]);
    out->wifi = quint8(n[5]);
    out->serialPorts = quint8(n[6]);
    out->digitalInputs = quint8(n[7]);
    out->digitalOutputs = quint8(n[8]);
    out->relayOutputs = quint8(n[9]);
    out->analogInputs = quint8(n[10]);
    out->analogOutputs = quint8(n[11]);
    out->rtdInputs = quint8(n[12]);
    out->pwmOutputs = quint8(n[13]);
    out->fastCounters = quint8(n[14]);
    out->modbus = quint8(n[15]);
    out->mqtt = quint8(n[16]);
    out->iec104 = quint8(n[17]);
    out->dnp3 = quint8(n[18]);
    out->iec61850 = quint8(n[19]);
    std::memcpy(out->featureFlags, flags.constData(), 17);
    out->lcd = quint8(n[21]);
    out->modelConstant1 = n[22];
    out->modelConstant2 = n[23];
    out->tcpSockets1 = quint16(n[24]);
    out->tcpSockets2 = quint16(n[25]);
    out->valid = quint8(n[26]);
    out->variant = quint8(n[27]);
    out->kind = quint8(n[28]);
    out->picture = quint8(n[29]);
    out->capability = quint8(n[30]);
    return true;
}

struct Table
{
    pProductFeature_t records[ProductTable::kRecordCount];
    bool loaded = false;

    Table()
    {
        std::memset(records, 0, sizeof(records));
        initDeviceResource();
        QFile file(QString::fromLatin1(kTableFile));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning() << "Device table not found:" << kTableFile;
            return;
        }
        bool seen[ProductTable::kRecordCount] = {};
        int count = 0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            pProductFeature_t r;
            int code = 0;
            const int pos = parseRecord(line, &r, &code) ? positionOf(code) : -1;
            // The position is tested first, as -1 must not index seen. The first line for a code
            // wins, and a repeated one is skipped.
            if (pos < 0 || seen[pos]) {
                qWarning() << "Device table: bad record" << line.left(40);
                continue;
            }
            seen[pos] = true;
            records[pos] = r;
            ++count;
        }
        if (count != ProductTable::kRecordCount)
            qWarning() << "Device table holds" << count << "records";
        loaded = true;
    }
};

Table &table()
{
    static Table t;
    return t;
}

} // namespace

// Null only for a code outside the three ranges; a code inside them whose line was not loaded
// gives a zeroed record. The pointer leads into the shared table, so it must not be freed, and a
// change through it shows to every caller.
pProductFeature_t *getProductFeature(quint16 code)
{
    const int pos = positionOf(code);
    if (pos < 0)
        return nullptr;
    return &table().records[pos];
}

// The array is indexed by table position, not by code: code 1000 is at 161.
const pProductFeature_t *ProductTable::records()
{
    return table().records;
}
