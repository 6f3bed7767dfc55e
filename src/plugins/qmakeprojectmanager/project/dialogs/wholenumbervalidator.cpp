/*
 * Rates a typed text Acceptable inside the range and Intermediate otherwise; it never answers
 * Invalid.
 */
#include "project/dialogs/wholenumbervalidator.h"

#include "records/wholenumbertext.h"

QValidator::State WholeNumberValidator::validate(QString &text, int &) const
{
    qint64 value = 0;
    return readWholeNumber(text, &value) && value >= bottom() && value <= top() ? Acceptable : Intermediate;
}

void WholeNumberValidator::fixup(QString &) const
{
}
