/*
 * Converts functional constraints between text and number through one table of names.
 */
#include "mmsclient/functionalconstraint.h"

namespace {
// The position is the enum value, so the order must match FunctionalConstraint.
const char *const kNames[] = {"ST", "MX", "SP", "SV", "CF", "DC", "SG", "SE", "SR", "OR",
                              "BL", "EX", "CO", "US", "MS", "RP", "BR", "LG", "GO"};
constexpr int kCount = int(sizeof kNames / sizeof kNames[0]);
}

FunctionalConstraint FunctionalConstraint_fromString(const QString &text)
{
    for (int i = 0; i < kCount; ++i)
        if (text == QLatin1String(kNames[i]))
            return FunctionalConstraint(i);
    return IEC61850_FC_NONE;
}

QString FunctionalConstraint_toString(FunctionalConstraint fc)
{
    // Rejects IEC61850_FC_NONE, which is -1.
    return fc >= 0 && fc < kCount ? QLatin1String(kNames[fc]) : QString();
}
