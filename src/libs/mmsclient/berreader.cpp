/*
 * Splits BER data into elements and converts their contents, checking each size before reading. A
 * reader walks one level with next(), and enter() gives a second reader for the contents of a
 * constructed element. Elements and nested readers only point into the outer reader's data, so
 * that reader has to stay alive while they are used. The static decoders work on a single element
 * and leave the reader's state alone.
 */
#include "mmsclient/berreader.h"

#include <QtEndian>

#include <cstring>

// m_data points into m_owned rather than into the argument, so it stays valid when the caller's
// array is gone.
BerReader::BerReader(const QByteArray &data)
    : m_owned(data)
    , m_data(reinterpret_cast<const uchar *>(m_owned.constData()))
    , m_size(m_owned.size())
{
}

BerReader::BerReader(const uchar *data, int size, int depth)
    : m_data(data)
    , m_size(size)
    , m_depth(depth)
{
    if (depth > MaxDepth)
        fail();
}

bool BerReader::next(BerElement *element)
{
    if (m_error || m_pos >= m_size)
        return false;
    // Works on a local position, so m_pos moves only once the whole element has been checked.
    int pos = m_pos;
    const quint8 identifier = m_data[pos++];
    quint32 number = identifier & 0x1F;
    if (number == 0x1F) {
        // High tag numbers: base-128 groups, at most four of them.
        number = 0;
        for (int groups = 0;; ++groups) {
            if (pos >= m_size || groups == 4) {
                fail();
                return false;
            }
            const quint8 b = m_data[pos++];
            number = (number << 7) | (b & 0x7F);
            if (!(b & 0x80))
                break;
        }
    }
    if (pos >= m_size) {
        fail();
        return false;
    }
    quint32 length = m_data[pos++];
    if (length & 0x80) {
        const int octets = int(length & 0x7F);
        // 0x80 is the indefinite form, which is refused; more than 4 octets never fit.
        if (octets == 0 || octets > 4 || m_size - pos < octets) {
            fail();
            return false;
        }
        length = 0;
        for (int i = 0; i < octets; ++i)
            length = (length << 8) | m_data[pos++];
    }
    // Compared as unsigned, since four octets can hold a length above the int range; after this
    // check the casts to int cannot overflow.
    if (length > quint32(m_size - pos)) {
        fail();
        return false;
    }
    element->identifier = identifier;
    element->number = number;
    element->contents = m_data + pos;
    element->size = int(length);
    m_pos = pos + int(length);
    return true;
}

// A depth or constructed-bit fault also marks this reader, which ends the caller's loop. Faults
// found later while reading the child stay in the child, so its own hasError() must be checked.
BerReader BerReader::enter(const BerElement &element)
{
    BerReader child(element.contents, element.size, m_depth + 1);
    if (!element.constructed())
        child.fail();
    if (child.hasError())
        m_error = true;
    return child;
}

bool BerReader::toInteger128(const BerElement &e, __int128 *value)
{
    if (e.size < 1 || e.size > 16)
        return false;
    // Starting from all ones for a negative number extends the sign: FF 7F gives -129, while 00 80
    // gives 128.
    unsigned __int128 v = (e.contents[0] & 0x80) ? ~static_cast<unsigned __int128>(0) : 0;
    for (int i = 0; i < e.size; ++i)
        v = (v << 8) | e.contents[i];
    *value = static_cast<__int128>(v);
    return true;
}

bool BerReader::toInteger(const BerElement &e, qint64 *value)
{
    __int128 v = 0;
    if (e.size > 8 || !toInteger128(e, &v))
        return false;
    *value = qint64(v);
    return true;
}

bool BerReader::toUnsigned(const BerElement &e, quint64 *value)
{
    __int128 v = 0;
    // Nine octets are allowed because a value with its top bit set carries a leading zero: 2^64 -
    // 1 is 00 and eight times FF.
    if (e.size > 9 || !toInteger128(e, &v) || v < 0 || v > static_cast<__int128>(~quint64(0)))
        return false;
    *value = quint64(v);
    return true;
}

bool BerReader::toBoolean(const BerElement &e, bool *value)
{
    if (e.size != 1)
        return false;
    *value = e.contents[0] != 0;
    return true;
}

bool BerReader::toFloatingPoint(const BerElement &e, double *value, bool *doublePrecision)
{
    if (e.size == 5 && e.contents[0] == 8) {
        const quint32 raw = qFromBigEndian<quint32>(e.contents + 1);
        float f;
        std::memcpy(&f, &raw, sizeof f);
        *value = double(f);
        *doublePrecision = false;
        return true;
    }
    if (e.size == 9 && e.contents[0] == 11) {
        const quint64 raw = qFromBigEndian<quint64>(e.contents + 1);
        std::memcpy(value, &raw, sizeof *value);
        *doublePrecision = true;
        return true;
    }
    return false;
}

bool BerReader::toBitString(const BerElement &e, QByteArray *bits, int *bitCount)
{
    if (e.size < 1)
        return false;
    const int unused = e.contents[0];
    // The first octet counts unused bits in the last one, so 0 to 7 is valid, and an empty string
    // must have 0. Size 3 with 3 unused gives 2 * 8 - 3 = 13 bits.
    if (unused > 7 || (e.size == 1 && unused != 0))
        return false;
    *bits = QByteArray(reinterpret_cast<const char *>(e.contents + 1), e.size - 1);
    *bitCount = (e.size - 1) * 8 - unused;
    return true;
}

bool BerReader::toObjectIdentifier(const BerElement &e, QList<quint32> *arcs)
{
    arcs->clear();
    quint64 arc = 0;
    int groups = 0;
    for (int i = 0; i < e.size; ++i) {
        arc = (arc << 7) | (e.contents[i] & 0x7F);
        // Five groups carry 35 bits, so the value is checked against 32 bits as well as the group
        // count.
        if (++groups > 5 || arc > 0xFFFFFFFFu)
            return false;
        if (e.contents[i] & 0x80)
            continue;
        if (arcs->isEmpty()) {
            // The first number holds two arcs as 40 * first + second. From 80 upwards the first
            // arc is 2, whose second arc may exceed 39: 40 gives 1, 0 and 120 gives 2, 40.
            const quint32 first = arc < 80 ? quint32(arc / 40) : 2;
            arcs->append(first);
            arcs->append(quint32(arc - 40 * first));
        } else {
            arcs->append(quint32(arc));
        }
        arc = 0;
        groups = 0;
    }
    // A count other than zero means that the data ended inside an arc.
    return groups == 0 && !arcs->isEmpty();
}
