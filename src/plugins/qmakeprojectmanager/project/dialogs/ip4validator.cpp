/*
 * Hands the decision to Ipv4Address and never answers Invalid, which would make the line edit drop
 * the key; fixup likewise leaves the text unchanged.
 */
#include "project/dialogs/ip4validator.h"

#include "records/ipv4address.h"

IP4Validator::IP4Validator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State IP4Validator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    quint32 address = 0;
    return Ipv4Address::fieldValue(input, &address) ? Acceptable : Intermediate;
}

void IP4Validator::fixup(QString &input) const
{
    Q_UNUSED(input)
}

QString IP4Validator::reason()
{
    return Ipv4Address::fieldRule();
}
