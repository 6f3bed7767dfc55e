// Timers, counters, run time, on/off controller, first-scan bit and system blocks.

#include "engine/engineclock.h"
#include "engine/fbdinternal.h"

namespace FbdEngine {

namespace {

// Timer (17-22) fields.
constexpr int kTime = typeField(17, "time");
// Delay before switching off, used by type 19 only; the other timers take all their times from
// kTime.
constexpr int kTimeFall = typeField(17, "timefall");
constexpr int kClockType = typeField(17, "clktype");
// For most types 0 is idle, 1 a running delay, 2 output on after the delay, 3 pulse on, 5 output
// off within a pulse cycle and 6 trigger held. Type 19 keeps the last trigger level here instead.
constexpr int kTimerState = typeField(17, "timerState");
constexpr int kTimerDeadline = typeField(17, "timerDeadline");

// Counter (23, 129) fields: a copy of the count and the inputs' last levels.
constexpr int kCounterCopy = typeField(23, "counter");
// Bit 0 is the last level of input 1. Bit 1 is the last level of input 2 and is used by type 129
// only.
constexpr int kCounterLevels = typeField(23, "pretrig");

// Run-time counter (79) fields; the options word remembers the reset level.
constexpr int kRunPeriod = typeField(79, "UserOlcek");
// 0 means no period is running.
constexpr int kRunStamp = typeField(79, "runStamp");

// On/off controller (52) fields. The compare type and the state share a word:
// type in the low byte, state in the high byte.
constexpr int kOnTime = typeField(52, "user0");
constexpr int kOffTime = typeField(52, "user1");
constexpr int kCompareType = typeField(52, "user2");
constexpr int kControllerState = kCompareType + 1;
constexpr int kLowThreshold = typeField(52, "user_esik0");
constexpr int kHighThreshold = typeField(52, "user_esik1");
constexpr int kHysteresis = typeField(52, "user_esik2");
constexpr int kControllerDeadline = typeField(52, "alarmDeadline");

// Hour and minute block (84): the second count of its last update.
constexpr int kLastSecond = typeField(84, "UpdateTime");

// Milliseconds per unit of the time value: 90 with clock type 1 is 90000 ms. Unknown types count
// in milliseconds.
uint64_t timeBase(uint16_t clockType)
{
    switch (clockType) {
    case 1: return 1000;
    case 2: return 60000;
    case 3: return 3600000;
    default: return 1;
    }
}

// Duration in ms: the word at the input when it is connected, else the field.
uint64_t duration(const FBlock_t *b, int slot, int field)
{
    const uint16_t in = inSlot(b, slot);
    const uint64_t t = connected(in) ? readWord(in) : readU16(b, field);
    // The product needs 64 bits: 65535 hours are 235926000000 ms, far beyond 32 bits.
    return t * timeBase(readU16(b, kClockType));
}

struct Civil
{
    int year;
    int month;
    int day;
    int dayOfYear;
};

// Gregorian date of a day count since 1970-01-01.
Civil civilFromDays(int64_t z)
{
    // Moves day 0 to 1 March of year 0, so that the leap day falls at the end of each counted
    // year. Day 0 of 1970 becomes 719468, which leads to era 4, yoe 369, doy 306 and mp 10, and so
    // to 1 January 1970.
    z += 719468;
    // Rounds toward minus infinity for negative counts too, which keeps doe within 0 to 146096,
    // the days of one 400-year cycle.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so 10 and 11 are January and February. They belong to the next
    // calendar year, which is why y is raised below.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // 1 March of a leap year gives 59 + 1 + 1 = 61.
    const int dayOfYear = before[m - 1] + int(d) + (leap && m > 2 ? 1 : 0);
    return Civil{int(y), int(m), int(d), dayOfYear};
}

} // namespace

// One step of the timer's state machine per call: it reads the trigger, compares the stored
// deadline with the clock and stores the new state at the end. The type is a parameter so that
// execTimerOf can fix it at compile time, while execTimer passes the block's own type.
inline __attribute__((always_inline)) void execTimerAs(FBlock_t *b, uint16_t type)
{
    const uint16_t out = outSlot(b, 1);
    const uint32_t now = EngineClock::nowMs();
    uint16_t state = readU16(b, kTimerState);
    const uint32_t deadline = readU32(b, kTimerDeadline);
    // Tested against the deadline of an earlier call. A delay armed below is therefore seen as
    // expired in a later call at the earliest, except in type 19, which reads the deadline again.
    const bool expired = EngineClock::passed(now, deadline);
    const uint8_t trg = readBit(inSlot(b, 1));
    auto arm = [&](uint64_t ms) { writeU32(b, kTimerDeadline, EngineClock::deadlineAfter(now, ms)); };

    switch (type) {
    case 17: // on-delay
        // Losing the trigger is checked before expiry, so a trigger that drops in the very call in
        // which the delay ends does not switch the output on.
        if (state == 0) {
            if (trg) {
                arm(duration(b, 2, kTime));
                state = 1;
            }
        } else if (state == 1) {
            if (!trg) {
                state = 0;
                writeBit(out, false);
            } else if (expired) {
                writeBit(out, true);
                state = 2;
            }
        } else if (!trg) {
            state = 0;
            writeBit(out, false);
        }
        break;
    case 18: // off-delay
        // The output goes on with the trigger, and the delay starts when the trigger drops. A new
        // trigger during the delay returns to state 6 with the output still on, and the next drop
        // starts a full delay.
        if (state == 0) {
            if (trg) {
                writeBit(out, true);
                state = 6;
            }
        } else if (state == 6) {
            if (!trg) {
                arm(duration(b, 2, kTime));
                state = 1;
            }
        } else if (state == 1) {
            if (trg) {
                state = 6;
            } else if (expired) {
                writeBit(out, false);
                state = 0;
            }
        } else {
            state = 0;
        }
        break;
    case 19: { // on/off delay; the state word remembers the trigger level
        const bool output = readBit(out) != 0;
        // A change of trigger level starts a new delay; the present output decides whether it is
        // the one for switching off or on.
        if (trg != (state & 1u)) {
            arm(output ? duration(b, 3, kTimeFall) : duration(b, 2, kTime));
            state = trg;
        }
        // Read again because the lines above may just have armed a new deadline.
        const bool due = EngineClock::passed(now, readU32(b, kTimerDeadline));
        if (output && !trg) {
            if (due)
                writeBit(out, false);
        } else if (!output && trg) {
            if (due)
                writeBit(out, true);
        } else {
            // Output and trigger agree, so no change is pending and the deadline is cleared.
            writeU32(b, kTimerDeadline, 0);
        }
        break;
    }
    case 20: // retentive on-delay
        // Reset wins over the trigger and is the way back from state 2, where the output stays on
        // even if the trigger drops. A trigger lost during the delay returns to state 0, so the
        // next one waits the full time.
        if (readBit(inSlot(b, 2))) {
            writeBit(out, false);
            state = 0;
        } else if (state == 0) {
            if (trg) {
                arm(duration(b, 3, kTime));
                state = 1;
            }
        } else if (state == 1) {
            if (!trg)
                state = 0;
            else if (expired) {
                writeBit(out, true);
                state = 2;
            }
        }
        break;
    case 21: // timer output relay (pulse of T)
        // Releasing the trigger cuts a running pulse short. After a full pulse, state 5 holds the
        // output off until that release, so a held trigger gives one pulse.
        if (!trg) {
            writeBit(out, false);
            state = 0;
        } else if (state == 0) {
            arm(duration(b, 2, kTime));
            writeBit(out, true);
            state = 3;
        } else if (state == 3) {
            if (expired) {
                writeBit(out, false);
                state = 5;
            }
        }
        break;
    case 22: { // symmetric pulse generator
        const uint64_t t = duration(b, 2, kTime);
        // Counting from time 0 gives a length instead of a point in time, which is then added to
        // now for both the off and the on phase.
        const uint32_t period = EngineClock::deadlineAfter(0, t) - 1u;
        if (!trg) {
            writeBit(out, false);
            // The cycle runs 0, 5 (off phase), 3 (on phase) and back to 0, where the next call
            // arms the off phase again.
            state = 0;
        } else if (state == 0) {
            writeU32(b, kTimerDeadline, now + period);
            state = 5;
        } else if (state == 5) {
            if (expired) {
                writeBit(out, true);
                writeU32(b, kTimerDeadline, now + period);
                state = 3;
            }
        } else if (state == 3) {
            if (expired) {
                writeBit(out, false);
                state = 0;
            }
        } else {
            state = 0;
        }
        break;
    }
    // Returns without storing a state, so a block of another type keeps its word.
    default:
        return;
    }
    writeU16(b, kTimerState, state);
}

void execTimer(FBlock_t *b)
{
    execTimerAs(b, b->fbdType);
}

template <int Type>
void execTimerOf(FBlock_t *b, int)
{
    execTimerAs(b, uint16_t(Type));
}

// Counts rising edges in the output value itself and mirrors the result in the block. Type 23 has
// one counting input and a direction; any other type is handled as separate up and down inputs.
inline __attribute__((always_inline)) void execCounterAs(FBlock_t *b, uint16_t type)
{
    const uint16_t out = outSlot(b, 1);
    if (type == 23) {
        const uint8_t trg = readBit(inSlot(b, 1));
        // Reset takes precedence over counting, but the trigger level is still recorded below. A
        // trigger that rises during reset and stays high is not counted once reset ends.
        if (readBit(inSlot(b, 2))) {
            writeU32(b, kCounterCopy, 0);
            writeLong(out, 0);
        } else if (trg && !(readU16(b, kCounterLevels) & 1u)) {
            const uint16_t dirIn = inSlot(b, 3);
            const bool up = connected(dirIn) ? readBit(dirIn) != 0 : optionBit(b, FBlockOptRisingEdge);
            // Adding 0xFFFFFFFF subtracts 1 modulo 2^32. Unsigned arithmetic lets the count wrap
            // from 2147483647 to -2147483648 without signed overflow.
            const int32_t value = int32_t(uint32_t(readLong(out)) + (up ? 1u : 0xFFFFFFFFu));
            writeLong(out, value);
            writeI32(b, kCounterCopy, value);
        }
        writeU16(b, kCounterLevels, trg);
    } else {
        const uint8_t upLevel = readBit(inSlot(b, 1));
        const uint8_t downLevel = readBit(inSlot(b, 2));
        const uint16_t previous = readU16(b, kCounterLevels);
        if (readBit(inSlot(b, 3))) {
            writeU32(b, kCounterCopy, 0);
            writeLong(out, 0);
        } else {
            // Both inputs act on the same value, so an up edge and a down edge in one call cancel
            // out.
            uint32_t value = uint32_t(readLong(out));
            if (upLevel && !(previous & 1u))
                ++value;
            if (downLevel && !(previous & 2u))
                --value;
            writeLong(out, int32_t(value));
            writeI32(b, kCounterCopy, int32_t(value));
        }
        writeU16(b, kCounterLevels, uint16_t(upLevel | (downLevel << 1)));
    }
}

void execCounter(FBlock_t *b)
{
    execCounterAs(b, b->fbdType);
}

template <int Type>
void execCounterOf(FBlock_t *b, int)
{
    execCounterAs(b, uint16_t(Type));
}

// Counts whole periods for which input 1 stays on, in the block's own output value. A rising edge
// at input 2 clears the count, and holding it high does not stop counting.
void execRunTime(FBlock_t *b)
{
    const uint16_t own = b->blockNo;
    const uint8_t reset = readBit(inSlot(b, 2));
    if (reset && readU16(b, FBlockOptionsOffset) == 0)
        writeLong(own, 0);
    writeU16(b, FBlockOptionsOffset, reset);
    const uint32_t now = EngineClock::nowMs();
    if (!readBit(inSlot(b, 1))) {
        // Switching off drops the period in progress but keeps the count.
        writeU32(b, kRunStamp, 0);
        return;
    }
    const uint32_t stamp = readU32(b, kRunStamp);
    if (stamp == 0) {
        writeU32(b, kRunStamp, now);
    } else if (now - stamp >= readU16(b, kRunPeriod)) {
        writeLong(own, int32_t(uint32_t(readLong(own)) + 1u));
        // The next period starts now, not at the ideal end of the last one. With a period of 1000,
        // a call after 1030 ms adds one and the extra 30 ms are not carried over.
        writeU32(b, kRunStamp, now);
    }
}

// Switches the output through four states: 0 off, 1 waiting to switch on, 2 on, 3 waiting to
// switch off. The condition has to hold for the on-delay, or fail for the off-delay, before the
// output changes.
void execOnOffController(FBlock_t *b)
{
    const uint32_t now = EngineClock::nowMs();
    const float value = readFloat(inSlot(b, 1));
    auto param = [b](int slot, int field) {
        const uint16_t in = inSlot(b, slot);
        return connected(in) ? readFloat(in) : readF32(b, field);
    };
    auto delay = [b](int slot, int field) -> uint64_t {
        const uint16_t in = inSlot(b, slot);
        const int32_t ms = connected(in) ? readLong(in) : int32_t(readU16(b, field));
        // A connected input can deliver a negative delay; it counts as none.
        return ms > 0 ? uint64_t(ms) : 0;
    };
    const float tlw = param(2, kLowThreshold);
    const float thi = param(3, kHighThreshold);
    const float ths = param(4, kHysteresis);
    const uint8_t compare = readU8(b, kCompareType);
    uint8_t state = readU8(b, kControllerState);
    float low = value;
    float high = value;
    // The hysteresis shifts both thresholds down while on or about to be, and up otherwise. With
    // compare type 1, a threshold of 50 and a hysteresis of 2, the condition starts above 52 and
    // is lost at 48 or below.
    if (state == 1 || state == 2) {
        low = tlw - ths;
        high = thi - ths;
    } else if (state == 0 || state == 3) {
        low = tlw + ths;
        high = thi + ths;
    }
    bool condition = false;
    // Types 0 and 3 test inside and outside the range and need both limits; the others use the low
    // one only. An unknown type never meets the condition.
    switch (compare) {
    case 0: condition = low <= value && value <= high; break;
    case 1: condition = value > low; break;
    case 2: condition = value < low; break;
    case 3: condition = value < low || value > high; break;
    case 4: condition = value == low; break;
    case 5: condition = value <= low; break;
    case 6: condition = value >= low; break;
    case 7: condition = value != low; break;
    default: break;
    }
    const uint16_t out = outSlot(b, 1);
    // Taken before the switch can set a new deadline, so even a zero delay passes through its
    // waiting state and ends in a later call.
    const bool expired = EngineClock::passed(now, readU32(b, kControllerDeadline));
    switch (state) {
    case 0:
        if (condition) {
            state = 1;
            writeU32(b, kControllerDeadline, EngineClock::deadlineAfter(now, delay(5, kOnTime)));
        }
        break;
    case 1:
        if (!condition) {
            state = 0;
        } else if (expired) {
            state = 2;
            writeBit(out, true);
        }
        break;
    case 2:
        if (!condition) {
            state = 3;
            writeU32(b, kControllerDeadline, EngineClock::deadlineAfter(now, delay(6, kOffTime)));
        }
        break;
    case 3:
        // If the condition returns during the off-delay, the output has not changed yet and only
        // the state goes back.
        if (condition) {
            state = 2;
        } else if (expired) {
            state = 0;
            writeBit(out, false);
        }
        break;
    default:
        break;
    }
    writeU8(b, kControllerState, state);
}

// The low four bits of the options word track progress: the first call only moves them from 0 to
// 1, the second sets the output and stores 3, and later calls do nothing. The upper bits are
// preserved.
void execFirstScan(FBlock_t *b)
{
    const uint16_t options = readU16(b, FBlockOptionsOffset);
    switch (options & 0x0Fu) {
    case 0:
        writeU16(b, FBlockOptionsOffset, uint16_t((options & ~0x0Fu) | 1u));
        break;
    case 1:
        writeBit(outSlot(b, 1), true);
        writeU16(b, FBlockOptionsOffset, uint16_t((options & ~0x0Fu) | 3u));
        break;
    default:
        break;
    }
}

void execSystemBlock(FBlock_t *b)
{
    const uint16_t out = outSlot(b, 1);
    const uint64_t ms = EngineClock::epochMs();
    const uint64_t seconds = ms / 1000;
    const int64_t days = int64_t(seconds / 86400);
    switch (b->fbdType) {
    case 82:
        writeLong(out, int32_t(uint32_t(seconds)));
        break;
    case 83:
        // Keeps the low 32 bits, so the value wraps about every 49.7 days.
        writeLong(out, int32_t(uint32_t(ms)));
        break;
    case 85:
        // Day 0, 1 January 1970, was a Thursday. Adding 4 makes it 4 and Sunday 0.
        writeWord(out, uint16_t((days + 4) % 7));
        break;
    case 86:
        writeWord(out, uint16_t(civilFromDays(days).day));
        break;
    case 87:
        writeWord(out, uint16_t(civilFromDays(days).dayOfYear));
        break;
    case 88:
        writeWord(out, uint16_t(civilFromDays(days).month));
        break;
    case 89:
        writeWord(out, uint16_t(civilFromDays(days).year));
        break;
    case 112:
        writeWord(out, 0); // no modem in the simulator
        break;
    default:
        break;
    }
}

void execSystemHhmm(FBlock_t *b)
{
    const uint32_t seconds = uint32_t(EngineClock::epochMs() / 1000);
    const uint32_t last = readU32(b, kLastSecond);
    // Refreshes on the first run and then in second 0 of a minute, once even if several calls fall
    // into that second.
    if (last == 0 || (seconds % 60 == 0 && seconds != last)) {
        const uint32_t ofDay = seconds % 86400;
        // Output 1 is the minute and output 2 the hour: second 45296 of the day gives 34 and 12.
        writeWord(outSlot(b, 1), uint16_t((ofDay / 60) % 60));
        writeWord(outSlot(b, 2), uint16_t(ofDay / 3600));
    }
    // 0 is reserved for a block that has not run yet, so a second count of 0 is stored as 1.
    writeU32(b, kLastSecond, seconds ? seconds : 1);
}

// Only copies the level of input 1 into the option bit; no time is read or stored here.
void execSaveTime(FBlock_t *b)
{
    setOptionBit(b, FBlockOptEnableLevel, readBit(inSlot(b, 1)) != 0);
}

// The evaluators of this file's families with the type fixed (null for others).
Evaluator timerFamilyEvaluator(uint16_t type)
{
    // Type 129 reaches the up/down branch because execCounterAs tests for 23 alone. A type added
    // here also needs its own case in execTimerAs or a branch in execCounterAs.
    switch (type) {
    case 17: return execTimerOf<17>;
    case 18: return execTimerOf<18>;
    case 19: return execTimerOf<19>;
    case 20: return execTimerOf<20>;
    case 21: return execTimerOf<21>;
    case 22: return execTimerOf<22>;
    case 23: return execCounterOf<23>;
    case 129: return execCounterOf<129>;
    default: return nullptr;
    }
}

} // namespace FbdEngine
