#include "database/realspinbox.h"

#include "records/floattext.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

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

bool RealSpinBox::holdsANumber() const
{
    return hasAcceptableInput() || (lineEdit()->text().isEmpty() && !lineEdit()->isModified());
}

QValidator::State RealSpinBox::validate(QString &text, int &) const
{
    bool ok = false;
    const float value = floatOfText(text.trimmed(), &ok);
    return ok && value >= float(minimum()) && value <= float(maximum()) ? QValidator::Acceptable
                                                                        : QValidator::Intermediate;
}

void RealSpinBox::fixup(QString &) const
{
    // What was typed stays.
}

void RealSpinBox::focusOutEvent(QFocusEvent *event)
{
    if (holdsANumber()) {
        QDoubleSpinBox::focusOutEvent(event);
        return;
    }
    QCoreApplication::sendEvent(lineEdit(), event);
    QWidget::focusOutEvent(event);
}

void RealSpinBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !holdsANumber()) {
        // Left to the dialog's default button, whose check refuses the text.
        event->ignore();
        return;
    }
    QDoubleSpinBox::keyPressEvent(event);
}
