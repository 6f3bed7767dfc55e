#include "model/blocknomanager.h"

#include "model/blockpackpath.h"
#include "model/diagramblocks.h"
#include "model/gateconfigreader.h"
#include "model/projectdata.h"
#include "model/programsettings.h"
#include "model/projectdatatree.h"
#include "model/registeraddress.h"
#include "model/projectdeviceconfiguration.h"
#include "records/blocklayout.h"
#include "records/blockrecords.h"
#include "records/fbdcommondef.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <vector>

namespace {

const int kBase[BlockNoManager::kKindCount] = {0, 3000, 5000, 6000, 35000};
// Numbers a kind may hold: its range, for sub-routine I/O what a 16-bit number reaches.
const int kRange[BlockNoManager::kKindCount] = {3000, 2000, 1000, 328, 65536 - 35000};
const int kRoom[BlockNoManager::kKindCount] = {3000, 2000, 1000, 328, 100};
const int kDefaultLimit = 1000;

const char kMainDiagram[] = "main.kvo";
constexpr int kBusbar = 0xFFFE;

// A diagram's line labels that name its renumbered blocks follow them; whether any did.
bool followWithLabels(ProjectData *data, const QHash<int, int> &renumbered)
{
    bool moved = false;
    for (LLabelLoadData_t *label : qAsConst(data->lineLabels)) {
        const auto to = renumbered.constFind(label->parentBlockNo);
        if (to == renumbered.cend())
            continue;
        label->parentBlockNo = to.value();
        moved = true;
    }
    return moved;
}

// A diagram's links and line labels follow its renumbered blocks; an end at a pack names
// an inner block of the pack, not one of these. Whether a label moved.
bool followBlocks(ProjectData *data, const QHash<int, int> &renumbered)
{
    for (ArrowLoadData_t *a : qAsConst(data->arrows)) {
        if (a->startSubBlockNo == -1)
            a->startItemNo = renumbered.value(a->startItemNo, a->startItemNo);
        if (a->endSubBlockNo == -1)
            a->endItemNo = renumbered.value(a->endItemNo, a->endItemNo);
    }
    return followWithLabels(data, renumbered);
}

// A diagram's links follow its renumbered packs, which they name in their sub-block fields.
void followPacks(ProjectData *data, const QHash<int, int> &renumbered)
{
    for (ArrowLoadData_t *a : qAsConst(data->arrows)) {
        if (a->startSubBlockNo != -1)
            a->startSubBlockNo = renumbered.value(a->startSubBlockNo, a->startSubBlockNo);
        if (a->endSubBlockNo != -1)
            a->endSubBlockNo = renumbered.value(a->endSubBlockNo, a->endSubBlockNo);
    }
}

// A pack placed in a diagram, with the model the project holds for it.
struct PackInstance
{
    ProjectData *host = nullptr;
    BlockLoadData_t *pack = nullptr;
    ProjectData *model = nullptr;
    QList<ProjectData::PackPin> inputs;
    QList<ProjectData::PackPin> outputs;
    // Inner block -> the number the host's links give it (the first link wins).
    QHash<const BlockLoadData_t *, int> named;
    // Inner numbers changed by the numbering, old -> new.
    QHash<int, int> moved;
};

PackInstance placedInstance(ProjectData *host, BlockLoadData_t *pack, ProjectData *model)
{
    PackInstance instance;
    instance.host = host;
    instance.pack = pack;
    instance.model = model;
    instance.inputs = model->packPins(true);
    instance.outputs = model->packPins(false);
    return instance;
}

const ProjectData::PackPin *pinAt(const QList<ProjectData::PackPin> &pins, quint32 index)
{
    return index < quint32(pins.size()) ? &pins.at(int(index)) : nullptr;
}

// The host's links at the instance follow the connections they were made to; a link
// that names none takes the one its pin stands for now.
void bindToConnections(PackInstance &instance)
{
    const int packNo = instance.pack->blockNo();
    for (ArrowLoadData_t *a : qAsConst(instance.host->arrows)) {
        if (a->endSubBlockNo == packNo)
            ProjectData::bindPackEnd(instance.inputs, &a->endSubConnection, &a->endSubIndexNo);
        if (a->startSubBlockNo == packNo)
            ProjectData::bindPackEnd(instance.outputs, &a->startSubConnection, &a->startSubIndexNo);
    }
}

void collectNames(PackInstance &instance)
{
    const int packNo = instance.pack->blockNo();
    for (const ArrowLoadData_t *a : qAsConst(instance.host->arrows)) {
        if (a->endSubBlockNo == packNo)
            if (const ProjectData::PackPin *pin = pinAt(instance.inputs, a->endSubIndexNo))
                if (!instance.named.contains(pin->block))
                    instance.named.insert(pin->block, a->endItemNo);
        if (a->startSubBlockNo == packNo)
            if (const ProjectData::PackPin *pin = pinAt(instance.outputs, a->startSubIndexNo))
                if (!instance.named.contains(pin->block))
                    instance.named.insert(pin->block, a->startItemNo);
    }
}

struct FoundPin
{
    PackInstance *instance = nullptr;
    int pin = -1;
};

// The one pin of the diagram's packs that an inner number and index name: one whose
// inner block the diagram's links give that number, else one whose inner block has it.
FoundPin pinNamed(const QVector<PackInstance *> &instances, bool inputs, int number, quint32 index)
{
    FoundPin byName;
    FoundPin byNumber;
    int names = 0;
    int numbers = 0;
    for (PackInstance *instance : instances) {
        const QList<ProjectData::PackPin> &pins = inputs ? instance->inputs : instance->outputs;
        for (int j = 0; j < pins.size(); ++j) {
            const ProjectData::PackPin &pin = pins.at(j);
            if (pin.index != int(index))
                continue;
            const auto name = instance->named.constFind(pin.block);
            if (name != instance->named.cend()) {
                if (name.value() == number) {
                    byName = {instance, j};
                    ++names;
                }
            } else if (pin.block->blockNo() == number) {
                byNumber = {instance, j};
                ++numbers;
            }
        }
    }
    if (names)
        return names == 1 ? byName : FoundPin();
    return numbers == 1 ? byNumber : FoundPin();
}

// Links from a pack's output written without their pack fields (an older writer set
// them only for links that start at a block port): a start that names no block of the
// diagram but an inner output of a placed pack is bound to that pack's output, and an
// end that names no block likewise to a pack's input.
void bindOlderLinks(ProjectData *host, const QVector<PackInstance *> &instances)
{
    if (instances.isEmpty())
        return;
    for (ArrowLoadData_t *a : qAsConst(host->arrows)) {
        if (!isOlderPackLink(host, a))
            continue;
        const FoundPin start = pinNamed(instances, false, a->startItemNo, a->startIndexNo);
        if (!start.instance)
            continue;
        a->startSubBlockNo = start.instance->pack->blockNo();
        a->startSubIndexNo = quint32(start.pin);
        a->startSubConnection = start.instance->outputs.at(start.pin).connection;
        a->connectionKind += 4;
        const BlockLoadData_t *inner = start.instance->outputs.at(start.pin).block;
        if (!start.instance->named.contains(inner))
            start.instance->named.insert(inner, a->startItemNo);
        if (diagramHoldsBlock(host, a->endItemNo))
            continue;
        const FoundPin end = pinNamed(instances, true, a->endItemNo, a->endIndexNo);
        if (!end.instance)
            continue;
        a->endSubBlockNo = end.instance->pack->blockNo();
        a->endSubIndexNo = quint32(end.pin);
        a->endSubConnection = end.instance->inputs.at(end.pin).connection;
        a->connectionKind += 1;
        const BlockLoadData_t *fed = end.instance->inputs.at(end.pin).block;
        if (!end.instance->named.contains(fed))
            end.instance->named.insert(fed, a->endItemNo);
    }
}

// Links from a pack's output written without their pack fields, in a diagram whose pack
// has no model (its file is missing): the pack whose other links name the same inner
// number is theirs. They are given that pack, with their pin to be found by the inner
// number once the file is back, so no block of the diagram is taken for their start.
void attributeOlderLinks(ProjectData *host, const QSet<int> &modelless)
{
    if (modelless.isEmpty())
        return;
    for (ArrowLoadData_t *a : qAsConst(host->arrows)) {
        if (!isOlderPackLink(host, a))
            continue;
        QSet<int> named;
        for (const ArrowLoadData_t *other : qAsConst(host->arrows)) {
            if (other->endSubBlockNo != -1 && other->endItemNo == a->startItemNo
                && modelless.contains(other->endSubBlockNo))
                named.insert(other->endSubBlockNo);
            if (other->startSubBlockNo != -1 && other->startItemNo == a->startItemNo
                && modelless.contains(other->startSubBlockNo))
                named.insert(other->startSubBlockNo);
        }
        if (named.size() != 1)
            continue;
        a->startSubBlockNo = *named.cbegin();
        a->startSubIndexNo = ArrowLoadData_t::GonePin;
        a->startSubConnection = -1;
        a->connectionKind += 4;
    }
}

// Ends at the instance given their pack without a pin (see attributeOlderLinks): bound
// to the pin whose inner block and index they name.
void bindAttributedLinks(PackInstance &instance)
{
    const int packNo = instance.pack->blockNo();
    const QVector<PackInstance *> one{&instance};
    for (ArrowLoadData_t *a : qAsConst(instance.host->arrows)) {
        if (a->startSubBlockNo == packNo && a->startSubConnection == -1 && a->startSubIndexNo == ArrowLoadData_t::GonePin) {
            const FoundPin start = pinNamed(one, false, a->startItemNo, a->startIndexNo);
            if (start.instance) {
                a->startSubIndexNo = quint32(start.pin);
                a->startSubConnection = instance.outputs.at(start.pin).connection;
            }
        }
        if (a->endSubBlockNo == packNo && a->endSubConnection == -1 && a->endSubIndexNo == ArrowLoadData_t::GonePin) {
            const FoundPin end = pinNamed(one, true, a->endItemNo, a->endIndexNo);
            if (end.instance) {
                a->endSubIndexNo = quint32(end.pin);
                a->endSubConnection = instance.inputs.at(end.pin).connection;
            }
        }
    }
}

// The links of one diagram at its packs' pins bound by what they name: a connection,
// else the pin position; links from a pack's output written without their pack fields
// take the pin their inner block gives.
void bindPlaced(ProjectData *host, const QVector<PackInstance *> &placed)
{
    for (PackInstance *instance : placed) {
        bindToConnections(*instance);
        collectNames(*instance);
    }
    for (PackInstance *instance : placed)
        bindAttributedLinks(*instance);
    bindOlderLinks(host, placed);
}

} // namespace

