#pragma once

#include <QtGlobal>

// Engine view of every fbd type: record size and how many inputs the engine
// waits for and how many block numbers (outputs) the type owns.
#pragma pack(push, 1)
struct FbdCommonDef_t
{
    quint16 fbdType;
    quint16 recordSize;
    quint8 inputCount;
    quint8 outputCount;
};
#pragma pack(pop)
static_assert(sizeof(FbdCommonDef_t) == 6, "FbdCommonDef_t entries are 6 bytes");

constexpr int FbdTypeCount = 141;

extern "C" {
extern const FbdCommonDef_t vFbdCommonDefTable[FbdTypeCount];
}
