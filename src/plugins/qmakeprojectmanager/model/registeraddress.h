#pragma once

// Modbus register address of a block number and back. Word and logic values take
// one register from 1000 on; float and long values take two from 6000 on.
namespace RegisterAddress {

constexpr int fromBlockNo(int number)
{
    return number < 5000 ? number + 1000 : 2 * number - 4000;
}

// The block number whose value starts at the address, or -1 when no block's
// value starts there (below 1000, or the second register of a two-register value).
constexpr int toBlockNo(int address)
{
    if (address >= 1000 && address < 6000)
        return address - 1000;
    if (address >= 6000 && address % 2 == 0)
        return (address + 4000) / 2;
    return -1;
}

} // namespace RegisterAddress
