#pragma once

#include "comm/commtypes.h"

// CRC-16/MODBUS (reflected polynomial 0xA001, initial value 0xFFFF, no final XOR).
// "123456789" gives 0x4B37; an empty input gives 0xFFFF.
u16_t crc16Modbus(const char *data, u16_t length);
