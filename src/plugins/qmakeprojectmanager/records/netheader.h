/*
 * Fixes the byte layout of the device image's header and of its display line records, together
 * with the marker values and sizes that belong to them. Packing rules out padding, so each field's
 * offset is simply the sum of the sizes before it. The static asserts stop the build when an edit
 * moves a checked field, so room for a new header field has to come out of reserved bytes.
 */
#pragma once

#include <QtGlobal>

// Header of the device image, 184 bytes, little-endian.
#pragma pack(push, 1)
struct pNetHeader_t
{
    quint32 headMagic;          // 0x1F2F3F4F
    quint16 plcCode;            // product code of the main device
    quint16 blockCount;
    quint16 diCount;
    quint16 dqCount;
    quint16 aiCount;
    quint16 aqCount;
    quint16 rqCount;
    quint16 rtdCount;
    // The number in a reserved field's name is its byte offset: 4 + 8 * 2 = 20.
    quint32 reserved20;
    quint32 regMapOffset;
    quint32 iec61850Offset;
    quint32 strTableOffset;
    quint32 ainConfOffset;
    quint32 rtdConfOffset;
    quint32 mqttStart;
    quint32 mqttEnd;
    quint32 dnp3Start;
    quint32 dnp3End;
    quint8 moduleCounters[16];  // expansion-module counters, image bytes 60-75
    quint32 natStart;
    quint32 natEnd;
    quint32 meterStart;
    quint32 meterEnd;
    quint32 iec103Start;
    quint32 iec103End;
    quint32 restStart;
    quint32 restEnd;
    quint8 module2088Count;     // format 18 only
    // Fills up to offset 112, because packing adds no alignment of its own.
    quint8 reserved109[3];
    quint32 timeSyncStart;      // format 18 only
    quint32 timeSyncEnd;
    // Runs from 120 to 180, which leaves the tail marker as the last four of the 184 bytes.
    quint8 reserved120[60];
    quint32 tailMagic;          // 0x5F6F7F8F
};

// One line shown on the device's display, 32 bytes.
struct LineRecord_t
{
    quint32 magic;              // 0x55AA1234
    quint16 blockNo;
    quint16 viewOnly;
    quint16 index;
    quint16 count;
    // Sixteen characters in twenty bytes leave four zeros, so a name of full length is still
    // terminated.
    char name[20];              // first 16 characters in Latin-1, zero-filled
};
#pragma pack(pop)

static_assert(sizeof(pNetHeader_t) == 184, "pNetHeader_t must be 184 bytes");
static_assert(offsetof(pNetHeader_t, moduleCounters) == 60, "module counters at 60");
static_assert(offsetof(pNetHeader_t, natStart) == 76, "natStart at 76");
static_assert(offsetof(pNetHeader_t, module2088Count) == 108, "module2088Count at 108");
static_assert(offsetof(pNetHeader_t, timeSyncStart) == 112, "timeSyncStart at 112");
static_assert(offsetof(pNetHeader_t, tailMagic) == 180, "tailMagic at 180");
static_assert(sizeof(LineRecord_t) == 32, "LineRecord_t must be 32 bytes");

namespace NetImage {
constexpr quint32 HeadMagic = 0x1F2F3F4F;
constexpr quint32 TailMagic = 0x5F6F7F8F;
constexpr quint32 LineMagic = 0x55AA1234;
constexpr quint16 BlockStartMarker = 0x9F9F;
constexpr quint16 BlockEndMarker = 0x9E9E;
// A change to either record's size has to be made here as well as in its assert.
constexpr int HeaderSize = 184;
constexpr int LineRecordSize = 32;
constexpr int LineNameChars = 16;
}