// ---- KindList ----

void BlockNoManager::KindList::add(int offset)
{
    sync();
    entries.append(offset);
    indexedSize = entries.size();
    ++counts[offset];
    maxEntry = qMax(maxEntry, offset);
    if (offset == lowestFree) {
        while (counts.contains(lowestFree))
            ++lowestFree;
    }
}

void BlockNoManager::KindList::removeAll(int offset)
{
    sync();
    if (!counts.remove(offset))
        return;
    entries.removeAll(offset);
    indexedSize = entries.size();
    if (offset >= 0 && offset < lowestFree)
        lowestFree = offset;
    if (offset == maxEntry) {
        maxEntry = -1;
        for (int e : qAsConst(entries))
            maxEntry = qMax(maxEntry, e);
    }
}

void BlockNoManager::KindList::clear()
{
    entries.clear();
    counts.clear();
    lowestFree = 0;
    indexedSize = 0;
    maxEntry = -1;
}

void BlockNoManager::KindList::rebuildIndex()
{
    counts.clear();
    maxEntry = -1;
    for (int e : qAsConst(entries)) {
        ++counts[e];
        maxEntry = qMax(maxEntry, e);
    }
    indexedSize = entries.size();
    lowestFree = 0;
    while (counts.contains(lowestFree))
        ++lowestFree;
}

// ---- construction ----

