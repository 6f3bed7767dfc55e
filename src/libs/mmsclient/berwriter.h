#pragma once

#include <QByteArray>

// Encodes ASN.1 BER elements (definite lengths only). Every function returns one
// whole element: identifier, length and contents; constructed elements take their
// already encoded contents.
class BerWriter
{
public:
    static QByteArray length(int length);
    // An element with a one-byte identifier (tag numbers below 31).
    static QByteArray element(quint8 identifier, const QByteArray &contents);

    // INTEGER contents in the fewest two's-complement octets.
    static QByteArray integerContents(qint64 value);
    static QByteArray integer(quint8 identifier, qint64 value);
    // A non-negative integer up to 64 bits (a leading zero octet where needed).
    static QByteArray unsignedInteger(quint8 identifier, quint64 value);
    static QByteArray boolean(quint8 identifier, bool value);
    static QByteArray null(quint8 identifier);
    static QByteArray string(quint8 identifier, const QByteArray &bytes);
    // BIT STRING: the unused-bit count, then the bits, first bit in the top bit.
    static QByteArray bitString(quint8 identifier, const QByteArray &bits, int bitCount);
    // MMS FloatingPoint: exponent width, then the IEEE value (width 8: 4 bytes,
    // width 11: 8 bytes).
    static QByteArray floatingPoint(quint8 identifier, double value, bool doublePrecision);
    // OBJECT IDENTIFIER from its arcs (at least two).
    static QByteArray objectIdentifier(quint8 identifier, const QList<quint32> &arcs);
};
