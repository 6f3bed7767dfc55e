/*
 * Answers layout questions about a block category by looking it up in the compile-time table of
 * BlockLayoutData. An array indexed by category is filled from that table on the first lookup and
 * only read afterwards, so the pointers handed out stay valid while the program runs. Slot offsets
 * are computed from the slot counts: inputs start at byte 6 and take two bytes each, and the
 * outputs follow directly.
 */
#include "records/blocklayout.h"

#include <limits>

#include "records/blocklayoutdata.h"

#include <cstring>

namespace {

using namespace BlockLayoutData;

// Index from category value to its layout (null for categories without one).
struct LayoutIndex
{
    // Indexed directly by category, so a table entry above MaxCategory would be written past the
    // end; raise MaxCategory together with the table.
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

const BlockLayout::Field *BlockLayout::fieldAt(int category, int offset)
{
    const Category *layout = find(category);
    // Raw runs are skipped: category 57 has one at offset 18, and asking for that offset gives
    // null.
    for (int i = 0; layout && i < layout->fieldCount; ++i)
        if (layout->fields[i].offset == offset && layout->fields[i].kind != Raw)
            return &layout->fields[i];
    return nullptr;
}

namespace {
// Every whole number a float holds exactly lies within this bound.
constexpr qint64 FloatWholeBound = qint64(1) << 24;
} // namespace

qint64 BlockLayout::least(FieldKind kind)
{
    switch (kind) {
    case I16: return std::numeric_limits<qint16>::min();
    case I32: return std::numeric_limits<qint32>::min();
    case F32: return -FloatWholeBound;
    default: return 0;
    }
}

qint64 BlockLayout::most(FieldKind kind)
{
    switch (kind) {
    case U8: return std::numeric_limits<quint8>::max();
    case U16: return std::numeric_limits<quint16>::max();
    case U32: return std::numeric_limits<quint32>::max();
    // The result type is signed, so the upper half of the unsigned 64-bit range is left out.
    case U64: return std::numeric_limits<qint64>::max();
    case I16: return std::numeric_limits<qint16>::max();
    case I32: return std::numeric_limits<qint32>::max();
    case F32: return FloatWholeBound;
    default: return 0;
    }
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
    // Category 7 has 3 inputs, so its output slot 2 lies at 6 + 6 + 2 = 14.
    return 6 + 2 * layout->inputSlots + 2 * (slotNo - 1);
}

int BlockLayout::outputArrayOffset(int category)
{
    const Category *layout = find(category);
    return layout ? 6 + 2 * layout->inputSlots : -1;
}
