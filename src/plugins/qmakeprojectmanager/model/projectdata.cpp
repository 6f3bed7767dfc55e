/*
 * Keeps one diagram in memory as lists of pointers to its blocks, links, labels, packs and other
 * items, and finds, renumbers, checks and compares them. A connection is held twice, as a link
 * between two block numbers and as a fed value in the end block's input slot, so code that changes
 * one side has to see to the other. Lookups by number use an index built on demand, which goes
 * stale with the block list or with a generation counter shared by all diagrams. Removing an item
 * only takes its pointer off a list; erase() is the one method here that deletes items.
 */
#include "model/projectdata.h"

#include "model/category.h"
#include "model/registeraddress.h"
#include "records/blocklayout.h"
#include "records/blockrecords.h"
#include "records/fbdcommondef.h"

#include <QDebug>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <atomic>

namespace {

// One counter serves every diagram, so a number changed in one makes the indexes of all stale. The
// price is a rebuild at each diagram's next lookup; in return the caller need not know which
// diagram holds the block.
std::atomic<quint64> g_blockNumbersGeneration {0};

// The type is used directly as a table index, so a value outside the table is caught here and
// counts as a block without inputs.
int commonInputCount(const BlockLoadData_t *block)
{
    const int type = block->blockType();
    return type >= 0 && type < FbdTypeCount ? vFbdCommonDefTable[type].inputCount : 0;
}

int commonOutputCount(const BlockLoadData_t *block)
{
    const int type = block->blockType();
    return type >= 0 && type < FbdTypeCount ? vFbdCommonDefTable[type].outputCount : 0;
}

// Input slots of the block's category; 0 for a category without layout.
int categoryInputCount(const BlockLoadData_t *block)
{
    const BlockLayout::Category *layout = BlockLayout::find(block->blockCategory);
    return layout ? layout->inputSlots : 0;
}

} // namespace

ProjectData::ProjectData()
    : QObject(nullptr)
{
}

ProjectData::ProjectData(const ProjectData &other)
    : QObject(nullptr)
    , keptRootElements(other.keptRootElements)
    , keptListElements(other.keptListElements)
    , packSource(other.packSource)
{
    // The items are cloned, so the copy can be changed or erased without touching the original.
    // Block packs, text items, group rectangles and the scene are not taken over; equals()
    // compares the counts of the first three, so a diagram that has any of them differs from its
    // copy.
    for (const BlockLoadData_t *b : other.blocks)
        blocks.append(new BlockLoadData_t(*b));
    for (const ArrowLoadData_t *a : other.arrows) {
        auto *copy = new ArrowLoadData_t(*a);
        // The graphics item belongs to the link it was made for; two links must not point at the
        // same one.
        copy->arrowItem = nullptr;
        arrows.append(copy);
    }
    for (const LLabelLoadData_t *l : other.lineLabels)
        lineLabels.append(new LLabelLoadData_t(*l));
    for (const KeptItemLoadData_t *k : other.keptItems)
        keptItems.append(new KeptItemLoadData_t(*k));
    // A pack's connectors tell which connections it gives: a copy is the same pack.
    for (const LibIOConnectorLoadData_t *c : other.libConnectors)
        libConnectors.append(new LibIOConnectorLoadData_t(*c));
}

// Frees the lists but not the objects they point to. An owner that wants those gone has to call
// erase() first.
ProjectData::~ProjectData() = default;

// To be called after a block's number changes in place. Size and storage of the list stay the same
// then, so without this call a lookup of the new number could miss in the old index and return
// null.
void ProjectData::noteBlockNumbersChanged()
{
    ++g_blockNumbersGeneration;
}

// ---- blocks ----

