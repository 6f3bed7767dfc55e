#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QVariant>
#include <QVector>

// Turns the online value stream (FF FF FF FF, records, FE FE FE FE) into one
// table of block number -> value per packet.
class OnlineParser : public QObject
{
    Q_OBJECT
public:
    enum ParseState { SeekStart = 0, SeekEnd = 1, Delimited = 2 };

    explicit OnlineParser(QObject *parent = nullptr);

    void appendBinaryData(const char *data, int length);
    void parseNextMessage();
    // Drops everything not yet emitted: pending input, a half packet and the state.
    void resetParser();

    // Bytes kept while waiting for an end marker before the packet is dropped.
    void setMaxBuffered(int bytes) { m_maxBuffered = bytes; }
    int maxBuffered() const { return m_maxBuffered; }
    int bufferedBytes() const { return m_work.size() - m_workStart + m_incoming.size(); }
    int parseState() const { return m_state; }

    static quint16 Swap16(quint16 value);
    static quint32 SwapLong(quint32 value);
    static float SwapFloat(float value);
    static QByteArray reverseArray(const QByteArray &bytes);
    static qint64 byteArrayToInt(const QByteArray &bytes);

signals:
    void valuesParsed(const QHash<int, QVariant> &values);

private:
    // Fills m_values with the records of one packet.
    void parsePacket(const char *data, int length);

    QByteArray m_incoming;
    QByteArray m_work;
    int m_workStart = 0;     // first unconsumed byte of m_work
    int m_packetStart = 0;
    int m_packetLength = 0;
    int m_readPos = 0;       // where the next marker search starts
    int m_state = SeekStart;
    int m_maxBuffered = 256 * 1024;
    QHash<int, QVariant> m_values; // the last packet's table
    QVector<int> m_blockOrder;     // its block numbers in packet order
    QVector<QVariant *> m_valueSlots; // and the values they set in m_values
    const QByteArray m_endMarker = QByteArray(4, char(0xFE));
    const QByteArray m_startMarker = QByteArray(4, char(0xFF));
};
