/*
 * Keeps the loaded diagrams in one hash by file name and answers questions about blocks, line
 * labels and links by walking the models in it. Models enter and leave through insertKvoData and
 * removeKvoData, which also wire their signals, empty the online buffer, refresh the label index
 * and announce the change. A placed block pack has a model of its own under its instance name;
 * number look-ups see those inner blocks, while line-label look-ups mostly go through
 * labelledModels, which leaves them out. Live values arrive in updateRealtimeValues, which caches
 * block pointers by number, so that cache must be emptied before a cached block is deleted.
 */
#include "model/projectdatatree.h"

#include "model/registeraddress.h"

#include "model/blocknomanager.h"
#include "model/blockpackpath.h"
#include "model/packfilereading.h"
#include "model/gateconfigreader.h"
#include "model/kvofileprocessor.h"
#include "records/blockrecords.h"
#include "records/fbdcommondef.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// Shared by all trees and null until setStringTableReader installs a function; until then
// stringTableWithIndex returns an empty list.
ProjectDataTree::StringTableReader g_stringTableReader = nullptr;

// Stands between a line label and the rest of its entry. Only the first occurrence counts: "Pump
// :: M3" carries the label "Pump".
const char kLabelSeparator[] = " :: ";

// Not the opposite of isContactType: 57, 58, 59 and 106 count as both coil and contact, and 134 as
// neither. A new type has to be considered in both switches.
bool isCoilType(int type)
{
    switch (type) {
    case 29: case 31: case 32: case 121: case 122: case 123:
    case 57: case 58: case 59: case 106:
        return true;
    default:
        return false;
    }
}

// Works by exclusion, so a type number that is not listed here, even an unknown one, counts as a
// contact.
bool isContactType(int type)
{
    switch (type) {
    case 29: case 31: case 32: case 121: case 122: case 123: case 134:
        return false;
    default:
        return true;
    }
}

} // namespace

ProjectDataTree::ProjectDataTree()
    : QObject(nullptr)
{
}

// The copy shares the table objects with the other tree but gets diagram models of its own.
// Members missing from the initialiser list, such as the PLC parameters, the login and
// compatibility flags, the communicator and the online buffer, start at their defaults.
ProjectDataTree::ProjectDataTree(const ProjectDataTree &other)
    : QObject(nullptr)
    , ainTable(other.ainTable)
    , rtdTable(other.rtdTable)
    , registerTable(other.registerTable)
    , iec61850Table(other.iec61850Table)
    , dnp3Table(other.dnp3Table)
    , iec103Table(other.iec103Table)
    , mqttTable(other.mqttTable)
    , restTable(other.restTable)
    , natTable(other.natTable)
    , meterTable(other.meterTable)
    , diagramFilesTable(other.diagramFilesTable)
    , timeSyncTable(other.timeSyncTable)
    , mainDeviceCode(other.mainDeviceCode)
    , deviceArch(other.deviceArch)
    , extDeviceCodes(other.extDeviceCodes)
    , plcLanguage(other.plcLanguage)
    , bgColor(other.bgColor)
    , gateColor(other.gateColor)
    , showBlockNo(other.showBlockNo)
    , showMbusRegAdr(other.showMbusRegAdr)
    , showBlockName(other.showBlockName)
    , showBlockIO(other.showBlockIO)
{
    // A name held with a null model stays in the copy as a null entry, so containsFileName answers
    // alike for both trees.
    for (auto it = other.data.cbegin(); it != other.data.cend(); ++it)
        data.insert(it.key(), it.value() ? new ProjectData(*it.value()) : nullptr);
}

ProjectDataTree::~ProjectDataTree()
{
    onlineBuffer.clear();
}

// ---- diagrams ----

ProjectData *ProjectDataTree::getData(const QString &fileName) const
{
    // Null can mean an unknown name or a name held without a model; containsFileName tells the two
    // apart.
    return data.value(fileName, nullptr);
}

