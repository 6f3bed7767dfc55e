#pragma once

#include <QByteArray>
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

    void reserve(int bytes) { m_data.reserve(bytes); }
    int size() const { return m_data.size(); }
    const QByteArray &data() const { return m_data; }
    QByteArray take();

private:
    QByteArray m_data;
    bool m_bigEndian;
};
