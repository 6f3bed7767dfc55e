#pragma once

// Engine internals shared by the loader, the scan and the block evaluators.

#include "engine/fbdengine.h"
#include "records/blocklayoutdata.h"
#include "records/fbdcommondef.h"
#include "records/fblock.h"

#include <array>
#include <utility>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace FbdEngine {

// Per-block data the scan needs without touching the record head again.
struct BlockInfo
{
    FBlock_t *rec;
    uint16_t type; // as loaded, which fixed the record's size
    uint16_t blockNo;
    uint8_t inSlots; // input slots of the record (its category's count)
};

// Inputs a scan waits for before it runs a block of the type: 0 for the types
// evaluated at once and for numbers outside the type table.
uint8_t waitedInputs(uint16_t type);

struct AutoTuneState;

using Evaluator = void (*)(FBlock_t *b, int index);

// How a scan runs a step: through its evaluator, or inline from what the plan
// decoded of the record.
enum class StepKind : uint8_t {
    Call,
    // Gate over four bit numbers (NOT and the bit flag: their one input four
    // times) whose result goes to `outByte` under `outMask` and nowhere else;
    // bit p of `truth` is its result when input k is bit k of p.
    BitGate,
};

// One block of a scan's evaluation order, with its dispatch decided. A bit
// gate reads bit `inShift[k]` of byte `inByte[k]` of the bit memory and writes
// its result to byte `outByte` under `outMask` (0: nowhere).
struct ScanStep
{
    FBlock_t *rec;
    union {
        Evaluator evaluate; // Call
        uint16_t inByte[4]; // BitGate
    };
    uint16_t index;
    uint16_t outByte;
    uint8_t inShift[4];
    uint8_t outMask;
    StepKind kind;
    uint16_t truth;
};

// What a scan does, worked out from the record bytes it depends on. `shadow`
// keeps the record area as it was then, `mask` flags the bytes that count; a
// scan that finds one of them changed works the plan out again.
struct ScanPlan
{
    std::vector<ScanStep> steps;
    const uint8_t *records = nullptr;
    std::vector<uint8_t> shadow;
    std::vector<uint8_t> mask;
    std::array<uint8_t, 4> mapTail{}; // the evaluated-map bytes a scan leaves
    // The evaluated map after the scan. The evaluators never read the map, so a
    // scan writes it once, at its end.
    std::array<uint8_t, FbdEvaluatedMapSize> map{};
    std::vector<uint8_t> done;        // scratch while planning: block evaluated
    std::vector<uint8_t> waits;       // the inputs each block waits for, by its type now
    uint16_t blockCount = 0;
    uint16_t blocksLeft = 0;
    uint16_t errorBlock = 0;
    int16_t result = 0;
};

// Everything a loaded network owns. Built aside during a load and swapped in only
// when the whole image loaded, so a failed load never leaves a half-built network.
struct Network
{
    std::unique_ptr<uint8_t[]> heap;
    uint32_t heapSize = 0;
    uint32_t heapUsed = 0;
    std::vector<FBlock_t *> blocks;
    std::vector<BlockInfo> info;
    // Side table of host pointers, one per block: a table's buffer, the table linked
    // to a table operation, the block linked to a Modbus table, a PID's auto-tune
    // state. The 32-bit record fields hold only a handle (block index + 1).
    std::vector<void *> aux;
    std::vector<std::unique_ptr<uint8_t[]>> tableBuffers;
    std::vector<std::unique_ptr<AutoTuneState>> autoTune;
    ScanPlan plan;
};

Network &network();

// Works out the scan plan of a loaded network.
void planScan(Network &net);

// Byte offset of a named field in the record of an fbd type, taken from the record
// layouts. Use it to initialise a constexpr: a name the layout lacks does not compile.
constexpr int typeField(int fbdType, const char *name)
{
    return BlockLayoutData::fieldOffset(BlockLayoutData::typeCategory[fbdType], name);
}

