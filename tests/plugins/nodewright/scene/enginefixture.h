#pragma once

// A tiny image run in the engine, so that items show real simulation values.

#include "engine/fbdtrace.h"
#include "imagebuilder.h"

// After one scan, NOT block `high` (input open) holds 1 and NOT block `low`, fed by
// `high`, holds 0. Both numbers must be bit blocks (below 3000).
inline bool runNotPair(quint16 high, quint16 low)
{
    FbdTrace::setSink([](const char *) {});
    clearValueMemory();
    ImageBuilder image;
    image.add(1, high);
    const int second = image.add(1, low);
    image.in(second, 1, high);
    return loadImage(image.build()) == 100 && fbd_cycle_network() >= 0;
}