QList<ProjectData::PackPin> ProjectData::packPins(bool inputs)
{
    constexpr int InputConnector = 65000;
    constexpr int OutputConnector = 65001;
    QList<PackPin> pins;
    // A link that starts at the input connector gives an input pin, one that ends at the output
    // connector gives an output pin, and the other links are inner wiring. A link that starts at
    // 65000 counts as input whatever its end is, so no link lands in both lists.
    for (const ArrowLoadData_t *link : qAsConst(arrows)) {
        const bool fromInput = link->startItemNo == InputConnector;
        const bool toOutput = !fromInput && link->endItemNo == OutputConnector;
        if (fromInput != inputs || (!fromInput && !toOutput))
            continue;
        BlockLoadData_t *inner = getBlock(fromInput ? link->endItemNo : link->startItemNo);
        const int index = int(fromInput ? link->endIndexNo : link->startIndexNo);
        quint8 inputCount = 0;
        quint8 outputCount = 0;
        // A pin the inner block does not have would be written past its record.
        if (!inner || !BlockRecords::getBlockIOCount(inner->blockCategory, inputCount, outputCount)
            || index >= (fromInput ? inputCount : outputCount))
            continue;
        // Prepending makes pin order the reverse of link order: links for connections 0, 1 and 2,
        // in that order, give pins with connections 2, 1, 0. The pin indexes handled by pinOf()
        // and bindPackEnd() are positions in this reversed list.
        pins.prepend({inner, index, int(fromInput ? link->startIndexNo : link->endIndexNo)});
    }
    return pins;
}

int ProjectData::pinOf(const QList<PackPin> &pins, qint32 connection, quint32 index)
{
    // A connection of -1 means that none has been bound yet, so the position is all there is to go
    // by.
    if (connection == -1)
        return index < quint32(pins.size()) ? int(index) : -1;
    // Several pins can share a connection, as when one connector entry feeds two inner inputs.
    // Trying the remembered position first keeps such a link on its own pin; the search below
    // would take the first of them.
    if (index < quint32(pins.size()) && pins.at(int(index)).connection == connection)
        return int(index);
    for (int i = 0; i < pins.size(); ++i)
        if (pins.at(i).connection == connection)
            return i;
    return -1;
}

void ProjectData::bindPackEnd(const QList<PackPin> &pins, qint32 *connection, quint32 *index)
{
    const int pin = pinOf(pins, *connection, *index);
    // The first call learns the connection from the position and leaves the position alone. Later
    // calls work the other way and derive the position from the connection. With connections 2, 1,
    // 0, index 1 binds to connection 1; when a new pin in front makes them 3, 2, 1, 0, the next
    // call moves the index to 2. A vanished connection gives GonePin but stays stored, so the link
    // finds its pin again if the connection returns.
    if (*connection == -1) {
        if (pin != -1)
            *connection = pins.at(pin).connection;
        return;
    }
    *index = pin == -1 ? ArrowLoadData_t::GonePin : quint32(pin);
}

void ProjectData::addBlock(BlockLoadData_t *block)
{
    // A block added at the end leaves every other position as it was: a current
    // index takes it in place of being made again.
    const bool indexed = indexIsCurrent();
    blocks.append(block);
    if (indexed) {
        // With a duplicate number the earlier block keeps its entry, as in rebuildIndex(), so
        // lookups give the first block in list order.
        if (!m_index.contains(block->blockNo()))
            m_index.insert(block->blockNo(), blocks.size() - 1);
        noteIndexedList();
    }
    // Sent after the list and index are up to date, so a directly connected slot can already look
    // the block up.
    emit blockAddedToProject(block->blockNo());
    emit blockUpdatedOnProject();
}

void ProjectData::insertBlock(int position, BlockLoadData_t *block)
{
    // A position below 0 puts the block first, one beyond the end puts it last.
    blocks.insert(qBound(0, position, blocks.size()), block);
    // The positions after it moved: this diagram's index is made again when asked.
    m_indexSize = -1;
    emit blockAddedToProject(block->blockNo());
    emit blockUpdatedOnProject();
}