// Record size of an fbd type's category, for static_asserts on offsets that the
// layouts do not name.
constexpr int typeRecordSize(int fbdType)
{
    return BlockLayoutData::recordSize(BlockLayoutData::typeCategory[fbdType]);
}

// Fields that more than one part of the engine reads.
constexpr int kTableSize = typeField(37, "size");
constexpr int kTableBuffer = typeField(37, "tableBuffer");
constexpr int kMacroAddress = typeField(100, "MacroAddress");
constexpr int kMacroSize = typeField(100, "MacroSize");
// An aging manager's member list fills the rest of its record, 4 bytes a member.
constexpr int kAgingMemberList = typeField(113, "memberList");
constexpr int kAgingMaxMembers = (typeRecordSize(113) - kAgingMemberList) / 4;

namespace detail {
template <std::size_t... T>
constexpr std::array<uint8_t, FbdTypeCount> inputSlotTable(std::index_sequence<T...>)
{
    return {{uint8_t(BlockLayoutData::inputSlotsOfType(int(T)))...}};
}
template <std::size_t... T>
constexpr std::array<uint8_t, FbdTypeCount> outputSlotTable(std::index_sequence<T...>)
{
    return {{uint8_t(BlockLayoutData::outputSlotsOfType(int(T)))...}};
}
// Slot counts of every fbd type's category, worked out at compile time.
inline constexpr std::array<uint8_t, FbdTypeCount> kInputSlots = inputSlotTable(std::make_index_sequence<FbdTypeCount>());
inline constexpr std::array<uint8_t, FbdTypeCount> kOutputSlots = outputSlotTable(std::make_index_sequence<FbdTypeCount>());
} // namespace detail

// Category input/output slot counts of an fbd type (where its output slots start).
inline uint8_t typeInputSlots(uint16_t type) { return type < FbdTypeCount ? detail::kInputSlots[type] : 0; }
inline uint8_t typeOutputSlots(uint16_t type) { return type < FbdTypeCount ? detail::kOutputSlots[type] : 0; }

inline const FbdCommonDef_t &typeDef(uint16_t type) { return vFbdCommonDefTable[type]; }

// Record field access.
inline uint16_t inSlot(const FBlock_t *b, int slot) { return FBlockField::readU16(b, FBlockSlotsOffset + 2 * (slot - 1)); }
inline int outSlotOffset(const FBlock_t *b, int slot) { return FBlockSlotsOffset + 2 * (typeInputSlots(b->fbdType) + slot - 1); }
inline uint16_t outSlot(const FBlock_t *b, int slot) { return FBlockField::readU16(b, outSlotOffset(b, slot)); }
inline void setOutSlot(FBlock_t *b, int slot, uint16_t v) { FBlockField::writeU16(b, outSlotOffset(b, slot), v); }
inline bool optionBit(const FBlock_t *b, int bit) { return ((FBlockField::readU16(b, FBlockOptionsOffset) >> bit) & 1u) != 0; }
inline void setOptionBit(FBlock_t *b, int bit, bool on)
{
    uint16_t o = FBlockField::readU16(b, FBlockOptionsOffset);
    o = on ? uint16_t(o | (1u << bit)) : uint16_t(o & ~(1u << bit));
    FBlockField::writeU16(b, FBlockOptionsOffset, o);
}
inline bool connected(uint16_t slotValue) { return slotValue != FBlockUnconnected; }

using FBlockField::readF32;
using FBlockField::readI32;
using FBlockField::readU16;
using FBlockField::readU32;
using FBlockField::readU8;
using FBlockField::writeF32;
using FBlockField::writeI32;
using FBlockField::writeU16;
using FBlockField::writeU32;
using FBlockField::writeU8;

