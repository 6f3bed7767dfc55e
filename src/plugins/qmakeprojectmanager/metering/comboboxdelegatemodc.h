#pragma once

#include "database/comboboxdelegate.h"

// The texts of the enumerated columns of the meter and OBIS views: 0 the OBIS value
// types, 1 data bits, 2 parity, 3 stop bits, 4 meter ports; any other kind none.
class ComboBoxDelegateModc : public ComboBoxDelegate
{
    Q_OBJECT
public:
    explicit ComboBoxDelegateModc(int kind, QObject *parent = nullptr);

    static QStringList texts(int kind);
};
