#pragma once

#include "records/fblock.h"

#include <cstdint>

namespace FbdEngine {

// Relay auto-tune state of one PID block, kept beside the record.
struct AutoTuneState
{
    bool active = false;
    int peakIndex = -2;
    bool rising = false;
    int risingCount = 0;
    int fallingCount = 0;
    float trackedPoint = 0;
    float lowest = 0;
    float highest = 0;
    float amplitudes[8] = {};
    float periods[8] = {};
};

} // namespace FbdEngine