// Gives the same result as getData, by walking the entries instead of a hash look-up.
ProjectData *ProjectDataTree::getFiledataWithName(const QString &fileName) const
{
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        if (it.key() == fileName)
            return it.value();
    }
    return nullptr;
}

bool ProjectDataTree::containsFileName(const QString &fileName) const
{
    return data.contains(fileName);
}

// Must run once per model that comes in: a second call would deliver each signal twice.
// insertKvoData therefore skips it when the same model is put back under its name.
void ProjectDataTree::connectModel(ProjectData *model)
{
    connect(model, &ProjectData::blockAddedToProject, this, &ProjectDataTree::blockAddedToProject);
    connect(model, &ProjectData::blockRemovedFromProject, this, &ProjectDataTree::blockRemovedFromProject);
    connect(model, &ProjectData::blockUpdatedOnProject, this, &ProjectDataTree::blockUpdatedOnProject);
    // the online buffer holds block pointers: forget them when blocks come or go
    connect(model, &ProjectData::blockAddedToProject, this, &ProjectDataTree::clearOnlineBuffer);
    connect(model, &ProjectData::blockRemovedFromProject, this, &ProjectDataTree::clearOnlineBuffer);
}

// Cuts every connection from the model to this tree in one call, the ones to clearOnlineBuffer
// included.
void ProjectDataTree::disconnectModel(ProjectData *model)
{
    disconnect(model, nullptr, this, nullptr);
}

// A model that is replaced is only disconnected, not deleted, so the caller has to keep hold of
// it. Putting the same model back under its name still refreshes the buffer and the label index
// but emits no diagramsChanged.
void ProjectDataTree::insertKvoData(const QString &fileName, ProjectData *model)
{
    ProjectData *previous = data.value(fileName, nullptr);
    if (previous && previous != model)
        disconnectModel(previous);
    data.insert(fileName, model);
    if (model && previous != model)
        connectModel(model);
    clearOnlineBuffer();
    labelsChanged();
    if (previous != model)
        emit diagramsChanged();
}

QStringList ProjectDataTree::orderedNames(const QHash<QString, ProjectData *> &models)
{
    QStringList names = models.keys();
    // Looks at the last path part after either kind of slash, so "pages/main.kvo" and
    // "pages\main.kvo" both count. The comparison is case-sensitive.
    const auto isMain = [](const QString &name) {
        return name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1) == QLatin1String("main.kvo");
    };
    std::sort(names.begin(), names.end(), [&isMain](const QString &a, const QString &b) {
        const bool aMain = isMain(a);
        const bool bMain = isMain(b);
        // When exactly one name is a main.kvo it goes first; otherwise the full names decide,
        // which also orders two main.kvo of different folders. "b.kvo", "main.kvo", "a.kvo" become
        // "main.kvo", "a.kvo", "b.kvo".
        return aMain != bMain ? aMain : a < b;
    });
    return names;
}

// The instance name is the customBlockName of the placed pack, the same text readPackModels uses
// as the key of the pack's model.
QSet<QString> ProjectDataTree::packInstanceNames() const
{
    QSet<QString> names;
    for (const ProjectData *d : data)
        if (d)
            for (const BlockLoadData_t *pack : qAsConst(d->blockPacks))
                names.insert(pack->customBlockName);
    return names;
}

// A model is left out when its key in the hash is the instance name of a pack placed in some
// diagram. Once that pack is no longer placed, a model still held under the name counts as a
// diagram again.
QList<ProjectData *> ProjectDataTree::labelledModels() const
{
    const QSet<QString> instances = packInstanceNames();
    QList<ProjectData *> models;
    for (const QString &name : orderedNames(data))
        if (ProjectData *d = data.value(name))
            if (!instances.contains(name))
                models.append(d);
    return models;
}

