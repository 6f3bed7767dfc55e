#pragma once

#include <QString>

// A whole number as every field and cell reads it: an optional minus sign and at most
// 19 decimal digits, nothing else (no plus sign, no blank, no group separator). False,
// and the value untouched, when the text is none or lies beyond 64 bits.
bool readWholeNumber(const QString &text, qint64 *value);
