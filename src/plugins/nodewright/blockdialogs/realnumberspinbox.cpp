#include "blockdialogs/realnumberspinbox.h"

#include "blockdialogs/fieldcheck.h"

#include "records/floattext.h"

#include <QLineEdit>

#include <cmath>
#include <limits>

namespace {
// Enough places that rounding to them keeps every float.
constexpr int FloatDecimals = 60;
} // namespace

RealNumberSpinBox::RealNumberSpinBox(QWidget *parent)
    : TypedTextKeeping(parent)
{
    setDecimals(FloatDecimals);
}

QValidator::State RealNumberSpinBox::validate(QString &text, int &) const
{
    float value = 0;
    return FieldCheck::realNumber(text, &value) && double(value) >= minimum() && double(value) <= maximum()
               ? QValidator::Acceptable
               : QValidator::Intermediate;
}

void RealNumberSpinBox::fixup(QString &) const
{
}

double RealNumberSpinBox::valueFromText(const QString &text) const
{
    float value = 0;
    return FieldCheck::realNumber(text, &value) ? qBound(minimum(), double(value), maximum()) : this->value();
}

QString RealNumberSpinBox::textFromValue(double value) const
{
    // The float nearest the value within the range, so that the box takes its own text.
    float shown = float(value);
    if (double(shown) > maximum())
        shown = std::nextafter(shown, -std::numeric_limits<float>::infinity());
    else if (double(shown) < minimum())
        shown = std::nextafter(shown, std::numeric_limits<float>::infinity());
    return floatText(shown);
}
