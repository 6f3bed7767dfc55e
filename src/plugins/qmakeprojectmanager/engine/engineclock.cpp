/*
 * Supplies the raw 32-bit millisecond tick and an epoch time built from it, with the wraps counted
 * in one state shared by all callers.
 */
#include "engine/engineclock.h"

#include "platform/millisecondclock.h"

#include <QDateTime>

namespace {
struct WideTick
{
    bool baseSet = false;
    int64_t base = 0;
    uint32_t last = 0;
    uint64_t high = 0;
};

WideTick &wide()
{
    static WideTick w;
    return w;
}
} // namespace

uint32_t EngineClock::nowMs()
{
    return MillisecondClock::now();
}

uint64_t EngineClock::epochMs()
{
    WideTick &w = wide();
    const uint32_t tick = MillisecondClock::now();
    if (!w.baseSet) {
        w.base = QDateTime::currentMSecsSinceEpoch() - int64_t(tick);
        w.baseSet = true;
        w.last = tick;
    }
    // A tick below the last one means a wrap, worth 2^32 ms; a call at least once per wrap period,
    // about 49.7 days, is needed to see it.
    if (tick < w.last)
        w.high += uint64_t(1) << 32;
    w.last = tick;
    return uint64_t(w.base + int64_t(w.high + tick));
}

void EngineClock::setEpochBase(int64_t epochMsAtTickZero)
{
    WideTick &w = wide();
    w.baseSet = true;
    w.base = epochMsAtTickZero;
    w.high = 0;
    // Starting from the present tick keeps an older, larger one from counting as a wrap.
    w.last = MillisecondClock::now();
}
