#pragma once

#include <cstdint>

// The engine's clock. Timers, ramps, PID sampling and deadlines use the low 32
// bits of the millisecond tick (MillisecondClock, which tests drive through its
// hook); the calendar blocks use milliseconds since 1970-01-01 UTC, which is the
// tick widened past its wraps plus the epoch time of tick 0.
class EngineClock
{
public:
    static uint32_t nowMs();
    static uint64_t epochMs();
    // Epoch milliseconds of tick 0; by default taken from the system clock on
    // first use. Setting it also forgets the wraps seen so far.
    static void setEpochBase(int64_t epochMsAtTickZero);

    // Deadline helpers that stay right across the 32-bit wrap.
    static uint32_t deadlineAfter(uint32_t now, uint64_t durationMs)
    {
        return now + uint32_t(durationMs > 0x7FFFFFFFu ? 0x7FFFFFFFu : durationMs);
    }
    static bool passed(uint32_t now, uint32_t deadline) { return int32_t(now - deadline) > 0; }

private:
    EngineClock() = delete;
};