BlockNoManager::BlockNoManager(QObject *parent)
    : QObject(parent)
{
    for (int t = 0; t < kGateTypeCount; ++t) {
        m_localLists.insert(t, new QList<int>);
        m_limits.append(kDefaultLimit);
    }
    m_deviceConfig = new ProjectDeviceConfiguration(nullptr);
}

BlockNoManager::BlockNoManager(const BlockNoManager &other)
    : QObject(nullptr)
{
    for (int t = 0; t < kGateTypeCount; ++t) {
        QList<int> *src = other.m_localLists.value(t, nullptr);
        m_localLists.insert(t, new QList<int>(src ? *src : QList<int>()));
    }
    for (int k = 0; k < kKindCount; ++k)
        m_kinds[k] = other.m_kinds[k];
    m_limits = other.m_limits;
    m_deviceConfig = new ProjectDeviceConfiguration(nullptr);
}

BlockNoManager::~BlockNoManager()
{
    qDeleteAll(m_localLists);
    m_localLists.clear();
    delete m_deviceConfig;
}

// ---- helpers ----

int BlockNoManager::kindBase(int kind)
{
    return kind >= 0 && kind < kKindCount ? kBase[kind] : 0;
}

int BlockNoManager::kindRange(int kind)
{
    return kind >= 0 && kind < kKindCount ? kRange[kind] : 0;
}

int BlockNoManager::twinType(int fbdType)
{
    switch (fbdType) {
    case 28: return 118;
    case 30: return 119;
    case 34: return 120;
    case 29: return 121;
    case 31: return 122;
    case 32: return 123;
    case 118: return 28;
    case 119: return 30;
    case 120: return 34;
    case 121: return 29;
    case 122: return 31;
    case 123: return 32;
    default: return -1;
    }
}

int BlockNoManager::channelType(int fbdType)
{
    if ((fbdType >= 28 && fbdType <= 34) || fbdType == 45)
        return fbdType;
    if (fbdType >= 118 && fbdType <= 123)
        return twinType(fbdType);
    return -1;
}

static bool isInputTwinPair(int fbdType)
{
    return fbdType == 28 || fbdType == 30 || fbdType == 34
        || fbdType == 118 || fbdType == 119 || fbdType == 120;
}

BlockNoManager::KindList *BlockNoManager::kindList(int kind)
{
    return kind >= 0 && kind < kKindCount ? &m_kinds[kind] : nullptr;
}

int BlockNoManager::kindOf(const BlockLoadData_t *block)
{
    return block->outputType;
}

int BlockNoManager::runLength(const BlockLoadData_t *block)
{
    if (block->outputType == Category::SUBROUTINE_IO)
        return 8;
    const int type = block->blockType();
    if (type < 0 || type >= FbdTypeCount)
        return 0;
    return vFbdCommonDefTable[type].outputCount;
}

quint16 *BlockNoManager::outputArray(BlockLoadData_t *block)
{
    quint16 *inputs = nullptr;
    quint16 *outputs = nullptr;
    if (!block->fblock
        || !BlockRecords::initGateData(block->blockCategory, &block->fblock, &inputs, &outputs, true))
        return nullptr;
    return outputs;
}

// Output slots that the block's record really has.
static int outputSlots(int category)
{
    const BlockLayout::Category *layout = BlockLayout::find(category);
    return layout ? layout->outputSlots : 0;
}

// ---- block numbers ----

int BlockNoManager::chooseaBlockNo(Category::IOType kind, int count)
{
    KindList *list = kindList(kind);
    if (!list)
        return -1;
    const int base = kBase[kind];
    const int range = kRange[kind];
    const int n = count > 7 ? 8 : (count <= 1 ? 1 : count);
    list->sync();
    // A label stands for the block it named: its number goes to no other block, also
    // while that block is cut or deleted.
    auto runFree = [this, list, n, base](int i) {
        for (int k = 0; k < n; ++k)
            if (list->contains(i + k) || m_reserved.contains(base + i + k))
                return false;
        return !(m_tree && m_tree->labelNamesNumberIn(base + i, n));
    };
    auto take = [list, n, base](int i) {
        for (int k = 0; k < n; ++k)
            list->add(i + k);
        return base + i;
    };

    // Offsets below lowestFree are all taken, so no run can start there.
    const int last = list->entries.size() + m_reserved.size() + (m_tree ? m_tree->lineLabelCount() : 0);
    for (int i = list->lowestFree; i <= last && i + n <= range; ++i) {
        if (runFree(i))
            return take(i);
    }
    const int m = list->maxEntry + 1;
    if (m + n <= range && runFree(m))
        return take(m);
    // The usual places do not fit the kind's range: any free run inside it.
    for (int i = list->lowestFree; i + n <= range; ++i) {
        if (runFree(i))
            return take(i);
    }
    return -1;
}

int BlockNoManager::assignBlockNo(BlockLoadData_t *block)
{
    const int number = chooseaBlockNo(Category::IOType(kindOf(block)), runLength(block));
    if (number < 0)
        return -1;
    writeRun(block, number);
    return number;
}

// Gives the block's record the number and its outputs the numbers of the run.
void BlockNoManager::writeRun(BlockLoadData_t *block, int number)
{
    block->setBlockNo(number);
    ProjectData::noteBlockNumbersChanged();
    if (quint16 *outputs = outputArray(block)) {
        const int slotCount = qMin(runLength(block), outputSlots(block->blockCategory));
        for (int i = 0; i < slotCount; ++i)
            outputs[i] = quint16(number + i);
    }
}

void BlockNoManager::unAssisgnBlockNo(BlockLoadData_t *block)
{
    releaseRun(kindOf(block), block->blockNo(), runLength(block));
}

void BlockNoManager::releaseRun(int kind, int number, int length)
{
    KindList *list = kindList(kind);
    if (!list)
        return;
    const int first = number - kBase[kind];
    for (int i = 0; i < qMax(1, length); ++i)
        list->removeAll(first + i);
}

