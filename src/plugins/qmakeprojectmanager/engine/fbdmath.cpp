// Word and long math, comparators, the analog family, ramp, multiplexers, point
// calibrator and change detector.

#include "engine/engineclock.h"
#include "engine/fbdinternal.h"

#include <cstdlib>
#include <type_traits>

namespace FbdEngine {

namespace {

// Word math (51) and long math (69): operand B and the operation.
constexpr int kWordMathB = typeField(51, "userb");
// The offset of the operation field. settingOffset hands it to the scan plan, which watches these
// two bytes and plans again when the operation changes.
constexpr int kWordMathOp = typeField(51, "mathtype");
constexpr int kLongMathB = typeField(69, "userb");
constexpr int kLongMathOp = typeField(69, "mathtype");
// Word (16) and long (70) comparators: B, C and the compare mode.
constexpr int kWordCmpB = typeField(16, "userb");
constexpr int kWordCmpC = typeField(16, "userc");
constexpr int kWordCmpMode = typeField(16, "comtype");
constexpr int kLongCmpB = typeField(70, "userb");
constexpr int kLongCmpC = typeField(70, "userc");
constexpr int kLongCmpMode = typeField(70, "comtype");
// The analog family (24-27): two parameters and the operation or mode.
constexpr int kAnalogUser0 = typeField(24, "user0");
// The offsets are looked up for type 24 but used for 24 to 27 alike, so the four record layouts
// must agree on user0, user1 and comtype.
constexpr int kAnalogUser1 = typeField(24, "user1");
constexpr int kAnalogMode = typeField(24, "comtype");
// Ramp (36).
constexpr int kRampInterval = typeField(36, "intervaltime");
// Clock reading of the last step in milliseconds. Zero means the ramp has not started, and
// execRamp then begins at the start value.
constexpr int kRampStamp = typeField(36, "rampStamp");
constexpr int kRampValue = typeField(36, "rampValue");
constexpr int kRampStart = typeField(36, "startvalue");
constexpr int kRampEnd = typeField(36, "endvalue");
// Change of the value per millisecond, signed: negative when the end lies below the start.
constexpr int kRampStep = typeField(36, "rampStep");
// Analog multiplexer (55): the values used for unconnected inputs 1-4.
constexpr int kMuxValues = typeField(55, "user0");
// execMultiplexerAs reaches a value as kMuxValues + 4 * select, which works because the four
// floats follow each other without a gap.
static_assert(typeField(55, "user3") == kMuxValues + 12, "the multiplexer's four values lie side by side");
// Point calibrator (102): the two points, x1 y1 x2 y2 in a row.
constexpr int kPointX1 = typeField(102, "x1");
constexpr int kPointY1 = typeField(102, "y1");
constexpr int kPointX2 = typeField(102, "x2");
constexpr int kPointY2 = typeField(102, "y2");
// execPointCalibrator fills the points in a loop with a stride of four bytes, so a moved field
// would put a coordinate in the wrong place.
static_assert(kPointY2 == kPointX1 + 12, "the calibration points lie side by side");
// Change detector (130): method, level and the last reported value.
constexpr int kDetectMethod = typeField(130, "DetectMethod");
constexpr int kDetectLevel = typeField(130, "Level");
// Four raw bytes whose meaning follows the kind of the input: a bit or word as unsigned, a long as
// signed, a float as float.
constexpr int kDetectLast = typeField(130, "lastValue");

// Indirect access by a block number computed at run time: only value numbers.
bool valueNumber(int64_t n) { return n >= 0 && n <= FbdLastValue; }

// Returns a position counted from 1, so that 0 is free to mean that the operands are equal. For 12
// and 8 the difference is 4, the loop moves past two clear bits and the result is 3.
int lowestDifferingBit(uint32_t a, uint32_t b)
{
    const uint32_t diff = a ^ b;
    // Without this exit the loop below would find no set bit and would not end.
    if (!diff)
        return 0;
    int pos = 1;
    for (uint32_t m = 1; !(diff & m); m <<= 1)
        ++pos;
    return pos;
}

// C++ leaves a shift by the full width or more undefined, so these helpers spell out the result:
// every bit has left the value, which gives 0.
uint32_t shl(uint32_t a, uint32_t n) { return n >= 32 ? 0 : a << n; }
uint32_t shr(uint32_t a, uint32_t n) { return n >= 32 ? 0 : a >> n; }
// The signed right shift fills with the sign bit, so a large count ends at -1 for a negative value
// and at 0 otherwise.
int32_t sar(int32_t a, uint32_t n) { return n >= 32 ? (a < 0 ? -1 : 0) : (a >> n); }

// Inlined by force so that wordMathWith, which passes a constant operation, gets a body reduced to
// that one case. The caller checks the enable input beforehand.
inline __attribute__((always_inline)) void wordMath(FBlock_t *b, uint16_t op)
{
    const uint16_t in1 = inSlot(b, 1);
    const uint16_t in2 = inSlot(b, 2);
    // The operands are widened to 32 unsigned bits, so even 65535 * 65535 fits without signed
    // overflow. The cut to 16 bits at the output makes results wrap: 65535 + 1 gives 0 and 3 - 5
    // gives 65534.
    const uint32_t a = readWord(in1);
    const uint32_t bv = connected(in2) ? readWord(in2) : readU16(b, kWordMathB);
    uint32_t result = 0;
    bool shifted = false;
    uint32_t shiftedA = 0;
    switch (op) {
    case 0: result = a + bv; break;
    case 1: result = a - bv; break;
    case 2: result = a * bv; break;
    // Division by zero yields 0 instead of trapping; the remainder in case 16 does the same.
    case 3: result = bv ? a / bv : 0; break;
    case 4: result = a & bv; break;
    case 5: result = a | bv; break;
    case 6: result = a ^ bv; break;
    // The count is taken modulo 32, not 16. Counts 16 to 31 push everything out of the word and
    // give 0, while a count of 32 leaves the operand as it was.
    case 7: result = shl(a, bv % 32); break;
    case 8: result = shr(a, bv % 32); break;
    case 9: result = (a >> (bv % 32)) & 1u; break;
    // Cases 10 to 13 put one end bit of the unshifted operand on the output: the lowest in 10 and
    // 11, the highest in 12 and 13. The shifted operand leaves the block through the write-back
    // alone, and here the count is not reduced, so 32 or more gives 0.
    case 10: result = a & 1u; shifted = true; shiftedA = shl(a, bv); break;
    case 11: result = a & 1u; shifted = true; shiftedA = shr(a, bv); break;
    // With a = 0x8001 and a count of 1 the output becomes 1, and the write-back stores 0x10002 cut
    // to 16 bits, which is 2.
    case 12: result = (a >> 15) & 1u; shifted = true; shiftedA = shl(a, bv); break;
    case 13: result = (a >> 15) & 1u; shifted = true; shiftedA = shr(a, bv); break;
    case 14: result = a; break;
    case 15: result = uint32_t(lowestDifferingBit(a, bv)); break;
    case 16: result = bv ? a % bv : 0; break;
    case 17: {
        const uint16_t mask = uint16_t(1u << (readU16(b, kWordMathB) & 31u));
        result = bv ? (a | mask) : (a & ~uint32_t(mask));
        break;
    }
    // Operand B is a block number here, and the result is the word held there. The range check
    // comes before the cast; a number outside it reads as 0.
    case 18: result = valueNumber(bv) ? readWord(uint16_t(bv)) : 0; break;
    case 19: result = a > bv ? a : bv; break;
    case 20: result = a < bv ? a : bv; break;
    // Joins two bytes: a = 0x34 and b = 0x12 give 0x1234.
    case 21: result = a + bv * 256u; break;
    // Stores A under the number held in B and passes A on to the output. With a number out of
    // range the store is skipped, but the output is still written.
    case 22:
        if (valueNumber(bv))
            writeExact(uint16_t(bv), double(uint16_t(a)));
        result = a;
        break;
    default: result = 0; break;
    }
    writeWord(outSlot(b, 1), uint16_t(result));
    // The write-back replaces the source of operand A, so a block enabled on the next scan works
    // on its own last result. It needs a connected input 1, since otherwise there is no number to
    // write to.
    if (optionBit(b, FBlockOptWriteBack) && connected(in1))
        writeExact(in1, double(uint16_t(shifted ? shiftedA : result)));
}

inline __attribute__((always_inline)) void longMath(FBlock_t *b, uint16_t op)
{
    const uint16_t in1 = inSlot(b, 1);
    const uint16_t in2 = inSlot(b, 2);
    const int32_t a = readLong(in1);
    const int32_t bv = connected(in2) ? readLong(in2) : readI32(b, kLongMathB);
    // Sums, products and left shifts run on unsigned copies because signed overflow is undefined.
    // They wrap instead: 2147483647 + 1 becomes -2147483648.
    const uint32_t ua = uint32_t(a);
    const uint32_t ub = uint32_t(bv);
    const uint32_t bmod = ub % 32u;
    int32_t result = 0;
    bool shifted = false;
    int32_t shiftedA = 0;
    switch (op) {
    case 0: result = int32_t(ua + ub); break;
    case 1: result = int32_t(ua - ub); break;
    case 2: result = int32_t(ua * ub); break;
    // Two divisions would trap on common processors. A zero divisor gives 0, and INT32_MIN / -1,
    // whose quotient does not fit, gives INT32_MIN back.
    case 3: result = (bv == 0 || (a == INT32_MIN && bv == -1)) ? (bv ? a : 0) : a / bv; break;
    case 4: result = int32_t(ua & ub); break;
    case 5: result = int32_t(ua | ub); break;
    case 6: result = int32_t(ua ^ ub); break;
    case 7: result = int32_t(shl(ua, bmod)); break;
    // Right shifts keep the sign, unlike in wordMath: -8 shifted by 1 gives -4.
    case 8: result = sar(a, bmod); break;
    case 9: result = int32_t((ua >> bmod) & 1u); break;
    case 10: result = int32_t(ua & 1u); shifted = true; shiftedA = int32_t(shl(ua, ub)); break;
    // As in wordMath, the output takes the end bit and the write-back the shifted operand. The
    // full count is used, so with 32 or more only the sign remains: -1 or 0.
    case 11: result = int32_t(ua & 1u); shifted = true; shiftedA = sar(a, ub); break;
    case 12: result = a < 0; shifted = true; shiftedA = int32_t(shl(ua, ub)); break;
    case 13: result = a < 0; shifted = true; shiftedA = sar(a, ub); break;
    // Absolute value, negated in unsigned arithmetic so that INT32_MIN does not overflow; it comes
    // back unchanged and stays negative.
    case 14: result = a < 0 ? int32_t(0u - ua) : a; break;
    case 15: result = lowestDifferingBit(ua, ub); break;
    // A remainder by -1 is 0 for every operand, and answering it here avoids the overflow of
    // INT32_MIN % -1.
    case 16: result = (bv == 0 || bv == -1) ? 0 : a % bv; break;
    case 17: {
        const uint16_t mask = uint16_t(1u << (uint32_t(readI32(b, kLongMathB)) & 31u));
        result = int32_t(bv ? (ua | mask) : (ua & ~uint32_t(mask)));
        break;
    }
    case 18: result = valueNumber(bv) ? readLong(uint16_t(bv)) : 0; break;
    case 19: result = a > bv ? a : bv; break;
    case 20: result = a < bv ? a : bv; break;
    // B is added into the upper half: a = 5 and b = 2 give 131077.
    case 21: result = int32_t(ua + ub * 65536u); break;
    case 22:
        if (valueNumber(bv))
            writeExact(uint16_t(bv), double(a));
        result = a;
        break;
    // Reads input 1 as a word and extends its sign, so 65535 becomes -1.
    case 23: result = int16_t(readWord(in1)); break;
    default: result = 0; break;
    }
    writeLong(outSlot(b, 1), result);
    if (optionBit(b, FBlockOptWriteBack) && connected(in1))
        writeExact(in1, double(shifted ? shiftedA : result));
}

// Without a branch on the mode, which a scan cannot predict: bit m of `all`
// is the result of mode m; modes from 8 on give false.
template<typename T>
inline __attribute__((always_inline)) bool compare(uint16_t mode, T a, T bv, T c)
{
    // For a = 5, bv = 3 and c = 9 the bits 0, 1, 6 and 7 are set, so `all` is 195: mode 1
    // (greater) gives true and mode 5 (less or equal) false. Modes 0 and 3 test inside and outside
    // the range bv to c. If a is NaN, just mode 7 (not equal) is true.
    const unsigned lt = a < bv;
    const unsigned gt = a > bv;
    const unsigned all = (unsigned(bv < a) & unsigned(a < c)) | gt << 1 | lt << 2 | (lt | unsigned(a > c)) << 3
        | unsigned(a == bv) << 4 | unsigned(a <= bv) << 5 | unsigned(a >= bv) << 6 | unsigned(a != bv) << 7;
    // Bit 8 is not set by any term above, so every mode past the last one lands on a zero.
    return (all >> (mode < 8 ? mode : 8)) & 1u;
}

inline __attribute__((always_inline)) void analogMath(FBlock_t *b, uint16_t op)
{
    // Operation 6 uses input 3 to choose between A and B. Treating it as an enable would make the
    // choice of B impossible.
    if (op != 6 && !enableEdge(b, inSlot(b, 3)))
        return;
    const uint16_t in1 = inSlot(b, 1);
    const uint16_t in2 = inSlot(b, 2);
    const float a = readFloat(in1);
    const float bv = connected(in2) ? readFloat(in2) : readF32(b, kAnalogUser0);
    float result = 0;
    if (op < 6) {
        // The plain operations without a branch on the operation.
        const float q = bv != 0.0f ? a / (bv != 0.0f ? bv : 1.0f) : 0.0f;
        // All six results are computed first and one is picked by index, so each must be harmless
        // for every operand. The inner test on bv keeps the divisor away from zero, and q == q
        // turns a NaN quotient into 0. Entry 5 is a plain 0.
        const float results[6] = {a + bv, a - bv, a * bv, q == q ? q : 0.0f, std::fabs(a), 0.0f};
        result = results[op];
    }
    switch (op) {
    case 0: case 1: case 2: case 3: case 4: case 5: break;
    case 6: result = readBit(inSlot(b, 3)) ? a : bv; break;
    case 13: {
        // The number is checked as a 64-bit value before it is narrowed. Cast first, 65541 would
        // turn into 5 and pass as a valid number.
        const int64_t n = truncToI64(bv);
        // Numbers 40000 to 41999 read as 0 here, as do those that are no value number.
        result = (n >= 40000 && n < 42000) || !valueNumber(n) ? 0.0f : readFloat(uint16_t(n));
        break;
    }
    case 14: result = a > bv ? a : bv; break;
    case 15: result = a < bv ? a : bv; break;
    case 16: {
        const int64_t n = truncToI64(bv);
        if (valueNumber(n))
            writeByRange(uint16_t(n), a);
        result = a;
        break;
    }
    case 17: result = float(int16_t(readWord(in1))); break;
    default: result = 0; break;
    }
    writeFloat(outSlot(b, 1), result);
    // The result goes back to the source of operand A, so an enabled block can accumulate from
    // scan to scan.
    if (optionBit(b, FBlockOptWriteBack) && connected(in1))
        writeByRange(in1, result);
}

} // namespace

void execIntMath(FBlock_t *b)
{
    // While not enabled, neither the output nor the write-back target is touched, so both keep
    // their values.
    if (!enableEdge(b, inSlot(b, 3)))
        return;
    if (b->fbdType == 51)
        wordMath(b, readU16(b, kWordMathOp));
    else
        longMath(b, readU16(b, kLongMathOp));
}

// The type is a parameter rather than read from the record, so that execComparatorOf can pass a
// constant and the type test disappears after inlining.
inline __attribute__((always_inline)) void execComparatorAs(FBlock_t *b, uint16_t type)
{
    if (readBit(inSlot(b, 4)) != 1)
        return;
    const uint16_t in2 = inSlot(b, 2);
    const uint16_t in3 = inSlot(b, 3);
    bool result;
    if (type == 16) {
        // Words compare as unsigned and longs as signed: the bit pattern 0xFFFF is 65535 here,
        // above 1, while a long of -1 lies below 1.
        const uint16_t a = readWord(inSlot(b, 1));
        const uint16_t bv = connected(in2) ? readWord(in2) : readU16(b, kWordCmpB);
        const uint16_t c = connected(in3) ? readWord(in3) : readU16(b, kWordCmpC);
        result = compare<uint16_t>(readU16(b, kWordCmpMode), a, bv, c);
    } else {
        const int32_t a = readLong(inSlot(b, 1));
        const int32_t bv = connected(in2) ? readLong(in2) : readI32(b, kLongCmpB);
        const int32_t c = connected(in3) ? readLong(in3) : readI32(b, kLongCmpC);
        result = compare<int32_t>(readU16(b, kLongCmpMode), a, bv, c);
    }
    writeBit(outSlot(b, 1), result);
}

void execComparator(FBlock_t *b)
{
    execComparatorAs(b, b->fbdType);
}

template <int Type>
void execComparatorOf(FBlock_t *b, int)
{
    execComparatorAs(b, uint16_t(Type));
}

// One body for the four analog types, shared in the same way as execComparatorAs: a type from the
// record or a constant one.
inline __attribute__((always_inline)) void execAnalogAs(FBlock_t *b, uint16_t type)
{
    const uint16_t out = outSlot(b, 1);
    switch (type) {
    case 24: // slope calibrator
        // A straight line with user0 as slope and user1 as offset: input 10, slope 0.5 and offset
        // 2 give 7.
        if (enableEdge(b, inSlot(b, 2)))
            writeFloat(out, readFloat(inSlot(b, 1)) * readF32(b, kAnalogUser0) + readF32(b, kAnalogUser1));
        break;
    case 25: { // analog comparator
        if (readBit(inSlot(b, 4)) != 1)
            return;
        const uint16_t in2 = inSlot(b, 2);
        const uint16_t in3 = inSlot(b, 3);
        const float a = readFloat(inSlot(b, 1));
        const float bv = connected(in2) ? readFloat(in2) : readF32(b, kAnalogUser0);
        const float c = connected(in3) ? readFloat(in3) : readF32(b, kAnalogUser1);
        writeBit(out, compare<float>(readU16(b, kAnalogMode), a, bv, c));
        break;
    }
    case 26:
        analogMath(b, readU16(b, kAnalogMode));
        break;
    case 27: { // hysteresis
        if (!enableEdge(b, inSlot(b, 4)))
            return;
        const uint16_t in2 = inSlot(b, 2);
        const uint16_t in3 = inSlot(b, 3);
        const float a = readFloat(inSlot(b, 1));
        const float low = connected(in2) ? readFloat(in2) : readF32(b, kAnalogUser0);
        const float high = connected(in3) ? readFloat(in3) : readF32(b, kAnalogUser1);
        // The output bit is itself the memory of the block. With limits 20 and 30 an input of 25
        // keeps whatever state is there; an off output turns on above 30 and an on output turns
        // off below 20. Values equal to a limit change nothing.
        if (readBit(out) && a < low)
            writeBit(out, false);
        else if (!readBit(out) && a > high)
            writeBit(out, true);
        break;
    }
    default:
        break;
    }
}

void execAnalog(FBlock_t *b)
{
    execAnalogAs(b, b->fbdType);
}

template <int Type>
void execAnalogOf(FBlock_t *b, int)
{
    execAnalogAs(b, uint16_t(Type));
}

void execRamp(FBlock_t *b)
{
    const uint16_t out = outSlot(b, 1);
    const uint16_t in3 = inSlot(b, 3);
    const uint16_t in4 = inSlot(b, 4);
    const uint16_t in5 = inSlot(b, 5);
    // Connected inputs overwrite the stored parameters, and the step is worked out again on each
    // call. With none connected, the step already in the record is used.
    if (connected(in3) || connected(in4) || connected(in5)) {
        if (connected(in3))
            writeF32(b, kRampStart, readFloat(in3));
        if (connected(in4))
            writeF32(b, kRampEnd, readFloat(in4));
        if (connected(in5))
            writeU32(b, kRampInterval, uint32_t(readLong(in5)));
        const uint32_t interval = readU32(b, kRampInterval);
        // A zero interval would divide by zero, so the previous step stays. From 0 to 100 in 5000
        // ms the step is 0.02 per millisecond.
        if (interval != 0)
            writeF32(b, kRampStep, (readF32(b, kRampEnd) - readF32(b, kRampStart)) / float(interval));
    }
    const float start = readF32(b, kRampStart);
    const float stop = readF32(b, kRampEnd);
    const uint32_t now = EngineClock::nowMs();
    // Reset is tested ahead of the run input and so wins over it. The zero stamp makes the next
    // running scan begin at the start value.
    if (readBit(inSlot(b, 2))) {
        writeF32(b, kRampValue, start);
        writeU32(b, kRampStamp, 0);
        writeFloat(out, start);
        return;
    }
    // During a pause the stamp follows the clock while value and output stand still. The paused
    // time is therefore not counted when the ramp goes on.
    if (!readBit(inSlot(b, 1))) {
        writeU32(b, kRampStamp, now);
        return;
    }
    const uint32_t stamp = readU32(b, kRampStamp);
    if (stamp == 0) {
        writeU32(b, kRampStamp, now);
        writeF32(b, kRampValue, start);
        writeFloat(out, start);
        return;
    }
    float value = readF32(b, kRampValue);
    const bool up = stop >= start;
    // At the end value there is nothing left to do, and the output keeps what was written last.
    // The direction comes from start and end, so falling ramps compare the other way round.
    if (up ? value >= stop : value <= stop)
        return;
    // The unsigned difference stays right when the clock wraps: now = 5 and stamp = 4294967291
    // give 10 ms. With a step of 0.02, 50 ms add 1.
    value += float(now - stamp) * readF32(b, kRampStep);
    // A long scan can carry the value past the end, so it is cut back to the end exactly.
    if (up ? value > stop : value < stop)
        value = stop;
    writeU32(b, kRampStamp, now);
    writeF32(b, kRampValue, value);
    writeFloat(out, value);
}

inline __attribute__((always_inline)) void execMultiplexerAs(FBlock_t *b, uint16_t type)
{
    const uint16_t out = outSlot(b, 1);
    if (type == 55) {
        // Input 5 is the low and input 6 the high selector bit. Both on gives 3, which picks input
        // 4 or, if that is unconnected, the fourth stored value.
        const int select = readBit(inSlot(b, 5)) + 2 * readBit(inSlot(b, 6));
        const uint16_t in = inSlot(b, 1 + select);
        writeFloat(out, connected(in) ? readFloat(in) : readF32(b, kMuxValues + 4 * select));
        return;
    }
    // Types 91 to 93 choose between two inputs and differ only in the width of the value they
    // copy.
    const uint16_t source = readBit(inSlot(b, 3)) ? inSlot(b, 2) : inSlot(b, 1);
    switch (type) {
    case 91: writeWord(out, readWord(source)); break;
    case 92: writeLong(out, readLong(source)); break;
    case 93: writeFloat(out, readFloat(source)); break;
    default: break;
    }
}

void execMultiplexer(FBlock_t *b)
{
    execMultiplexerAs(b, b->fbdType);
}

template <int Type>
void execMultiplexerOf(FBlock_t *b, int)
{
    execMultiplexerAs(b, uint16_t(Type));
}

void execPointCalibrator(FBlock_t *b)
{
    // Slots 2 to 5 map to x1, y1, x2 and y2. This runs before the enable check, so connected
    // points are stored even while the block is disabled.
    for (int slot = 2; slot <= 5; ++slot) {
        const uint16_t in = inSlot(b, slot);
        if (connected(in))
            writeF32(b, kPointX1 + 4 * (slot - 2), readFloat(in));
    }
    if (!enableEdge(b, inSlot(b, 6)))
        return;
    const float x1 = readF32(b, kPointX1);
    const float y1 = readF32(b, kPointY1);
    const float x2 = readF32(b, kPointX2);
    const float y2 = readF32(b, kPointY2);
    // Two equal input points give no line: the output keeps its value.
    if (x2 == x1)
        return;
    // With the points (0, 4) and (10, 20) the slope is 1.6, and an input of 5 gives 12. Inputs
    // outside the two points are extrapolated, not limited.
    const float g = (y2 - y1) / (x2 - x1);
    writeFloat(outSlot(b, 1), y1 - x1 * g + g * readFloat(inSlot(b, 1)));
}

void execChangeDetector(FBlock_t *b)
{
    const uint16_t in = inSlot(b, 1);
    const uint16_t levelIn = inSlot(b, 2);
    const float level = connected(levelIn) ? readFloat(levelIn) : readF32(b, kDetectLevel);
    const bool percent = readU16(b, kDetectMethod) == 1;
    const uint16_t out = outSlot(b, 1);
    bool changed = false;
    // The kind of number wired to input 1 decides how the value is read and how the stored last
    // value is interpreted.
    switch (fbd_get_pathtype(in)) {
    case FbdKindBit: {
        const uint32_t v = readBit(in);
        // A bit has changed when it differs from the stored one; level and method play no part.
        changed = v != readU32(b, kDetectLast);
        if (changed)
            writeU32(b, kDetectLast, v);
        break;
    }
    case FbdKindWord:
    case FbdKindLong: {
        // 64-bit arithmetic keeps the difference of two longs from overflowing, even between the
        // smallest and the largest.
        const int64_t v = fbd_get_pathtype(in) == FbdKindWord ? int64_t(readWord(in)) : int64_t(readLong(in));
        const int64_t last = fbd_get_pathtype(in) == FbdKindWord ? int64_t(readU32(b, kDetectLast)) : int64_t(readI32(b, kDetectLast));
        int64_t t = truncToI64(level);
        if (percent)
            t = last * t / 100;
        const int64_t diff = v > last ? v - last : last - v;
        changed = diff > t;
        // The reference moves only when a change is reported, so slow drift adds up. With a level
        // of 5 and a reference of 100, 103 is not reported, but a later 106 is and becomes the new
        // reference.
        if (changed)
            writeU32(b, kDetectLast, uint32_t(v));
        break;
    }
    case FbdKindFloat: {
        const float v = readFloat(in);
        const float last = readF32(b, kDetectLast);
        float t = level;
        // In percent mode the threshold is a share of the last reported value: -50 with a level of
        // 10 gives 5. The absolute value keeps it from going negative.
        if (percent)
            t = std::fabs(last * float(truncToI64(level)) / 100.0f);
        changed = std::fabs(v - last) > t;
        if (changed)
            writeF32(b, kDetectLast, v);
        break;
    }
    default:
        break;
    }
    // Written on every run, so the output falls back to 0 the next time no change is found.
    writeBit(out, changed);
}

namespace {

// Evaluators with the setting that selects the behaviour fixed; `Op` one past
// the last named value stands for all the others.
template <int Op>
void wordMathWith(FBlock_t *b, int)
{
    // The same enable check as in execIntMath, but the operation is a template constant and its
    // switch is resolved when the program is built.
    if (enableEdge(b, inSlot(b, 3)))
        wordMath(b, uint16_t(Op));
}
template <int Op>
void longMathWith(FBlock_t *b, int)
{
    if (enableEdge(b, inSlot(b, 3)))
        longMath(b, uint16_t(Op));
}
// Expands the index sequence so that entry n of the table is the evaluator for operation n.
template <template <int> class Make, std::size_t... Op>
constexpr std::array<Evaluator, sizeof...(Op)> evaluatorTable(std::index_sequence<Op...>)
{
    return {{Make<int(Op)>::value...}};
}
// A function template cannot be passed as a template argument, so these structs wrap one evaluator
// each for evaluatorTable.
template <int Op> struct WordMathAt { static constexpr Evaluator value = wordMathWith<Op>; };
template <int Op> struct LongMathAt { static constexpr Evaluator value = longMathWith<Op>; };

// The size must stay one above the highest operation: 0 to 22 plus one entry for the rest here, 0
// to 23 plus one for long math. A new case in either switch needs its table enlarged.
constexpr auto kWordMath = evaluatorTable<WordMathAt>(std::make_index_sequence<24>());
constexpr auto kLongMath = evaluatorTable<LongMathAt>(std::make_index_sequence<25>());

template <std::size_t N>
Evaluator pick(const std::array<Evaluator, N> &table, uint16_t setting)
{
    // Settings beyond the table share its last entry, whose operation reaches the default case. A
    // word operation of 200 uses entry 23 and gives 0.
    return table[setting < N ? setting : N - 1];
}

} // namespace

Evaluator settingEvaluator(const FBlock_t *b)
{
    // The evaluator fits only the operation the record holds at this moment; the caller has to ask
    // again once that field changes.
    switch (b->fbdType) {
    case 51: return pick(kWordMath, readU16(b, kWordMathOp));
    case 69: return pick(kLongMath, readU16(b, kLongMathOp));
    default: return nullptr;
    }
}

int settingOffset(uint16_t type)
{
    // Must name the same types as settingEvaluator. A type listed here alone would get a null
    // evaluator from the plan, and its outputs would not be marked.
    switch (type) {
    case 51: return kWordMathOp;
    case 69: return kLongMathOp;
    default: return -1;
    }
}

// The evaluators of this file's families with the type fixed (null for others).
Evaluator mathFamilyEvaluator(uint16_t type)
{
    // Word and long math, ramp, point calibrator and change detector are absent, so the scan falls
    // back to its own switch for them.
    switch (type) {
    case 16: return execComparatorOf<16>;
    case 70: return execComparatorOf<70>;
    case 24: return execAnalogOf<24>;
    case 25: return execAnalogOf<25>;
    case 26: return execAnalogOf<26>;
    case 27: return execAnalogOf<27>;
    case 55: return execMultiplexerOf<55>;
    case 91: return execMultiplexerOf<91>;
    case 92: return execMultiplexerOf<92>;
    case 93: return execMultiplexerOf<93>;
    default: return nullptr;
    }
}

} // namespace FbdEngine
