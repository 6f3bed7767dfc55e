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
// A ladder contact or coil: the engine runs it only as the gates it is converted into.
constexpr int FbdContactCoilType = 134;

// Whether the engine loads a record of the type as it stands.
bool fbdTypeLoadable(int type);
// Whether a device runs blocks of the type at all: a loadable type, or a contact or
// coil, which reaches the engine converted. No device set offers any other type.
bool fbdTypeRunnable(int type);

extern "C" {
extern const FbdCommonDef_t vFbdCommonDefTable[FbdTypeCount];
}