void BlockNoManager::setBlockNo(BlockLoadData_t *block, int number)
{
    KindList *list = kindList(kindOf(block));
    if (!list)
        return;
    const int base = kBase[kindOf(block)];
    const int count = runLength(block);
    const int old = block->blockNo() - base;
    for (int i = 0; i < qMax(1, count); ++i)
        list->removeAll(old + i);

    block->setBlockNo(number);
    ProjectData::noteBlockNumbersChanged();
    if (count == 0) {
        // no outputs: the first slot after the inputs is a parameter, leave it alone
        list->add(number - base);
        return;
    }
    quint16 *outputs = outputArray(block);
    const int slotCount = outputs ? qMin(count, outputSlots(block->blockCategory)) : 0;
    for (int i = 0; i < count; ++i) {
        if (i < slotCount)
            outputs[i] = quint16(number + i);
        list->add(number + i - base);
    }
}

int BlockNoManager::kindOfNumber(int number)
{
    if (number < 3000)
        return Category::LOGIC_IO;
    if (number < 5000)
        return Category::WORD_IO;
    if (number < 6000)
        return Category::ANALOG_IO;
    if (number < 35000)
        return Category::LONG_IO;
    return Category::SUBROUTINE_IO;
}

bool BlockNoManager::checkBlockNo(int number) const
{
    const int kind = kindOfNumber(number);
    return m_kinds[kind].contains(number - kBase[kind]);
}

void BlockNoManager::reserveNumber(int number)
{
    if (number >= 0)
        m_reserved.insert(number);
}

void BlockNoManager::reserveNamedNumbers(const ProjectData *data)
{
    constexpr int ConnectorNumbers = 65000;
    for (const KeptItemLoadData_t *kept : data->keptItems)
        if (kept->isBlock())
            reserveNumber(kept->blockNo);
    ProjectData *model = const_cast<ProjectData *>(data);
    const auto named = [this, model](int number) {
        if (number >= 0 && number < ConnectorNumbers && !diagramHoldsBlock(model, number))
            reserveNumber(number);
    };
    for (const ArrowLoadData_t *a : data->arrows) {
        if (a->startLLID == -1 && a->startSubBlockNo == -1 && a->startItemNo != kBusbar) {
            named(a->startItemNo);
            // A kept block's outputs are not known: the numbers its links name are held too.
            if (!model->getBlock(a->startItemNo))
                named(a->startItemNo + int(a->startIndexNo));
        }
        if (a->endSubBlockNo == -1)
            named(a->endItemNo);
    }
}

// Enters the block's run as it stands, without touching the record.
void BlockNoManager::registerBlock(BlockLoadData_t *block)
{
    KindList *list = kindList(kindOf(block));
    if (!list)
        return;
    const int first = block->blockNo() - kBase[kindOf(block)];
    const int count = qMax(1, runLength(block));
    for (int i = 0; i < count; ++i)
        list->add(first + i);
}

// ---- local numbers ----

QList<int> *BlockNoManager::listForBlockType(int fbdType)
{
    QList<int> *list = m_localLists.value(fbdType, nullptr);
    if (!list) {
        list = new QList<int>;
        m_localLists.insert(fbdType, list);
    }
    return list;
}

QList<int> BlockNoManager::listForBlockTypeWithLockeds(int fbdType)
{
    QList<int> result = *listForBlockType(fbdType);
    const int twin = twinType(fbdType);
    if (twin >= 0)
        result += *listForBlockType(twin);
    return result;
}

QHash<int, QList<int> *> *BlockNoManager::hashListForBlockType()
{
    return &m_localLists;
}

QList<int> *BlockNoManager::listForOutputType(Category::IOType kind)
{
    KindList *list = kindList(kind);
    return list ? &list->entries : nullptr;
}

int BlockNoManager::localNoOffset(int category)
{
    switch (category) {
    case Category::IO_BLOK: return 8;
    case Category::IO_LOCKED_BLOK: return 8;
    case Category::PHYCOUNTER_BLOK: return 20;
    case Category::PWM_BLOK: return 14;
    default: return -1;
    }
}

void BlockNoManager::writeLocalNo(BlockLoadData_t *block, int number, bool lockedToo)
{
    if (!block->fblock)
        return;
    const int offset = block->blockCategory == Category::IO_LOCKED_BLOK && !lockedToo
                           ? -1
                           : localNoOffset(block->blockCategory);
    if (offset >= 0)
        FBlockField::writeU16(block->fblock, offset, quint16(number));
}

int BlockNoManager::chooseLocalBlockNo(BlockLoadData_t *block)
{
    const int type = block->blockType();
    QList<int> *list = listForBlockType(type);
    const QSet<int> used(list->cbegin(), list->cend());
    int number = 0;
    while (used.contains(number))
        ++number;
    list->append(number);
    block->localBlockNo = number;
    writeLocalNo(block, number, false);
    if (isInputTwinPair(type))
        listForBlockType(twinType(type))->append(number);
    return number;
}

void BlockNoManager::setLocalBlockNo(BlockLoadData_t *block, int number)
{
    const int type = block->blockType();
    const int old = block->localBlockNo;
    QList<int> *list = listForBlockType(type);
    list->removeOne(old);
    block->localBlockNo = number;
    list->append(number);
    const int twin = twinType(type);
    if (twin >= 0) {
        QList<int> *twinList = listForBlockType(twin);
        twinList->removeOne(old);
        twinList->append(number);
    }
    writeLocalNo(block, number, true);
}

void BlockNoManager::removeLocalBlockNo(BlockLoadData_t *block, int number)
{
    const int type = block->blockType();
    listForBlockType(type)->removeAll(number);
    const int twin = twinType(type);
    if (twin >= 0)
        listForBlockType(twin)->removeAll(number);
}

// Enters the block's own local number and writes it into its record, as
// setLocalBlockNo does: the diagram file does not carry the locked I/O blocks'
// channel slot, so a loaded locked block gets its channel only here.
void BlockNoManager::registerLocalNo(BlockLoadData_t *block)
{
    const int type = block->blockType();
    listForBlockType(type)->append(block->localBlockNo);
    const int twin = twinType(type);
    if (twin >= 0)
        listForBlockType(twin)->append(block->localBlockNo);
    if (block->localBlockNo >= 0)
        writeLocalNo(block, block->localBlockNo, true);
}