void ProjectData::removeBlock(BlockLoadData_t *block)
{
    // The block is not deleted and its number is read again below, so the pointer has to stay
    // valid through this call. Links and inputs that name the block are left as they are.
    blocks.removeAll(block);
    // The positions after it moved: this diagram's index is made again when asked.
    m_indexSize = -1;
    emit blockRemovedFromProject(block->blockNo());
    emit blockUpdatedOnProject();
}

void ProjectData::removeBlockPack(BlockLoadData_t *block)
{
    blockPacks.removeAll(block);
}

bool ProjectData::indexIsCurrent() const
{
    const void *data = blocks.isEmpty() ? nullptr : static_cast<const void *>(&blocks.at(0));
    // The three tests catch different changes: the generation a renumbered block, the size an
    // added or removed one, and the storage address a list that was replaced or reallocated at the
    // same length.
    return m_indexGeneration == g_blockNumbersGeneration && m_indexSize == blocks.size() && m_indexData == data;
}

void ProjectData::noteIndexedList()
{
    m_indexGeneration = g_blockNumbersGeneration;
    m_indexSize = blocks.size();
    m_indexData = blocks.isEmpty() ? nullptr : static_cast<const void *>(&blocks.at(0));
}

void ProjectData::rebuildIndex()
{
    m_index.clear();
    m_index.reserve(blocks.size());
    for (int i = 0; i < blocks.size(); ++i) {
        const int n = blocks.at(i)->blockNo();
        if (!m_index.contains(n))
            m_index.insert(n, i);
    }
    noteIndexedList();
}

// First block with the number. The index is made again when the list or any block
// number has changed since it was made; while it is current, a number it lacks no
// block has. A hit is checked against the block: a list sorted in place keeps its
// size and storage, and is indexed again once.
BlockLoadData_t *ProjectData::indexedBlock(int number)
{
    if (!indexIsCurrent())
        rebuildIndex();
    // A hit whose block has another number means the list was reordered in place, so the index is
    // rebuilt and asked again. The second round reads positions just made and therefore ends in a
    // match or in a missing number.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = m_index.constFind(number);
        if (it == m_index.constEnd())
            return nullptr;
        const int pos = it.value();
        if (pos < blocks.size() && blocks.at(pos)->blockNo() == number)
            return blocks.at(pos);
        rebuildIndex();
    }
    return nullptr;
}

BlockLoadData_t *ProjectData::getBlock(int number)
{
    return indexedBlock(number);
}

BlockLoadData_t *ProjectData::getBlock(BlockProperty key, const QVariant &value, Qt::MatchFlag flags)
{
    switch (key) {
    case BLOCK_NO:
        return indexedBlock(value.toInt());
    case MODBUS_ADDRESS: {
        const int number = RegisterAddress::toBlockNo(value.toInt());
        // A negative number stands for an address that belongs to no block.
        return number >= 0 ? indexedBlock(number) : nullptr;
    }
    case LINE_LABEL: {
        const QString text = value.toString();
        // The first match in list order wins. The exact search respects case and the contains
        // search ignores it; other match flags find nothing. An empty text matches the first block
        // in a contains search, since every string contains it.
        for (BlockLoadData_t *b : qAsConst(blocks)) {
            if (flags == Qt::MatchExactly && b->lineDescription == text)
                return b;
            if (flags == Qt::MatchContains && b->lineDescription.contains(text, Qt::CaseInsensitive))
                return b;
        }
        return nullptr;
    }
    default:
        return nullptr;
    }
}

void ProjectData::replaceBlockInputs(int oldNumber, int newNumber)
{
    const quint16 oldValue = quint16(oldNumber);
    for (BlockLoadData_t *b : qAsConst(blocks)) {
        // The new block may itself be fed by the old one. When block 12 is put behind block 10,
        // the consumers of 10 change to 12, but the input of 12 has to stay 10 or the block would
        // feed itself.
        if (b->blockNo() == newNumber)
            continue;
        // Slots past the gate's own inputs can hold parameters, and one that happens to equal the
        // old number must not be rewritten. The category count keeps the access within the slots
        // the record has.
        const int count = qMin(commonInputCount(b), categoryInputCount(b));
        for (int i = 0; i < count; ++i) {
            if (b->getInput(i) == oldValue)
                b->setInput(i, quint16(newNumber));
        }
    }
}

