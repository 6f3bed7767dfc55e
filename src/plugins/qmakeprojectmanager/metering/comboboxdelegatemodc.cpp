/*
 * Supplies fixed lists of choices, picked by a kind number, to the combo box delegate it extends.
 */
#include "metering/comboboxdelegatemodc.h"

// texts runs before the base class is constructed, which is possible because it is static and
// touches no member.
ComboBoxDelegateModc::ComboBoxDelegateModc(int kind, QObject *parent)
    : ComboBoxDelegate(kind, texts(kind), parent)
{
}

QStringList ComboBoxDelegateModc::texts(int kind)
{
    switch (kind) {
    case 0:
        return {"NONE", "DECIMAL", "TIME", "DATE", "FLOAT", "DATETIME", "TARIF", "DATEWINDOW", "TIME_SSMMH",
                "DATE_YYMMDD", "DATETIME2", "DOUBLE", "DATE_DD.MM.YY", "TIME_hh:mm:ss:sss"};
    case 1:
        return {"5 bit", "6 bit", "7 bit", "8 bit"};
    case 2:
        return {tr("Even"), tr("Odd"), tr("None")};
    case 3:
        return {"1 Stop Bit", "2 Stop Bit"};
    case 4:
        return {"Port1 RS485 or RS232", "Port2 RS232 or RS485", "Port3 Internal", "Ethernet"};
    default:
        return {};
    }
}
