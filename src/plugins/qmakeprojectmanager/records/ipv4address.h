#pragma once

#include <QString>

// Dotted IPv4 addresses: exactly four decimal octets 0-255. Leading zeros read as
// decimal ("010" is ten), never as octal; entry fields refuse them.
namespace Ipv4Address {

// The address with its first octet in the top byte; false (value unchanged) when
// the text is no such address.
bool parse(const QString &text, quint32 *value);
inline bool isValid(const QString &text)
{
    quint32 value = 0;
    return parse(text, &value);
}
QString text(quint32 value);
// What an entry field may hold while typing: one to four dot-separated octets
// 0-255 without leading zeros, any of them still empty.
bool isEntryPrefix(const QString &text);

} // namespace Ipv4Address
