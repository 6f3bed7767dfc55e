#pragma once

#include <QStringList>

class QComboBox;

// The protocol object-type names that the variable-address table offers, in the
// order of the combined object-type positions: Modbus register types, a separator,
// DNP3 object groups, a separator, IEC 60870-5-101/104 type identifications.
QStringList modbusRegisterTypeList();
QStringList dnp3ObjectTypeList();
QStringList iec10xTypeList();

// The name at a combined position; "_________________" at a separator, "UNDEFINED"
// outside the three lists.
QString objectTypeName(int position);
QString objectTypeName(int position, const QStringList &modbus, const QStringList &dnp3, const QStringList &iec);

// Adds the three lists to a combo box with a separator line between them.
void addObjectTypeItems(QComboBox *box);
