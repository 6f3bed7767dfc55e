#pragma once

#include <QString>

// The text the running simulator image holds for a diagram block's output. A ladder
// contact or coil is read through the gate or block it became in that image.
QString simulatedBlockValue(int blockNo);
