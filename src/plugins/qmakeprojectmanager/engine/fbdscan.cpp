// One scan over the loaded network and the dispatch of a block to its evaluator.

#include "engine/fbdinternal.h"

#include <algorithm>

namespace FbdEngine {

namespace {

// Bytes of the evaluated map a scan clears; the marks above stay from scan to scan.
constexpr int kClearedMapBytes = 796;

template <void (*Evaluate)(FBlock_t *)>
void ignoringIndex(FBlock_t *b, int)
{
    Evaluate(b);
}

void evaluateNothing(FBlock_t *, int) {}

// The evaluator of an fbd type; null for the types the loader refuses, which
// are never marked. Types without an evaluator only mark their outputs.
Evaluator evaluatorOf(uint16_t type)
{
    if (const Evaluator typed = logicFamilyEvaluator(type))
        return typed;
    if (const Evaluator typed = timerFamilyEvaluator(type))
        return typed;
    if (const Evaluator typed = mathFamilyEvaluator(type))
        return typed;
    switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 6:
        return logicGateEvaluator(type);
    case 0: case 7: case 8: case 43: case 61: case 105:
        return ignoringIndex<execBasicGate>;
    case 11: case 94: case 42: case 68:
        return ignoringIndex<execRegister>;
    case 57: case 58: case 59: case 106:
        return ignoringIndex<execFlag>;
    case 133:
        return ignoringIndex<execLadderOr>;
    case 17: case 18: case 19: case 20: case 21: case 22:
        return ignoringIndex<execTimer>;
    case 23: case 129:
        return ignoringIndex<execCounter>;
    case 52:
        return ignoringIndex<execOnOffController>;
    case 79:
        return ignoringIndex<execRunTime>;
    case 80:
        return ignoringIndex<execFirstScan>;
    case 82: case 83: case 85: case 86: case 87: case 88: case 89: case 112:
        return ignoringIndex<execSystemBlock>;
    case 84:
        return ignoringIndex<execSystemHhmm>;
    case 90:
        return ignoringIndex<execSaveTime>;
    case 16: case 70:
        return ignoringIndex<execComparator>;
    case 51: case 69:
        return ignoringIndex<execIntMath>;
    case 24: case 25: case 26: case 27:
        return ignoringIndex<execAnalog>;
    case 36:
        return ignoringIndex<execRamp>;
    case 55: case 91: case 92: case 93:
        return ignoringIndex<execMultiplexer>;
    case 62:
        return ignoringIndex<execBitMerge>;
    case 102:
        return ignoringIndex<execPointCalibrator>;
    case 130:
        return ignoringIndex<execChangeDetector>;
    case 35:
        return execPid;
    case 37: case 38: case 96: case 97:
        return execTable;
    case 39: case 60: case 98: case 99:
        return execTableOperation;
    case 100:
        return ignoringIndex<execMacro>;
    case 28: case 29: case 30: case 31: case 32:
        return ignoringIndex<execPhysicalIo>;
    case 118: case 119: case 121: case 122: case 123:
        return ignoringIndex<execLockedIo>;
    case 108:
        return ignoringIndex<execPacketParser>;
    case 109:
        return ignoringIndex<execTxPacket>;
    case 113:
        return execAgingManager;
    case 114:
        return ignoringIndex<execAgingMember>;
    case 77:
        return ignoringIndex<execFloatingMotor>;
    case 40: case 41: case 44: case 56: case 134:
        return nullptr;
    default:
        // Blocks served by the device only: their outputs keep what the simulator writes.
        return evaluateNothing;
    }
}

// The evaluator a plan runs: where the plan watches the inputs the choice
// depends on, one specialised for what they hold now.
Evaluator plannedEvaluatorOf(const FBlock_t *b)
{
    const uint16_t type = b->fbdType;
    if (type >= 1 && type <= 6)
        return logicGateEvaluator(b);
    if (settingOffset(type) >= 0 && settingOffset(type) + 2 <= typeDef(type).recordSize)
        return settingEvaluator(b);
    return evaluatorOf(type);
}

// A bit flag between bit numbers runs inline as a gate that is on when its
// four inputs (its one input four times) are.
ScanStep flagStep(ScanStep step, const FBlock_t *b)
{
    const uint16_t type = b->fbdType;
    if (typeInputSlots(type) < 1 || outSlotOffset(b, 1) + 2 > typeDef(type).recordSize)
        return step;
    const uint16_t in = inSlot(b, 1);
    const uint16_t out = outSlot(b, 1);
    if (in < FbdFirstWord && out < FbdFirstWord) {
        const uint16_t inByte[4] = {uint16_t(in >> 3), uint16_t(in >> 3), uint16_t(in >> 3), uint16_t(in >> 3)};
        std::memcpy(step.inByte, inByte, sizeof inByte);
        std::memset(step.inShift, in & 7, sizeof step.inShift);
        step.truth = 1u << 15;
        step.outByte = uint16_t(out >> 3);
        step.outMask = uint8_t(1u << (out & 7));
        step.kind = StepKind::BitGate;
    }
    return step;
}

// A custom gate over four bit numbers: its truth table is its output slot 2.
ScanStep customGateStep(ScanStep step, const FBlock_t *b)
{
    const uint16_t type = b->fbdType;
    if (typeDef(type).inputCount != 4 || typeInputSlots(type) < 4 || outSlotOffset(b, 2) + 2 > typeDef(type).recordSize)
        return step;
    uint16_t inByte[4];
    for (int s = 0; s < 4; ++s) {
        const uint16_t in = inSlot(b, s + 1);
        if (in >= FbdFirstWord)
            return step;
        inByte[s] = uint16_t(in >> 3);
        step.inShift[s] = uint8_t(in & 7);
    }
    const uint16_t out = outSlot(b, 1);
    if (out != b->blockNo && b->blockNo < FbdFirstWord)
        return step;
    std::memcpy(step.inByte, inByte, sizeof inByte);
    step.truth = outSlot(b, 2);
    if (out < FbdFirstWord) {
        step.outByte = uint16_t(out >> 3);
        step.outMask = uint8_t(1u << (out & 7));
    }
    step.kind = StepKind::BitGate;
    return step;
}

// A step of the plan: a logic gate over bit numbers whose result lands only at
// its output slot 1 (its own number, or no number to copy it to) runs inline
// where the plan may decode the record.
ScanStep makeStep(FBlock_t *b, Evaluator evaluate, int index, bool decode)
{
    ScanStep step{};
    step.rec = b;
    step.evaluate = evaluate;
    step.index = uint16_t(index);
    step.kind = StepKind::Call;
    if (!decode)
        return step;
    const uint16_t type = b->fbdType;
    if (type == 57)
        return flagStep(step, b);
    if (type == 105)
        return customGateStep(step, b);
    if (type < 1 || type > 6)
        return step;
    const int n = typeDef(type).inputCount;
    if ((n != 1 && n != 4) || n > typeInputSlots(type) || outSlotOffset(b, 1) + 2 > typeDef(type).recordSize)
        return step;
    for (int s = 1; s <= n; ++s) {
        if (inSlot(b, s) >= FbdFirstWord)
            return step;
    }
    const uint16_t out = outSlot(b, 1);
    if (out != b->blockNo && b->blockNo < FbdFirstWord)
        return step;
    uint16_t inByte[4];
    for (int s = 0; s < 4; ++s) {
        const uint16_t in = inSlot(b, n == 1 ? 1 : s + 1);
        inByte[s] = uint16_t(in >> 3);
        step.inShift[s] = uint8_t(in & 7);
    }
    std::memcpy(step.inByte, inByte, sizeof inByte);
    step.kind = StepKind::BitGate;
    // With four inputs, all connected, the result depends on the count on only.
    const uint8_t truth = logicGateTruth(type);
    for (unsigned p = 0; p < 16; ++p) {
        const unsigned on = unsigned(__builtin_popcount(p));
        const unsigned k = unsigned(on != 0) | unsigned(on == 4) << 1 | (on & 1u) << 2;
        step.truth = uint16_t(step.truth | ((truth >> k) & 1u) << p);
    }
    if (out < FbdFirstWord) {
        step.outByte = uint16_t(out >> 3);
        step.outMask = uint8_t(1u << (out & 7));
    }
    return step;
}

inline void runBitGate(const ScanStep &step)
{
    uint8_t *bits = vFBDMemmoryBits;
    const unsigned p = ((bits[step.inByte[0]] >> step.inShift[0]) & 1u) | ((bits[step.inByte[1]] >> step.inShift[1]) & 1u) << 1
        | ((bits[step.inByte[2]] >> step.inShift[2]) & 1u) << 2 | ((bits[step.inByte[3]] >> step.inShift[3]) & 1u) << 3;
    const unsigned v = (step.truth >> p) & 1u;
    uint8_t &byte = bits[step.outByte];
    byte = uint8_t((byte & ~step.outMask) | ((0u - v) & step.outMask));
}

// The last of the output slots 2, 3, ... a type marks besides its own number
// (below 2: none).
constexpr uint8_t lastMarkedOutputOf(int type)
{
    switch (type) {
    case 9: case 64: case 74: case 77: case 84: case 100: case 108: case 111: case 117:
    case 124: case 125: case 126: case 136: case 138:
        return 2;
    case 33: case 71: case 110: case 114: case 118: case 119: case 120: case 121: case 122:
    case 123: case 132: case 139:
        return 3;
    case 13: case 48: case 49: case 50:
        return 4;
    case 140:
        return 7;
    default:
        return 0;
    }
}

template <std::size_t... T>
constexpr std::array<uint8_t, FbdTypeCount> lastMarkedOutputTable(std::index_sequence<T...>)
{
    return {{lastMarkedOutputOf(int(T))...}};
}
constexpr std::array<uint8_t, FbdTypeCount> kLastMarkedOutput = lastMarkedOutputTable(std::make_index_sequence<FbdTypeCount>());

inline uint8_t lastMarkedOutput(uint16_t type) { return type < FbdTypeCount ? kLastMarkedOutput[type] : 0; }

template <typename Mark>
inline void markOutputs(const FBlock_t *b, int last, Mark mark)
{
    for (int slot = 2; slot <= last; ++slot)
        mark(outSlot(b, slot));
}

void execAt(int index)
{
    FBlock_t *b = network().blocks[index];
    const uint16_t type = b->fbdType;
    const Evaluator evaluate = evaluatorOf(type);
    if (!evaluate)
        return;
    evaluate(b, index);
    markOutputs(b, lastMarkedOutput(type), markEvaluated);
    markEvaluated(b->blockNo);
}

// Whether the record as loaded holds the whole record of the type it holds now:
// only then does a plan decode its fields besides the inputs it waits for.
inline bool holdsCurrentType(const BlockInfo &info)
{
    const uint16_t type = info.rec->fbdType;
    return type < FbdTypeCount && typeDef(type).recordSize <= typeDef(info.type).recordSize;
}

// The inputs a block waits for, decoded from the type its record holds now, as
// far as their slots lie in the record as loaded.
inline uint8_t waitsOf(const BlockInfo &info)
{
    const int slotsInRecord = (typeDef(info.type).recordSize - FBlockSlotsOffset) / 2;
    return uint8_t(std::min<int>(waitedInputs(info.rec->fbdType), slotsInRecord));
}

// Calls `visit` with the offset in its record of every 16-bit field a scan's
// course depends on: per block its type, its number, the inputs it waits for and
// the output slots it marks (as far as they lie in the record as loaded).
template <typename Visit>
void forEachPlanField(const Network &net, int count, Visit visit)
{
    const BlockInfo *info = net.info.data();
    const uint8_t *waits = net.plan.waits.data();
    for (int i = 0; i < count; ++i) {
        const FBlock_t *b = info[i].rec;
        const int size = typeDef(info[i].type).recordSize;
        const auto field = [&](int offset) {
            if (offset + 2 <= size)
                visit(b, offset);
        };
        field(FBlockTypeOffset);
        field(FBlockNumberOffset);
        for (int s = 1; s <= waits[i]; ++s)
            field(FBlockSlotsOffset + 2 * (s - 1));
        // What the plan decodes besides.
        const uint16_t type = b->fbdType;
        if (type >= 1 && type <= 6)
            field(outSlotOffset(b, 1));
        if (type == 57) {
            field(FBlockSlotsOffset);
            field(outSlotOffset(b, 1));
        }
        if (type == 105) {
            field(outSlotOffset(b, 1));
            field(outSlotOffset(b, 2));
        }
        if (settingOffset(type) >= 0)
            field(settingOffset(type));
        const int last = lastMarkedOutput(b->fbdType);
        for (int s = 2; s <= last; ++s)
            field(outSlotOffset(b, s));
    }
}

// Keeps the record area and flags the bytes the plan depends on.
void takeShadow(const Network &net, int count, ScanPlan &plan)
{
    const uint8_t *first = nullptr;
    const uint8_t *end = nullptr;
    for (int i = 0; i < count; ++i) {
        const auto *rec = reinterpret_cast<const uint8_t *>(net.info[i].rec);
        const uint8_t *recEnd = rec + typeDef(net.info[i].type).recordSize;
        first = first && first < rec ? first : rec;
        end = end && end > recEnd ? end : recEnd;
    }
    plan.records = first;
    plan.shadow.assign(first, end);
    plan.mask.assign(plan.shadow.size(), 0);
    forEachPlanField(net, count, [&plan](const FBlock_t *b, int offset) {
        const size_t at = size_t(reinterpret_cast<const uint8_t *>(b) + offset - plan.records);
        plan.mask[at] = 0xFF;
        plan.mask[at + 1] = 0xFF;
    });
    std::memcpy(plan.mapTail.data(), vFBDEvaluatedMap + kClearedMapBytes, plan.mapTail.size());
}

// Whether a masked byte of the record area differs from its shadow.
template <int Unused = 0>
inline __attribute__((always_inline)) bool maskedDiffers(const uint8_t *live, const uint8_t *shadow, const uint8_t *mask, size_t size)
{
    uint64_t differs = 0;
    size_t k = 0;
    for (; k + 8 <= size; k += 8) {
        uint64_t a, b, m;
        std::memcpy(&a, live + k, 8);
        std::memcpy(&b, shadow + k, 8);
        std::memcpy(&m, mask + k, 8);
        differs |= (a ^ b) & m;
    }
    for (; k < size; ++k)
        differs |= uint64_t((live[k] ^ shadow[k]) & mask[k]);
    return differs != 0;
}

bool maskedDiffersPlain(const uint8_t *live, const uint8_t *shadow, const uint8_t *mask, size_t size)
{
    return maskedDiffers(live, shadow, mask, size);
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same loop in wider vectors where the processor has them.
__attribute__((target("avx2"))) bool maskedDiffersWide(const uint8_t *live, const uint8_t *shadow, const uint8_t *mask, size_t size)
{
    return maskedDiffers(live, shadow, mask, size);
}

using MaskedDiffers = bool (*)(const uint8_t *, const uint8_t *, const uint8_t *, size_t);
const MaskedDiffers g_maskedDiffers = __builtin_cpu_supports("avx2") ? maskedDiffersWide : maskedDiffersPlain;
#else
const auto g_maskedDiffers = maskedDiffersPlain;
#endif

bool planHolds(const Network &net)
{
    const ScanPlan &plan = net.plan;
    if (plan.blockCount != vPLCMain.blockCount
        || std::memcmp(plan.mapTail.data(), vFBDEvaluatedMap + kClearedMapBytes, plan.mapTail.size()) != 0)
        return false;
    return !g_maskedDiffers(plan.records, plan.shadow.data(), plan.mask.data(), plan.shadow.size());
}

} // namespace

// The scan in passes over the block table, run on a copy of the evaluated map
// without the evaluators: it records the order in which the blocks run and how
// the scan ends. Blocks count with the numbers and types their records hold now.
void planScan(Network &net)
{
    ScanPlan &plan = net.plan;
    const int count = vPLCMain.blockCount;
    plan.blockCount = uint16_t(count);
    const BlockInfo *info = net.info.data();
    plan.waits.resize(size_t(count));
    uint8_t *waits = plan.waits.data();
    for (int i = 0; i < count; ++i)
        waits[i] = waitsOf(info[i]);
    takeShadow(net, count, plan);
    plan.steps.clear();
    plan.steps.reserve(size_t(count));
    plan.done.assign(size_t(count), 0);

    uint8_t map[FbdEvaluatedMapSize];
    std::memcpy(map, vFBDEvaluatedMap, sizeof map);
    std::memset(map, 0, kClearedMapBytes);
    const auto mark = [&map](uint16_t n) { markIn(map, n); };
    uint8_t *done = plan.done.data();
    int left = count;
    int passes = 0;
    for (;;) {
        const int before = left;
        ++passes;
        for (int i = 0; i < count && left > 0; ++i) {
            if (done[i] || isMarkedIn(map, info[i].rec->blockNo))
                continue;
            bool ready = true;
            for (int s = 1; s <= waits[i]; ++s) {
                const uint16_t n = inSlot(info[i].rec, s);
                if (n == FBlockUnconnected || n == FBlockConstantOne)
                    continue;
                if (!isMarkedIn(map, n)) {
                    ready = false;
                    break;
                }
            }
            if (!ready)
                continue;
            FBlock_t *b = info[i].rec;
            const uint16_t type = b->fbdType;
            const bool decode = holdsCurrentType(info[i]);
            const Evaluator evaluate = decode ? plannedEvaluatorOf(b) : evaluatorOf(type);
            plan.steps.push_back(makeStep(b, evaluate ? evaluate : evaluateNothing, i, decode));
            if (evaluate) {
                markOutputs(b, lastMarkedOutput(type), mark);
                mark(b->blockNo);
            }
            done[i] = 1;
            --left;
        }
        if (left == 0 || left == before)
            break;
    }
    std::memcpy(plan.map.data(), map, sizeof map);
    plan.blocksLeft = uint16_t(left);
    plan.errorBlock = FBlockUnconnected;
    if (left == 0) {
        plan.result = int16_t(passes < 32767 ? passes : 32767); // capped to stay non-negative
        return;
    }
    plan.result = FbdErrScan;
    for (int i = 0; i < count; ++i) {
        if (!isMarkedIn(map, info[i].rec->blockNo)) {
            plan.errorBlock = info[i].rec->blockNo;
            break;
        }
    }
}

} // namespace FbdEngine

using namespace FbdEngine;

extern "C" {

int16_t fbd_cycle_network(void)
{
    std::memset(vFBDEvaluatedMap, 0, kClearedMapBytes);
    vPLCMain.blocksToEvaluate = vPLCMain.blockCount;
    if (vPlcRunState != 1 || vPLCMain.blockCount == 0)
        return 0;
    Network &net = network();
    if (!planHolds(net))
        planScan(net);
    const ScanPlan &plan = net.plan;
    for (const ScanStep &step : plan.steps) {
        if (step.kind == StepKind::BitGate)
            runBitGate(step);
        else
            step.evaluate(step.rec, step.index);
    }
    std::memcpy(vFBDEvaluatedMap, plan.map.data(), plan.map.size());
    vPLCMain.blocksToEvaluate = plan.blocksLeft;
    if (plan.result < 0)
        vErrorBlock_number = plan.errorBlock;
    return plan.result;
}

void fbd_exec_block(FbdNetwork_t *net, FBlock_t *block)
{
    if (!block || (net && net != &vPLCMain))
        return;
    const Network &n = network();
    for (size_t i = 0; i < n.blocks.size(); ++i) {
        if (n.blocks[i] == block) {
            execAt(int(i));
            return;
        }
    }
}

} // extern "C"