// ---- links ----

ArrowLoadData_t *ProjectData::forceAddArrow(int startBlock, int outputIndex, int endBlock, int inputIndex)
{
    // Adds the link without looking for an equal one and without writing the end block's input
    // slot; that is left to the caller. The list keeps the returned pointer.
    auto *a = new ArrowLoadData_t;
    a->startItemNo = startBlock;
    a->startIndexNo = quint32(outputIndex);
    a->endItemNo = endBlock;
    a->endIndexNo = quint32(inputIndex);
    arrows.append(a);
    return a;
}

// Inputs no link feeds: unconnected, the constant sources and the fixed system values.
bool ProjectData::isFixedSource(int value)
{
    // fixLoopBackError() relies on this test: no link carries these values, so without it such
    // inputs would be cleared as broken.
    return value == FBlockUnconnected || value == 0xFFFE || (value >= 65000 && value <= 65007);
}

// A link feeds its end block the number of the output it starts at.
bool ProjectData::arrowExists(int value, int blockNumber) const
{
    for (const ArrowLoadData_t *a : arrows) {
        if (a->endItemNo != blockNumber)
            continue;
        // Outputs are numbered on from the block's own number: a link from output 2 of block 6000
        // carries 6002. A negative start means that this end is not set. The sub-block start is an
        // equal second source.
        if (a->startItemNo >= 0 && a->startItemNo + int(a->startIndexNo) == value)
            return true;
        if (a->startSubBlockNo >= 0 && a->startSubBlockNo + int(a->startSubIndexNo) == value)
            return true;
    }
    return false;
}

void ProjectData::removeConductorConnection(int startBlock, int outputIndex, int endBlock, int inputIndex)
{
    // The loop removes from arrows, so it walks a copy. The list is implicitly shared, and the
    // real copy is made at the first removal only.
    const QList<ArrowLoadData_t *> snapshot = arrows;
    for (ArrowLoadData_t *a : snapshot) {
        if (a->startItemNo != startBlock)
            continue;
        const bool same = int(a->startIndexNo) == outputIndex && a->endItemNo == endBlock
            && int(a->endIndexNo) == inputIndex;
        // An end block of -1 is a wildcard that removes every link leaving the start block,
        // whatever the indexes say.
        if (same || endBlock == -1)
            arrows.removeAll(a);
    }
}

void ProjectData::replaceConductorConnection(int oldNumber, int newNumber, int kept)
{
    for (ArrowLoadData_t *a : qAsConst(arrows)) {
        if (a->startItemNo == oldNumber)
            a->startItemNo = newNumber;
        // Links that leave the old block always move to the new one. Those that enter it move too,
        // unless the caller passes the old number as kept.
        if (a->endItemNo == oldNumber && kept != oldNumber)
            a->endItemNo = newNumber;
    }
    for (BlockLoadData_t *b : qAsConst(blocks)) {
        if (b->ccInputs.contains(oldNumber)) {
            // Removing all entries and appending one merges repeats and moves the number to the
            // end: with 4 replaced by 9, the list 4, 4, 7 becomes 7, 9.
            b->ccInputs.removeAll(oldNumber);
            b->ccInputs.append(newNumber);
        }
    }
}

void ProjectData::replaceConductorStarts(int oldNumber, int newNumber, int endBlock)
{
    for (ArrowLoadData_t *a : qAsConst(arrows)) {
        // The link side of what replaceBlockInputs() does for input slots. With old 10, new 12 and
        // end block 12, the link 10 to 20 becomes 12 to 20, while 10 to 12 stays and feeds the
        // inserted block.
        if (a->startItemNo == oldNumber && a->endItemNo != endBlock)
            a->startItemNo = newNumber;
    }
}

