#include "database/realspinbox.h"

#include "records/floattext.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <limits>

namespace {
// Every digit a double needs in fixed notation: the box then never rounds a value.
constexpr int AllDecimals = std::numeric_limits<double>::max_exponent10 + std::numeric_limits<double>::digits10;
} // namespace

RealSpinBox::RealSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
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
    return floatText(float(value));
}

double RealSpinBox::valueFromText(const QString &text) const
{
    return double(floatOfText(text.trimmed()));
}

QValidator::State RealSpinBox::validate(QString &text, int &) const
{
    const QString typed = text.trimmed();
    bool ok = false;
    const float value = floatOfText(typed, &ok);
    if (ok && value >= float(minimum()) && value <= float(maximum()))
        return QValidator::Acceptable;
    // What a number may start with while it is typed.
    static const QRegularExpression partial(QStringLiteral("^[+-]?(\\d*\\.?\\d*([eE][+-]?\\d*)?)?$"));
    return partial.match(typed).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}
