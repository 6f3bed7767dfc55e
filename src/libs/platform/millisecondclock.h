#pragma once

#include <QtGlobal>
#include <functional>

// The system's millisecond tick: a free-running unsigned 32-bit counter that wraps
// about every 49.7 days. Tests install a hook to drive it by hand.
class MillisecondClock
{
public:
    static quint32 now();
    static void setHook(std::function<quint32()> hook);
    static void clearHook();

private:
    MillisecondClock() = delete;
};
