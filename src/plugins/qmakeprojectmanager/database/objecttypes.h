#pragma once

#include <QString>

// Conversions between a protocol's own object type id and the combined object-type
// index that the variable-address model shows (0-16 Modbus, 18-27 DNP3, 29-74
// IEC 60870-5-101/104, 76-92 IEC 60870-5-103; 17, 28 and 75 are separators).
int objectTypeToIndex(int protocolType, int objectTypeId);
int indexToObjectType(int index);
// Mnemonic of an IEC 60870-5-101/104 type identification ("M_SP_NA_1" for 1); empty
// for an id the standard does not define in this set.
QString iecTypeIdName(int typeId);
// Name of a DNP3 object group ("DNP_OBJTYPE_CONTROLRELAY" for 12); empty when unknown.
QString dnp3GroupName(int group);