void BlockNoManager::releaseLocalNo(BlockLoadData_t *block)
{
    const int type = block->blockType();
    listForBlockType(type)->removeOne(block->localBlockNo);
    const int twin = twinType(type);
    if (twin >= 0)
        listForBlockType(twin)->removeOne(block->localBlockNo);
}

// ---- diagrams ----

// Registers a diagram's blocks and block packs. With clashTest, a block whose run
// meets numbers already in use gets a new run. When the clash is with another
// diagram, the diagram's links follow the block; when it repeats a block of this
// same diagram, the links stay with the block registered first.
void BlockNoManager::registerDiagram(ProjectData *data, bool clashTest)
{
    Aside aside;
    enterDiagram(data, clashTest, &aside);
    renumberAside(aside);
}

// Registers the blocks and packs whose runs are free (all of them without clashTest);
// the others are put aside for renumberAside.
void BlockNoManager::enterDiagram(ProjectData *data, bool clashTest, Aside *aside)
{
    aside->data = data;
    reserveNamedNumbers(data);
    const QList<BlockLoadData_t *> *groups[2] = {data->getBlocks(), &data->blockPacks};
    for (int g = 0; g < 2; ++g) {
        for (BlockLoadData_t *b : *groups[g]) {
            if (clashTest && runInUse(b)) {
                aside->blocks[g].append(b);
                continue;
            }
            registerBlock(b);
            registerLocalNo(b);
            aside->ownNumbers[g].insert(b->blockNo());
        }
    }
}

void BlockNoManager::renumberAside(const Aside &aside)
{
    for (int g = 0; g < 2; ++g) {
        QHash<int, int> renumbered;
        for (BlockLoadData_t *b : aside.blocks[g]) {
            registerLocalNo(b);
            const int old = b->blockNo();
            const int fresh = assignBlockNo(b);
            if (fresh < 0) {
                registerBlock(b);
                continue;
            }
            if (!aside.ownNumbers[g].contains(old) && !renumbered.contains(old))
                renumbered.insert(old, fresh);
        }
        if (renumbered.isEmpty())
            continue;
        if (g == 1)
            followPacks(aside.data, renumbered);
        else if (followBlocks(aside.data, renumbered) && m_tree)
            m_tree->labelsChanged();
    }
}

bool BlockNoManager::runInUse(const BlockLoadData_t *block)
{
    KindList *list = kindList(kindOf(block));
    if (!list)
        return false;
    const int first = block->blockNo() - kindBase(kindOf(block));
    const int count = qMax(1, runLength(block));
    for (int i = 0; i < count; ++i)
        if (list->contains(first + i))
            return true;
    return false;
}

bool BlockNoManager::init(ProjectDataTree *tree)
{
    m_tree = tree;
    // Every fresh number asks the labels: they are indexed once for the whole numbering.
    const ProjectDataTree::LabelNumbers labelNumbers(tree);
    for (KindList &k : m_kinds)
        k.clear();
    for (QList<int> *l : qAsConst(m_localLists))
        l->clear();
    m_reserved.clear();

    // A model that a placed pack names is that instance's; the others are diagrams.
    const QHash<QString, ProjectData *> &all = *tree->getData();
    QSet<const ProjectData *> instanceModels;
    for (const ProjectData *d : all) {
        if (!d)
            continue;
        for (const BlockLoadData_t *pack : d->blockPacks) {
            const ProjectData *model = all.value(pack->customBlockName);
            if (model && model != d)
                instanceModels.insert(model);
        }
    }
    const QStringList names = ProjectDataTree::orderedNames(all);
    QList<ProjectData *> diagrams;
    bool mainFirst = false;
    for (const QString &name : names) {
        ProjectData *d = all.value(name);
        if (!d || instanceModels.contains(d))
            continue;
        if (diagrams.isEmpty())
            mainFirst = QFileInfo(name).fileName() == QLatin1String(kMainDiagram);
        diagrams.append(d);
    }

    updateDeviceConfig(tree);
    numberDiagrams(tree, diagrams, mainFirst);
    tree->clearOnlineBuffer();
    return true;
}

bool BlockNoManager::runFreeAt(const BlockLoadData_t *block, int number)
{
    const int kind = kindOf(block);
    KindList *list = kindList(kind);
    if (!list)
        return false;
    const int first = number - kBase[kind];
    const int count = qMax(1, runLength(block));
    if (first < 0 || first + count > kRange[kind])
        return false;
    for (int i = 0; i < count; ++i)
        if (list->contains(first + i))
            return false;
    return true;
}