// ---- other items ----

void ProjectData::removeLineLabel(LLabelLoadData_t *label)
{
    lineLabels.removeAll(label);
}

void ProjectData::removeTextItem(TextItemLoadData_t *text)
{
    textItems.removeAll(text);
}

void ProjectData::removeBgroupItems(BlockGroupRectLoadData_t *group)
{
    groupRects.removeAll(group);
}

// ---- checks ----

bool ProjectData::blockHasError(BlockLoadData_t *block) const
{
    // Each output type has its own number range: logic below 3000, word 3000 to 4999, analog 5000
    // to 5999, long 6000 to 6327. The unsigned cast turns -1 into 65535, which lies outside all
    // four. Subroutine blocks pass with any number and unknown types always fail.
    const quint16 n = quint16(block->blockNo());
    switch (block->outputType) {
    case Category::LOGIC_IO: return n >= 3000;
    case Category::WORD_IO: return n < 3000 || n > 4999;
    case Category::ANALOG_IO: return n < 5000 || n > 5999;
    case Category::LONG_IO: return n < 6000 || n > 6327;
    case Category::SUBROUTINE_IO: return false;
    default: return true;
    }
}

QList<BlockLoadData_t *> ProjectData::checkForBlockNoError() const
{
    QList<BlockLoadData_t *> result;
    for (BlockLoadData_t *b : blocks) {
        if (blockHasError(b))
            result.append(b);
    }
    return result;
}

QList<int> ProjectData::checkForCopyPasteError() const
{
    QList<int> result;
    QSet<int> used;
    for (const BlockLoadData_t *b : blocks) {
        const int n = b->blockNo();
        const int k = commonOutputCount(b);
        // A block claims one number for each output, so block 10 with three outputs takes 10, 11
        // and 12, and a later block 12 is reported as 12. A number claimed three times is listed
        // twice. Blocks without outputs claim nothing.
        for (int m = n; m < n + k; ++m) {
            if (used.contains(m))
                result.append(m);
            used.insert(m);
        }
    }
    return result;
}

QList<BlockLoadData_t *> ProjectData::checkForDublicateLineLabels(
    const QHash<const BlockLoadData_t *, QString> &packInstanceOf) const
{
    // Labels are grouped without regard to case, and the sorted map makes the result come out in
    // label order rather than block order.
    QMap<QString, QList<BlockLoadData_t *>> groups;
    for (BlockLoadData_t *b : blocks) {
        if (!b->lineDescription.isEmpty())
            groups[b->lineDescription.toLower()].append(b);
    }
    QList<BlockLoadData_t *> result;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QList<BlockLoadData_t *> &group = it.value();
        if (group.size() < 2)
            continue;
        // A label has to be unique among the blocks outside packs and within each pack instance,
        // but may recur across them. If it stands twice outside and once in an instance, only the
        // two outside blocks are reported.
        int outside = 0;
        QHash<QString, int> perInstance;
        for (const BlockLoadData_t *b : group) {
            const QString instance = packInstanceOf.value(b);
            if (instance.isEmpty())
                ++outside;
            else
                ++perInstance[instance];
        }
        for (BlockLoadData_t *b : group) {
            const QString instance = packInstanceOf.value(b);
            if (instance.isEmpty() ? outside > 1 : perInstance.value(instance) > 1)
                result.append(b);
        }
    }
    return result;
}

