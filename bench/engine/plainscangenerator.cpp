// Writes the mixed network of the scan benchmark as plain C statements, one block
// after the other in the engine's evaluation order, with every number and
// parameter of the records folded in. The benchmark runs it beside the engine.
// Usage: engine_plainscan_generator <output.cpp>

#include "engine/fbdinternal.h"
#include "engine/fbdtrace.h"
#include "mixednetwork.h"
#include "plainscan.h"
#include "platform/millisecondclock.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

using namespace FbdEngine;

namespace {

// Prints twice, first into nothing to learn the length, then into the string. The first pass uses
// up its argument list, so the second needs the copy.
std::string format(const char *pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    std::string text(size_t(std::vsnprintf(nullptr, 0, pattern, args)), '\0');
    std::vsnprintf(&text[0], text.size() + 1, pattern, again);
    va_end(again);
    va_end(args);
    return text;
}

// Ends the generator before main opens the output, so a network that can't be rendered leaves an
// existing output file untouched.
[[noreturn]] void unsupported(const FBlock_t *b, const char *what)
{
    std::fprintf(stderr, "plain scan: block %d (type %d): %s\n", int(b->blockNo), int(b->fbdType), what);
    std::exit(1);
}

// The four ranges join without gaps. Numbers above FbdLastValue belong to none of them, which the
// readers and writers below rely on for constants and unconnected slots.
bool isBit(uint16_t n) { return n < FbdFirstWord; }
bool isWord(uint16_t n) { return n >= FbdFirstWord && n < FbdFirstFloat; }
bool isFloat(uint16_t n) { return n >= FbdFirstFloat && n < FbdFirstLong; }
bool isLong(uint16_t n) { return n >= FbdFirstLong && n <= FbdLastValue; }

// Reads of a block number in the wanted kind, as C expressions.
std::string bit(uint16_t n)
{
    // Bits are packed eight to a byte: number 13 is read as (B[1] >> 5) & 1.
    if (isBit(n))
        return format("((B[%d] >> %d) & 1u)", n >> 3, n & 7);
    if (isWord(n))
        return format("(W[%d] != 0)", n - FbdFirstWord);
    if (isFloat(n))
        return format("(F[%d] != 0.0f)", n - FbdFirstFloat);
    if (isLong(n))
        return format("(L[%d] != 0)", n - FbdFirstLong);
    // Outside the value memory only FBlockConstantOne reads as 1; an unconnected slot reads as 0.
    return n == FBlockConstantOne ? "1u" : "0u";
}
std::string word(uint16_t n)
{
    if (isWord(n))
        return format("W[%d]", n - FbdFirstWord);
    // The helper goes through a 64-bit integer and keeps the low 16 bits, since a direct cast of a
    // float outside the target's range is undefined. A value of 65537.0 reads as 1.
    if (isFloat(n))
        return format("u16(F[%d])", n - FbdFirstFloat);
    if (isLong(n))
        return format("(uint16_t)L[%d]", n - FbdFirstLong);
    return format("(uint16_t)%s", bit(n).c_str());
}
std::string real(uint16_t n)
{
    if (isFloat(n))
        return format("F[%d]", n - FbdFirstFloat);
    if (isWord(n))
        return format("(float)W[%d]", n - FbdFirstWord);
    if (isLong(n))
        return format("(float)L[%d]", n - FbdFirstLong);
    return format("(float)%s", bit(n).c_str());
}
std::string longValue(uint16_t n)
{
    if (isLong(n))
        return format("L[%d]", n - FbdFirstLong);
    // Unlike the word read, this one limits: 3e9 becomes INT32_MAX, and NaN becomes 0.
    if (isFloat(n))
        return format("i32(F[%d])", n - FbdFirstFloat);
    if (isWord(n))
        return format("(int32_t)W[%d]", n - FbdFirstWord);
    return format("(int32_t)%s", bit(n).c_str());
}

// Writes; a number outside the kind's range keeps the result in the sink.
int g_sinks = 0;
// The writers each return exactly one statement with its semicolon, because callers paste them
// bare between if and else. Two statements there would break the generated branches.
std::string setBit(uint16_t n, const std::string &v)
{
    if (isBit(n))
        return format("setb(&B[%d], %du, %s);", n >> 3, 1 << (n & 7), v.c_str());
    // Each call takes a fresh slot, so calling a writer has an effect even if its text is dropped;
    // main sizes S from the final count.
    return format("S[%d] = %s;", g_sinks++, v.c_str());
}
std::string setWord(uint16_t n, const std::string &v)
{
    // The cast covers the whole expression, so results wrap at 16 bits: 65535 + 1 stores 0.
    if (isWord(n))
        return format("W[%d] = (uint16_t)(%s);", n - FbdFirstWord, v.c_str());
    return format("S[%d] = (uint32_t)(%s);", g_sinks++, v.c_str());
}
std::string setReal(uint16_t n, const std::string &v)
{
    if (isFloat(n))
        return format("F[%d] = %s;", n - FbdFirstFloat, v.c_str());
    return format("S[%d] = (uint32_t)(%s);", g_sinks++, v.c_str());
}
std::string setLong(uint16_t n, const std::string &v)
{
    if (isLong(n))
        return format("L[%d] = %s;", n - FbdFirstLong, v.c_str());
    return format("S[%d] = (uint32_t)(%s);", g_sinks++, v.c_str());
}

// Per-block state: 16-bit words, 32-bit words (deadlines, copies) and PIDs.
std::vector<unsigned> g_state16;
std::vector<unsigned> g_state32;
std::vector<std::string> g_pids;
// Reserves the next element of the generated array H and returns its index. The start value comes
// from the loaded record, so the plain scan begins in the state the engine has after loading.
int state16(unsigned start)
{
    g_state16.push_back(start);
    return int(g_state16.size()) - 1;
}
// The same for D, which holds the 32-bit values.
int state32(unsigned start)
{
    g_state32.push_back(start);
    return int(g_state32.size()) - 1;
}

// The math statements below carry no memory of an earlier trigger and write no operand back, so a
// block with either option would give other results. Stopping is better than a comparison of
// unlike work.
void requirePlainOptions(const FBlock_t *b)
{
    if (optionBit(b, FBlockOptRisingEdge) || optionBit(b, FBlockOptWriteBack))
        unsupported(b, "edge-enabled or write-back options");
}

std::string gate(const FBlock_t *b)
{
    const uint16_t type = b->fbdType;
    const uint16_t out = outSlot(b, 1);
    const int n = typeDef(type).inputCount;
    std::string result;
    switch (type) {
    case 1:
        result = format("!%s", bit(inSlot(b, 1)).c_str());
        break;
    case 2: case 3: case 4: case 5: case 6: {
        const char *join = type == 2 || type == 3 ? " | " : type == 6 ? " ^ " : " & ";
        std::string terms;
        for (int s = 1; s <= n; ++s) {
            // Unconnected inputs are left out rather than read as 0, which would hold an AND at 0
            // for good.
            if (!connected(inSlot(b, s)))
                continue;
            terms += (terms.empty() ? "" : join) + bit(inSlot(b, s));
        }
        // With no input connected, the neutral value of the operation stands in: 0 for OR and XOR,
        // 1 for AND. Types 3 and 4 then invert it, so an empty type 4 gives 0.
        if (terms.empty())
            terms = type == 2 || type == 3 || type == 6 ? "0u" : "1u";
        result = (type == 3 || type == 4 ? "!(" : "(") + terms + ")";
        break;
    }
    case 105: {
        std::string pattern;
        // Input s adds 2^(s-1) to the index into the table in output slot 2. Inputs 1 and 3 on
        // give index 5, and bit 5 of 0x6996 is 0.
        for (int s = 1; s <= 4; ++s) {
            if (connected(inSlot(b, s)))
                pattern += format("%s(%s << %d)", pattern.empty() ? "" : " | ", bit(inSlot(b, s)).c_str(), s - 1);
        }
        result = format("((0x%xu >> (%s)) & 1u)", unsigned(outSlot(b, 2)), pattern.empty() ? "0" : pattern.c_str());
        break;
    }
    default:
        unsupported(b, "gate type");
    }
    std::string code = setBit(out, result);
    // When the result goes to another number, the block's own bit gets a copy too, read back from
    // that number. Blocks numbered above the bits have no such bit.
    if (out != b->blockNo && isBit(b->blockNo))
        code += " " + setBit(b->blockNo, bit(out));
    return code;
}

std::string edgeGate(const FBlock_t *b)
{
    const uint16_t in2 = inSlot(b, 2);
    const uint16_t in3 = inSlot(b, 3);
    // An edge selection of 0 fires on falling edges, 1 on rising ones and anything else on both.
    // Input 2 overrides the options when connected.
    const int fixedSelect = optionBit(b, FBlockOptWriteBack) ? 2 : optionBit(b, FBlockOptEdgeDirection) ? 1 : 0;
    const std::string select = connected(in2) ? word(in2) : format("%d", fixedSelect);
    const std::string oneScan = connected(in3) ? bit(in3) : (optionBit(b, FBlockOptRisingEdge) ? "1u" : "0u");
    const uint16_t out = outSlot(b, 1);
    // Output slot 2 holds the remembered input state, not a number to write to.
    const int k = state16(outSlot(b, 2));
    const std::string reset = bit(inSlot(b, 4));
    // p is taken before H is overwritten, as the edge is the difference between the two. On the
    // first scan the input is only recorded, so one that starts at 1 makes no edge. While the
    // output is 1 no edge is looked for: it drops after one scan if input 3 or its option says so,
    // otherwise it holds until input 4 resets it.
    return format("{ const unsigned s = %s; const unsigned p = H[%d]; H[%d] = (uint16_t)s;"
                  " if (p != 0x%x) { const unsigned select = %s; if (!%s) { if (%s) %s"
                  " else if ((p == 0 && select != 0 && s == 1) || (p == 1 && select != 1 && s == 0)) %s }"
                  " else { if (%s) %s if (%s) %s } } }",
                  bit(inSlot(b, 1)).c_str(), k, k, unsigned(FBlockEdgeFirstScan), select.c_str(), bit(out).c_str(),
                  reset.c_str(), setBit(out, "0").c_str(), setBit(out, "1").c_str(), oneScan.c_str(),
                  setBit(out, "0").c_str(), reset.c_str(), setBit(out, "0").c_str());
}

std::string impulseRelay(const FBlock_t *b)
{
    const uint16_t out = outSlot(b, 1);
    const int k = state16(outSlot(b, 2));
    // Input 3 clears, and wins over input 2, which sets; only without either does a rising edge on
    // input 1 toggle the output. H is updated in every case, so a trigger held through a reset
    // doesn't toggle once the reset ends.
    return format("{ const unsigned t = %s; if (%s) %s else if (%s) %s else if (H[%d] == 0 && t == 1) %s H[%d] = t; }",
                  bit(inSlot(b, 1)).c_str(), bit(inSlot(b, 3)).c_str(), setBit(out, "0").c_str(),
                  bit(inSlot(b, 2)).c_str(), setBit(out, "1").c_str(), k, setBit(out, "!" + bit(out)).c_str(), k);
}

std::string timer(const FBlock_t *b)
{
    // Offsets of type 17 serve all four timer types, so their records must share these fields.
    constexpr int kTime = typeField(17, "time");
    constexpr int kClockType = typeField(17, "clktype");
    constexpr int kTimerState = typeField(17, "timerState");
    constexpr int kTimerDeadline = typeField(17, "timerDeadline");
    static const unsigned base[4] = {1, 1000, 60000, 3600000};
    const uint16_t clock = readU16(b, kClockType);
    // The clock type picks milliseconds, seconds, minutes or hours, and an unknown one counts as
    // milliseconds. A time of 5 with clock type 1 gives 5000 ms.
    const unsigned unit = clock < 4 ? base[clock] : 1;
    const uint16_t in2 = inSlot(b, 2);
    // The product needs 64 bits: 65535 hours are 235,926,000,000 ms. The generated after() then
    // limits it to 0x7FFFFFFF.
    const std::string ms = connected(in2) ? format("(uint64_t)%s * %uu", word(in2).c_str(), unit)
                                          : format("%lluu", (unsigned long long)readU16(b, kTime) * unit);
    const uint16_t out = outSlot(b, 1);
    const int k = state16(readU16(b, kTimerState));
    const int d = state32(readU32(b, kTimerDeadline));
    const std::string off = setBit(out, "0");
    const std::string on = setBit(out, "1");
    std::string body;
    switch (b->fbdType) {
    case 17:
        // On delay: 0 is idle, 1 waits for the deadline, 2 is on. Losing the trigger in either
        // later state switches off and returns to 0.
        body = format("if (st == 0) { if (trg) { D[%d] = after(now, %s); st = 1; } }"
                      " else if (st == 1) { if (!trg) { st = 0; %s } else if (expired) { %s st = 2; } }"
                      " else if (!trg) { st = 0; %s }",
                      d, ms.c_str(), off.c_str(), on.c_str(), off.c_str());
        break;
    case 18:
        // Off delay: the output is on in 6 while the trigger holds, and stays on in 1 until the
        // deadline. A trigger during 1 goes back to 6, so the full time runs again after it ends.
        body = format("if (st == 0) { if (trg) { %s st = 6; } } else if (st == 6) { if (!trg) { D[%d] = after(now, %s); st = 1; } }"
                      " else if (st == 1) { if (trg) st = 6; else if (expired) { %s st = 0; } } else st = 0;",
                      on.c_str(), d, ms.c_str(), off.c_str());
        break;
    case 21:
        // Pulse: on in 3 until the deadline, then off in 5 until the trigger goes away. Losing the
        // trigger early cuts the pulse short.
        body = format("if (!trg) { %s st = 0; } else if (st == 0) { D[%d] = after(now, %s); %s st = 3; }"
                      " else if (st == 3) { if (expired) { %s st = 5; } }",
                      off.c_str(), d, ms.c_str(), on.c_str(), off.c_str());
        break;
    case 22:
        // Blinker: off in 5, on in 3, then back to 0, from where the next scan starts a new off
        // phase. Expiry needs a clock past the deadline, so the period is one less: 500 ms sets
        // now + 499 and expires at exactly 500.
        body = format("const uint32_t period = after(0, %s) - 1u;"
                      " if (!trg) { %s st = 0; } else if (st == 0) { D[%d] = now + period; st = 5; }"
                      " else if (st == 5) { if (expired) { %s D[%d] = now + period; st = 3; } }"
                      " else if (st == 3) { if (expired) { %s st = 0; } } else st = 0;",
                      ms.c_str(), off.c_str(), d, on.c_str(), d, off.c_str());
        break;
    default:
        unsupported(b, "timer type");
    }
    // The signed difference keeps working when the clock wraps: now = 5 against a deadline of
    // 0xFFFFFFFB gives 10, so it has expired. That holds only for deadlines less than 2^31 ms
    // ahead, which after() ensures. As expired is computed before the body sets a new deadline, a
    // timer can't start and finish in one scan.
    return format("{ const unsigned trg = %s; unsigned st = H[%d]; const bool expired = (int32_t)(now - D[%d]) > 0; %s H[%d] = (uint16_t)st; }",
                  bit(inSlot(b, 1)).c_str(), k, d, body.c_str(), k);
}

std::string counter(const FBlock_t *b)
{
    constexpr int kCounterCopy = typeField(23, "counter");
    constexpr int kCounterLevels = typeField(23, "pretrig");
    const uint16_t out = outSlot(b, 1);
    const uint16_t dir = inSlot(b, 3);
    const std::string up = connected(dir) ? bit(dir) : (optionBit(b, FBlockOptRisingEdge) ? "1u" : "0u");
    const int k = state16(readU16(b, kCounterLevels));
    const int c = state32(readU32(b, kCounterCopy));
    // Clearing wins over counting, and H still records the trigger, so an edge during a clear is
    // used up. Counting starts from the output's current value, not from the copy in D. It adds 1
    // or 0xFFFFFFFF in unsigned arithmetic, so INT32_MAX + 1 wraps to INT32_MIN without undefined
    // signed overflow.
    return format("{ const unsigned trg = %s; if (%s) { D[%d] = 0; %s }"
                  " else if (trg && !(H[%d] & 1u)) { const int32_t v = (int32_t)((uint32_t)%s + (%s ? 1u : 0xFFFFFFFFu)); %s D[%d] = (uint32_t)v; }"
                  " H[%d] = (uint16_t)trg; }",
                  bit(inSlot(b, 1)).c_str(), bit(inSlot(b, 2)).c_str(), c, setLong(out, "0").c_str(), k,
                  longValue(out).c_str(), up.c_str(), setLong(out, "v").c_str(), c, k);
}

std::string reg(const FBlock_t *b)
{
    const uint16_t type = b->fbdType;
    const uint16_t source = inSlot(b, 1);
    const uint16_t trigger = inSlot(b, 2);
    // The byte at this offset is the trigger mode and the next one the last trigger level. The
    // 16-bit 2 that the network builder writes at 14 therefore reads as mode 2 with level 0.
    const int edgeOffset = (type == 11 || type == 94) ? 14 : 16;
    if (!connected(source))
        return "";
    const unsigned edge = readU8(b, edgeOffset);
    const uint16_t out = outSlot(b, 1);
    std::string copy;
    switch (type) {
    case 11: copy = setWord(out, word(source)); break;
    case 42: copy = setReal(out, real(source)); break;
    case 68: copy = setLong(out, longValue(source)); break;
    default: unsupported(b, "register type");
    }
    // A missing trigger acts as a constant 0: mode 1, active on 0, copies in every scan, and the
    // others never do.
    if (!connected(trigger))
        return edge == 1 ? copy : "";
    static const char *const when[5] = {"now == 1", "now == 0", "p == 0 && now == 1", "p == 1 && now == 0", "p != now"};
    const int k = state16(readU8(b, edgeOffset + 1));
    // Inside these braces now is the trigger level and hides the clock parameter of plainScan, so
    // the pasted copy must not use the clock. A mode of 5 or more never copies.
    return format("{ const unsigned now = %s; const unsigned p = H[%d]; H[%d] = (uint16_t)now; (void)p; if (%s) %s }",
                  bit(trigger).c_str(), k, k, edge < 5 ? when[edge] : "0", copy.c_str());
}

std::string flag(const FBlock_t *b)
{
    const uint16_t in = inSlot(b, 1);
    const uint16_t out = outSlot(b, 1);
    switch (b->fbdType) {
    case 57: return setBit(out, bit(in));
    case 58: return setWord(out, word(in));
    case 59: return setReal(out, real(in));
    default: unsupported(b, "flag type");
    }
}

std::string bitMerge(const FBlock_t *b)
{
    std::string terms;
    // Input s becomes bit s - 1, so inputs 1 and 4 give 1 | 8 = 9. Unconnected inputs need no
    // test, as they read as 0.
    for (int s = 1; s <= 8; ++s)
        terms += format("%s(%s << %d)", s > 1 ? " | " : "", bit(inSlot(b, s)).c_str(), s - 1);
    return setWord(outSlot(b, 1), terms);
}

std::string comparator(const FBlock_t *b)
{
    constexpr int kB = typeField(16, "userb");
    constexpr int kC = typeField(16, "userc");
    constexpr int kMode = typeField(16, "comtype");
    // Indexed by the mode. Modes 0 and 3 alone use c, and their limits are strict: with bv = 10
    // and c = 20, a = 10 is neither between nor outside.
    static const char *const modes[8] = {"bv < a && a < c", "a > bv", "a < bv", "a < bv || a > c",
                                         "a == bv", "a <= bv", "a >= bv", "a != bv"};
    const uint16_t mode = readU16(b, kMode);
    const uint16_t in2 = inSlot(b, 2);
    const uint16_t in3 = inSlot(b, 3);
    const std::string bv = connected(in2) ? word(in2) : format("%u", readU16(b, kB));
    const std::string c = connected(in3) ? word(in3) : format("%u", readU16(b, kC));
    // Unless input 4 is 1 nothing is written and the output bit keeps its last value.
    return format("if (%s == 1) { const uint16_t a = %s, bv = %s, c = %s; (void)c; %s }", bit(inSlot(b, 4)).c_str(),
                  word(inSlot(b, 1)).c_str(), bv.c_str(), c.c_str(),
                  setBit(outSlot(b, 1), mode < 8 ? modes[mode] : "0").c_str());
}

// Word (51) and long (69) math with the operation folded in.
std::string intMath(const FBlock_t *b)
{
    requirePlainOptions(b);
    constexpr int kWordB = typeField(51, "userb");
    constexpr int kWordOp = typeField(51, "mathtype");
    constexpr int kLongB = typeField(69, "userb");
    constexpr int kLongOp = typeField(69, "mathtype");
    const bool isWordMath = b->fbdType == 51;
    const int kB = isWordMath ? kWordB : kLongB;
    const int kOp = isWordMath ? kWordOp : kLongOp;
    const uint16_t op = readU16(b, kOp);
    const uint16_t in1 = inSlot(b, 1);
    const uint16_t in2 = inSlot(b, 2);
    const uint16_t out = outSlot(b, 1);
    if (isWordMath) {
        // Indexed by the operation number, so the order is fixed. Operands are widened to 32 bits
        // and setWord cuts the result: 2 - 3 stores 65535. Dividing by zero gives 0, and shift
        // counts are taken modulo 32.
        static const char *const ops[22] = {
            "a + bv", "a - bv", "a * bv", "bv ? a / bv : 0", "a & bv", "a | bv", "a ^ bv", "shl(a, bv % 32)",
            "shr(a, bv % 32)", "(a >> (bv % 32)) & 1u", "a & 1u", "a & 1u", "(a >> 15) & 1u", "(a >> 15) & 1u", "a",
            "lowestDifferingBit(a, bv)", "bv ? a % bv : 0", "bv ? (a | MASK) : (a & ~(uint32_t)MASK)",
            "bv <= 6327 ? wordAt((uint16_t)bv) : 0", "a > bv ? a : bv", "a < bv ? a : bv", "a + bv * 256u"};
        if (op >= 22)
            unsupported(b, "word math operation");
        const std::string bv = connected(in2) ? word(in2) : format("%uu", readU16(b, kB));
        std::string expr = ops[op];
        // This operation sets or clears one bit: the operand bv decides which, while the position
        // always comes from the record's parameter, even with input 2 connected. Parameter 3 gives
        // mask 8; positions 16 to 31 give mask 0, which leaves a as it is.
        const size_t mask = expr.find("MASK");
        if (mask != std::string::npos) {
            const std::string m = format("%uu", unsigned(uint16_t(1u << (readU16(b, kB) & 31u))));
            expr.replace(expr.find("MASK"), 4, m);
            expr.replace(expr.find("MASK"), 4, m);
        }
        return format("{ const uint32_t a = %s, bv = %s; (void)a; (void)bv; %s }", word(in1).c_str(), bv.c_str(),
                      setWord(out, expr).c_str());
    }
    // Sums, differences and products use the unsigned copies so that overflow wraps. Division
    // guards both undefined cases: by zero gives 0, and INT32_MIN / -1 gives INT32_MIN. The
    // remainder is 0 for divisors 0 and -1. The absolute value of INT32_MIN stays INT32_MIN.
    static const char *const ops[21] = {
        "(int32_t)(ua + ub)", "(int32_t)(ua - ub)", "(int32_t)(ua * ub)",
        "(bv == 0 || (a == INT32_MIN && bv == -1)) ? (bv ? a : 0) : a / bv", "(int32_t)(ua & ub)",
        "(int32_t)(ua | ub)", "(int32_t)(ua ^ ub)", "(int32_t)shl(ua, ub % 32u)", "sar(a, ub % 32u)",
        "(int32_t)((ua >> (ub % 32u)) & 1u)", "(int32_t)(ua & 1u)", "(int32_t)(ua & 1u)", "a < 0", "a < 0",
        "a < 0 ? (int32_t)(0u - ua) : a", "lowestDifferingBit(ua, ub)", "(bv == 0 || bv == -1) ? 0 : a % bv",
        "(int32_t)(bv ? (ua | MASK) : (ua & ~(uint32_t)MASK))", "(bv >= 0 && bv <= 6327) ? longAt((uint16_t)bv) : 0",
        "a > bv ? a : bv", "a < bv ? a : bv"};
    if (op >= 21)
        unsupported(b, "long math operation");
    const std::string bv = connected(in2) ? longValue(in2) : format("%d", readI32(b, kB));
    std::string expr = ops[op];
    if (expr.find("MASK") != std::string::npos) {
        // As for words, the mask is cut to 16 bits, so only the low 16 bits of a long can be set
        // or cleared this way.
        const std::string m = format("%uu", unsigned(uint16_t(1u << (uint32_t(readI32(b, kB)) & 31u))));
        expr.replace(expr.find("MASK"), 4, m);
        expr.replace(expr.find("MASK"), 4, m);
    }
    return format("{ const int32_t a = %s, bv = %s; const uint32_t ua = (uint32_t)a, ub = (uint32_t)bv; (void)a; (void)bv; (void)ua; (void)ub; %s }",
                  longValue(in1).c_str(), bv.c_str(), setLong(out, expr).c_str());
}

std::string analogMath(const FBlock_t *b)
{
    requirePlainOptions(b);
    constexpr int kUser0 = typeField(24, "user0");
    constexpr int kMode = typeField(24, "comtype");
    static const char *const ops[6] = {"a + bv", "a - bv", "a * bv", "quotient(a, bv)", "fabsf(a)", "0.0f"};
    const uint16_t op = readU16(b, kMode);
    if (op >= 6)
        unsupported(b, "analog operation");
    const uint16_t in2 = inSlot(b, 2);
    // Nine significant digits are enough to bring a float back exactly. The cast is needed because
    // the printed text is a double or, for a value such as 2, an integer.
    const std::string bv = connected(in2) ? real(in2) : format("(float)%.9g", double(readF32(b, kUser0)));
    return format("{ const float a = %s, bv = %s; (void)a; (void)bv; %s }", real(inSlot(b, 1)).c_str(), bv.c_str(),
                  setReal(outSlot(b, 1), ops[op]).c_str());
}

std::string pid(const FBlock_t *b)
{
    // The other inputs have no counterpart in the generated pid(), which takes its parameters from
    // the folded record, so a connected one ends the generator.
    for (int s = 2; s <= 12; ++s) {
        if (connected(inSlot(b, s)))
            unsupported(b, "PID inputs besides the process value");
    }
    if (!connected(inSlot(b, 1)))
        return "";
    // The order must follow the first nine floats of the generated Pid struct, as the values are
    // written as a positional initialiser.
    static constexpr int kFields[9] = {typeField(35, "SampleTime"), typeField(35, "Kp"), typeField(35, "Ti"),
                                       typeField(35, "Td"), typeField(35, "ProcessInputMin"),
                                       typeField(35, "ProcessInputMax"), typeField(35, "ProcessOutputMin"),
                                       typeField(35, "ProcessOutputMax"), typeField(35, "TargetPoint")};
    constexpr int kDirection = typeField(35, "Direction");
    constexpr int kMode = typeField(35, "Mode");
    constexpr int kNextSample = typeField(35, "nextSample");
    if (readU16(b, kMode) != 1)
        unsupported(b, "PID mode");
    std::string fields;
    for (int field : kFields)
        fields += format("(float)%.9g, ", double(readF32(b, field)));
    // Direction, the three zeros for integral, previous and outNorm, and the first sample time
    // complete the struct. That sample time depends on the clock at load, which is why both
    // programs load at the same one.
    g_pids.push_back(format("{%s%u, 0.0f, 0.0f, 0.0f, %uu}", fields.c_str(), unsigned(readU16(b, kDirection)),
                            unsigned(readU32(b, kNextSample))));
    const uint16_t out = outSlot(b, 1);
    // The generated call takes the address of the output in F, so there is no sink for other
    // numbers.
    if (!isFloat(out))
        unsupported(b, "PID output");
    return format("pid(&P[%d], now, %s, &F[%d]);", int(g_pids.size()) - 1, real(inSlot(b, 1)).c_str(), out - FbdFirstFloat);
}

// Must run once per block: rendering reserves state, PID and sink elements, and a second call
// would reserve them again.
std::string statement(const FBlock_t *b)
{
    switch (b->fbdType) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 105:
        return gate(b);
    case 0:
        return edgeGate(b);
    case 43:
        return impulseRelay(b);
    case 17: case 18: case 21: case 22:
        return timer(b);
    case 23:
        return counter(b);
    case 11: case 42: case 68:
        return reg(b);
    case 57: case 58: case 59:
        return flag(b);
    case 62:
        return bitMerge(b);
    case 16:
        return comparator(b);
    case 51: case 69:
        return intMath(b);
    case 26:
        return analogMath(b);
    case 35:
        return pid(b);
    default:
        unsupported(b, "type without a plain rendition");
    }
}