void ProjectDataTree::readPackModels(const QString &libDir, PackFileReading *reading)
{
    PackFileReading own;
    if (!reading)
        reading = &own;
    // The list is complete before the first insertion, so the models added below are not
    // themselves searched for packs.
    QList<ProjectData *> diagrams;
    for (const QString &name : orderedNames(data))
        if (data.value(name) && QFileInfo(name).suffix() == QLatin1String("kvo"))
            diagrams.append(data.value(name));
    for (const ProjectData *diagram : qAsConst(diagrams)) {
        for (const BlockLoadData_t *pack : qAsConst(diagram->blockPacks)) {
            // One model per instance.
            const QString instance = pack->customBlockName;
            // A name held with a null model counts as present too. If two packs share an instance
            // name, the first one in diagram order supplies the model and the later one is
            // skipped.
            if (instance.isEmpty() || containsFileName(instance))
                continue;
            // The name comes from the diagram file: only packs inside the folder.
            const QString packPath = blockPackPath(libDir, pack->subRoutineName);
            const QByteArray bytes = packPath.isEmpty() ? QByteArray() : reading->bytes(packPath);
            // Only a null array is skipped. An empty array that is not null still goes on to
            // placeablePackModel, which decides about it.
            if (bytes.isNull())
                continue;
            // A refused pack gives no pins: Build says why.
            if (ProjectData *model = placeablePackModel(bytes, packPath))
                insertKvoData(instance, model);
        }
    }
}

// An unknown name changes nothing and emits nothing. The model is released from the tree but not
// deleted, so fetch its pointer beforehand if it is to be freed.
void ProjectDataTree::removeKvoData(const QString &fileName)
{
    const auto it = data.find(fileName);
    if (it == data.end())
        return;
    if (it.value())
        disconnectModel(it.value());
    data.erase(it);
    clearOnlineBuffer();
    labelsChanged();
    emit diagramsChanged();
}

// The buffer goes first because its pointers would dangle once the blocks are deleted. Each model
// is deleted once per entry, so no model may be held under two names when this runs.
void ProjectDataTree::selfDestruct()
{
    clearOnlineBuffer();
    for (ProjectData *model : qAsConst(data)) {
        if (!model)
            continue;
        // Disconnected before erase(), so no signal sent during the teardown reaches this tree.
        // erase() is needed as well as delete, since the model does not free its records
        // otherwise.
        disconnectModel(model);
        model->erase();
        delete model;
    }
    data.clear();
}

// ---- blocks and labels ----

QList<BlockLoadData_t *> ProjectDataTree::getAllBlocks() const
{
    QList<BlockLoadData_t *> result;
    for (ProjectData *d : data)
        if (d)
            result += d->blocks;
    return result;
}

// Blocks inside pack instances count too, since their models are in the same hash. The placed
// packs in blockPacks add nothing themselves.
int ProjectDataTree::usedBlockMemory() const
{
    int used = 0;
    for (const ProjectData *d : data)
        if (d)
            for (const BlockLoadData_t *block : d->blocks) {
                const int type = block->blockType();
                // The type indexes the table directly, so a number outside it is skipped and adds
                // no bytes.
                if (type >= 0 && type < FbdTypeCount)
                    used += vFbdCommonDefTable[type].recordSize;
            }
    return used;
}

namespace {
// A label left unbound names nothing.
constexpr int NoLabelBlock = 0xFFFF;
} // namespace

// The range is half open: first 10 and count 3 asks about 10, 11 and 12. Both ways below ignore
// the unbound mark, even when it lies within the range.
bool ProjectDataTree::labelNamesNumberIn(int first, int count) const
{
    // This way trusts the index, so whoever changes labels while a LabelNumbers lives must call
    // labelsChanged first. The scan further down reads the models as they are.
    if (m_labelIndexUsers > 0) {
        for (int n = first; n < first + count; ++n)
            if (n != NoLabelBlock && m_labelNumbers.contains(n))
                return true;
        return false;
    }
    // Asked for a number now and then: a scan, no set built.
    for (const ProjectData *d : data)
        if (d)
            for (const LLabelLoadData_t *label : d->lineLabels)
                if (label->parentBlockNo != NoLabelBlock && label->parentBlockNo >= first
                    && label->parentBlockNo < first + count)
                    return true;
    return false;
}