// Float to integer conversions that never overflow (NaN gives 0).
inline int64_t truncToI64(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 9.2e18f)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9.2e18f)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}
inline int32_t truncToI32(float v)
{
    const int64_t t = truncToI64(v);
    if (t > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (t < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}
inline uint16_t truncToU16(float v) { return static_cast<uint16_t>(truncToI64(v)); }

// Value memory reads by block number, converted to the wanted kind.
inline uint8_t readBit(uint16_t n)
{
    if (n < FbdFirstWord)
        return (vFBDMemmoryBits[n >> 3] >> (n & 7)) & 1u;
    if (n < FbdFirstFloat)
        return vFBDMemmoryWords[n - FbdFirstWord] != 0;
    if (n < FbdFirstLong)
        return vFBDMemmoryFloats[n - FbdFirstFloat] != 0.0f;
    if (n <= FbdLastValue)
        return vFBDMemmoryLongs[n - FbdFirstLong] != 0;
    return n == FBlockConstantOne ? 1 : 0;
}
inline uint16_t readWord(uint16_t n)
{
    if (n < FbdFirstWord)
        return (vFBDMemmoryBits[n >> 3] >> (n & 7)) & 1u;
    if (n < FbdFirstFloat)
        return vFBDMemmoryWords[n - FbdFirstWord];
    if (n < FbdFirstLong)
        return truncToU16(vFBDMemmoryFloats[n - FbdFirstFloat]);
    if (n <= FbdLastValue)
        return static_cast<uint16_t>(vFBDMemmoryLongs[n - FbdFirstLong]);
    return n == FBlockConstantOne ? 1 : 0;
}
inline float readFloat(uint16_t n)
{
    if (n < FbdFirstWord)
        return float((vFBDMemmoryBits[n >> 3] >> (n & 7)) & 1u);
    if (n < FbdFirstFloat)
        return float(vFBDMemmoryWords[n - FbdFirstWord]);
    if (n < FbdFirstLong)
        return vFBDMemmoryFloats[n - FbdFirstFloat];
    if (n <= FbdLastValue)
        return float(vFBDMemmoryLongs[n - FbdFirstLong]);
    return n == FBlockConstantOne ? 1.0f : 0.0f;
}
inline int32_t readLong(uint16_t n)
{
    if (n < FbdFirstWord)
        return (vFBDMemmoryBits[n >> 3] >> (n & 7)) & 1u;
    if (n < FbdFirstFloat)
        return vFBDMemmoryWords[n - FbdFirstWord];
    if (n < FbdFirstLong)
        return truncToI32(vFBDMemmoryFloats[n - FbdFirstFloat]);
    if (n <= FbdLastValue)
        return vFBDMemmoryLongs[n - FbdFirstLong];
    return n == FBlockConstantOne ? 1 : 0;
}

// Typed writes: numbers outside the kind's range are ignored.
inline void writeBit(uint16_t n, bool v)
{
    if (n < FbdFirstWord) {
        // Without a branch on the value, which a scan cannot predict.
        const unsigned bit = 1u << (n & 7);
        uint8_t &byte = vFBDMemmoryBits[n >> 3];
        byte = uint8_t((byte & ~bit) | ((0u - unsigned(v)) & bit));
    }
}
inline void writeWord(uint16_t n, uint16_t v)
{
    if (n >= FbdFirstWord && n < FbdFirstFloat)
        vFBDMemmoryWords[n - FbdFirstWord] = v;
}
inline void writeFloat(uint16_t n, float v)
{
    if (n >= FbdFirstFloat && n < FbdFirstLong)
        vFBDMemmoryFloats[n - FbdFirstFloat] = v;
}
inline void writeLong(uint16_t n, int32_t v)
{
    if (n >= FbdFirstLong && n <= FbdLastValue)
        vFBDMemmoryLongs[n - FbdFirstLong] = v;
}
// Writes by the range of the block number (fbd_update_blockvalue rules).
void writeByRange(uint16_t n, float v);
// Reads in the value type of the block number, widened to double without loss.
double readExact(uint16_t n);
// Writes a double in the value type of the block number.
void writeExact(uint16_t n, double v);

// Evaluated-map bits, in the live map or in a copy.
inline void markIn(uint8_t *map, uint16_t n)
{
    if (n <= FbdLastMarkable)
        map[n >> 3] |= uint8_t(1u << (n & 7));
}
inline bool isMarkedIn(const uint8_t *map, uint16_t n)
{
    return n <= FbdLastMarkable && ((map[n >> 3] >> (n & 7)) & 1u);
}
inline void markEvaluated(uint16_t n) { markIn(vFBDEvaluatedMap, n); }

// Enable edge: with option bit 14 the block runs once per rising edge of `enable`
// (option bit 8 remembers the level). Without bit 14 it always runs.
inline bool enableEdge(FBlock_t *b, uint16_t enableSlot)
{
    if (!optionBit(b, FBlockOptRisingEdge))
        return true;
    const bool level = readBit(enableSlot) != 0;
    if (!level) {
        setOptionBit(b, FBlockOptEnableLevel, false);
        return false;
    }
    if (optionBit(b, FBlockOptEnableLevel))
        return false;
    setOptionBit(b, FBlockOptEnableLevel, true);
    return true;
}

// Console trace of the engine (printf-style); a test can capture it.
void trace(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Block families. `index` is the block's position in the table.
void execBasicGate(FBlock_t *b);
// The evaluator of a logic gate of type 1-6 (it ignores the index); given the
// record, one for the numbers its inputs hold now.
Evaluator logicGateEvaluator(uint16_t type);
Evaluator logicGateEvaluator(const FBlock_t *b);
// Bit k of a logic gate's truth entry is its result when k = any input on | all
// connected on << 1 | odd count on << 2.
uint8_t logicGateTruth(uint16_t type);
// Evaluators with the fbd type fixed, by family; null for other types.
Evaluator logicFamilyEvaluator(uint16_t type);
Evaluator timerFamilyEvaluator(uint16_t type);
Evaluator mathFamilyEvaluator(uint16_t type);
void execLadderOr(FBlock_t *b);
void execBitMerge(FBlock_t *b);
void execFlag(FBlock_t *b);
void execRegister(FBlock_t *b);

void execTimer(FBlock_t *b);
void execCounter(FBlock_t *b);
void execOnOffController(FBlock_t *b);
void execRunTime(FBlock_t *b);
void execSystemBlock(FBlock_t *b);
void execSystemHhmm(FBlock_t *b);
void execSaveTime(FBlock_t *b);
void execFirstScan(FBlock_t *b);

void execIntMath(FBlock_t *b);
// For word and long math, word and long comparators and analog math: the
// evaluator for the operation or mode the record holds now, and the offset of
// that setting (-1 for other types).
Evaluator settingEvaluator(const FBlock_t *b);
int settingOffset(uint16_t type);
void execComparator(FBlock_t *b);
void execAnalog(FBlock_t *b);
void execRamp(FBlock_t *b);
void execMultiplexer(FBlock_t *b);
void execPointCalibrator(FBlock_t *b);
void execChangeDetector(FBlock_t *b);

void execPid(FBlock_t *b, int index);
void loadPid(FBlock_t *b);
void execTable(FBlock_t *b, int index);
void execTableOperation(FBlock_t *b, int index);
void execMacro(FBlock_t *b);

void execPhysicalIo(FBlock_t *b);
void execLockedIo(FBlock_t *b);
void execFloatingMotor(FBlock_t *b);
void execAgingManager(FBlock_t *b, int index);
void execAgingMember(FBlock_t *b);
void execPacketParser(FBlock_t *b);
void execTxPacket(FBlock_t *b);

inline bool isTableType(uint16_t t) { return t == 37 || t == 38 || t == 96 || t == 97; }
inline bool isTableOperationType(uint16_t t) { return t == 39 || t == 60 || t == 98 || t == 99; }

} // namespace FbdEngine
