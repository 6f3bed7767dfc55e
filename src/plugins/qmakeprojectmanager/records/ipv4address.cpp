/*
 * Converts IPv4 addresses between dotted text and a 32-bit value with the first octet in the top
 * byte. Both readers trim the text and share one strict parser; they differ only in whether an
 * empty field counts as zero or is refused.
 */
#include "records/ipv4address.h"

#include <QCoreApplication>
#include <QStringList>

namespace Ipv4Address {

namespace {
// A decimal octet of one to three digits; -1 when it is none.
int octet(const QString &part)
{
    // Three digits at most keep the sum at 999 or below, so the range test can wait until the end.
    if (part.isEmpty() || part.size() > 3)
        return -1;
    int value = 0;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value <= 255 ? value : -1;
}

// Four dotted octets, nothing around them.
bool parse(const QString &text, quint32 *value)
{
    // Empty parts are kept by the split, so "10..0.1" has four parts and fails on the empty one.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 address = 0;
    for (const QString &part : parts) {
        const int byte = octet(part);
        if (byte < 0)
            return false;
        address = (address << 8) | quint32(byte);
    }
    *value = address;
    return true;
}
} // namespace

QString text(quint32 value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value >> 24)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

bool fieldValue(const QString &text, quint32 *value)
{
    if (text.trimmed().isEmpty()) {
        *value = 0;
        return true;
    }
    return wholeValue(text, value);
}

bool wholeValue(const QString &text, quint32 *value)
{
    // Blanks and a line break around a pasted address are no part of it.
    const QString address = text.trimmed();
    return !address.isEmpty() && parse(address, value);
}

QString fieldText(const QString &text)
{
    quint32 value = 0;
    if (!fieldValue(text, &value))
        return text;
    return text.trimmed().isEmpty() ? QString() : Ipv4Address::text(value);
}

QString fieldRule()
{
    return QCoreApplication::translate("Ipv4Address",
                                       "Enter an IPv4 address such as 192.168.1.10, or leave the field empty.");
}

} // namespace Ipv4Address
