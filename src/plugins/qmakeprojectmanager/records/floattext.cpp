/*
 * Converts between 32-bit floats and decimal text so that a finite value written out reads back
 * with the same bits. The writer tests each candidate text with the very reader that parses input,
 * which keeps the two directions in step. The strict field reader checks the syntax first and then
 * uses that reader too.
 */
#include "records/floattext.h"
#include "records/wholenumbertext.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

QString floatText(float value)
{
    // Zero is handled apart so that its sign survives.
    if (value == 0.0f)
        return std::signbit(value) ? QStringLiteral("-0") : QStringLiteral("0");
    for (int digits = 6; digits < 9; ++digits) {
        const QString text = QString::number(double(value), 'g', digits);
        if (sameBits(floatOfText(text), value))
            return text;
    }
    // Nine significant digits tell any two floats apart, so this text needs no test.
    return QString::number(double(value), 'g', 9);
}

float floatOfText(const QString &text, bool *ok)
{
    bool parsed = false;
    const double number = text.toDouble(&parsed);
    const bool finite = std::fabs(number) <= largestFloatText();
    if (ok)
        *ok = parsed && finite;
    // A double beyond the float range must not be cast, so infinity is chosen by sign below.
    if (finite || std::isnan(number))
        return float(number);
    const float infinity = std::numeric_limits<float>::infinity();
    return number < 0 ? -infinity : infinity;
}

bool readRealNumber(const QString &typed, float *value)
{
    const QString text = withoutLineBreaks(typed);
    static const QRegularExpression Decimal(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?\\z"));
    if (!Decimal.match(text).hasMatch())
        return false;
    bool ok = false;
    const float number = floatOfText(text, &ok);
    if (ok)
        *value = number;
    return ok;
}

double largestFloatText()
{
    // Half a step above the largest float is the first number that rounds to infinity.
    static const double largest = std::nextafter(
        double(std::numeric_limits<float>::max()) + std::ldexp(1.0, std::numeric_limits<float>::max_exponent - 25), 0.0);
    return largest;
}