int ProjectDataTree::lineLabelCount() const
{
    if (m_labelIndexUsers > 0)
        return m_labelTotal;
    int count = 0;
    for (const ProjectData *d : data)
        if (d)
            count += d->lineLabels.size();
    return count;
}

// Starts from nothing each time, so it can be called again after any change. Unbound labels are
// counted under their mark as well; labelNamesNumberIn filters them out when asked.
void ProjectDataTree::indexLabels()
{
    m_labelNumbers.clear();
    m_labelTotal = 0;
    for (const ProjectData *d : qAsConst(data))
        if (d) {
            m_labelTotal += d->lineLabels.size();
            for (const LLabelLoadData_t *label : d->lineLabels)
                ++m_labelNumbers[label->parentBlockNo];
        }
}

// Without a living LabelNumbers there is nothing to refresh, because the next one to be created
// builds the index itself.
void ProjectDataTree::labelsChanged()
{
    if (m_labelIndexUsers > 0)
        indexLabels();
}

ProjectDataTree::LabelNumbers::LabelNumbers(ProjectDataTree *tree)
    : m_tree(tree)
{
    if (!tree)
        return;
    // Only the step from zero users to one builds the index; nested holders share it.
    if (tree->m_labelIndexUsers++ == 0)
        tree->indexLabels();
}

ProjectDataTree::LabelNumbers::~LabelNumbers()
{
    // m_tree turns null by itself if the tree was destroyed first, so the counter is not touched
    // then. The last holder to go empties the index.
    if (m_tree && --m_tree->m_labelIndexUsers == 0) {
        m_tree->m_labelNumbers.clear();
        m_tree->m_labelTotal = 0;
    }
}

QList<ArrowLoadData_t *> ProjectDataTree::getAllArrows() const
{
    QList<ArrowLoadData_t *> result;
    for (ProjectData *d : data)
        if (d)
            result += d->arrows;
    return result;
}

QList<BlockLoadData_t *> ProjectDataTree::getAllCoilBlocks() const
{
    QList<BlockLoadData_t *> result;
    for (ProjectData *d : data) {
        if (!d)
            continue;
        for (BlockLoadData_t *b : qAsConst(d->blocks))
            if (isCoilType(b->blockType()))
                result.append(b);
    }
    return result;
}

QList<BlockLoadData_t *> ProjectDataTree::getAllContactBlocks() const
{
    QList<BlockLoadData_t *> result;
    for (ProjectData *d : data) {
        if (!d)
            continue;
        for (BlockLoadData_t *b : qAsConst(d->blocks))
            if (isContactType(b->blockType()))
                result.append(b);
    }
    return result;
}

// The hash has no fixed order, so if two diagrams hold the same number, which of their blocks is
// returned is not defined.
BlockLoadData_t *ProjectDataTree::getBlock(int number) const
{
    for (ProjectData *d : data) {
        if (!d)
            continue;
        if (BlockLoadData_t *b = d->getBlock(number))
            return b;
    }
    return nullptr;
}

