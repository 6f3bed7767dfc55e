#include "records/blocklayout.h"

#include "records/blocklayoutdata.h"

#include <cstring>

namespace {

using namespace BlockLayoutData;

// Index from category value to its layout (null for categories without one).
struct LayoutIndex
{
    const BlockLayout::Category *byCategory[BlockLayout::MaxCategory + 1] = {};
    LayoutIndex()
    {
        for (const auto &layout : layouts)
            byCategory[layout.category] = &layout;
    }
};

const LayoutIndex &layoutIndex()
{
    static const LayoutIndex index;
    return index;
}

} // namespace

const BlockLayout::Category *BlockLayout::find(int category)
{
    if (category < 0 || category > MaxCategory)
        return nullptr;
    return layoutIndex().byCategory[category];
}

const BlockLayout::Field *BlockLayout::field(int category, const char *name)
{
    const Category *layout = find(category);
    if (!layout || !name)
        return nullptr;
    for (int i = 0; i < layout->fieldCount; ++i) {
        if (std::strcmp(layout->fields[i].name, name) == 0)
            return &layout->fields[i];
    }
    return nullptr;
}

int BlockLayout::inputSlotOffset(int category, int slotNo)
{
    const Category *layout = find(category);
    if (!layout || slotNo < 1 || slotNo > layout->inputSlots)
        return -1;
    return 6 + 2 * (slotNo - 1);
}

int BlockLayout::outputSlotOffset(int category, int slotNo)
{
    const Category *layout = find(category);
    if (!layout || slotNo < 1 || slotNo > layout->outputSlots)
        return -1;
    return 6 + 2 * layout->inputSlots + 2 * (slotNo - 1);
}

int BlockLayout::outputArrayOffset(int category)
{
    const Category *layout = find(category);
    return layout ? 6 + 2 * layout->inputSlots : -1;
}
