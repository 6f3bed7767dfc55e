/*
 * Encodes values as BER elements, each returned as a finished byte array. The typed functions
 * prepare the contents and pass them to element(), which puts the identifier and the length in
 * front. Nested structures are therefore built innermost first, with the result of one call
 * serving as the contents of the next. The encodings match what the BerReader decoders accept.
 */
#include "mmsclient/berwriter.h"

#include <QList>
#include <QtEndian>

#include <cstring>

// Below 128 the length is a single octet. Otherwise the first octet is 0x80 plus the number of
// length octets that follow: 300 gives 82 01 2C.
QByteArray BerWriter::length(int length)
{
    QByteArray out;
    if (length < 0x80) {
        out.append(char(length));
        return out;
    }
    QByteArray digits;
    for (quint32 rest = quint32(length); rest; rest >>= 8)
        digits.prepend(char(rest & 0xFF));
    out.append(char(0x80 | digits.size()));
    out.append(digits);
    return out;
}

QByteArray BerWriter::element(quint8 identifier, const QByteArray &contents)
{
    QByteArray out;
    // Room for one identifier octet and at most five length octets.
    out.reserve(contents.size() + 6);
    out.append(char(identifier));
    out.append(length(contents.size()));
    out.append(contents);
    return out;
}

QByteArray BerWriter::integerContents(qint64 value)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian<qint64>(value, bytes.data());
    // Stopping at 7 keeps one octet for 0 and -1. An octet goes only if the next one still shows
    // the same sign: 127 becomes 7F, but 128 stays 00 80 and -129 stays FF 7F.
    int start = 0;
    // Drop leading octets that only repeat the sign.
    while (start < 7) {
        const quint8 first = quint8(bytes.at(start));
        const quint8 next = quint8(bytes.at(start + 1));
        if ((first == 0x00 && !(next & 0x80)) || (first == 0xFF && (next & 0x80)))
            ++start;
        else
            break;
    }
    return bytes.mid(start);
}

QByteArray BerWriter::integer(quint8 identifier, qint64 value)
{
    return element(identifier, integerContents(value));
}

QByteArray BerWriter::unsignedInteger(quint8 identifier, quint64 value)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian<quint64>(value, bytes.data());
    int start = 0;
    while (start < 7 && bytes.at(start) == 0)
        ++start;
    QByteArray contents = bytes.mid(start);
    // Without the extra zero octet a set top bit would read as a negative number: 128 has to be 00
    // 80. The largest values thus take nine octets.
    if (quint8(contents.at(0)) & 0x80)
        contents.prepend(char(0));
    return element(identifier, contents);
}

QByteArray BerWriter::boolean(quint8 identifier, bool value)
{
    return element(identifier, QByteArray(1, value ? char(0xFF) : char(0)));
}

QByteArray BerWriter::null(quint8 identifier)
{
    return element(identifier, QByteArray());
}

QByteArray BerWriter::string(quint8 identifier, const QByteArray &bytes)
{
    return element(identifier, bytes);
}

QByteArray BerWriter::bitString(quint8 identifier, const QByteArray &bits, int bitCount)
{
    // For 13 bits this gives 2 octets and an unused count of 3. Extra input octets are cut off and
    // missing ones are filled with zeros, so the contents fit bitCount.
    const int bytes = (bitCount + 7) / 8;
    QByteArray contents;
    contents.append(char(bytes * 8 - bitCount));
    contents.append(bits.left(bytes));
    contents.append(QByteArray(bytes - qMin(bytes, bits.size()), char(0)));
    return element(identifier, contents);
}

QByteArray BerWriter::floatingPoint(quint8 identifier, double value, bool doublePrecision)
{
    QByteArray contents;
    if (doublePrecision) {
        contents.append(char(11));
        quint64 raw;
        // The bit pattern is copied, not converted, and then put in big-endian order. As a single,
        // 1.0 becomes 08 3F 80 00 00.
        std::memcpy(&raw, &value, sizeof raw);
        QByteArray bytes(8, Qt::Uninitialized);
        qToBigEndian<quint64>(raw, bytes.data());
        contents.append(bytes);
    } else {
        contents.append(char(8));
        const float single = float(value);
        quint32 raw;
        std::memcpy(&raw, &single, sizeof raw);
        QByteArray bytes(4, Qt::Uninitialized);
        qToBigEndian<quint32>(raw, bytes.data());
        contents.append(bytes);
    }
    return element(identifier, contents);
}

QByteArray BerWriter::objectIdentifier(quint8 identifier, const QList<quint32> &arcs)
{
    QByteArray contents;
    auto appendArc = [&contents](quint32 arc) {
        QByteArray groups;
        // Groups are taken from the low end and put in front. The lowest has its top bit clear to
        // mark the end: 9506 gives CA 22.
        groups.prepend(char(arc & 0x7F));
        for (arc >>= 7; arc; arc >>= 7)
            groups.prepend(char(0x80 | (arc & 0x7F)));
        contents.append(groups);
    };
    if (arcs.size() >= 2)
        appendArc(arcs.at(0) * 40 + arcs.at(1));
    for (int i = 2; i < arcs.size(); ++i)
        appendArc(arcs.at(i));
    return element(identifier, contents);
}
