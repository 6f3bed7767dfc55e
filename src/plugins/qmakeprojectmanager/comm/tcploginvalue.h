#pragma once

#include <QtGlobal>

// The value a TCP login sends: (password + record login value + addend) mod 2^32,
// XOR-ed with a mask. The device expects this pair; both are settings
// ("DeviceLogin/TcpAddend", "DeviceLogin/TcpXorMask") whose defaults match it.
// Neither the password nor the result is ever logged.
class TcpLoginValue
{
public:
    static constexpr quint32 kDefaultAddend = 0x5A17C3E9u;
    static constexpr quint32 kDefaultXorMask = 0xC0DE1A55u;

    static quint32 compute(quint32 password, quint32 recordLoginValue);
    static quint32 compute(quint32 password, quint32 recordLoginValue, quint32 addend, quint32 xorMask);
    static quint32 addend();
    static quint32 xorMask();

private:
    TcpLoginValue() = delete;
};
