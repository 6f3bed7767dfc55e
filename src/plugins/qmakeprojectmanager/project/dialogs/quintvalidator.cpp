/*
 * Checks the characters first, then the value, so plain digits within the range pass.
 */
#include "project/dialogs/quintvalidator.h"

QUIntValidator::QUIntValidator(quint64 bottom, quint64 top, QObject *parent)
    : QValidator(parent)
    , m_bottom(bottom)
    , m_top(top)
{
}

QValidator::State QUIntValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    if (input.isEmpty())
        return Acceptable;
    // toUInt would also take a leading plus sign or surrounding spaces.
    for (const QChar c : qAsConst(input))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Invalid;
    bool ok = false;
    // 4294967296 no longer fits and clears ok, so it is refused even under a larger m_top.
    const quint64 value = input.toUInt(&ok, 10);
    if (!ok || value < m_bottom || value > m_top)
        return Invalid;
    return Acceptable;
}

void QUIntValidator::setRange(quint64 bottom, quint64 top)
{
    m_bottom = bottom;
    m_top = top;
}
