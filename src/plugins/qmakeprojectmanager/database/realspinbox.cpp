#include "database/realspinbox.h"

#include "records/floattext.h"

#include <cmath>
#include <limits>

namespace {
// Every digit a double needs in fixed notation: the box then never rounds a value.
constexpr int AllDecimals = std::numeric_limits<double>::max_exponent10 + std::numeric_limits<double>::digits10;
} // namespace

RealSpinBox::RealSpinBox(QWidget *parent)
    : TypedTextKeeping(parent)
{
    setDecimals(AllDecimals);
    const double largest = double(std::numeric_limits<float>::max());
    setRange(-largest, largest);
}

void RealSpinBox::setStoredValue(float value)
{
    setValue(double(value));
    m_keepsStored = true;
    m_stored = value;
    m_shown = lineEdit()->text();
}

float RealSpinBox::storedValue() const
{
    return m_keepsStored && lineEdit()->text() == m_shown ? m_stored : float(value());
}

QString RealSpinBox::textFromValue(double value) const
{
    // The float nearest the value within the range, so that the box takes its own text.
    float shown = float(value);
    if (double(shown) > maximum())
        shown = std::nextafter(shown, -std::numeric_limits<float>::infinity());
    else if (double(shown) < minimum())
        shown = std::nextafter(shown, std::numeric_limits<float>::infinity());
    return floatText(shown);
}

double RealSpinBox::valueFromText(const QString &text) const
{
    float value = 0;
    return readRealNumber(numberText(text), &value) ? qBound(minimum(), double(value), maximum()) : this->value();
}

QValidator::State RealSpinBox::validate(QString &text, int &) const
{
    float value = 0;
    return readRealNumber(numberText(text), &value) && double(value) >= minimum() && double(value) <= maximum()
               ? QValidator::Acceptable
               : QValidator::Intermediate;
}
