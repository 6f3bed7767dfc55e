#include "comm/crc16modbus.h"

#include <array>

namespace {

// The byte-wise form keeps two 256-entry tables, one for each byte of the
// running CRC, generated here from the reflected polynomial.
struct CrcTables
{
    std::array<quint8, 256> hi{};
    std::array<quint8, 256> lo{};
};

constexpr CrcTables makeTables()
{
    CrcTables t;
    for (int i = 0; i < 256; ++i) {
        quint16 crc = static_cast<quint16>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
        t.lo[i] = static_cast<quint8>(crc & 0xFF);
        t.hi[i] = static_cast<quint8>(crc >> 8);
    }
    return t;
}

constexpr CrcTables kTables = makeTables();

} // namespace

u16_t crc16Modbus(const char *data, u16_t length)
{
    quint8 lo = 0xFF;
    quint8 hi = 0xFF;
    for (u16_t i = 0; i < length; ++i) {
        const quint8 index = lo ^ static_cast<quint8>(data[i]);
        lo = hi ^ kTables.lo[index];
        hi = kTables.hi[index];
    }
    return static_cast<u16_t>((hi << 8) | lo);
}
