#pragma once

// The mixed 10,000-block network of the scan benchmark, as a simulator image.

#include <cstdint>
#include <vector>

// Every value number carries one block; the rest of the `total` blocks are logic
// blocks numbered above the value memory, whose results nobody reads.
std::vector<uint8_t> buildMixedNetwork(int total);
