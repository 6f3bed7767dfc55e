#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Appends the fields of an image section one after another, each at its own width,
// little-endian unless big-endian is asked for.
class SectionWriter
{
public:
    explicit SectionWriter(bool bigEndian = false);

    void setBigEndian(bool bigEndian) { m_bigEndian = bigEndian; }
    bool isBigEndian() const { return m_bigEndian; }

    void appendU8(quint8 value);
    void appendU16(quint16 value);
    void appendU32(quint32 value);
    void appendFloat(float value);
    void appendZeros(int count);
    void appendBytes(const QByteArray &bytes);
    // A dotted IPv4 text as four bytes in text order, read as every IPv4 field reads it
    // (Ipv4Address::fieldValue); 0.0.0.0 for an empty text or one that is no address.
    void appendIpv4Text(const QString &text);

    void reserve(int bytes) { m_data.reserve(bytes); }
    int size() const { return m_data.size(); }
    const QByteArray &data() const { return m_data; }
    QByteArray take();

private:
    QByteArray m_data;
    bool m_bigEndian;
};
