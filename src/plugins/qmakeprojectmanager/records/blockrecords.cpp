/*
 * Creates, copies and edits compiled block records, taking sizes, slot counts and defaults from
 * BlockLayout. A new record is zeroed, then gets its field defaults, its unconnected slots and its
 * option word, and only then reaches the caller, who must free it with releaseFbdBlock. The slot
 * pointers handed out point into that record and die with it. The one shared state is the error
 * reporter, which is called when a new record or a slot count is requested for a category without
 * layout.
 */
#include "records/blockrecords.h"

#include "records/blocklayout.h"

#include <QDebug>

#include <cmath>
#include <cstdlib>
#include <cstring>

// Slots are handed out as native 16-bit pointers into the little-endian record.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "block records are little-endian");

namespace {

void warnReporter(const QString &text)
{
    qWarning().noquote() << text;
}

// Never null, because setErrorReporter replaces null with the default; the calls below rely on
// that.
BlockRecords::ErrorReporter errorReporter = warnReporter;

void writeDefault(FBlock_t *block, const BlockLayout::Field &field)
{
    using K = BlockLayout::FieldKind;
    const double v = field.defaultValue;
    switch (field.kind) {
    case K::U8: FBlockField::writeU8(block, field.offset, quint8(v)); break;
    case K::U16: FBlockField::writeU16(block, field.offset, quint16(v)); break;
    case K::U32: FBlockField::writeU32(block, field.offset, quint32(v)); break;
    case K::U64: FBlockField::writeU64(block, field.offset, quint64(v)); break;
    case K::I16: FBlockField::writeI16(block, field.offset, qint16(v)); break;
    case K::I32: FBlockField::writeI32(block, field.offset, qint32(v)); break;
    case K::F32: FBlockField::writeF32(block, field.offset, float(v)); break;
    // The default holds the fill character's code, and memset repeats it over all bytes, leaving
    // no room for a terminator.
    case K::Text: std::memset(FBlockField::bytes(block) + field.offset, int(v), field.length); break;
    case K::Raw: std::memset(FBlockField::bytes(block) + field.offset, 0, field.length); break;
    }
}

// Slot offsets are even, so the 16-bit pointer is aligned when the record comes from the ordinary
// allocator.
quint16 *slotAt(FBlock_t *block, int offset)
{
    return reinterpret_cast<quint16 *>(FBlockField::bytes(block) + offset);
}

} // namespace

FBlock_t *BlockRecords::allocateFbdBlock(int size)
{
    // A smaller block could not hold the fixed members of FBlock_t, such as the option word.
    if (size < int(sizeof(FBlock_t)))
        return nullptr;
    return static_cast<FBlock_t *>(std::calloc(1, size_t(size)));
}

void BlockRecords::releaseFbdBlock(FBlock_t *block)
{
    std::free(block);
}

int BlockRecords::recordSize(int category)
{
    const BlockLayout::Category *layout = BlockLayout::find(category);
    return layout ? layout->recordSize : 0;
}

bool BlockRecords::initGateData(int category, FBlock_t **block, quint16 **inputs, quint16 **outputs,
                                bool reuse)
{
    // Cleared before any check, so every failure leaves null slot pointers instead of stale ones.
    if (inputs)
        *inputs = nullptr;
    if (outputs)
        *outputs = nullptr;
    const BlockLayout::Category *layout = BlockLayout::find(category);
    if (!layout) {
        // With reuse the missing layout is reported only through the return value.
        if (!reuse)
            errorReporter(ioErrorText());
        return false;
    }
    if (!block)
        return false;

    if (!reuse) {
        FBlock_t *fresh = allocateFbdBlock(layout->recordSize);
        if (!fresh)
            return false;
        for (int i = 0; i < layout->fieldCount; ++i)
            writeDefault(fresh, layout->fields[i]);
        const int slotCount = layout->inputSlots + layout->outputSlots;
        // Input and output slots are adjacent, so one loop covers both: category 7 has 3 + 2 = 5
        // slots. FBlockSlotsOffset must agree with the 6 used in BlockLayout.
        for (int i = 0; i < slotCount; ++i)
            FBlockField::writeU16(fresh, FBlockSlotsOffset + 2 * i, FBlockUnconnected);
        // Replaces the whole option word. The record is then stored through block without freeing
        // an earlier one, which stays the caller's to release.
        fresh->options = (category == 43 || category == 58) ? quint16(1u << FBlockOptRetentive) : 0;
        *block = fresh;
    } else if (!*block) {
        return false;
    }

    if (inputs)
        *inputs = slotAt(*block, FBlockSlotsOffset);
    if (outputs)
        *outputs = slotAt(*block, BlockLayout::outputArrayOffset(category));
    return true;
}

bool BlockRecords::copyFbdBlock(int category, const FBlock_t *source, FBlock_t **copy)
{
    const BlockLayout::Category *layout = BlockLayout::find(category);
    if (!layout || !source || !copy)
        return false;
    FBlock_t *target = allocateFbdBlock(layout->recordSize);
    if (!target)
        return false;
    // The length comes from the category, not from the source, so the source must be a full record
    // of that category. Slots and options are copied too.
    std::memcpy(target, source, layout->recordSize);
    *copy = target;
    return true;
}

bool BlockRecords::getBlockIOCount(int category, quint8 &inputCount, quint8 &outputCount)
{
    const BlockLayout::Category *layout = BlockLayout::find(category);
    if (!layout) {
        inputCount = 0;
        outputCount = 0;
        errorReporter(ioErrorText());
        return false;
    }
    inputCount = layout->inputSlots;
    outputCount = layout->outputSlots;
    return true;
}

void BlockRecords::cleanGateIO(int category, quint16 *inputs, quint16 *outputs)
{
    const BlockLayout::Category *layout = BlockLayout::find(category);
    if (!layout)
        return;
    // A null array is skipped; any other must hold the category's full slot count.
    for (int i = 0; inputs && i < layout->inputSlots; ++i)
        inputs[i] = FBlockUnconnected;
    for (int i = 0; outputs && i < layout->outputSlots; ++i)
        outputs[i] = FBlockUnconnected;
}

void BlockRecords::setOptionBit(FBlock_t *block, int bit, bool on)
{
    if (!block || bit < 0 || bit > 15)
        return;
    // Bit 11 gives the mask 0x0800. The casts are needed because the operators compute in int.
    const quint16 mask = quint16(1u << bit);
    block->options = on ? quint16(block->options | mask) : quint16(block->options & ~mask);
}

QString BlockRecords::ioErrorText()
{
    return QStringLiteral("IO Error on block");
}

void BlockRecords::setErrorReporter(ErrorReporter reporter)
{
    errorReporter = reporter ? reporter : warnReporter;
}
