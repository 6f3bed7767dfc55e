// Logic gates, edge gate, impulse relay, shift, custom gate, ladder OR, bit merge,
// flags and registers.

#include "engine/fbdinternal.h"

namespace FbdEngine {

namespace {

// Copies the result at output slot 1 to the block's own number when they differ
// (a number outside the result's kind takes nothing).
inline void copyToOwnNumber(FBlock_t *b, bool word)
{
    const uint16_t out = outSlot(b, 1);
    const uint16_t own = b->blockNo;
    if (out == own || own >= (word ? FbdFirstFloat : FbdFirstWord))
        return;
    if (word)
        writeWord(own, readWord(out));
    else
        writeBit(own, readBit(out));
}

void edgeGate(FBlock_t *b)
{
    const uint16_t out = outSlot(b, 1);
    const uint16_t previous = outSlot(b, 2);
    const uint8_t signal = readBit(inSlot(b, 1));
    if (previous == FBlockEdgeFirstScan) {
        setOutSlot(b, 2, signal);
        return;
    }
    uint16_t select;
    if (connected(inSlot(b, 2)))
        select = readWord(inSlot(b, 2));
    else if (optionBit(b, FBlockOptWriteBack))
        select = 2;
    else if (optionBit(b, FBlockOptEdgeDirection))
        select = 1;
    else
        select = 0;
    const bool oneScan = connected(inSlot(b, 3)) ? readBit(inSlot(b, 3)) != 0 : optionBit(b, FBlockOptRisingEdge);
    const bool reset = readBit(inSlot(b, 4)) != 0;
    if (!readBit(out)) {
        if (reset)
            writeBit(out, false);
        else if ((previous == 0 && select != 0 && signal == 1) || (previous == 1 && select != 1 && signal == 0))
            writeBit(out, true);
        setOutSlot(b, 2, signal);
    } else {
        if (oneScan)
            writeBit(out, false);
        setOutSlot(b, 2, signal);
        if (reset)
            writeBit(out, false);
    }
}

void impulseRelay(FBlock_t *b)
{
    const uint16_t out = outSlot(b, 1);
    const uint8_t trigger = readBit(inSlot(b, 1));
    if (readBit(inSlot(b, 3)))
        writeBit(out, false);
    else if (readBit(inSlot(b, 2)))
        writeBit(out, true);
    else if (outSlot(b, 2) == 0 && trigger == 1)
        writeBit(out, !readBit(out));
    setOutSlot(b, 2, trigger);
}

// Returns false when the block ends without the copy step (a load).
bool shiftGate(FBlock_t *b)
{
    const uint16_t out = outSlot(b, 1);
    const uint8_t clock = readBit(inSlot(b, 4));
    const bool rising = outSlot(b, 2) == 0 && clock == 1;
    setOutSlot(b, 2, clock);
    if (!rising)
        return true;
    if (readBit(inSlot(b, 2))) {
        writeWord(out, readWord(inSlot(b, 1)));
        return false;
    }
    const bool left = connected(inSlot(b, 3)) ? readBit(inSlot(b, 3)) != 0 : optionBit(b, FBlockOptRisingEdge);
    const uint16_t value = readWord(out);
    const uint16_t shifted = left ? uint16_t(value << 1) : uint16_t(value >> 1);
    writeWord(out, shifted);
    if (optionBit(b, FBlockOptWriteBack))
        writeWord(inSlot(b, 1), shifted);
    return true;
}

// NOT, OR, NOR, NAND, AND and XOR (types 1-6) over the first `inputCount`
// inputs of the type, at most MaxInputs: a bound known at compile time lets the
// loop unroll. With BitInputs every input holds a bit number, which is read
// without the range checks. No branch on the type or the values, so that a
// scan's dispatch stays predictable; an unconnected input reads 0, so counting
// what is on needs no test. Bit k of a type's truth entry is its result when
// k = any on | all connected on << 1 | odd count on << 2.
constexpr uint8_t kTruth[7] = {0, 0x55, 0xAA, 0x55, 0x33, 0xCC, 0xF0};

template <int MaxInputs, bool BitInputs>
void logicGate(FBlock_t *b, int)
{
    const uint16_t type = b->fbdType;
    const int n = BitInputs ? MaxInputs : typeDef(type).inputCount;
    unsigned used = 0;
    unsigned on = 0;
    for (int s = 1; s <= MaxInputs; ++s) {
        if (s > n)
            break;
        const uint16_t in = inSlot(b, s);
        used += BitInputs || connected(in);
        on += BitInputs ? (vFBDMemmoryBits[in >> 3] >> (in & 7)) & 1u : readBit(in);
    }
    const unsigned k = unsigned(on != 0) | unsigned(on == used) << 1 | (on & 1u) << 2;
    writeBit(outSlot(b, 1), (kTruth[type] >> k) & 1u);
    copyToOwnNumber(b, false);
}

} // namespace

uint8_t logicGateTruth(uint16_t type)
{
    return type >= 1 && type <= 6 ? kTruth[type] : 0;
}

Evaluator logicGateEvaluator(uint16_t type)
{
    const int n = typeDef(type).inputCount;
    return n <= 1 ? logicGate<1, false> : n <= 4 ? logicGate<4, false> : logicGate<255, false>;
}

Evaluator logicGateEvaluator(const FBlock_t *b)
{
    // Only inputs a scan waits for: a scan plan notices when they change.
    const int n = typeDef(b->fbdType).inputCount;
    bool bits = (n == 1 || n == 4) && n <= typeInputSlots(b->fbdType);
    for (int s = 1; s <= n; ++s)
        bits = bits && inSlot(b, s) < FbdFirstWord;
    if (!bits)
        return logicGateEvaluator(b->fbdType);
    return n == 1 ? logicGate<1, true> : logicGate<4, true>;
}

inline __attribute__((always_inline)) void execBasicGateAs(FBlock_t *b, uint16_t type)
{
    const uint16_t out = outSlot(b, 1);
    switch (type) {
    case 0:
        edgeGate(b);
        break;
    case 1: case 2: case 3: case 4: case 5: case 6:
        logicGateEvaluator(type)(b, 0);
        return;
    case 7:
        writeBit(out, true);
        break;
    case 8:
        writeBit(out, false);
        break;
    case 43:
        impulseRelay(b);
        break;
    case 61:
        if (!shiftGate(b))
            return;
        copyToOwnNumber(b, true);
        return;
    case 105: {
        unsigned pattern = 0; // an unconnected input reads 0
        for (int s = 1; s <= 4; ++s)
            pattern |= unsigned(readBit(inSlot(b, s))) << (s - 1);
        writeBit(out, (outSlot(b, 2) >> pattern) & 1u);
        break;
    }
    default:
        return;
    }
    copyToOwnNumber(b, false);
}

void execBasicGate(FBlock_t *b)
{
    execBasicGateAs(b, b->fbdType);
}

template <int Type>
void execBasicGateOf(FBlock_t *b, int)
{
    execBasicGateAs(b, uint16_t(Type));
}

void execLadderOr(FBlock_t *b)
{
    bool anyOn = false;
    for (int s = 1; s <= 16; ++s) {
        const uint16_t in = inSlot(b, s);
        if (connected(in) && readBit(in))
            anyOn = true;
    }
    writeBit(outSlot(b, 1), anyOn);
}

void execBitMerge(FBlock_t *b)
{
    unsigned word = 0;
    for (int s = 1; s <= 8; ++s)
        word |= unsigned(readBit(inSlot(b, s))) << (s - 1);
    writeWord(outSlot(b, 1), uint16_t(word));
}

inline __attribute__((always_inline)) void execFlagAs(FBlock_t *b, uint16_t type)
{
    const uint16_t in = inSlot(b, 1);
    const uint16_t out = outSlot(b, 1);
    switch (type) {
    case 57:
        writeBit(out, readBit(in));
        break;
    case 58:
        writeWord(out, readWord(in));
        break;
    case 59:
        writeFloat(out, readFloat(in));
        break;
    case 106:
        // The long flag goes through a 32-bit float, as on the device.
        writeLong(out, truncToI32(readFloat(in)));
        break;
    default:
        break;
    }
}

void execFlag(FBlock_t *b)
{
    execFlagAs(b, b->fbdType);
}

template <int Type>
void execFlagOf(FBlock_t *b, int)
{
    execFlagAs(b, uint16_t(Type));
}

inline __attribute__((always_inline)) void execRegisterAs(FBlock_t *b, uint16_t type)
{
    const uint16_t source = inSlot(b, 1);
    const uint16_t trigger = inSlot(b, 2);
    // REGISTER_BLOK keeps a u16 value, the long and analog registers 4 bytes.
    const int edgeOffset = (type == 11 || type == 94) ? 14 : 16;
    if (!connected(source))
        return;
    const uint8_t edge = readU8(b, edgeOffset);
    bool copy = false;
    if (!connected(trigger)) {
        copy = edge == 1;
    } else {
        const uint8_t now = readBit(trigger);
        const uint8_t previous = readU8(b, edgeOffset + 1);
        writeU8(b, edgeOffset + 1, now);
        switch (edge) {
        case 0: copy = now == 1; break;
        case 1: copy = now == 0; break;
        case 2: copy = previous == 0 && now == 1; break;
        case 3: copy = previous == 1 && now == 0; break;
        case 4: copy = previous != now; break;
        default: break;
        }
    }
    if (!copy)
        return;
    const uint16_t out = outSlot(b, 1);
    switch (type) {
    case 11: writeWord(out, readWord(source)); break;
    case 94: writeBit(out, readBit(source)); break;
    case 42: writeFloat(out, readFloat(source)); break;
    case 68: writeLong(out, readLong(source)); break;
    default: break;
    }
}

void execRegister(FBlock_t *b)
{
    execRegisterAs(b, b->fbdType);
}

template <int Type>
void execRegisterOf(FBlock_t *b, int)
{
    execRegisterAs(b, uint16_t(Type));
}

// The evaluators of this file's families with the type fixed (null for others).
Evaluator logicFamilyEvaluator(uint16_t type)
{
    switch (type) {
    case 0: return execBasicGateOf<0>;
    case 7: return execBasicGateOf<7>;
    case 8: return execBasicGateOf<8>;
    case 43: return execBasicGateOf<43>;
    case 61: return execBasicGateOf<61>;
    case 105: return execBasicGateOf<105>;
    case 57: return execFlagOf<57>;
    case 58: return execFlagOf<58>;
    case 59: return execFlagOf<59>;
    case 106: return execFlagOf<106>;
    case 11: return execRegisterOf<11>;
    case 94: return execRegisterOf<94>;
    case 42: return execRegisterOf<42>;
    case 68: return execRegisterOf<68>;
    default: return nullptr;
    }
}

} // namespace FbdEngine
