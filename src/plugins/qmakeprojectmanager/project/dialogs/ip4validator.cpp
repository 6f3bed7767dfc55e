#include "project/dialogs/ip4validator.h"

#include <QStringList>

IP4Validator::IP4Validator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State IP4Validator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    if (input.isEmpty())
        return Acceptable;
    const QStringList parts = input.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return Invalid;
    bool incomplete = parts.size() < 4;
    for (const QString &part : parts) {
        if (part.isEmpty()) {
            incomplete = true;
            continue;
        }
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        if (part.size() > 3 || part.toInt() > 255)
            return Invalid;
    }
    return incomplete ? Intermediate : Acceptable;
}

void IP4Validator::fixup(QString &input) const
{
    Q_UNUSED(input)
}