// The two number keys ignore flags, and a value that is not a number compares as 0. For the text
// keys, MatchExactly respects case, MatchContains does not, and other flags match nothing. An
// empty text with MatchContains matches every block.
bool ProjectDataTree::blockMatches(BlockLoadData_t *block, BlockProperty key, const QVariant &value,
                                   Qt::MatchFlag flags, bool cutLabel) const
{
    switch (key) {
    case BLOCK_NO:
        return block->blockNo() == value.toInt();
    case MODBUS_ADDRESS:
        return blocknoToRegAddress(quint16(block->blockNo())) == value.toInt();
    case BLOCK_NAME: {
        const QString text = value.toString();
        if (flags == Qt::MatchExactly)
            return block->shownName() == text;
        if (flags == Qt::MatchContains)
            return block->shownName().contains(text, Qt::CaseInsensitive);
        return false;
    }
    case LINE_LABEL: {
        QString text = value.toString();
        // Lets a caller pass a whole list entry: "Pump :: M3" is cut to "Pump" before it is
        // compared. Without cutLabel the text is taken as it stands.
        if (cutLabel) {
            const int cut = text.indexOf(QLatin1String(kLabelSeparator));
            if (cut >= 0)
                text = text.left(cut);
        }
        if (flags == Qt::MatchExactly)
            return block->lineDescription == text;
        if (flags == Qt::MatchContains)
            return block->lineDescription.contains(text, Qt::CaseInsensitive);
        return false;
    }
    // OUTPUT_NO ends here: only getBlocks answers it, so getBlock with that key returns null.
    default:
        return false;
    }
}

BlockLoadData_t *ProjectDataTree::getBlock(BlockProperty key, const QVariant &value, Qt::MatchFlag flags) const
{
    // Goes through labelledModels for its fixed order as well: when two diagrams carry the same
    // label, the block in main.kvo wins, then the one in the first file by name.
    if (key == LINE_LABEL) {
        for (ProjectData *d : labelledModels())
            for (BlockLoadData_t *b : qAsConst(d->blocks))
                if (blockMatches(b, key, value, flags, true))
                    return b;
        return nullptr;
    }
    for (ProjectData *d : data) {
        if (!d)
            continue;
        if (key == BLOCK_NO || key == MODBUS_ADDRESS) {
            if (BlockLoadData_t *b = d->getBlock(key, value, flags))
                return b;
            continue;
        }
        for (BlockLoadData_t *b : qAsConst(d->blocks))
            if (blockMatches(b, key, value, flags, true))
                return b;
    }
    return nullptr;
}

// Unlike getBlock, this searches pack instances for line labels too and does not cut the text at
// the separator.
QList<BlockLoadData_t *> ProjectDataTree::getBlocks(BlockProperty key, const QVariant &value, Qt::MatchFlag flags) const
{
    QList<BlockLoadData_t *> result;
    const int number = value.toInt();
    for (ProjectData *d : data) {
        if (!d)
            continue;
        for (BlockLoadData_t *b : qAsConst(d->blocks)) {
            if (key == OUTPUT_NO) {
                const int type = b->blockType();
                const int k = type >= 0 && type < FbdTypeCount ? vFbdCommonDefTable[type].outputCount : 0;
                const int n = b->blockNo();
                // A block occupies as many consecutive numbers as it has outputs, starting at its
                // own: block 40 with 3 outputs answers to 40, 41 and 42, but not 43. A type with
                // no outputs or outside the table matches nothing.
                if (number >= n && number < n + k)
                    result.append(b);
            } else if (blockMatches(b, key, value, flags, false)) {
                result.append(b);
            }
        }
    }
    return result;
}

QString ProjectDataTree::getFileNameContainingBlock(int number) const
{
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        if (it.value() && it.value()->getBlock(number))
            return it.key();
    }
    return QString();
}

QString ProjectDataTree::getFileNameContainingLLabel(int id) const
{
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        if (!it.value())
            continue;
        for (const LLabelLoadData_t *l : qAsConst(it.value()->lineLabels))
            if (l->lineLabelId == id)
                return it.key();
    }
    return QString();
}

LLabelLoadData_t *ProjectDataTree::getLineLabel(int id) const
{
    for (ProjectData *d : data) {
        if (!d)
            continue;
        for (LLabelLoadData_t *l : qAsConst(d->lineLabels))
            if (l->lineLabelId == id)
                return l;
    }
    return nullptr;
}

