#pragma once

#include <functional>

using FbdTraceSink = std::function<void(const char *)>;

// Where the engine's console traces go: standard output unless a sink is set
// (the simulator's console, or a test that checks the texts).
class FbdTrace
{
public:
    static void setSink(FbdTraceSink sink);

private:
    FbdTrace() = delete;
};