QList<int> ProjectData::fixLoopBackError()
{
    // What the links feed, by end block and fed value (as arrowExists matches them),
    // hashed so large diagrams need one pass over the links.
    QSet<QPair<int, int>> carried;
    for (const ArrowLoadData_t *a : qAsConst(arrows)) {
        // The pair names the end block but not the input slot, so a link to any input of the block
        // vouches for the value in all of them.
        if (a->startItemNo >= 0)
            carried.insert({a->endItemNo, a->startItemNo + int(a->startIndexNo)});
        if (a->startSubBlockNo >= 0)
            carried.insert({a->endItemNo, a->startSubBlockNo + int(a->startSubIndexNo)});
    }
    QList<int> result;
    for (BlockLoadData_t *b : qAsConst(blocks)) {
        const int n = b->blockNo();
        // Only the gate's own inputs: the category's further slots hold parameters (an
        // I/O block's channel sits where a second input would).
        const int type = b->blockType();
        const int gateInputs = type >= 0 && type < FbdTypeCount ? vFbdCommonDefTable[type].inputCount : 0;
        const int c = qMin(categoryInputCount(b), gateInputs);
        for (int i = 0; i < c; ++i) {
            const int value = b->getInput(i);
            // Unconnected, the fixed sources and what a link feeds need no repair.
            if (isFixedSource(value) || carried.contains({n, value}))
                continue;
            // Example: input value 11 of block 20 stays if a link runs from output 1 of block 10
            // to block 20. Without such a link it is cleared and 20 is added to the result, once
            // for each cleared input. The links themselves are not changed.
            b->setInput(i, FBlockUnconnected);
            result.append(n);
        }
    }
    return result;
}

// Every block feeding the block, depth first in input order; a block reached on
// two ways is listed (and followed) twice. A block already on the current path
// is not followed again and a missing one not at all, so feedback loops end.
void ProjectData::checkLoopInto(BlockLoadData_t *block, QList<int> &result, QSet<BlockLoadData_t *> &onPath)
{
    onPath.insert(block);
    const int c = categoryInputCount(block);
    for (int i = 0; i < c; ++i) {
        const quint16 s = block->getInput(i);
        if (s == FBlockUnconnected)
            continue;
        // Listed before the lookup, so the numbers of missing blocks and of the block that closes
        // a loop appear too. If 1 is fed by 2 and 2 by 1, starting at 1 gives 2, 1; finding the
        // start block's own number in the list shows that it feeds itself.
        result.append(s);
        BlockLoadData_t *source = getBlock(BLOCK_NO, int(s), Qt::MatchExactly);
        if (source && !onPath.contains(source))
            checkLoopInto(source, result, onPath);
    }
    // Taken off again on the way back, so the set holds the current path and not all visited
    // blocks; a second route to this block is then followed as well.
    onPath.remove(block);
}

QList<int> ProjectData::checkLoop(BlockLoadData_t *block)
{
    QList<int> result;
    if (!block)
        return result;
    QSet<BlockLoadData_t *> onPath;
    checkLoopInto(block, result, onPath);
    return result;
}

void ProjectData::traverseBlock(BlockLoadData_t *block, int key, QMap<int, std::vector<int>> &paths,
                                std::vector<int> &done, QList<int> &visited)
{
    if (!block)
        return;
    const int n = block->blockNo();
    std::vector<int> &path = paths[key];
    // Meeting a number already on this path means feedback. The path is logged up to the repeated
    // number and the walk of this branch ends, which also bounds the recursion.
    if (std::find(path.begin(), path.end(), n) != path.end()) {
        QDebug line = qDebug();
        line << "Error feedback : ";
        for (int p : path)
            line << p;
        line << "<" << n;
        return;
    }
    // The done list is only read here. It applies while the path is still empty, so it skips a
    // finished block as a starting point but not one reached through another block.
    if (std::find(done.begin(), done.end(), n) != done.end() && path.empty())
        return;
    visited.append(n);
    path.push_back(n);

    const int c = commonInputCount(block);
    QList<quint16> connected;
    for (int i = 0; i < c; ++i) {
        const quint16 s = block->getInput(i);
        if (s != FBlockUnconnected)
            connected.append(s);
    }
    const int k = connected.size();
    for (int j = 0; j < k; ++j) {
        BlockLoadData_t *source = getBlock(BLOCK_NO, int(connected.at(j)), Qt::MatchExactly);
        // A single source can extend the path in place, since no sibling branch needs it in its
        // present state.
        if (k == 1) {
            traverseBlock(source, key, paths, done, visited);
        } else {
            // Branch keys are all greater than the current key: with two sources they are key + 2,
            // then key + 1. The path under the current key therefore stays as it is while a branch
            // is walked, and each sibling starts from the same copy. A key reused deeper down does
            // no harm, as its path is overwritten before use.
            const int branch = key + k - j;
            paths[branch] = paths[key];
            traverseBlock(source, branch, paths, done, visited);
        }
    }
}