// Copied verbatim to the head of the output, and leaves its unnamed namespace open for the tables
// main adds. The array sizes follow the value ranges: 3000 bits take 375 bytes, then 2000 words,
// 1000 floats and 328 longs. wordAt and longAt spell the range limits out as numbers, so they must
// change together with the engine's constants. In pid(), a sample time of 0.5 s gives 500 ms;
// until the clock is past nextSample it returns early and the output keeps its value.
const char *const kPrelude = R"(// Generated by engine_plainscan_generator: the benchmark's mixed network as plain
// C statements in the engine's evaluation order. Results that the engine writes
// nowhere go to the sink S, so that no gate is left out.

#include "plainscan.h"

#include <cmath>
#include <cstdint>

namespace {

uint8_t B[375];
uint16_t W[2000];
float F[1000];
int32_t L[328];

inline void setb(uint8_t *p, unsigned m, unsigned v) { *p = (uint8_t)(v ? (*p | m) : (*p & ~m)); }
inline int64_t i64(float v) { return !(v == v) ? 0 : v >= 9.2e18f ? INT64_MAX : v <= -9.2e18f ? INT64_MIN : (int64_t)v; }
inline int32_t i32(float v) { const int64_t t = i64(v); return t > INT32_MAX ? INT32_MAX : t < INT32_MIN ? INT32_MIN : (int32_t)t; }
inline uint16_t u16(float v) { return (uint16_t)i64(v); }
inline uint32_t after(uint32_t now, uint64_t ms) { return now + (uint32_t)(ms > 0x7FFFFFFFu ? 0x7FFFFFFFu : ms); }
inline uint32_t shl(uint32_t a, uint32_t n) { return n >= 32 ? 0 : a << n; }
inline uint32_t shr(uint32_t a, uint32_t n) { return n >= 32 ? 0 : a >> n; }
inline int32_t sar(int32_t a, uint32_t n) { return n >= 32 ? (a < 0 ? -1 : 0) : (a >> n); }
inline int lowestDifferingBit(uint32_t a, uint32_t b) { return a == b ? 0 : __builtin_ctz(a ^ b) + 1; }
inline float quotient(float a, float b) { const float q = b != 0.0f ? a / b : 0.0f; return q == q ? q : 0.0f; }
inline uint16_t wordAt(uint16_t n)
{
    return n < 3000 ? (B[n >> 3] >> (n & 7)) & 1u : n < 5000 ? W[n - 3000] : n < 6000 ? u16(F[n - 5000]) : (uint16_t)L[n - 6000];
}
inline int32_t longAt(uint16_t n)
{
    return n < 3000 ? (B[n >> 3] >> (n & 7)) & 1u : n < 5000 ? W[n - 3000] : n < 6000 ? i32(F[n - 5000]) : L[n - 6000];
}

struct Pid
{
    float sampleTime, kp, ti, td, inMin, inMax, outMin, outMax, target;
    unsigned direction;
    float integral, previous, outNorm;
    uint32_t nextSample;
};
inline float clamp01(float v) { return !(v == v) ? 0.0f : v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
inline float normalise(const Pid *p, float x) { return x >= p->inMax ? 1.0f : x <= p->inMin ? 0.0f : (x - p->inMin) / (p->inMax - p->inMin); }
void pid(Pid *p, uint32_t now, float raw, float *out)
{
    const uint64_t ms = p->sampleTime > 0.0f ? (uint64_t)i64(p->sampleTime * 1000.0f) : 0;
    if (ms > 0 && !((int32_t)(now - p->nextSample) > 0))
        return;
    p->nextSample = after(now, ms);
    const float pv = normalise(p, raw);
    const float e = p->direction == 1 ? pv - p->target : p->target - pv;
    float ki = p->sampleTime / p->ti * p->kp;
    if (!(ki == ki))
        ki = 0.0f;
    p->integral = clamp01(e * ki + p->integral);
    const float derivative = p->sampleTime > 0.0f ? (p->td / p->sampleTime) * p->kp * (pv - p->previous) : 0.0f;
    const float u = e * p->kp - derivative + p->integral;
    p->previous = pv;
    p->outNorm = clamp01(u);
    *out = p->outNorm >= 1.0f ? p->outMax : p->outNorm <= 0.0f ? p->outMin : p->outMin + p->outNorm * (p->outMax - p->outMin);
}

)";

std::string initialiser(const std::vector<unsigned> &values)
{
    std::string text;
    // Sixteen values to a line: index 16 starts a new line instead of following a comma and a
    // space. An empty list gives empty braces.
    for (size_t i = 0; i < values.size(); ++i)
        text += format("%s%u", i % 16 ? ", " : (i ? ",\n    " : "    "), values[i]);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    FbdTrace::setSink([](const char *) {});
    // The benchmark loads the network at this clock too (the PIDs' first sample).
    MillisecondClock::setHook([] { return kPlainScanLoadClock; });
    // The total must equal the benchmark's, or the two sides would run different networks.
    const std::vector<uint8_t> image = buildMixedNetwork(10000);
    fbd_set_image(image.data(), uint32_t(image.size()));
    if (NetLoadsNetworks() != FbdLoaded) {
        std::fprintf(stderr, "plain scan: the mixed network did not load\n");
        return 1;
    }
    // The statements come before the definitions although they are printed after them: rendering
    // fills the state lists, the PIDs and the sink count that the definitions need.
    std::string body;
    for (const ScanStep &step : network().plan.steps)
        body += "    " + statement(step.rec) + "\n";

    std::string text = kPrelude;
    // Each array gets one element more than is used, so that a network without such state doesn't
    // ask for an array of size zero.
    text += format("uint16_t H[%zu] = {\n%s};\n", g_state16.size() + 1, initialiser(g_state16).c_str());
    text += format("uint32_t D[%zu] = {\n%s};\n", g_state32.size() + 1, initialiser(g_state32).c_str());
    text += format("uint32_t S[%d];\n", g_sinks + 1);
    text += format("Pid P[%zu] = {\n", g_pids.size() + 1);
    for (const std::string &p : g_pids)
        text += "    " + p + ",\n";
    // Closes the unnamed namespace of the prelude first, because the benchmark has to link to the
    // two functions that follow.
    text += "};\n\n} // namespace\n\nPlainValues plainScanValues()\n{\n    return PlainValues{B, W, F, L};\n}\n";
    text += "\nvoid plainScan(uint32_t now)\n{\n    (void)now;\n" + body + "}\n";

    FILE *out = std::fopen(argv[1], "w");
    // A short write shows in the count, but buffered data may fail only when the file is closed,
    // so fclose is checked as well.
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "plain scan: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
