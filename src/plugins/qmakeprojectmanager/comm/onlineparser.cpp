#include "comm/onlineparser.h"

#include "comm/commlog.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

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
            const int g = size - m_workStart >= 5 ? m_work.indexOf(m_startMarker, m_workStart) : -1;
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
            const int g = size - from >= 5 ? m_work.indexOf(m_endMarker, from) : -1;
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
            const QHash<int, QVariant> values = parsePacket(m_work.constData() + m_packetStart, m_packetLength);
            m_workStart = m_packetStart + m_packetLength + 4;
            m_readPos = m_workStart;
            found = true;
            emit valuesParsed(values);
        }
    }
    // Compact once per delivery, never per packet.
    if (m_workStart > 0) {
        m_work.remove(0, std::min(m_workStart, m_work.size()));
        m_readPos = std::max(0, m_readPos - m_workStart);
        m_workStart = 0;
    }
}

QHash<int, QVariant> OnlineParser::parsePacket(const char *data, int length) const
{
    QHash<int, QVariant> values;
    values.reserve(length / 3); // a record takes at least three bytes
    const uchar *p = reinterpret_cast<const uchar *>(data);
    int pos = 0;
    while (pos < length) {
        if (length - pos < 2)
            break;
        const int block = qFromLittleEndian<quint16>(p + pos);
        pos += 2;
        int size;
        if (block < 3000)
            size = 1;
        else if (block < 5000)
            size = 2;
        else if (block <= 6328)
            size = 4;
        else
            break;
        if (length - pos < size)
            break;
        if (block < 3000) {
            values.insert(block, QVariant(p[pos] != 0));
        } else if (block < 5000) {
            values.insert(block, QVariant::fromValue<ushort>(qFromLittleEndian<quint16>(p + pos)));
        } else if (block < 6000) {
            const quint32 raw = qFromLittleEndian<quint32>(p + pos);
            float f;
            std::memcpy(&f, &raw, 4);
            values.insert(block, QVariant(f));
        } else {
            const qint32 v = qFromLittleEndian<qint32>(p + pos);
            values.insert(block, QVariant::fromValue<long>(v));
        }
        pos += size;
    }
    return values;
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
