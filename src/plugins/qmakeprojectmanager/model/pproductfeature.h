#pragma once

#include <QtGlobal>

#include <cstddef>

// One model of the device catalogue: a fixed 120-byte little-endian record.
#pragma pack(push, 1)
struct pProductFeature_t
{
    char name[64];            // 0: Latin-1, "\t<model name>\t", NUL-filled
    quint8 family;            // 64: 5 main devices, 2 panel family, 1 extension modules
    quint8 ethernetPorts;     // 65
    quint8 gsmModem;          // 66: flag
    quint8 wifi;              // 67: flag
    quint8 serialPorts;       // 68
    quint8 digitalInputs;     // 69
    quint8 digitalOutputs;    // 70
    quint8 relayOutputs;      // 71
    quint8 analogInputs;      // 72
    quint8 analogOutputs;     // 73
    quint8 rtdInputs;         // 74: for modules also the input family (2 LC, 4/8 TC, 6 RTD)
    quint8 pwmOutputs;        // 75
    quint8 fastCounters;      // 76
    quint8 modbus;            // 77: flag
    quint8 mqtt;              // 78: flag
    quint8 iec104;            // 79: flag
    quint8 dnp3;              // 80: flag
    quint8 iec61850;          // 81: flag
    quint8 featureFlags[17];  // 82
    quint8 lcd;               // 99: flag
    quint32 modelConstant1;   // 100
    quint32 modelConstant2;   // 104
    quint16 tcpSockets1;      // 108
    quint16 tcpSockets2;      // 110
    quint8 valid;             // 112: flag
    quint8 variant;           // 113
    quint8 kind;              // 114: 1/3 CPU; 110, 200, 211, 222 extension families
    quint8 picture;           // 115: ordinal / picture number 0-75
    quint8 capability;        // 116: flag
    quint8 reserved[3];       // 117
};
#pragma pack(pop)

static_assert(sizeof(pProductFeature_t) == 120, "pProductFeature_t is 120 bytes");
static_assert(offsetof(pProductFeature_t, family) == 64, "family at 64");
static_assert(offsetof(pProductFeature_t, digitalInputs) == 69, "DI count at 69");
static_assert(offsetof(pProductFeature_t, fastCounters) == 76, "fast counters at 76");
static_assert(offsetof(pProductFeature_t, iec61850) == 81, "IEC 61850 flag at 81");
static_assert(offsetof(pProductFeature_t, lcd) == 99, "LCD flag at 99");
static_assert(offsetof(pProductFeature_t, modelConstant1) == 100, "constant at 100");
static_assert(offsetof(pProductFeature_t, tcpSockets1) == 108, "TCP sockets at 108");
static_assert(offsetof(pProductFeature_t, tcpSockets2) == 110, "TCP sockets at 110");
static_assert(offsetof(pProductFeature_t, valid) == 112, "valid flag at 112");
static_assert(offsetof(pProductFeature_t, kind) == 114, "kind at 114");
static_assert(offsetof(pProductFeature_t, picture) == 115, "picture at 115");
static_assert(offsetof(pProductFeature_t, capability) == 116, "capability at 116");

// Record of a product code (taken modulo 65536), or null outside the code ranges.
pProductFeature_t *getProductFeature(quint16 code);

// The whole table: 286 records in code order (1-161, 1000-1035, 2001-2089).
namespace ProductTable {
constexpr int kRecordCount = 286;
const pProductFeature_t *records();
}