// The text is compared with the line description of the block each label points to, not with
// anything stored in the label. Labels whose block is not found are left out, and MatchContains
// respects case here, unlike in blockMatches.
QList<LLabelLoadData_t *> ProjectDataTree::getLineLabels(const QString &text, Qt::MatchFlag flags) const
{
    QList<LLabelLoadData_t *> result;
    for (ProjectData *d : data) {
        if (!d)
            continue;
        for (LLabelLoadData_t *l : qAsConst(d->lineLabels)) {
            const BlockLoadData_t *b = getBlock(BLOCK_NO, l->parentBlockNo, Qt::MatchExactly);
            if (!b)
                continue;
            if ((flags == Qt::MatchExactly && b->lineDescription == text)
                || (flags == Qt::MatchContains && b->lineDescription.contains(text, Qt::CaseSensitive)))
                result.append(l);
        }
    }
    return result;
}

QStringList ProjectDataTree::getavailableLLlist() const
{
    QStringList result;
    for (const ProjectData *d : labelledModels()) {
        for (const BlockLoadData_t *b : qAsConst(d->blocks))
            if (!b->lineDescription.isEmpty())
                result.append(b->labelEntry());
    }
    result.sort(Qt::CaseSensitive);
    return result;
}

QMap<QString, int> ProjectDataTree::getLLlistMap() const
{
    QMap<QString, int> result;
    for (const ProjectData *d : labelledModels()) {
        // Keys are trimmed, and a later insert replaces an earlier one, so for a repeated
        // description the last diagram in order supplies the number, whereas getBlock returns the
        // first.
        for (const BlockLoadData_t *b : qAsConst(d->blocks))
            if (!b->lineDescription.isEmpty())
                result.insert(b->lineDescription.trimmed(), b->blockNo());
    }
    return result;
}

bool ProjectDataTree::isLineLabelNameFree(const QString &name) const
{
    // The label is the part of an entry before its first separator.
    if (name.contains(QLatin1String(kLabelSeparator)))
        return true;
    for (const ProjectData *d : labelledModels())
        for (const BlockLoadData_t *b : qAsConst(d->blocks)) {
            const QString &label = b->lineDescription;
            // The name is taken when a description equals it or goes on with the separator: "Pump"
            // is taken by "Pump" and by "Pump :: M3", but not by "Pump2".
            if (!label.isEmpty() && label.startsWith(name)
                && (label.size() == name.size() || label.midRef(name.size()).startsWith(QLatin1String(kLabelSeparator))))
                return false;
        }
    return true;
}

QSet<QString> ProjectDataTree::usedLineDescriptions() const
{
    QSet<QString> names;
    for (const ProjectData *d : labelledModels())
        for (const BlockLoadData_t *b : qAsConst(d->blocks))
            if (!b->lineDescription.isEmpty())
                names.insert(b->lineDescription.section(QLatin1String(kLabelSeparator), 0, 0));
    return names;
}

// Expects the instance name of a placed pack, not the name of its pack file, which is in
// subRoutineName.
bool ProjectDataTree::isUsingBlockpack(const QString &name) const
{
    for (ProjectData *d : data) {
        if (!d)
            continue;
        for (const BlockLoadData_t *b : qAsConst(d->blockPacks))
            if (b->customBlockName == name)
                return true;
    }
    return false;
}

// Returns one more than the largest label id, so ids 5 and 9 give 10; with no labels it returns a
// random non-negative number. Nothing is reserved: while labels exist, a second call before the
// new label is added returns the same id.
int ProjectDataTree::requestUniqueId() const
{
    const int drawn = int(QRandomGenerator::global()->generate() & 0x7fffffffu);
    bool any = false;
    int largest = 0;
    for (ProjectData *d : data) {
        if (!d)
            continue;
        for (const LLabelLoadData_t *l : qAsConst(d->lineLabels)) {
            // The first id is taken as it is rather than compared with 0, so a lone id of -4 leads
            // to -3.
            largest = any ? qMax(largest, l->lineLabelId) : l->lineLabelId;
            any = true;
        }
    }
    return any ? largest + 1 : drawn;
}

