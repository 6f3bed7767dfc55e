#pragma once

#include <QString>

// What a stored field takes, as its refusal says it: one rule for each kind of field,
// read by the row dialogs, the table cells, the imports and Build alike. Each gives an
// empty text when the value fits, else what the field takes (its caption left to the
// caller).
namespace FieldRule {

// A text kept in a field of `bytes` bytes, one a character (Latin-1).
QString latin1Text(const QString &text, int bytes);
// Bytes written as two hexadecimal digits each, separated by blanks: at most `bytes`.
QString hexBytes(const QString &text, int bytes);
// A number kept in `bits` unsigned bits.
QString unsignedNumber(qint64 value, int bits);
// A whole number of the range.
QString wholeNumber(qint64 value, qint64 least, qint64 most);
// A number kept as a 32-bit float: finite, within its range.
QString singleReal(double value);
// A text kept one byte a character (Latin-1), however long: the characters it holds
// that have no such byte, named.
QString latin1Characters(const QString &text);
// A text kept in a field of `bytes` bytes of UTF-8.
QString utf8Text(const QString &text, int bytes);
// A dotted IPv4 address the device keeps as four bytes, read as every IPv4 field reads
// it (Ipv4Address::wholeValue): empty names no address and is refused.
QString ipv4(const QString &text);

// Whether a block's line label goes into its line record, by the block's choice of
// LCD/web view (shown only, or shown and set): the LCD, the web view and the MQTT line
// labels read it there.
bool labelGoesToLineRecord(int lcdMenuState);
// A line label as its line record keeps it (a field of one byte a character), said
// with what it is for.
QString lineLabel(const QString &text);

} // namespace FieldRule
