/*
 * Paints eight bullets for non-empty text, hiding its length too.
 */
#include "meteringpanels/fielddelegates.h"

QString MaskedTextDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return value.toString().isEmpty() ? QString() : QString(8, QChar(0x2022));
}
