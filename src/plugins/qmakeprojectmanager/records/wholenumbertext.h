#pragma once

#include <QString>

// A whole number as every field and cell reads it: an optional minus sign and at most
// 19 decimal digits, nothing else (no plus sign, no blank, no group separator); a line
// break pasted with it ("1234\n") is no part of it. False, and the value untouched,
// when the text is none or lies beyond 64 bits.
bool readWholeNumber(const QString &text, qint64 *value);

// The text without the line breaks a paste brings around it.
QString withoutLineBreaks(const QString &text);

// What in a text that is no number keeps it from being one, as a refusal says it (a
// group separator, a blank, a plus sign), for a whole number or, with `whole` false,
// a real one; empty when it is none of those.
QString numberTextFault(const QString &text, bool whole = true);
