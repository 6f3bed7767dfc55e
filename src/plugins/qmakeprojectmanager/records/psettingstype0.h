#pragma once

// The device's main settings record. The device parameter file (device file 0)
// begins with the same bytes: its first 324 bytes, or 448 for models that carry
// the extended block. All multi-byte fields are little-endian on the wire; this
// is a little-endian build, so the struct is read and written as it lies.

#include <QtGlobal>

#include <cstddef>

#pragma pack(push, 1)
struct pSettingsType0_t
{
    static constexpr quint32 kDefaultConfigPort = 502;
    static constexpr quint32 kDefaultExtendedWord = 0x00070007;
    static constexpr quint32 kEndMarker = 0x98765432;
    static constexpr int kBaseSize = 324;     // bytes of the record in every parameter file
    static constexpr int kExtendedSize = 448; // bytes when the model carries the extended block
    static constexpr quint8 kArchiveFlag = 0x08; // bit of flags06: the device keeps a project archive

    quint32 configPort = kDefaultConfigPort; // 0: TCP configuration port (low 16 bits used)
    quint8 reserved04[2] = {};               // 4
    quint8 flags06 = 0;                      // 6: bit 3 = project archive kept on the device
    quint8 reserved07[5] = {};               // 7
    quint16 dhcpEth0 = 0;                    // 12: DHCP of Ethernet port 0 on when non-zero
    quint16 paramWord14 = 0;                 // 14: copied from GET_PLCPARAMETERS replies
    quint16 reserved16 = 0;                  // 16
    qint16 timeOffsetHours = 0;              // 18
    quint16 reserved20 = 0;                  // 20
    quint16 productCode = 0;                 // 22
    quint8 pcbRevision = 0;                  // 24
    quint8 firmwareMajor = 0;                // 25
    quint8 firmwareMinor = 0;                // 26
    quint8 errorCode = 0;                    // 27
    quint16 gsmSignalQuality = 0;            // 28
    quint16 reserved30 = 0;                  // 30
    quint32 macEth0 = 0;                     // 32: last four bytes of the MAC of port 0
    quint32 serialNumber = 0;                // 36
    quint32 ipEth0 = 0;                      // 40: IPv4 address bytes as they travel
    quint32 netmaskEth0 = 0;                 // 44
    quint32 gatewayEth0 = 0;                 // 48
    quint32 powerResetCount = 0;             // 52
    quint32 deviceClock = 0;                 // 56: seconds since 1970-01-01, device local time
    quint32 usedMemory = 0;                  // 60
    quint32 loginValue = 0;                  // 64: non-zero while password login is enabled
    quint8 reserved68[256] = {};             // 68
    quint8 extended324[36] = {};             // 324
    quint32 extendedWord360 = kDefaultExtendedWord; // 360
    quint32 extendedWord364 = kDefaultExtendedWord; // 364
    quint8 extended368[80] = {};             // 368
    quint32 endMarker = kEndMarker;          // 448
};
#pragma pack(pop)

static_assert(sizeof(pSettingsType0_t) == 452, "pSettingsType0_t must be 452 bytes");
static_assert(offsetof(pSettingsType0_t, flags06) == 6, "layout");
static_assert(offsetof(pSettingsType0_t, dhcpEth0) == 12, "layout");
static_assert(offsetof(pSettingsType0_t, paramWord14) == 14, "layout");
static_assert(offsetof(pSettingsType0_t, timeOffsetHours) == 18, "layout");
static_assert(offsetof(pSettingsType0_t, productCode) == 22, "layout");
static_assert(offsetof(pSettingsType0_t, firmwareMajor) == 25, "layout");
static_assert(offsetof(pSettingsType0_t, errorCode) == 27, "layout");
static_assert(offsetof(pSettingsType0_t, gsmSignalQuality) == 28, "layout");
static_assert(offsetof(pSettingsType0_t, macEth0) == 32, "layout");
static_assert(offsetof(pSettingsType0_t, ipEth0) == 40, "layout");
static_assert(offsetof(pSettingsType0_t, netmaskEth0) == 44, "layout");
static_assert(offsetof(pSettingsType0_t, gatewayEth0) == 48, "layout");
static_assert(offsetof(pSettingsType0_t, deviceClock) == 56, "layout");
static_assert(offsetof(pSettingsType0_t, loginValue) == 64, "layout");
static_assert(offsetof(pSettingsType0_t, reserved68) == 68, "layout");
static_assert(offsetof(pSettingsType0_t, extended324) == 324, "layout");
static_assert(offsetof(pSettingsType0_t, extendedWord360) == 360, "layout");
static_assert(offsetof(pSettingsType0_t, extendedWord364) == 364, "layout");
static_assert(offsetof(pSettingsType0_t, endMarker) == 448, "layout");
