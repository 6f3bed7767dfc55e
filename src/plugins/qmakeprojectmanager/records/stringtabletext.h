#pragma once

#include <QByteArray>
#include <QString>

// A text of the string table as its 64-byte entry of the device image holds it: its
// UTF-8 bytes, with each "HEX{..}" (any letter case) giving the bytes its pairs of
// hexadecimal digits name (a pair that is none gives 0, a lone last digit nothing), and
// a zero byte after it.
namespace StringTableText {

constexpr int EntrySize = 64;
constexpr int MaxTextBytes = EntrySize - 1;

// The text's bytes, however many.
QByteArray bytes(const QString &text);
// Empty when the entry holds the text, else what it takes, in the characters the user
// counts: how many bytes this text needs, which of its characters take more than one,
// and how many of its first characters fit.
QString refusal(const QString &text);

} // namespace StringTableText
