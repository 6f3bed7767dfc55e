/*
 * Accepts only whole numbers inside the box's range and lets other text stand.
 */
#include "database/wholespinbox.h"

#include "records/wholenumbertext.h"

QValidator::State WholeSpinBox::validate(QString &text, int &) const
{
    // Intermediate, not Invalid: a spin box drops a keystroke that makes its text Invalid, and
    // here each one must stay.
    qint64 value = 0;
    return readWholeNumber(numberText(text), &value) && value >= minimum() && value <= maximum()
               ? QValidator::Acceptable
               : QValidator::Intermediate;
}

int WholeSpinBox::valueFromText(const QString &text) const
{
    qint64 value = 0;
    return readWholeNumber(numberText(text), &value) ? int(qBound<qint64>(minimum(), value, maximum()))
                                                     : this->value();
}

QString WholeSpinBox::textFromValue(int value) const
{
    return QString::number(value);
}
