/*
 * Builds MMS data values, turns them into text and converts them to and from BER. The factories
 * and decode set a type together with the fields that belong to it, and print and encode later
 * switch on that type and read the same fields. The type and its fields must therefore agree:
 * print reads a time at fixed octet offsets without checking the length again. Structures and
 * arrays hold further values, so decode, print, encode and comparison recurse through them.
 */
#include "mmsclient/mmsvalue.h"

#include "mmsclient/berreader.h"
#include "mmsclient/berwriter.h"

#include <QDateTime>
#include <QtEndian>

namespace {

// BER identifier octets: 0x80 marks the context class, 0x20 is added for constructed contents, and
// the rest is the tag number. An array is tag 1 and constructed, so 0xA1. These are not MmsType
// numbers.
enum DataTag : quint8 {
    TagAccessError = 0x80,
    TagArray = 0xA1,
    TagStructure = 0xA2,
    TagBoolean = 0x83,
    TagBitString = 0x84,
    TagInteger = 0x85,
    TagUnsigned = 0x86,
    TagFloat = 0x87,
    TagOctetString = 0x89,
    TagVisibleString = 0x8A,
    TagGeneralizedTime = 0x8B,
    TagBinaryTime = 0x8C,
    TagBcd = 0x8D,
    TagObjectId = 0x8F,
    TagMmsString = 0x90,
    TagUtcTime = 0x91
};

// Takes digits off by repeated division, lowest first, hence the prepend.
QString decimal(__int128 value)
{
    // The loop below yields no digits for zero.
    if (value == 0)
        return QStringLiteral("0");
    const bool negative = value < 0;
    // Negating in unsigned arithmetic stays defined even for -2^127, whose magnitude does not fit
    // the signed type.
    unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(value)
                                           : static_cast<unsigned __int128>(value);
    QString digits;
    while (magnitude) {
        digits.prepend(QChar(char('0' + int(magnitude % 10))));
        magnitude /= 10;
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

// Big-endian two's complement in the fewest octets: 127 gives 7F, 128 gives 00 80, -1 gives FF.
QByteArray integerContents(__int128 value)
{
    QByteArray bytes(16, Qt::Uninitialized);
    unsigned __int128 v = static_cast<unsigned __int128>(value);
    for (int i = 15; i >= 0; --i, v >>= 8)
        bytes[i] = char(quint8(v & 0xFF));
    int start = 0;
    // Stopping at index 15 leaves one octet, so zero becomes 00 and not empty contents.
    while (start < 15) {
        const quint8 first = quint8(bytes.at(start));
        const quint8 next = quint8(bytes.at(start + 1));
        // A leading octet is redundant only when the next one carries the same sign bit. For 128
        // the 00 must stay, as 80 alone would mean -128.
        if ((first == 0x00 && !(next & 0x80)) || (first == 0xFF && (next & 0x80)))
            ++start;
        else
            break;
    }
    return bytes.mid(start);
}

QString isoTime(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
           + QLatin1Char('Z');
}

} // namespace

MmsValue MmsValue::boolean(bool value)
{
    MmsValue v;
    v.m_type = MMS_BOOLEAN;
    v.setInteger(value ? 1 : 0);
    return v;
}

MmsValue MmsValue::integer(qint64 value)
{
    MmsValue v;
    v.m_type = MMS_INTEGER;
    // Widening to 128 bits extends the sign, so -1 fills both halves with ones.
    v.setInteger(value);
    return v;
}

MmsValue MmsValue::unsignedInteger(quint64 value)
{
    MmsValue v;
    v.m_type = MMS_UNSIGNED;
    // A quint64 widens without a sign: 2^64 - 1 stays positive, with the high half zero.
    v.setInteger(value);
    return v;
}

MmsValue MmsValue::floatingPoint(double value, bool doublePrecision)
{
    MmsValue v;
    v.m_type = MMS_FLOAT;
    // Rounds to single precision at once, so 0.1 is held as about 0.100000001, the value four
    // octets can carry.
    v.m_float = doublePrecision ? value : double(float(value));
    v.m_double = doublePrecision;
    return v;
}

MmsValue MmsValue::visibleString(const QByteArray &text)
{
    MmsValue v;
    v.m_type = MMS_VISIBLE_STRING;
    v.m_bytes = text;
    return v;
}

MmsValue MmsValue::mmsString(const QString &text)
{
    MmsValue v;
    v.m_type = MMS_STRING;
    v.m_bytes = text.toUtf8();
    return v;
}

MmsValue MmsValue::octetString(const QByteArray &bytes)
{
    MmsValue v;
    v.m_type = MMS_OCTET_STRING;
    v.m_bytes = bytes;
    return v;
}

MmsValue MmsValue::bitString(const QByteArray &bits, int bitCount)
{
    MmsValue v;
    v.m_type = MMS_BIT_STRING;
    // Makes the octet count match the bit count, which print relies on when it indexes by bit. Ten
    // bits need (10 + 7) / 8 = 2 octets: longer input is cut, shorter input is padded with zeros,
    // and a negative count becomes 0.
    v.m_bitCount = qMax(0, bitCount);
    v.m_bytes = bits.left((v.m_bitCount + 7) / 8);
    v.m_bytes.append(QByteArray((v.m_bitCount + 7) / 8 - v.m_bytes.size(), char(0)));
    return v;
}

MmsValue MmsValue::utcTime(quint32 seconds, quint32 fraction, quint8 quality)
{
    MmsValue v;
    v.m_type = MMS_UTC_TIME;
    // Same layout as on the wire: four octets of seconds, three of fraction, one of quality. The
    // top eight bits of fraction are dropped.
    v.m_bytes.resize(8);
    qToBigEndian<quint32>(seconds, v.m_bytes.data());
    v.m_bytes[4] = char((fraction >> 16) & 0xFF);
    v.m_bytes[5] = char((fraction >> 8) & 0xFF);
    v.m_bytes[6] = char(fraction & 0xFF);
    v.m_bytes[7] = char(quality);
    return v;
}

MmsValue MmsValue::structure(const std::vector<MmsValue> &components)
{
    MmsValue v;
    v.m_type = MMS_STRUCTURE;
    v.m_components = components;
    return v;
}

MmsValue MmsValue::array(const std::vector<MmsValue> &elements)
{
    MmsValue v;
    v.m_type = MMS_ARRAY;
    v.m_components = elements;
    return v;
}

// The code is kept in the integer halves, where errorCode reads it. A default-constructed value
// equals accessError(0).
MmsValue MmsValue::accessError(int code)
{
    MmsValue v;
    v.m_type = MMS_DATA_ACCESS_ERROR;
    v.setInteger(code);
    return v;
}

QString MmsValue::typeString() const
{
    switch (m_type) {
    case MMS_ARRAY: return QStringLiteral("array");
    case MMS_STRUCTURE: return QStringLiteral("structure");
    case MMS_BOOLEAN: return QStringLiteral("boolean");
    case MMS_BIT_STRING: return QStringLiteral("bit-string");
    case MMS_INTEGER: return QStringLiteral("integer");
    case MMS_UNSIGNED: return QStringLiteral("unsigned");
    case MMS_FLOAT: return QStringLiteral("float");
    case MMS_OCTET_STRING: return QStringLiteral("octet-string");
    case MMS_VISIBLE_STRING: return QStringLiteral("visible-string");
    case MMS_GENERALIZED_TIME: return QStringLiteral("generalized-time");
    case MMS_BINARY_TIME: return QStringLiteral("binary-time");
    case MMS_BCD: return QStringLiteral("bcd");
    case MMS_OBJ_ID: return QStringLiteral("obj-id");
    case MMS_STRING: return QStringLiteral("mms-string");
    case MMS_UTC_TIME: return QStringLiteral("utc-time");
    case MMS_DATA_ACCESS_ERROR: return QStringLiteral("error");
    }
    return QStringLiteral("error");
}

void MmsValue::print(QString &out) const
{
    // Nested values append to the same string, so the limit covers the whole tree. The text may
    // end up somewhat longer than the limit; printToBuffer makes the final cut.
    if (out.size() > MaxPrintedLength)
        return;
    switch (m_type) {
    case MMS_ARRAY:
    case MMS_STRUCTURE:
        out += QLatin1Char('{');
        for (size_t i = 0; i < m_components.size() && out.size() <= MaxPrintedLength; ++i) {
            if (i)
                out += QLatin1Char(',');
            m_components[i].print(out);
        }
        out += QLatin1Char('}');
        break;
    case MMS_BOOLEAN:
        out += integerValue() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case MMS_BIT_STRING:
        // Bit 0 is the highest bit of the first octet; bit 9 is octet 1 under mask 0x40.
        for (int i = 0; i < m_bitCount && out.size() <= MaxPrintedLength; ++i)
            out += (quint8(m_bytes.at(i / 8)) & (0x80 >> (i % 8))) ? QLatin1Char('1') : QLatin1Char('0');
        break;
    case MMS_INTEGER:
    case MMS_UNSIGNED:
    case MMS_BCD:
        out += decimal(integerValue());
        break;
    case MMS_FLOAT:
        // Seven digits hide the noise of single precision: 0.1 prints as 0.1, where 15 digits
        // would show 0.100000001490116.
        out += QString::number(m_float, 'g', m_double ? 15 : 7);
        break;
    case MMS_OCTET_STRING:
        // Two digits per octet: 1023 / 2 + 1 = 512 octets give 1024 characters, just past the
        // limit.
        out += QString::fromLatin1(m_bytes.left(MaxPrintedLength / 2 + 1).toHex());
        break;
    case MMS_VISIBLE_STRING:
    case MMS_GENERALIZED_TIME:
        out += QString::fromLatin1(m_bytes.left(MaxPrintedLength + 1));
        break;
    case MMS_STRING:
        // A UTF-8 character takes up to four octets, so one split by this cut lies beyond the
        // printed limit.
        out += QString::fromUtf8(m_bytes.left(4 * (MaxPrintedLength + 1)));
        break;
    // The first four octets are milliseconds since midnight; the six-octet form adds days since
    // 1984-01-01. Day 1 with 3600000 ms prints as 1984-01-02T01:00:00.000Z.
    case MMS_BINARY_TIME: {
        const auto *b = reinterpret_cast<const uchar *>(m_bytes.constData());
        const qint64 ms = qFromBigEndian<quint32>(b);
        if (m_bytes.size() == 6) {
            const qint64 days = qFromBigEndian<quint16>(b + 4);
            const qint64 epoch1984 = 441763200000LL; // 1984-01-01 in ms since 1970
            out += isoTime(epoch1984 + days * 86400000LL + ms);
        } else {
            // The modulo keeps the time within a day, since QTime is invalid from 86400000 ms on.
            out += QTime::fromMSecsSinceStartOfDay(int(ms % 86400000)).toString(QStringLiteral("HH:mm:ss.zzz"));
        }
        break;
    }
    case MMS_OBJ_ID:
        for (int i = 0; i < m_objectId.size(); ++i)
            out += (i ? QStringLiteral(".") : QString()) + QString::number(m_objectId.at(i));
        break;
    case MMS_UTC_TIME: {
        const auto *b = reinterpret_cast<const uchar *>(m_bytes.constData());
        const qint64 seconds = qFromBigEndian<quint32>(b);
        const qint64 fraction = (qint64(b[4]) << 16) | (qint64(b[5]) << 8) | b[6];
        // Scales 1/2^24 units to milliseconds, rounding down: 0x800000 * 1000 / 2^24 = 500. The
        // 64-bit type keeps the product from overflowing.
        out += isoTime(seconds * 1000 + fraction * 1000 / (1 << 24));
        break;
    }
    case MMS_DATA_ACCESS_ERROR:
        out += QStringLiteral("error");
        break;
    }
}

QString MmsValue::printToBuffer(int bufferSize) const
{
    QString out;
    print(out);
    // One place of bufferSize is reserved, as for a terminator: 10 gives at most 9 characters, and
    // 0 or less gives an empty string.
    return out.left(qMax(0, qMin(bufferSize - 1, MaxPrintedLength)));
}

// Works on a local value and assigns it at the end, so a failure leaves the caller's value
// untouched.
bool MmsValue::decode(const BerElement &e, BerReader &parent, MmsValue *value, bool accessResult)
{
    MmsValue v;
    switch (e.identifier) {
    case TagAccessError: {
        qint64 code = 0;
        // The recursive call below leaves accessResult false, so an access error is accepted as a
        // whole result but not inside a structure or array.
        if (!accessResult || !BerReader::toInteger(e, &code))
            return false;
        v = accessError(int(code));
        break;
    }
    case TagArray:
    case TagStructure: {
        v.m_type = e.identifier == TagArray ? MMS_ARRAY : MMS_STRUCTURE;
        BerReader items = parent.enter(e);
        BerElement item;
        while (items.next(&item)) {
            MmsValue component;
            // One bad component rejects the whole value, while an empty structure or array is
            // accepted.
            if (!decode(item, items, &component))
                return false;
            v.m_components.push_back(component);
        }
        // The loop also ends on malformed contents; without this check a truncated list would pass
        // as a shorter one.
        if (items.hasError())
            return false;
        break;
    }
    case TagBoolean: {
        bool b = false;
        if (!BerReader::toBoolean(e, &b))
            return false;
        v = boolean(b);
        break;
    }
    case TagBitString:
        v.m_type = MMS_BIT_STRING;
        if (!BerReader::toBitString(e, &v.m_bytes, &v.m_bitCount))
            return false;
        break;
    case TagInteger:
    case TagUnsigned:
    case TagBcd: {
        v.m_type = e.identifier == TagInteger ? MMS_INTEGER : (e.identifier == TagUnsigned ? MMS_UNSIGNED : MMS_BCD);
        __int128 wide = 0;
        if (!BerReader::toInteger128(e, &wide))
            return false;
        // Unsigned and BCD values must not come out negative. encode writes 255 as 00 FF, whose
        // leading zero octet keeps the sign bit clear.
        if (v.m_type != MMS_INTEGER && wide < 0)
            return false;
        v.setInteger(wide);
        break;
    }
    case TagFloat:
        v.m_type = MMS_FLOAT;
        if (!BerReader::toFloatingPoint(e, &v.m_float, &v.m_double))
            return false;
        break;
    case TagOctetString:
        v = octetString(e.bytes());
        break;
    case TagVisibleString:
        v = visibleString(e.bytes());
        break;
    case TagGeneralizedTime:
        v.m_type = MMS_GENERALIZED_TIME;
        v.m_bytes = e.bytes();
        break;
    case TagBinaryTime:
        // print reads four octets, plus two more when the size is 6, so no other length may get
        // through.
        if (e.size != 4 && e.size != 6)
            return false;
        v.m_type = MMS_BINARY_TIME;
        v.m_bytes = e.bytes();
        break;
    case TagObjectId:
        v.m_type = MMS_OBJ_ID;
        if (!BerReader::toObjectIdentifier(e, &v.m_objectId))
            return false;
        break;
    case TagMmsString:
        v.m_type = MMS_STRING;
        v.m_bytes = e.bytes();
        break;
    case TagUtcTime:
        // print reads seconds and fraction at fixed offsets and depends on this length.
        if (e.size != 8)
            return false;
        v.m_type = MMS_UTC_TIME;
        v.m_bytes = e.bytes();
        break;
    default:
        return false; // booleanArray and anything unknown
    }
    *value = v;
    return true;
}

// Children are encoded first, because the enclosing element is built around their finished
// contents. The integer types share integerContents and differ just in their tag.
QByteArray MmsValue::encode() const
{
    switch (m_type) {
    case MMS_ARRAY:
    case MMS_STRUCTURE: {
        QByteArray items;
        for (const MmsValue &c : m_components)
            items.append(c.encode());
        return BerWriter::element(m_type == MMS_ARRAY ? TagArray : TagStructure, items);
    }
    case MMS_BOOLEAN: return BerWriter::boolean(TagBoolean, integerValue() != 0);
    case MMS_BIT_STRING: return BerWriter::bitString(TagBitString, m_bytes, m_bitCount);
    case MMS_INTEGER: return BerWriter::element(TagInteger, integerContents(integerValue()));
    case MMS_UNSIGNED: return BerWriter::element(TagUnsigned, integerContents(integerValue()));
    case MMS_BCD: return BerWriter::element(TagBcd, integerContents(integerValue()));
    case MMS_FLOAT: return BerWriter::floatingPoint(TagFloat, m_float, m_double);
    case MMS_OCTET_STRING: return BerWriter::string(TagOctetString, m_bytes);
    case MMS_VISIBLE_STRING: return BerWriter::string(TagVisibleString, m_bytes);
    case MMS_GENERALIZED_TIME: return BerWriter::string(TagGeneralizedTime, m_bytes);
    case MMS_BINARY_TIME: return BerWriter::string(TagBinaryTime, m_bytes);
    case MMS_OBJ_ID: return BerWriter::objectIdentifier(TagObjectId, m_objectId);
    case MMS_STRING: return BerWriter::string(TagMmsString, m_bytes);
    case MMS_UTC_TIME: return BerWriter::string(TagUtcTime, m_bytes);
    case MMS_DATA_ACCESS_ERROR: return BerWriter::element(TagAccessError, integerContents(integerValue()));
    }
    return QByteArray();
}

// Compares every field whatever the type, which works because fields a type does not use stay at
// their defaults. A float holding NaN is unequal even to its own copy.
bool MmsValue::operator==(const MmsValue &o) const
{
    return m_type == o.m_type && m_low == o.m_low && m_high == o.m_high && m_float == o.m_float && m_double == o.m_double
           && m_bytes == o.m_bytes && m_bitCount == o.m_bitCount && m_objectId == o.m_objectId
           && m_components == o.m_components;
}
