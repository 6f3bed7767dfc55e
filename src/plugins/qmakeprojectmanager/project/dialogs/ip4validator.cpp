#include "project/dialogs/ip4validator.h"

#include "records/ipv4address.h"

IP4Validator::IP4Validator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State IP4Validator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    if (input.isEmpty())
        return Acceptable;
    if (!Ipv4Address::isEntryPrefix(input))
        return Invalid;
    return Ipv4Address::isValid(input) ? Acceptable : Intermediate;
}

void IP4Validator::fixup(QString &input) const
{
    Q_UNUSED(input)
}