// Numbers the diagrams and the inner blocks of their placed packs from what the
// diagrams hold, whatever order the models were read in. Diagram by diagram, in order,
// the blocks and packs keep their numbers (the main diagram's always), and each
// pack's inner block keeps the number the diagram's links to its pins give it; what
// met numbers in use (an inner block no link names, too) then takes a free run, in the
// same order. The diagrams' links to the pins are then written from the pins.
void BlockNoManager::numberDiagrams(ProjectDataTree *tree, const QList<ProjectData *> &diagrams, bool mainFirst)
{
    separateSharedPackNumbers(tree, diagrams);
    std::vector<PackInstance> instances;
    QSet<const ProjectData *> numbered;
    for (ProjectData *host : diagrams) {
        for (BlockLoadData_t *pack : qAsConst(host->blockPacks)) {
            ProjectData *model = tree->getData(pack->customBlockName);
            if (!model || model == host || numbered.contains(model))
                continue;
            numbered.insert(model);
            instances.push_back(placedInstance(host, pack, model));
        }
    }
    // Packs whose file is missing.
    const QString libDir = tree->projectFilePath.isEmpty()
                               ? ProgramSettings::instance()->getCurrentProjectLibDir()
                               : QFileInfo(tree->projectFilePath).absolutePath() + QLatin1String("/lib");
    QHash<const ProjectData *, QSet<int>> modelless;
    for (ProjectData *host : diagrams) {
        QVector<PackInstance *> placed;
        for (PackInstance &instance : instances)
            if (instance.host == host)
                placed.append(&instance);
        bindPlaced(host, placed);
        for (const BlockLoadData_t *pack : qAsConst(host->blockPacks))
            if (!tree->getData(pack->customBlockName) && blockPackPath(libDir, pack->subRoutineName).isEmpty())
                modelless[host].insert(pack->blockNo());
        attributeOlderLinks(host, modelless.value(host));
    }

    std::vector<Aside> asides(size_t(diagrams.size()));
    QVector<QPair<PackInstance *, BlockLoadData_t *>> pending;
    for (int i = 0; i < diagrams.size(); ++i) {
        enterDiagram(diagrams.at(i), i > 0 || !mainFirst, &asides[size_t(i)]);
        for (PackInstance &instance : instances) {
            if (instance.host != diagrams.at(i))
                continue;
            for (BlockLoadData_t *b : qAsConst(instance.model->blocks)) {
                registerLocalNo(b);
                const auto name = instance.named.constFind(b);
                if (name == instance.named.cend() || !runFreeAt(b, name.value())) {
                    pending.append({&instance, b});
                    continue;
                }
                const int old = b->blockNo();
                if (name.value() != old) {
                    writeRun(b, name.value());
                    if (!instance.moved.contains(old))
                        instance.moved.insert(old, name.value());
                }
                registerBlock(b);
            }
        }
    }
    for (int i = 0; i < diagrams.size(); ++i) {
        renumberAside(asides[size_t(i)]);
        for (const auto &entry : qAsConst(pending)) {
            if (entry.first->host != diagrams.at(i))
                continue;
            BlockLoadData_t *b = entry.second;
            const int old = b->blockNo();
            const int fresh = assignBlockNo(b);
            if (fresh < 0)
                registerBlock(b);
            else if (fresh != old && !entry.first->moved.contains(old))
                entry.first->moved.insert(old, fresh);
        }
    }

    for (PackInstance &instance : instances) {
        // Packs placed inside a pack keep their numbers where free.
        for (BlockLoadData_t *b : qAsConst(instance.model->blockPacks)) {
            registerLocalNo(b);
            if (!runInUse(b) || assignBlockNo(b) < 0)
                registerBlock(b);
        }
        if (!instance.moved.isEmpty()) {
            for (ArrowLoadData_t *a : qAsConst(instance.model->arrows)) {
                a->startItemNo = instance.moved.value(a->startItemNo, a->startItemNo);
                a->endItemNo = instance.moved.value(a->endItemNo, a->endItemNo);
            }
            if (followWithLabels(instance.model, instance.moved))
                tree->labelsChanged();
        }
        const int packNo = instance.pack->blockNo();
        for (ArrowLoadData_t *a : qAsConst(instance.host->arrows)) {
            if (a->endSubBlockNo == packNo) {
                if (const ProjectData::PackPin *pin = pinAt(instance.inputs, a->endSubIndexNo)) {
                    a->endItemNo = pin->block->blockNo();
                    a->endIndexNo = quint32(pin->index);
                }
            }
            if (a->startSubBlockNo == packNo) {
                if (const ProjectData::PackPin *pin = pinAt(instance.outputs, a->startSubIndexNo)) {
                    a->startItemNo = pin->block->blockNo();
                    a->startIndexNo = quint32(pin->index);
                }
            }
        }
    }

    // While a pack's file is missing, the inner numbers its links name stay its own.
    for (ProjectData *host : diagrams) {
        const QSet<int> packs = modelless.value(host);
        if (packs.isEmpty())
            continue;
        for (const ArrowLoadData_t *a : qAsConst(host->arrows)) {
            if (a->endSubBlockNo != -1 && packs.contains(a->endSubBlockNo))
                reserveNumber(a->endItemNo);
            if (a->startSubBlockNo != -1 && packs.contains(a->startSubBlockNo)) {
                reserveNumber(a->startItemNo);
                reserveNumber(a->startItemNo + int(a->startIndexNo));
            }
        }
    }

    // Models the diagrams' packs name but that were not numbered above (a pack inside a
    // pack, one model under two names) are registered as diagrams are.
    const QHash<QString, ProjectData *> &all = *tree->getData();
    for (const QString &name : ProjectDataTree::orderedNames(all)) {
        ProjectData *model = all.value(name);
        if (model && !numbered.contains(model) && !diagrams.contains(model)) {
            numbered.insert(model);
            registerDiagram(model, true);
        }
    }
}