void ProjectData::checkForLoopBack(QMap<int, std::vector<int>> &)
{
    for (BlockLoadData_t *b : qAsConst(blocks)) {
        const int c = categoryInputCount(b);
        for (int i = 0; i < c; ++i)
            b->getInput(i);
    }
}

void ProjectData::levelOrder(BlockLoadData_t *, QMap<int, std::vector<int>> &)
{
}

// ---- whole model ----

bool ProjectData::equals(const ProjectData &o) const
{
    // The counts are compared first because the loops below index both lists with the same
    // position. Items are compared pairwise in list order, so the same items in another order
    // count as different. The pack source and the blocks' ccInputs are not part of the comparison.
    if (blocks.size() != o.blocks.size() || arrows.size() != o.arrows.size()
        || lineLabels.size() != o.lineLabels.size() || blockPacks.size() != o.blockPacks.size()
        || libConnectors.size() != o.libConnectors.size() || textItems.size() != o.textItems.size()
        || groupRects.size() != o.groupRects.size() || keptItems.size() != o.keptItems.size()
        || keptRootElements != o.keptRootElements || keptListElements != o.keptListElements)
        return false;
    for (int i = 0; i < blocks.size(); ++i) {
        const BlockLoadData_t *a = blocks.at(i);
        const BlockLoadData_t *b = o.blocks.at(i);
        if (a->blockCategory != b->blockCategory || a->fblock != b->fblock || a->notes != b->notes
            || a->customBlockName != b->customBlockName || a->lcdMenuDurum != b->lcdMenuDurum
            || a->lineDescription != b->lineDescription || a->localBlockNo != b->localBlockNo
            || a->blockText != b->blockText || a->itemName != b->itemName
            || a->itemPosX != b->itemPosX || a->itemPosY != b->itemPosY || a->keptElements != b->keptElements)
            return false;
    }
    for (int i = 0; i < arrows.size(); ++i) {
        const ArrowLoadData_t *a = arrows.at(i);
        const ArrowLoadData_t *b = o.arrows.at(i);
        if (a->connectionKind != b->connectionKind || a->endIndexNo != b->endIndexNo
            || a->endItemNo != b->endItemNo || a->endSubBlockNo != b->endSubBlockNo
            || a->endSubIndexNo != b->endSubIndexNo || a->routeDx != b->routeDx
            || a->routeDy != b->routeDy || a->startIndexNo != b->startIndexNo
            || a->startItemNo != b->startItemNo || a->startLLID != b->startLLID
            || a->startSubBlockNo != b->startSubBlockNo || a->startSubIndexNo != b->startSubIndexNo
            || a->startSubConnection != b->startSubConnection || a->endSubConnection != b->endSubConnection
            || a->keptElements != b->keptElements)
            return false;
    }
    for (int i = 0; i < lineLabels.size(); ++i) {
        const LLabelLoadData_t *a = lineLabels.at(i);
        const LLabelLoadData_t *b = o.lineLabels.at(i);
        if (a->lineLabelId != b->lineLabelId || a->parentBlockNo != b->parentBlockNo
            || a->itemPosX != b->itemPosX || a->itemPosY != b->itemPosY || a->keptElements != b->keptElements)
            return false;
    }
    for (int i = 0; i < blockPacks.size(); ++i) {
        const BlockLoadData_t *a = blockPacks.at(i);
        const BlockLoadData_t *b = o.blockPacks.at(i);
        // Packs are compared by type, number and subroutine name; unlike for the blocks above, the
        // whole fblock record is not looked at.
        if (a->blockType() != b->blockType() || a->blockNo() != b->blockNo()
            || a->subRoutineName != b->subRoutineName || a->localBlockNo != b->localBlockNo
            || a->itemPosX != b->itemPosX || a->itemPosY != b->itemPosY || a->keptElements != b->keptElements)
            return false;
    }
    for (int i = 0; i < libConnectors.size(); ++i) {
        const LibIOConnectorLoadData_t *a = libConnectors.at(i);
        const LibIOConnectorLoadData_t *b = o.libConnectors.at(i);
        if (a->blockType != b->blockType || a->connectionNames != b->connectionNames
            || a->connectorType != b->connectorType || a->itemPosX != b->itemPosX
            || a->itemPosY != b->itemPosY || a->keptElements != b->keptElements)
            return false;
    }
    for (int i = 0; i < textItems.size(); ++i) {
        const TextItemLoadData_t *a = textItems.at(i);
        const TextItemLoadData_t *b = o.textItems.at(i);
        if (a->isBold != b->isBold || a->itemText != b->itemText || a->textColor != b->textColor
            || a->textSize != b->textSize || a->itemPosX != b->itemPosX || a->itemPosY != b->itemPosY
            || a->keptElements != b->keptElements)
            return false;
    }
    for (int i = 0; i < keptItems.size(); ++i) {
        const KeptItemLoadData_t *a = keptItems.at(i);
        const KeptItemLoadData_t *b = o.keptItems.at(i);
        if (a->kind != b->kind || a->blockNo != b->blockNo || a->itemPosX != b->itemPosX
            || a->itemPosY != b->itemPosY || a->elements != b->elements)
            return false;
    }
    for (int i = 0; i < groupRects.size(); ++i) {
        const BlockGroupRectLoadData_t *a = groupRects.at(i);
        const BlockGroupRectLoadData_t *b = o.groupRects.at(i);
        if (a->color != b->color || a->headerText != b->headerText || a->height != b->height
            || a->selectable != b->selectable || a->viewType != b->viewType || a->width != b->width
            || a->itemPosX != b->itemPosX || a->itemPosY != b->itemPosY || a->keptElements != b->keptElements)
            return false;
    }
    return true;
}

