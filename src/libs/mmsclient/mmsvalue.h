#pragma once

#include "mmsclient/mmstype.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

class BerReader;
struct BerElement;

// One MMS Data value (or a data access error) as read from a server. Values are
// plain copies: whoever holds one owns it and its components.
class MmsValue
{
public:
    static constexpr int MaxPrintedLength = 1023;

    MmsValue() = default;
    static MmsValue boolean(bool value);
    static MmsValue integer(qint64 value);
    static MmsValue unsignedInteger(quint64 value);
    static MmsValue floatingPoint(double value, bool doublePrecision);
    static MmsValue visibleString(const QByteArray &text);
    static MmsValue mmsString(const QString &text);
    static MmsValue octetString(const QByteArray &bytes);
    static MmsValue bitString(const QByteArray &bits, int bitCount);
    // Seconds since 1970, fraction of a second in 1/2^24, and the quality octet.
    static MmsValue utcTime(quint32 seconds, quint32 fraction, quint8 quality);
    static MmsValue structure(const std::vector<MmsValue> &components);
    static MmsValue array(const std::vector<MmsValue> &elements);
    static MmsValue accessError(int code);

    MmsType type() const { return m_type; }
    // Lower-case MMS type name ("bit-string", "utc-time", "error" for an access error).
    QString typeString() const;
    // The value as text, at most MaxPrintedLength characters (and bufferSize - 1).
    QString printToBuffer(int bufferSize = MaxPrintedLength + 1) const;

    bool boolValue() const { return integerValue() != 0; }
    __int128 integerValue() const
    {
        return static_cast<__int128>((static_cast<unsigned __int128>(m_high) << 64) | m_low);
    }
    double floatValue() const { return m_float; }
    bool isDoublePrecision() const { return m_double; }
    QByteArray bytes() const { return m_bytes; }
    int bitCount() const { return m_bitCount; }
    int errorCode() const { return int(integerValue()); }
    const std::vector<MmsValue> &components() const { return m_components; }

    // Data CHOICE element (or, with accessResult, an AccessResult that may be a
    // failure [0]); false for unknown tags and malformed contents.
    static bool decode(const BerElement &element, BerReader &parent, MmsValue *value, bool accessResult = false);
    // The Data CHOICE element (an access error as failure [0]).
    QByteArray encode() const;

    bool operator==(const MmsValue &other) const;
    bool operator!=(const MmsValue &other) const { return !(*this == other); }

private:
    void print(QString &out) const;

    void setInteger(__int128 value)
    {
        m_low = quint64(static_cast<unsigned __int128>(value));
        m_high = quint64(static_cast<unsigned __int128>(value) >> 64);
    }

    MmsType m_type = MMS_DATA_ACCESS_ERROR;
    // A 128-bit integer in two halves: kept without the 16-byte alignment that
    // Qt's containers do not give their nodes.
    quint64 m_low = 0;
    quint64 m_high = 0;
    double m_float = 0;
    bool m_double = false;
    QByteArray m_bytes;
    int m_bitCount = 0;
    QList<quint32> m_objectId;
    std::vector<MmsValue> m_components;
};