// Two packs at one number in one diagram (a hand-edited file): each later one takes a
// run no pack of the diagrams uses, with its own links. An inner number the links name
// belongs to one pack at every pin: in file order, a number not seen before goes to the
// first of the packs that gives the inner block behind the pin no other number.
void BlockNoManager::separateSharedPackNumbers(ProjectDataTree *tree, const QList<ProjectData *> &diagrams)
{
    const int run = 8;
    QSet<int> used;
    for (const ProjectData *d : diagrams)
        for (const BlockLoadData_t *pack : d->blockPacks)
            for (int i = 0; i < run; ++i)
                used.insert(pack->blockNo() + i);
    const auto freeRun = [&used] {
        for (int first = kBase[Category::SUBROUTINE_IO]; first + run <= 65536; ++first) {
            bool free = true;
            for (int i = 0; i < run && free; ++i)
                free = !used.contains(first + i);
            if (free)
                return first;
        }
        return -1;
    };
    // A pack at the shared number: its number from now on and the pins of its model.
    struct Sharer
    {
        int number = -1;
        QList<ProjectData::PackPin> inputs;
        QList<ProjectData::PackPin> outputs;
        // Inner block (or, without a model, the pin) -> the number the links give it.
        QHash<quintptr, qint32> named;
    };
    for (ProjectData *d : diagrams) {
        QHash<int, QList<BlockLoadData_t *>> atNumber;
        QList<int> shared;
        for (BlockLoadData_t *pack : qAsConst(d->blockPacks)) {
            QList<BlockLoadData_t *> &packs = atNumber[pack->blockNo()];
            packs.append(pack);
            if (packs.size() == 2)
                shared.append(pack->blockNo());
        }
        for (const int old : qAsConst(shared)) {
            const QList<BlockLoadData_t *> packs = atNumber.value(old);
            std::vector<Sharer> sharers(size_t(packs.size()));
            for (int k = 0; k < packs.size(); ++k) {
                Sharer &sharer = sharers[size_t(k)];
                sharer.number = old;
                if (k > 0) {
                    const int fresh = freeRun();
                    if (fresh >= 0) {
                        for (int i = 0; i < run; ++i)
                            used.insert(fresh + i);
                        writeRun(packs.at(k), fresh);
                        sharer.number = fresh;
                    }
                }
                ProjectData *model = tree ? tree->getData(packs.at(k)->customBlockName) : nullptr;
                if (model && model != d) {
                    sharer.inputs = model->packPins(true);
                    sharer.outputs = model->packPins(false);
                }
            }
            const auto innerKey = [](const Sharer &sharer, bool input, qint32 connection, quint32 index) {
                const QList<ProjectData::PackPin> &pins = input ? sharer.inputs : sharer.outputs;
                const int pin = ProjectData::pinOf(pins, connection, index);
                if (pin != -1)
                    return quintptr(pins.at(pin).block);
                // No model to tell: the pin stands for itself (never a block's address).
                return quintptr(index) * 4 + (input ? 1 : 2);
            };
            QHash<qint32, int> owner;
            const auto ownerOf = [&](bool input, qint32 connection, quint32 index, qint32 number) {
                const auto known = owner.constFind(number);
                if (known != owner.cend())
                    return known.value();
                int chosen = 0;
                for (int k = 0; k < int(sharers.size()); ++k) {
                    if (!sharers[size_t(k)].named.contains(innerKey(sharers[size_t(k)], input, connection, index))) {
                        chosen = k;
                        break;
                    }
                }
                Sharer &sharer = sharers[size_t(chosen)];
                sharer.named.insert(innerKey(sharer, input, connection, index), number);
                owner.insert(number, chosen);
                return chosen;
            };
            for (ArrowLoadData_t *a : qAsConst(d->arrows)) {
                if (a->endSubBlockNo == old)
                    a->endSubBlockNo =
                        sharers[size_t(ownerOf(true, a->endSubConnection, a->endSubIndexNo, a->endItemNo))].number;
                if (a->startSubBlockNo == old)
                    a->startSubBlockNo =
                        sharers[size_t(ownerOf(false, a->startSubConnection, a->startSubIndexNo, a->startItemNo))]
                            .number;
            }
        }
    }
}

void BlockNoManager::updateDeviceConfig(ProjectDataTree *tree)
{
    m_deviceConfig->updateDeviceSpec(tree->mainDeviceCode, tree->extDeviceCodes);
    const QList<int> limits = m_deviceConfig->getCurrentAvailableGates();
    if (limits == m_limits)
        return;
    m_limits = limits;
    emit limitsChanged();
}

void BlockNoManager::appendNewProjectData(ProjectDataTree *tree, ProjectData *data, const QString &fileName)
{
    m_tree = tree;
    const ProjectDataTree::LabelNumbers labelNumbers(tree);
    // A diagram stored under the same name (the same one bound again, or one being
    // replaced) gives its numbers back first, so it does not clash with itself.
    ProjectData *replaced = tree->getData(fileName);
    if (replaced) {
        for (BlockLoadData_t *b : *replaced->getBlocks()) {
            unAssisgnBlockNo(b);
            releaseLocalNo(b);
        }
        for (BlockLoadData_t *b : qAsConst(replaced->blockPacks)) {
            unAssisgnBlockNo(b);
            releaseLocalNo(b);
        }
    }

    QSet<int> existing;
    const QHash<QString, ProjectData *> *all = tree->getData();
    for (auto it = all->cbegin(); it != all->cend(); ++it) {
        if (!it.value() || it.value() == data || it.value() == replaced)
            continue;
        for (BlockLoadData_t *b : *it.value()->getBlocks())
            existing.insert(b->blockNo());
    }

    reserveNamedNumbers(data);
    QList<BlockLoadData_t *> clashing;
    for (BlockLoadData_t *b : *data->getBlocks()) {
        if (existing.contains(b->blockNo()) || runInUse(b))
            clashing.append(b);
    }
    const QSet<BlockLoadData_t *> clashSet(clashing.cbegin(), clashing.cend());
    for (BlockLoadData_t *b : *data->getBlocks()) {
        if (!clashSet.contains(b))
            registerBlock(b);
        registerLocalNo(b);
    }
    QHash<int, int> renumbered;
    for (BlockLoadData_t *b : qAsConst(clashing)) {
        const int old = b->blockNo();
        int fresh = assignBlockNo(b);
        // A number handed out may still belong to a block the lists never saw: keep
        // such runs reserved while retrying, then give them back.
        QList<int> refused;
        for (int tries = 0; fresh >= 0 && existing.contains(fresh) && tries < existing.size(); ++tries) {
            refused.append(fresh);
            fresh = assignBlockNo(b);
        }
        for (int number : qAsConst(refused))
            releaseRun(kindOf(b), number, runLength(b));
        if (fresh < 0) {
            registerBlock(b);
            continue;
        }
        if (!renumbered.contains(old))
            renumbered.insert(old, fresh);
    }

    for (ArrowLoadData_t *a : qAsConst(data->arrows)) {
        a->startItemNo = renumbered.value(a->startItemNo, a->startItemNo);
        a->endItemNo = renumbered.value(a->endItemNo, a->endItemNo);
    }
    followWithLabels(data, renumbered);
    // Links to and from this instance follow its inner blocks; other instances of the
    // same pack keep theirs.
    for (auto it = all->cbegin(); it != all->cend() && !renumbered.isEmpty(); ++it) {
        if (!it.value() || it.value() == data || it.value() == replaced)
            continue;
        QSet<int> instances;
        for (const BlockLoadData_t *pack : qAsConst(it.value()->blockPacks))
            if (pack->customBlockName == fileName)
                instances.insert(pack->blockNo());
        if (instances.isEmpty())
            continue;
        for (ArrowLoadData_t *a : qAsConst(it.value()->arrows)) {
            if (a->endSubBlockNo != -1 && instances.contains(a->endSubBlockNo))
                a->endItemNo = renumbered.value(a->endItemNo, a->endItemNo);
            if (a->startSubBlockNo != -1 && instances.contains(a->startSubBlockNo))
                a->startItemNo = renumbered.value(a->startItemNo, a->startItemNo);
        }
    }

    // block packs: entered too, a clashing one moves with its links
    QHash<int, int> packsRenumbered;
    for (BlockLoadData_t *b : qAsConst(data->blockPacks)) {
        registerLocalNo(b);
        if (!runInUse(b)) {
            registerBlock(b);
            continue;
        }
        const int old = b->blockNo();
        const int fresh = assignBlockNo(b);
        if (fresh < 0)
            registerBlock(b);
        else if (!packsRenumbered.contains(old))
            packsRenumbered.insert(old, fresh);
    }
    followPacks(data, packsRenumbered);

    tree->insertKvoData(fileName, data);
}