void ProjectData::clear()
{
    // Only forgets the pointers, which suits items that another diagram or owner still holds. The
    // scene is let go in the same way, so a later erase() will not delete it. The kept root and
    // list elements stay.
    arrows.clear();
    lineLabels.clear();
    blockPacks.clear();
    libConnectors.clear();
    textItems.clear();
    groupRects.clear();
    blocks.clear();
    keptItems.clear();
    scene = nullptr;
    // The index still holds entries for the dropped blocks; the new generation keeps them from
    // being used.
    noteBlockNumbersChanged();
}

void ProjectData::erase()
{
    // Deletes the items themselves, so no other diagram may still hold these pointers; shared ones
    // have to be dropped with clear() instead. Each list is emptied right after its items are
    // deleted, so none is left with dangling pointers.
    qDeleteAll(groupRects);
    groupRects.clear();
    qDeleteAll(blockPacks);
    blockPacks.clear();
    qDeleteAll(blocks);
    blocks.clear();
    qDeleteAll(arrows);
    arrows.clear();
    qDeleteAll(lineLabels);
    lineLabels.clear();
    qDeleteAll(libConnectors);
    libConnectors.clear();
    qDeleteAll(textItems);
    textItems.clear();
    qDeleteAll(keptItems);
    keptItems.clear();
    // Deleting a null scene does nothing, so erase() can be called again or on a diagram that
    // never had one.
    delete scene;
    scene = nullptr;
    noteBlockNumbersChanged();
}
