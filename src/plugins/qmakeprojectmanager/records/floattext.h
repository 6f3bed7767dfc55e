#pragma once

#include <QString>

// A 32-bit float as decimal text: the shortest general-format text that reads back
// as the same float. A value of six significant digits or fewer is written with six
// ("0.5", "123.457", "1e+06"); others take the seven to nine digits they need, so
// that 1234567 stays "1234567" and 0.123456789 becomes "0.12345679".
QString floatText(float value);

// The float a decimal text reads as, as every reader of these texts takes it: the
// nearest double, then the nearest float. `ok` tells whether the text is a number
// that reads as a finite float; beyond that an infinity of its sign is returned.
float floatOfText(const QString &text, bool *ok = nullptr);

// A real number as every field reads it: decimal digits with an optional point, an
// optional exponent and an optional sign, nothing else (no blank, no group separator;
// a line break pasted with it is no part of it), read as floatOfText reads it. False,
// and the value untouched, when the text is none or lies beyond every float.
bool readRealNumber(const QString &text, float *value);

// The largest number that still reads as a finite float (the largest float's own
// text, 3.4028235e+38, lies below it).
double largestFloatText();
