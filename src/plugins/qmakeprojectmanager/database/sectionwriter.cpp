#include "database/sectionwriter.h"

#include "records/ipv4address.h"

#include <cstring>

SectionWriter::SectionWriter(bool bigEndian)
    : m_bigEndian(bigEndian)
{
}

void SectionWriter::appendU8(quint8 value)
{
    m_data.append(char(value));
}

void SectionWriter::appendU16(quint16 value)
{
    if (m_bigEndian) {
        m_data.append(char(value >> 8));
        m_data.append(char(value & 0xFF));
    } else {
        m_data.append(char(value & 0xFF));
        m_data.append(char(value >> 8));
    }
}

void SectionWriter::appendU32(quint32 value)
{
    char bytes[4];
    for (int i = 0; i < 4; ++i) {
        const int shift = m_bigEndian ? (3 - i) * 8 : i * 8;
        bytes[i] = char((value >> shift) & 0xFF);
    }
    m_data.append(bytes, 4);
}

void SectionWriter::appendFloat(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendU32(bits);
}

void SectionWriter::appendZeros(int count)
{
    if (count > 0)
        m_data.append(count, '\0');
}

void SectionWriter::appendBytes(const QByteArray &bytes)
{
    m_data.append(bytes);
}

QByteArray SectionWriter::take()
{
    QByteArray out;
    out.swap(m_data);
    return out;
}

void SectionWriter::appendIpv4Text(const QString &text)
{
    // Read as the field takes it; an empty optional address is 0.0.0.0.
    quint32 address = 0;
    Ipv4Address::fieldValue(text, &address);
    for (int shift = 24; shift >= 0; shift -= 8)
        appendU8(quint8((address >> shift) & 0xFF));
}
