/*
 * Gives a block's callers access to the fields of its compiled record without their handling the
 * record's memory. Readers work with whatever record exists and fall back to -1, false or
 * unconnected, while setters go through ensureRecord, which creates the record on first use. Slot
 * access also needs the two views, bound lazily and remembered in viewsReady. Because
 * blockCategory selects the record's layout, it has to be set before the first setter runs.
 */
#include "model/blockloaddata.h"

#include "model/gateconfigreader.h"
#include "model/projectdata.h"

#include "records/blocklayout.h"
#include "records/blockrecords.h"

BlockLoadData_t::BlockLoadData_t(const BlockLoadData_t &other)
    : fblock(nullptr)
    , lcdMenuDurum(other.lcdMenuDurum)
    , ainConfig(other.ainConfig)
    , blockText(other.blockText)
    , customBlockName(other.customBlockName)
    , itemName(other.itemName)
    , notes(other.notes)
    , lineDescription(other.lineDescription)
    , subRoutineName(other.subRoutineName)
    , adjustable(false)
    , outputType(other.outputType)
    , onlineValue(other.onlineValue)
    , onlineToggle(other.onlineToggle)
    , contactCoilType(other.contactCoilType)
    , ccBlockNumber(other.ccBlockNumber)
    , ccInputs(other.ccInputs)
    , localBlockNo(other.localBlockNo)
    , blockCategory(other.blockCategory)
    , itemPosX(other.itemPosX)
    , itemPosY(other.itemPosY)
    , keptElements(other.keptElements)
    , baseItem(nullptr)
    , viewsReady(false)
    , inputs(nullptr)
    , outputs(nullptr)
{
    // The views stay null in the copy, since the source's pointers lead into the source's record;
    // the first slot access binds them to this one.
    if (other.fblock)
        BlockRecords::copyFbdBlock(blockCategory, other.fblock, &fblock);
}

BlockLoadData_t::~BlockLoadData_t()
{
    // inputs and outputs point into this record, so they are not freed separately.
    BlockRecords::releaseFbdBlock(fblock);
}

QString BlockLoadData_t::shownName() const
{
    if (!customBlockName.isEmpty())
        return customBlockName;
    // A block without a record asks for type -1. With a gate whose short name is "T" and local
    // number 3, the result is "T3".
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(blockType());
    return gate ? gate->shortName + QString::number(localBlockNo) : QString();
}

QString BlockLoadData_t::storedItemName() const
{
    return customBlockName.isEmpty() ? itemName : customBlockName;
}

int BlockLoadData_t::blockNo() const
{
    return fblock ? int(fblock->blockNo) : -1;
}

void BlockLoadData_t::setBlockNo(int number)
{
    // Fails when the category has no layout; the number is then dropped and blockNo() stays -1.
    if (!ensureRecord())
        return;
    fblock->blockNo = quint16(number);
    // Diagram lookups by number are indexed; a renumbered block invalidates them.
    ProjectData::noteBlockNumbersChanged();
}

int BlockLoadData_t::blockType() const
{
    return fblock ? int(fblock->fbdType) : -1;
}

void BlockLoadData_t::setBlockType(int type)
{
    if (ensureRecord())
        fblock->fbdType = quint16(type);
}

int BlockLoadData_t::inputSlotCount() const
{
    // An unknown category counts as zero slots, so every index fails the range checks of the slot
    // accessors.
    const BlockLayout::Category *layout = BlockLayout::find(blockCategory);
    return layout ? layout->inputSlots : 0;
}

int BlockLoadData_t::outputSlotCount() const
{
    const BlockLayout::Category *layout = BlockLayout::find(blockCategory);
    return layout ? layout->outputSlots : 0;
}

quint16 BlockLoadData_t::getInput(int index)
{
    // init() has to come first: until it succeeds, inputs may still be null.
    if (!init() || index < 0 || index >= inputSlotCount())
        return FBlockUnconnected;
    return inputs[index];
}

quint16 BlockLoadData_t::getOutput(int index)
{
    if (!init() || index < 0 || index >= outputSlotCount())
        return FBlockUnconnected;
    return outputs[index];
}

void BlockLoadData_t::setInput(int index, quint16 value)
{
    if (ensureRecord() && index >= 0 && index < inputSlotCount())
        inputs[index] = value;
}

void BlockLoadData_t::setOutput(int index, quint16 value)
{
    if (ensureRecord() && index >= 0 && index < outputSlotCount())
        outputs[index] = value;
}

bool BlockLoadData_t::init()
{
    if (viewsReady)
        return true;
    if (!fblock)
        return false;
    // The final true restricts the call to the existing record; ensureRecord passes false to have
    // one created.
    viewsReady = BlockRecords::initGateData(blockCategory, &fblock, &inputs, &outputs, true);
    return viewsReady;
}

bool BlockLoadData_t::ensureRecord()
{
    if (!fblock && BlockLayout::hasLayout(blockCategory)) {
        viewsReady = BlockRecords::initGateData(blockCategory, &fblock, &inputs, &outputs, false);
        return viewsReady;
    }
    // Reached with a record present, or with none and no layout to build from, where init()
    // returns false.
    return init();
}

bool BlockLoadData_t::getBit(int n) const
{
    if (!fblock || n < 0 || n > 15)
        return false;
    return (fblock->options >> n) & 1u;
}

void BlockLoadData_t::setBit(int n, bool on)
{
    if (n < 0 || n > 15 || !ensureRecord())
        return;
    BlockRecords::setOptionBit(fblock, n, on);
}

bool BlockLoadData_t::analogconf_getBit(int n) const
{
    if (n < 0 || n > 7)
        return false;
    return (ainConfig.options >> n) & 1u;
}

void BlockLoadData_t::analogconf_setBit(int n, bool on)
{
    if (n < 0 || n > 7)
        return;
    // For n = 3 the mask is 0x08: clearing it turns 0x0F into 0x07, setting it again restores
    // 0x0F.
    const quint8 mask = quint8(1u << n);
    ainConfig.options = on ? quint8(ainConfig.options | mask) : quint8(ainConfig.options & ~mask);
}

void BlockLoadData_t::setOnlineValue(const QVariant &value)
{
    onlineValue = value;
    // The toggle changes even when the same value arrives twice, and never returns to its initial
    // 0.
    onlineToggle = (onlineToggle == 2) ? 1 : 2;
}
