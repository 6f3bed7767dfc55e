#include "comm/onlineparser.h"

#include "comm/commlog.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <string.h>

// First place of a four-byte marker in bytes from..size, or -1.
static int findMarker(const QByteArray &bytes, const QByteArray &marker, int from)
{
    if (from < 0 || from >= bytes.size())
        return -1;
    const void *hit = memmem(bytes.constData() + from, size_t(bytes.size() - from), marker.constData(), size_t(marker.size()));
    return hit ? int(static_cast<const char *>(hit) - bytes.constData()) : -1;
}

OnlineParser::OnlineParser(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QHash<int, QVariant>>("QHash<int,QVariant>");
}

void OnlineParser::appendBinaryData(const char *data, int length)
{
    if (data && length > 0)
        m_incoming.append(data, length);
}

void OnlineParser::resetParser()
{
    m_incoming.clear();
    m_work.clear();
    m_workStart = 0;
    m_packetStart = 0;
    m_packetLength = 0;
    m_readPos = 0;
    m_state = SeekStart;
}

void OnlineParser::parseNextMessage()
{
    if (m_incoming.isEmpty())
        return;
    m_work.append(m_incoming);
    m_incoming.clear();

    bool found = true;
    while (found && m_workStart < m_work.size()) {
        found = false;
        const int size = m_work.size();
        if (m_state == SeekStart) {
            // A marker counts only when at least one byte follows it.
            const int g = size - m_workStart >= 5 ? findMarker(m_work, m_startMarker, m_workStart) : -1;
            if (g >= 0 && g <= size - 5) {
                m_workStart = g + 4;
                m_readPos = m_workStart;
                m_state = SeekEnd;
                found = true;
            } else {
                // Nothing before the last four bytes can begin a start marker.
                m_workStart = std::max(m_workStart, size - 4);
            }
        } else if (m_state == SeekEnd) {
            const int from = std::max(m_readPos, m_workStart);
            const int g = size - from >= 5 ? findMarker(m_work, m_endMarker, from) : -1;
            if (g >= 0 && g <= size - 5) {
                m_packetStart = m_workStart;
                m_packetLength = g - m_workStart;
                m_state = Delimited;
                found = true;
            } else if (size - m_workStart > m_maxBuffered) {
                qCWarning(lfComm) << "online stream without end marker dropped:" << size - m_workStart << "bytes";
                m_workStart = size;
                m_state = SeekStart;
            } else {
                m_readPos = std::max(m_workStart, size - 4);
            }
        } else {
            m_state = SeekStart;
            parsePacket(m_work.constData() + m_packetStart, m_packetLength);
            m_workStart = m_packetStart + m_packetLength + 4;
            m_readPos = m_workStart;
            found = true;
            emit valuesParsed(m_values);
        }
    }
    // Compact once per delivery, never per packet.
    if (m_workStart > 0) {
        m_work.remove(0, std::min(m_workStart, m_work.size()));
        m_readPos = std::max(0, m_readPos - m_workStart);
        m_workStart = 0;
    }
}

// Size of a record's value by its block number; 0 past the value memory.
static int recordValueSize(int block)
{
    if (block < 3000)
        return 1;
    if (block < 5000)
        return 2;
    if (block <= 6328)
        return 4;
    return 0;
}

// Hands a record's value to use() as the type its block number gives:
// bool, ushort, float or long.
template<typename Use>
static void useRecordValue(int block, const uchar *p, Use use)
{
    if (block < 3000) {
        use(bool(p[0] != 0));
    } else if (block < 5000) {
        use(ushort(qFromLittleEndian<quint16>(p)));
    } else if (block < 6000) {
        const quint32 raw = qFromLittleEndian<quint32>(p);
        float f;
        std::memcpy(&f, &raw, 4);
        use(f);
    } else {
        use(long(qFromLittleEndian<qint32>(p)));
    }
}

// Calls take(block, value bytes) for each whole record, in order, until one
// returns false; returns whether every record was taken.
template<typename Take>
static bool forEachRecord(const uchar *p, int length, Take take)
{
    int pos = 0;
    while (length - pos >= 2) {
        const int block = qFromLittleEndian<quint16>(p + pos);
        pos += 2;
        const int size = recordValueSize(block);
        if (size == 0 || length - pos < size)
            break;
        if (!take(block, p + pos))
            return false;
        pos += size;
    }
    return true;
}

void OnlineParser::parsePacket(const char *data, int length)
{
    const uchar *p = reinterpret_cast<const uchar *>(data);
    // The device repeats the same blocks in every packet of a session: when the
    // blocks come in the order of the last packet, its table (if nobody else holds
    // it) takes the new values in place, without a new node per record.
    if (m_values.isDetached() && !m_blockOrder.isEmpty()) {
        int index = 0;
        const bool sameBlocks = forEachRecord(p, length, [&](int block, const uchar *) {
            return index < m_blockOrder.size() && m_blockOrder.at(index++) == block;
        });
        if (sameBlocks && index == m_blockOrder.size()) {
            // Nodes stay put while the table is neither grown nor shared.
            index = 0;
            forEachRecord(p, length, [&](int block, const uchar *value) {
                QVariant *slot = m_valueSlots.at(index++);
                useRecordValue(block, value, [slot](auto v) { slot->setValue(v); });
                return true;
            });
            return;
        }
    }
    m_values = QHash<int, QVariant>();
    m_values.reserve(length / 3); // a record takes at least three bytes
    m_blockOrder.clear();
    forEachRecord(p, length, [&](int block, const uchar *value) {
        useRecordValue(block, value, [&](auto v) { m_values.insert(block, QVariant::fromValue(v)); });
        m_blockOrder.append(block);
        return true;
    });
    m_valueSlots.resize(m_blockOrder.size());
    for (int i = 0; i < m_blockOrder.size(); ++i)
        m_valueSlots[i] = &m_values[m_blockOrder.at(i)];
}

quint16 OnlineParser::Swap16(quint16 value)
{
    return qbswap(value);
}

quint32 OnlineParser::SwapLong(quint32 value)
{
    return qbswap(value);
}

float OnlineParser::SwapFloat(float value)
{
    quint32 raw;
    std::memcpy(&raw, &value, 4);
    raw = qbswap(raw);
    float out;
    std::memcpy(&out, &raw, 4);
    return out;
}

QByteArray OnlineParser::reverseArray(const QByteArray &bytes)
{
    QByteArray out(bytes);
    std::reverse(out.begin(), out.end());
    return out;
}

qint64 OnlineParser::byteArrayToInt(const QByteArray &bytes)
{
    qint64 sum = 0;
    for (int i = 0; i < bytes.size(); ++i)
        sum = sum * 1000 + static_cast<uchar>(bytes.at(i));
    return sum;
}
