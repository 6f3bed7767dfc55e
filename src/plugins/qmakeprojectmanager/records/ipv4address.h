#pragma once

#include <QString>

// Dotted IPv4 addresses: exactly four decimal octets 0-255. Leading zeros read as
// decimal ("010" is ten), never as octal.
namespace Ipv4Address {

QString text(quint32 value);
// What address an IPv4 field's text holds, whoever reads it (a dialog, a cell, an
// import, Build): blanks and line breaks around it left out, the first octet in the
// top byte; empty is 0.0.0.0, else a whole address. False (value unchanged) for
// anything else, such as an address cut short ("192.168.1", "10..0.1"): every IPv4
// field refuses those.
bool fieldValue(const QString &text, quint32 *value);
// The same for a field that must name an address: an empty field names none (false).
bool wholeValue(const QString &text, quint32 *value);
// An IPv4 field's text as a record keeping text stores it: the address written plainly
// (" 192.168.001.010\n" is "192.168.1.10"), empty for an empty field, and any other
// text unchanged (for the field's check to refuse).
QString fieldText(const QString &text);
// What an IPv4 field takes, as its refusal says it.
QString fieldRule();

} // namespace Ipv4Address
