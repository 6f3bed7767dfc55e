#include "engine/fbdinternal.h"

namespace FbdEngine {

namespace {
// Input and output slot counts of the record layout of each fbd type (its
// category's counts). They differ from the engine's input/output counts in
// vFbdCommonDefTable: a DI record has 2 input slots but waits for no input.
const uint8_t kInputSlots[FbdTypeCount] = {4,4,4,4,4,4,4,4,4,4,4,2,2,2,3,3,4,3,3,3,3,3,3,3,4,4,4,4,2,2,2,2,2,4,2,12,5,3,3,3,3,3,2,4,2,3,3,3,2,2,2,3,6,3,2,6,1,1,1,1,3,4,8,0,3,2,2,1,2,3,4,3,4,4,2,2,8,3,3,2,1,1,1,1,0,1,1,1,1,1,7,3,3,3,2,4,3,3,3,3,5,3,6,3,3,4,1,1,1,3,3,8,1,2,9,1,0,0,2,2,2,2,2,2,3,3,3,1,3,3,2,2,2,16,4,4,1,2,1,5,11};
const uint8_t kOutputSlots[FbdTypeCount] = {2,2,2,2,2,2,2,2,2,2,2,1,1,4,1,1,1,2,2,2,2,2,2,1,1,1,1,1,2,2,2,2,2,3,2,1,1,2,2,2,2,2,1,2,2,1,1,1,4,4,4,1,1,1,1,1,1,1,1,1,2,2,1,1,2,1,1,1,1,1,1,3,1,1,2,2,1,2,1,1,1,1,1,1,2,1,1,1,1,1,1,1,1,1,1,1,2,2,2,2,2,1,1,1,1,2,1,1,2,1,3,2,1,1,3,1,1,2,3,3,3,3,3,3,2,2,2,1,1,1,1,4,3,1,2,1,2,1,2,3,7};
}

uint8_t typeInputSlots(uint16_t type)
{
    return type < FbdTypeCount ? kInputSlots[type] : 0;
}

uint8_t typeOutputSlots(uint16_t type)
{
    return type < FbdTypeCount ? kOutputSlots[type] : 0;
}

} // namespace FbdEngine
