/*
 * Gives the milliseconds since the first call made without a hook, or whatever an installed hook
 * returns.
 */
#include "millisecondclock.h"

#include <QElapsedTimer>

namespace {
std::function<quint32()> &clockHook()
{
    static std::function<quint32()> hook;
    return hook;
}
}

quint32 MillisecondClock::now()
{
    const auto &hook = clockHook();
    if (hook)
        return hook();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    // The cast keeps the low 32 bits: after 4294967296 ms the count is 0 again.
    return static_cast<quint32>(timer.elapsed());
}

void MillisecondClock::setHook(std::function<quint32()> hook)
{
    clockHook() = std::move(hook);
}

void MillisecondClock::clearHook()
{
    clockHook() = nullptr;
}
