/*
 * Reads the text as a 64-bit number and checks it against the box's range, answering Intermediate
 * rather than Invalid because Qt drops keys that lead to an Invalid text.
 */
#include "blockdialogs/wholenumberspinbox.h"

#include "blockdialogs/fieldcheck.h"
#include "records/wholenumbertext.h"

#include <QLineEdit>

QValidator::State WholeNumberSpinBox::validate(QString &text, int &) const
{
    qint64 value = 0;
    return readWholeNumber(text, &value) && value >= minimum() && value <= maximum()
               ? QValidator::Acceptable
               : QValidator::Intermediate;
}

void WholeNumberSpinBox::fixup(QString &) const
{
}

int WholeNumberSpinBox::valueFromText(const QString &text) const
{
    qint64 value = 0;
    // Clamped before the cast, so the narrowing to int cannot overflow.
    return readWholeNumber(text, &value) ? int(qBound<qint64>(minimum(), value, maximum())) : this->value();
}
