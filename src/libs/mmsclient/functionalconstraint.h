#pragma once

#include <QString>

// Functional constraints, numbered as the IEC 61850 browser stores them.
enum FunctionalConstraint {
    IEC61850_FC_NONE = -1,
    IEC61850_FC_ST = 0,
    IEC61850_FC_MX = 1,
    IEC61850_FC_SP = 2,
    IEC61850_FC_SV = 3,
    IEC61850_FC_CF = 4,
    IEC61850_FC_DC = 5,
    IEC61850_FC_SG = 6,
    IEC61850_FC_SE = 7,
    IEC61850_FC_SR = 8,
    IEC61850_FC_OR = 9,
    IEC61850_FC_BL = 10,
    IEC61850_FC_EX = 11,
    IEC61850_FC_CO = 12,
    IEC61850_FC_US = 13,
    IEC61850_FC_MS = 14,
    IEC61850_FC_RP = 15,
    IEC61850_FC_BR = 16,
    IEC61850_FC_LG = 17,
    IEC61850_FC_GO = 18
};

// "ST", "MX", ... as their numbers; any other text gives IEC61850_FC_NONE.
FunctionalConstraint FunctionalConstraint_fromString(const QString &text);
// The two letters of a constraint; empty for none.
QString FunctionalConstraint_toString(FunctionalConstraint fc);