BlockLoadData_t *ProjectDataTree::forceAddBlockWithType(int fbdType, BlockNoManager *manager)
{
    if (data.isEmpty() || !manager)
        return nullptr;
    // Takes whichever diagram the hash yields first, which is not necessarily main.kvo.
    ProjectData *target = data.cbegin().value();
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(fbdType);
    if (!target || !gate)
        return nullptr;

    auto *block = new BlockLoadData_t;
    block->lcdMenuDurum = 0;
    block->localBlockNo = -1;
    block->contactCoilType = 0;
    block->itemPosX = 0;
    block->itemPosY = 0;
    block->baseItem = nullptr;
    // The category has to be set before initGateData, which is told by it what kind of record to
    // set up.
    block->blockCategory = gate->category;
    block->outputType = gate->outputType;
    quint16 *inputs = nullptr;
    quint16 *outputs = nullptr;
    if (!BlockRecords::initGateData(block->blockCategory, &block->fblock, &inputs, &outputs, false)) {
        delete block;
        return nullptr;
    }
    block->setBlockType(fbdType);
    // A negative result means no number was assigned. The block is in no diagram yet, so it is
    // deleted here.
    if (manager->assignBlockNo(block) < 0) {
        delete block;
        return nullptr;
    }
    manager->chooseLocalBlockNo(block);
    // Needs the local number chosen just above. A short name "AND" with local number 3 gives the
    // name "AND3" and the description "#AND3".
    block->customBlockName = gate->shortName + QString::number(block->localBlockNo);
    block->lineDescription = QStringLiteral("#%1").arg(block->customBlockName);
    // Added last, when number, name and description are set. From here on the diagram owns the
    // block, and the caller must not delete the returned pointer.
    target->addBlock(block);
    return block;
}

int ProjectDataTree::blocknoToRegAddress(quint16 number)
{
    return RegisterAddress::fromBlockNo(number);
}

// ---- tables and values ----

void ProjectDataTree::setStringTableReader(StringTableReader reader)
{
    g_stringTableReader = reader;
}

QStringList ProjectDataTree::stringTableWithIndex() const
{
    QStringList result;
    if (!registerTable || !g_stringTableReader)
        return result;
    const QStringList texts = g_stringTableReader(registerTable);
    // Numbers start at 0, so the texts "On" and "Off" become "0. On" and "1. Off".
    for (int i = 0; i < texts.size(); ++i)
        result.append(QString::number(i) + QLatin1String(". ") + texts.at(i));
    return result;
}

void ProjectDataTree::setPlcParameters(const PlcParameterData &parameters)
{
    // A null raw pointer is passed with length 0, whatever length claims. The flag is not part of
    // the raw bytes handed to parse, so it is carried over separately.
    plcParameters.parse(parameters.raw, parameters.raw ? parameters.length : 0);
    plcParameters.flag = parameters.flag;
}

void ProjectDataTree::clearOnlineBuffer()
{
    onlineBuffer.clear();
}

void ProjectDataTree::updateRealtimeValues(const QHash<int, QVariant> &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int number = it.key();
        BlockLoadData_t *block = nullptr;
        // The check below reads the number through the cached pointer, so the block must still
        // exist. That is why blocks coming or going, and models being swapped, empty the buffer.
        const auto cached = onlineBuffer.constFind(number);
        // a cached block that was renumbered since is looked up again
        const bool useCached = cached != onlineBuffer.constEnd()
            && (!cached.value() || cached.value()->blockNo() == number);
        if (useCached) {
            block = cached.value();
        } else {
            block = getBlock(BLOCK_NO, number, Qt::MatchExactly);
            // A number without a block is stored as null, so it is searched for and logged once,
            // not at every update, until the buffer is cleared.
            onlineBuffer.insert(number, block);
            if (!block)
                qDebug() << "Check Block No Error: " << number;
        }
        if (!block)
            continue;
        block->setOnlineValue(it.value());
    }
}