void BlockNoManager::removeProjectData(ProjectDataTree *tree, const QString &fileName)
{
    ProjectData *data = tree->getData(fileName);
    if (!data)
        return;
    for (BlockLoadData_t *b : *data->getBlocks()) {
        unAssisgnBlockNo(b);
        releaseLocalNo(b);
    }
    for (BlockLoadData_t *b : qAsConst(data->blockPacks)) {
        unAssisgnBlockNo(b);
        releaseLocalNo(b);
    }
    tree->removeKvoData(fileName);
}

// ---- limits ----

int BlockNoManager::maxPossibleCount(int fbdType) const
{
    int type = fbdType;
    if (type >= 118 && type <= 123)
        type = twinType(type);
    if (type < 0 || type >= m_limits.size())
        return 0;
    return m_limits.at(type);
}

int BlockNoManager::maxPossibleCountForOutputType(Category::IOType) const
{
    return 1;
}

int BlockNoManager::blockCountWithType(int fbdType)
{
    if (fbdType < 0 || fbdType >= kGateTypeCount)
        return 0;
    return listForBlockType(fbdType)->size();
}

bool BlockNoManager::canAddOutTypeBlockWithType(int fbdType)
{
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(fbdType);
    if (!gate)
        return false;
    const int kind = gate->outputType;
    const int room = kind >= 0 && kind < kKindCount ? kRoom[kind] : 100;
    const KindList *list = kindList(kind);
    return (list ? list->entries.size() : 0) < room;
}

bool BlockNoManager::canAddBlockWithType(int fbdType, bool existing)
{
    if (fbdType < 0 || fbdType >= kGateTypeCount)
        return false;
    const int used = listForBlockType(fbdType)->size();
    const int limit = maxPossibleCount(fbdType);
    const bool fits = existing ? used <= limit : used < limit;
    return fits && canAddOutTypeBlockWithType(fbdType);
}

bool BlockNoManager::isReadyToLoad()
{
    for (int type = 0; type < kGateTypeCount; ++type) {
        const int count = listForBlockType(type)->size();
        const int limit = maxPossibleCount(type);
        if (count > limit) {
            const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(type);
            m_notReadyText = tr(" Max available <b>%1</b> block count is <b>%2</b> for this device. "
                                "There are <b>%3</b> blocks added to the project at the moment")
                                 .arg(gate ? gate->blockName : QString::number(type))
                                 .arg(limit)
                                 .arg(count);
            return false;
        }
    }
    return true;
}

QString BlockNoManager::getNotReadyToLoadError() const
{
    return m_notReadyText;
}

// ---- conversions ----

int BlockNoManager::blocknoToRegAddress(quint16 number, QString &kindName)
{
    if (number < 3000)
        kindName = QStringLiteral("LOGIC");
    else if (number < 5000)
        kindName = QStringLiteral("WORD");
    else if (number < 6000)
        kindName = QStringLiteral("FLOAT");
    else
        kindName = QStringLiteral("LONG");
    return blocknoToRegAddress(number);
}

int BlockNoManager::blocknoToRegAddress(quint16 number)
{
    return RegisterAddress::fromBlockNo(number);
}

Category::IOType BlockNoManager::blocknoToVarType(quint16 number)
{
    if (number < 3000)
        return Category::LOGIC_IO;
    if (number < 5000)
        return Category::WORD_IO;
    if (number < 6000)
        return Category::ANALOG_IO;
    if (number <= 6328)
        return Category::LONG_IO;
    return Category::SUBROUTINE_IO;
}

unsigned char BlockNoManager::blocknoToVarSize(quint16 number)
{
    if (number < 3000)
        return 1;
    if (number < 5000)
        return 2;
    if (number <= 6328)
        return 4;
    return 0;
}

bool BlockNoManager::hasUnboundPackLinks(const ProjectData *diagram)
{
    if (!diagram || diagram->blockPacks.isEmpty())
        return false;
    for (const ArrowLoadData_t *a : diagram->arrows)
        if ((a->endSubBlockNo != -1 && a->endSubConnection == -1)
            || (a->startSubBlockNo != -1 && a->startSubConnection == -1) || isOlderPackLink(diagram, a))
            return true;
    return false;
}

bool BlockNoManager::bindPackLinksByPosition(ProjectData *diagram,
                                             const QHash<const BlockLoadData_t *, ProjectData *> &packs)
{
    std::vector<PackInstance> instances;
    for (BlockLoadData_t *pack : qAsConst(diagram->blockPacks)) {
        ProjectData *model = packs.value(pack);
        if (model && model != diagram)
            instances.push_back(placedInstance(diagram, pack, model));
    }
    QVector<PackInstance *> placed;
    for (PackInstance &instance : instances)
        placed.append(&instance);
    // What each link named before, to tell whether one gained a connection.
    QVector<std::array<qint32, 3>> before;
    before.reserve(diagram->arrows.size());
    for (const ArrowLoadData_t *a : qAsConst(diagram->arrows))
        before.append({a->startSubConnection, a->endSubConnection, a->startSubBlockNo});
    bindPlaced(diagram, placed);
    for (int i = 0; i < diagram->arrows.size(); ++i) {
        const ArrowLoadData_t *a = diagram->arrows.at(i);
        if (before.at(i) != std::array<qint32, 3>{a->startSubConnection, a->endSubConnection, a->startSubBlockNo})
            return true;
    }
    return false;
}
