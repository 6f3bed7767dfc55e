/*
 * Builds the device image of a project, the simulator image the engine reads, and the reasons a
 * build is refused. The work runs on a private copy whose diagrams are merged into one: refusals
 * are gathered, table sections built as loose bytes, links written into the block records, and
 * header, blocks, display lines and macro texts laid out in that order. Sections are appended
 * last, since only then are their offsets known. Tables plug their builders and checks into
 * registries keyed by section. A failed build clears the images but keeps the texts that explain
 * it.
 */
#include "compiler/kvocompiler.h"

#include "compiler/blockdescriptionfile.h"
#include "compiler/compilableproject.h"
#include "compiler/ladderconverter.h"
#include "compiler/stringtablesection.h"
#include "database/blockcells.h"
#include "database/registervartabledata.h"
#include "database/sectionwriter.h"
#include "engine/fbdengine.h"
#include "model/blockloaddata.h"
#include "model/blocknomanager.h"
#include "model/deviceconfigreader.h"
#include "model/gateconfigreader.h"
#include "model/genericgatedata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "model/projectdeviceconfiguration.h"
#include "records/blockrecords.h"
#include "records/fieldrule.h"
#include "records/fblock.h"

#include <QDebug>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>

// Header, block records and line records are copied into the image straight from memory, so their
// fields take the host's byte order. Only the values patched in afterwards go through explicit
// little-endian conversion.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the image records are laid out for a little-endian host");

namespace {

constexpr int ImageFormat17 = 17;
constexpr int ImageFormat18 = 18;
constexpr int BuildOk = 100;
constexpr int BuildFailed = -1;
constexpr int MacroCategory = 48;
constexpr int Iec104Category = 65;
// In a format-17 image the record of this category is cut to its first 34 bytes; format 18 writes
// the full size that BlockRecords gives.
constexpr int Iec104RecordSizeV17 = 34;
// Both macro offsets count from the first byte of the block record, which follows the two-byte
// start marker.
constexpr int MacroAddressOffset = 20;
constexpr int MacroSizeOffset = 24;
// mergeProjectData drops links that start at 65000 or end at 65001. Left in, a link from 65000
// would put that number into an input slot as if it were a block's.
constexpr int LibraryInputConnector = 65000;
constexpr int LibraryOutputConnector = 65001;

// Expansion-module counters: header byte, product codes, amount added per module.
struct ModuleCounter
{
    int headerByte;
    int codes[2];
    int perModule;
};
// Two product codes may share a counter: two modules 2057 and one 2062 add 4 each, so byte 62
// holds 12. A -1 fills the second place where a counter has one code. networkImage indexes its
// array with headerByte - 60, so the header bytes must stay within 60 to 74.
const ModuleCounter moduleCounters[] = {
    {60, {2054, 2059}, 1}, {61, {2063, 2064}, 1}, {62, {2057, 2062}, 4}, {63, {2053, 2058}, 1},
    {64, {2056, 2061}, 4}, {65, {2055, 2060}, 3}, {66, {2065, 2074}, 1}, {67, {2066, 2075}, 2},
    {68, {2067, 2076}, 1}, {69, {2068, 2077}, 1}, {70, {2069, 2078}, 2}, {71, {2079, -1}, 2},
    {72, {2071, 2080}, 4}, {73, {2073, 2082}, 1}, {74, {2072, 2081}, 2},
};
// This code is kept out of the table because its count has a header field of its own, filled in
// format 18 only.
constexpr int Module2088 = 2088;

// Categories that contribute only their two markers to the image.
bool writesNoRecord(int category)
{
    // A record size of 0 counts as no record, so networkImage then writes the two markers back to
    // back.
    return category == 37 || category == 49 || !BlockRecords::recordSize(category);
}

// Header fields of each section: start offset, end offset (0 when the section has
// only a start), which formats carry it, and the model flag of the protocol it
// configures with the names the refusal gives (null when every model runs it).
struct SectionSlot
{
    ImageSection section;
    size_t startField;
    size_t endField;
    bool inFormat17;
    quint8 pProductFeature_t::*protocol;
    const char *table;
    const char *protocolName;
};
// The order of the rows is the order in which sections are checked, built and appended. TimeSync
// alone is left out of format 17. The table names are marked here for extraction and translated in
// sectionsOffDevice, so their text is also the lookup key.
const SectionSlot sectionSlots[] = {
    {ImageSection::RegisterMap, offsetof(pNetHeader_t, regMapOffset), 0, true, nullptr, nullptr, nullptr},
    {ImageSection::Iec61850, offsetof(pNetHeader_t, iec61850Offset), 0, true, &pProductFeature_t::iec61850,
     QT_TRANSLATE_NOOP("KvoCompiler", "IEC61850"), "IEC 61850"},
    {ImageSection::StringTable, offsetof(pNetHeader_t, strTableOffset), 0, true, nullptr, nullptr, nullptr},
    {ImageSection::AinConfig, offsetof(pNetHeader_t, ainConfOffset), 0, true, nullptr, nullptr, nullptr},
    {ImageSection::RtdConfig, offsetof(pNetHeader_t, rtdConfOffset), 0, true, nullptr, nullptr, nullptr},
    {ImageSection::Mqtt, offsetof(pNetHeader_t, mqttStart), offsetof(pNetHeader_t, mqttEnd), true,
     &pProductFeature_t::mqtt, QT_TRANSLATE_NOOP("KvoCompiler", "MQTT  Table"), "MQTT"},
    {ImageSection::Dnp3, offsetof(pNetHeader_t, dnp3Start), offsetof(pNetHeader_t, dnp3End), true,
     &pProductFeature_t::dnp3, QT_TRANSLATE_NOOP("KvoCompiler", "Dnp3 Master"), "DNP3"},
    {ImageSection::Nat, offsetof(pNetHeader_t, natStart), offsetof(pNetHeader_t, natEnd), true, nullptr, nullptr,
     nullptr},
    {ImageSection::Meter, offsetof(pNetHeader_t, meterStart), offsetof(pNetHeader_t, meterEnd), true, nullptr, nullptr,
     nullptr},
    {ImageSection::Iec103, offsetof(pNetHeader_t, iec103Start), offsetof(pNetHeader_t, iec103End), true, nullptr,
     nullptr, nullptr},
    {ImageSection::Rest, offsetof(pNetHeader_t, restStart), offsetof(pNetHeader_t, restEnd), true, nullptr, nullptr,
     nullptr},
    {ImageSection::TimeSync, offsetof(pNetHeader_t, timeSyncStart), offsetof(pNetHeader_t, timeSyncEnd), false, nullptr,
     nullptr, nullptr},
};

const SectionSlot *slotOf(ImageSection section)
{
    for (const SectionSlot &slot : sectionSlots)
        if (slot.section == section)
            return &slot;
    return nullptr;
}

// The registries are function-local statics, created at first use. A table object may therefore
// register from its own static initialiser, whatever order the translation units are initialised
// in.
QHash<int, ImageSectionBuilder> &sectionBuilders()
{
    static QHash<int, ImageSectionBuilder> builders;
    return builders;
}

QHash<int, ImageSectionLimitCheck> &sectionLimitChecks()
{
    static QHash<int, ImageSectionLimitCheck> checks;
    return checks;
}

QHash<int, ImageSectionPlaced> &sectionPlacedChecks()
{
    static QHash<int, ImageSectionPlaced> checks;
    return checks;
}

// The register map and the string table come from the project's register table;
// the other sections come from the table objects that plug in their builders.
bool buildRegisterMap(ProjectDataTree *tree, BlockNoManager *, int format, SectionWriter *section)
{
    if (!tree->registerTable)
        return false;
    if (format == ImageFormat17)
        tree->registerTable->writeSection_v17(*section);
    else
        tree->registerTable->writeSection(*section);
    return true;
}

bool buildStringTable(ProjectDataTree *tree, BlockNoManager *, int, SectionWriter *section)
{
    // A project without a register table still gets a string table section, written from an empty
    // list; this builder does not report its section absent.
    const QStringList texts = tree->registerTable ? tree->registerTable->getStringTable() : QStringList();
    StringTableSection::write(texts, *section);
    return true;
}

// Gives one byte for each UTF-16 unit, so the byte count equals text.size(): U+00E9 stays byte
// 0xE9, U+20AC becomes "?". The line records rely on this when they cut a name by characters and
// copy it by bytes.
QByteArray latin1WithQuestionMarks(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() > 0xFF ? '?' : char(c.unicode()));
    return bytes;
}

// A count or length written into a field of type Field: the value when the field holds
// it; else a line naming what it counts, and the build fails rather than write its low
// bits.
template <typename Field>
Field fieldValue(qint64 value, const QString &what, QStringList *limits)
{
    // For a quint16 field a value of 70000 exceeds 65535 and adds a text; the 4464 returned then
    // goes into an image that buildImage throws away. With a null list no text is added, so a
    // caller passing null gets the low bits alone.
    constexpr qint64 largest = std::numeric_limits<Field>::max();
    if (value > largest && limits)
        limits->append(KvoCompiler::tr("%1: %2, but its field holds at most %3.").arg(what).arg(value).arg(largest));
    return Field(value);
}

// The catalogue names of the placed modules that `counts` says are of a kind, each once
// in the order placed.
QString moduleNames(const QList<int> &placed, const std::function<bool(int)> &counts)
{
    QStringList names;
    for (int code : placed) {
        if (!counts(code))
            continue;
        // A code without a catalogue name is shown as its number, so the refusal still says which
        // module is meant.
        const QString name = DeviceConfigReader::instance()->getDeviceNameByID(code).trimmed();
        const QString shown = name.isEmpty() ? QString::number(code) : name;
        if (!names.contains(shown))
            names << shown;
    }
    return names.join(QLatin1String(", "));
}

// The modules of a kind that the image counts in a byte, `perModule` for each: when the
// device set places more than that, a line naming them and how many may be placed.
void limitModules(const QList<int> &placed, const std::function<bool(int)> &counts, int perModule, QStringList *limits)
{
    // The limit is 255 divided by the amount per module, rounded down. With 4 per module it is 63,
    // which counts 252; a 64th would make 256 and wrap the byte to 0. With 65 placed the text asks
    // to remove 2.
    const int modules = int(std::count_if(placed.cbegin(), placed.cend(), counts));
    const int allowed = std::numeric_limits<quint8>::max() / perModule;
    if (modules > allowed && limits)
        limits->append(KvoCompiler::tr("Expansion modules %1: %2 are placed, and the image counts at most %3 of "
                                       "them; remove %4.")
                           .arg(moduleNames(placed, counts))
                           .arg(modules)
                           .arg(allowed)
                           .arg(modules - allowed));
}

// The inputs of a type the device set gives, numbered in 8 bits by their configuration
// section: when there are more, a line naming the modules that give them.
void limitInputs(const QList<int> &placed, int fbdType, int count, const QString &what, QStringList *limits)
{
    // Numbering starts at 0, so 8 bits cover 256 inputs, 0 to 255; the limit is one more than the
    // largest byte value.
    constexpr int most = std::numeric_limits<quint8>::max() + 1;
    if (count <= most || !limits)
        return;
    // Picks the modules to name in the text: those whose own features give at least one input of
    // this type. A code without a feature record gives none.
    const auto gives = [fbdType](int code) {
        const pProductFeature_t *module = DeviceConfigReader::instance()->getDeviceFeatureByID(code);
        return module && DeviceConfigReader::avalableGatesOfDevice(module).value(fbdType) > 0;
    };
    limits->append(KvoCompiler::tr("%1: the CPU and its expansion modules give %2, and their configuration numbers "
                                   "at most %3; remove expansion modules with %4 (%5) to leave at most %3.")
                       .arg(what.left(1).toUpper() + what.mid(1))
                       .arg(count)
                       .arg(most)
                       .arg(what, moduleNames(placed, gives)));
}

void writeU32At(QByteArray &image, size_t offset, quint32 value)
{
    // data() detaches an implicitly shared array before the write. That keeps m_simBinary
    // unchanged when offsets are patched into m_compiledBinary, although both may start as one
    // buffer.
    qToLittleEndian<quint32>(value, reinterpret_cast<uchar *>(image.data()) + offset);
}

void appendU16(QByteArray &image, quint16 value)
{
    // The low byte goes first: 0x1234 is appended as 34 12.
    uchar bytes[2];
    qToLittleEndian<quint16>(value, bytes);
    image.append(reinterpret_cast<const char *>(bytes), 2);
}

} // namespace

KvoCompiler::KvoCompiler() = default;

KvoCompiler *KvoCompiler::instance()
{
    static KvoCompiler *compiler = new KvoCompiler;
    return compiler;
}

bool KvoCompiler::initGateData(int category, FBlock_t **block, quint16 **inputs, quint16 **outputs, bool reuse)
{
    return BlockRecords::initGateData(category, block, inputs, outputs, reuse);
}

bool KvoCompiler::copyFbdBlock(int category, const FBlock_t *source, FBlock_t **copy)
{
    return BlockRecords::copyFbdBlock(category, source, copy);
}

bool KvoCompiler::getBlockIOCount(int category, quint8 &inputCount, quint8 &outputCount)
{
    return BlockRecords::getBlockIOCount(category, inputCount, outputCount);
}

void KvoCompiler::setSectionBuilder(ImageSection section, ImageSectionBuilder builder)
{
    // A second builder for the same section replaces the first.
    sectionBuilders().insert(int(section), std::move(builder));
}

void KvoCompiler::setSectionLimitCheck(ImageSection section, ImageSectionLimitCheck check)
{
    sectionLimitChecks().insert(int(section), std::move(check));
}

// Asks the registered limit checks about the sections this format carries. A section the format
// leaves out is not asked, so its table cannot fail a build that would not write it.
QStringList KvoCompiler::limitRefusals(ProjectDataTree *tree, int imageFormat)
{
    QStringList refusals;
    for (const SectionSlot &slot : sectionSlots) {
        if (imageFormat == ImageFormat17 && !slot.inFormat17)
            continue;
        if (const ImageSectionLimitCheck check = sectionLimitChecks().value(int(slot.section)))
            refusals.append(check(tree));
    }
    return refusals;
}

// Runs the builders just for their refusals and drops the bytes. They run only when the limits
// hold, and they get a null BlockNoManager here, so a section builder must cope without one.
QStringList KvoCompiler::tableRefusals(ProjectDataTree *tree, int imageFormat)
{
    QStringList refusals = limitRefusals(tree, imageFormat);
    if (refusals.isEmpty())
        buildSections(tree, nullptr, imageFormat, &refusals);
    return refusals;
}

// Builds each section into a writer of its own, with no offsets yet; appendSections places the
// bytes later. The refusals list must not be null. When a builder returns false, its section and
// whatever its writer refused are both dropped.
QList<QPair<ImageSection, QByteArray>> KvoCompiler::buildSections(ProjectDataTree *tree, BlockNoManager *numbers,
                                                                  int imageFormat, QStringList *refusals)
{
    QList<QPair<ImageSection, QByteArray>> sections;
    for (const SectionSlot &slot : sectionSlots) {
        if (imageFormat == ImageFormat17 && !slot.inFormat17)
            continue;
        ImageSectionBuilder builder = sectionBuilders().value(int(slot.section));
        // The two register table builders are fallbacks: a builder registered for either section
        // takes precedence.
        if (!builder) {
            if (slot.section == ImageSection::RegisterMap)
                builder = buildRegisterMap;
            else if (slot.section == ImageSection::StringTable)
                builder = buildStringTable;
        }
        SectionWriter writer(false, int(slot.section));
        if (!builder || !builder(tree, numbers, imageFormat, &writer))
            continue;
        refusals->append(writer.refusals());
        sections.append({slot.section, writer.take()});
    }
    return sections;
}

void KvoCompiler::setSectionPlaced(ImageSection section, ImageSectionPlaced placed)
{
    sectionPlacedChecks().insert(int(section), std::move(placed));
}

// Without a tree or a registered check the answer is false, so sectionsOffDevice does not refuse a
// section that has no such check.
bool KvoCompiler::sectionPlaced(ImageSection section, ProjectDataTree *tree)
{
    const ImageSectionPlaced placed = sectionPlacedChecks().value(int(section));
    return tree && placed && placed(tree);
}

// A section tied to no protocol is available on every model, even an unknown one. A null model has
// none of the protocols, so Mqtt gives false while StringTable gives true.
bool KvoCompiler::deviceHasSection(ImageSection section, const pProductFeature_t *model)
{
    const SectionSlot *slot = slotOf(section);
    return !slot || !slot->protocol || (model && model->*(slot->protocol) != 0);
}

QList<ImageSection> KvoCompiler::imageSections()
{
    QList<ImageSection> sections;
    for (const SectionSlot &slot : sectionSlots)
        sections.append(slot.section);
    return sections;
}

// Returns 0 for an absent section and for an image shorter than the header. The two cannot be
// confused with a real start, because sections are appended behind the header and so begin above
// 0.
quint32 KvoCompiler::sectionStart(const QByteArray &image, ImageSection section)
{
    const SectionSlot *slot = slotOf(section);
    if (!slot || image.size() < NetImage::HeaderSize)
        return 0;
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(image.constData()) + slot->startField);
}

// Refuses rows for a protocol the main device lacks. When its product code is not in the
// catalogue, model is null and each protocol section with rows is refused, with the code standing
// in for the name.
QStringList KvoCompiler::sectionsOffDevice(ProjectDataTree *tree)
{
    QStringList refusals;
    const pProductFeature_t *model = DeviceConfigReader::instance()->getGlobalDeviceFeatures().value(tree->mainDeviceCode);
    const QString modelName = model ? DeviceConfigReader::instance()->getDeviceNameByID(tree->mainDeviceCode)
                                    : tr("of product code %1").arg(tree->mainDeviceCode);
    for (const SectionSlot &slot : sectionSlots) {
        if (deviceHasSection(slot.section, model) || !sectionPlaced(slot.section, tree))
            continue;
        refusals << tr("The %1 tab has rows for %2, but the device %3 has no %2. Clear the rows in the %1 tab, "
                       "or choose a device with %2.")
                        .arg(tr(slot.table), QLatin1String(slot.protocolName), modelName);
    }
    return refusals;
}

// The pointer looks into m_compiledBinary and is good only until that array next changes, which
// the next compile does at its start. Null means no image, as after a failed build.
const pNetHeader_t *KvoCompiler::pHeaderPtr() const
{
    if (m_compiledBinary.size() < NetImage::HeaderSize)
        return nullptr;
    return reinterpret_cast<const pNetHeader_t *>(m_compiledBinary.constData());
}

// m_connectionErrors is left alone on purpose of the failure path: compileProject calls this after
// a failed build, and the texts must outlive the images.
void KvoCompiler::clearImages()
{
    // The engine reads the simulator image in place: take it away first.
    fbd_set_image(nullptr, 0);
    m_compiledBinary.clear();
    m_simBinary.clear();
    m_lineRecords.clear();
    m_macroTexts.clear();
    m_simulatedNumbers.clear();
    m_simulatorErrors.clear();
}

bool KvoCompiler::compileProject(CompilableProject *project, quint8 imageFormat)
{
    int result = BuildFailed;
    if (project && project->projectTree() && project->blockNumberManager()) {
        if (imageFormat == ImageFormat17)
            result = createBinary_v17(project);
        else if (imageFormat == ImageFormat18)
            result = createBinary(project);
    }
    // buildImage may fail after it has stored an image, for instance when networkImage reports a
    // limit. Clearing here keeps a refused image from being read through the accessors.
    if (result != BuildOk) {
        clearImages();
        return false;
    }
    return true;
}

int KvoCompiler::createBinary(CompilableProject *project)
{
    return buildImage(project, ImageFormat18);
}

int KvoCompiler::createBinary_v17(CompilableProject *project)
{
    return buildImage(project, ImageFormat17);
}

// Joins the diagrams in the order orderedNames gives, which also decides the winner between blocks
// of equal number in connectLinks. Only pointers are appended: blocks, links and labels are still
// shared with the diagrams. The caller deletes the returned object.
ProjectData *KvoCompiler::mergeProjectData(const QHash<QString, ProjectData *> &data)
{
    auto *merged = new ProjectData;
    for (const QString &name : ProjectDataTree::orderedNames(data)) {
        const ProjectData *diagram = data.value(name);
        if (!diagram)
            continue;
        merged->getBlocks()->append(diagram->blocks);
        merged->arrows.append(diagram->arrows);
        merged->lineLabels.append(diagram->lineLabels);
    }
    // Takes the links out of the merged list without deleting them; their diagram still holds
    // them.
    merged->arrows.erase(std::remove_if(merged->arrows.begin(), merged->arrows.end(),
                                        [](const ArrowLoadData_t *arrow) {
                                            return arrow->startItemNo == LibraryInputConnector
                                                   || arrow->endItemNo == LibraryOutputConnector;
                                        }),
                         merged->arrows.end());
    return merged;
}

void KvoCompiler::makeConnections(ProjectData *diagram, QStringList *errors)
{
    connectLinks(diagram, errors, nullptr);
}

// Writes each link's source into the input slot of its end block. A link whose end block is not in
// the diagram is passed over without a text; one that ends at a missing slot is reported and
// skipped. When filled is given, it receives every slot written, in link order.
void KvoCompiler::connectLinks(ProjectData *diagram, QStringList *errors, QList<FilledSlot> *filled)
{
    if (!diagram)
        return;
    QHash<int, BlockLoadData_t *> byNumber;
    const QList<BlockLoadData_t *> &blocks = *diagram->getBlocks();
    // insert overwrites an earlier entry, so walking backwards leaves the first block of a number
    // in the hash.
    for (int i = blocks.size() - 1; i >= 0; --i)
        byNumber.insert(blocks.at(i)->blockNo(), blocks.at(i)); // first block of a number wins
    for (const ArrowLoadData_t *arrow : qAsConst(diagram->arrows)) {
        BlockLoadData_t *end = byNumber.value(arrow->endItemNo);
        if (!end)
            continue;
        FBlock_t *record = end->fblock;
        quint16 *inputs = nullptr;
        quint16 *outputs = nullptr;
        quint8 inputCount = 0;
        quint8 outputCount = 0;
        // record is a local copy of the pointer, so end->fblock itself keeps its value through
        // this call. Slots count from 0: with 4 inputs, index 3 is the last accepted and index 4
        // is reported.
        if (!record || !BlockRecords::initGateData(end->blockCategory, &record, &inputs, &outputs, true)
                || !BlockRecords::getBlockIOCount(end->blockCategory, inputCount, outputCount)
                || arrow->endIndexNo >= inputCount) {
            if (errors)
                errors->append(QStringLiteral("Link from block %1 output %2 to block %3 input %4 has no input slot.")
                                   .arg(arrow->startItemNo).arg(arrow->startIndexNo)
                                   .arg(arrow->endItemNo).arg(arrow->endIndexNo));
            continue;
        }
        // An output is addressed by the block number plus the output index: block 120, output 2 is
        // stored as 122, and output 0 as the block number itself.
        const quint16 value = quint16(arrow->startItemNo + int(arrow->startIndexNo));
        qToLittleEndian<quint16>(value, reinterpret_cast<uchar *>(inputs + arrow->endIndexNo));
        if (filled)
            filled->append({end, int(arrow->endIndexNo), value});
    }
}

// Sorts the pointers by block number in place. The sort is stable, so blocks sharing a number keep
// the order of the merge.
void KvoCompiler::sortItems(ProjectData *diagram)
{
    if (!diagram)
        return;
    QList<BlockLoadData_t *> &blocks = *diagram->getBlocks();
    std::stable_sort(blocks.begin(), blocks.end(), [](BlockLoadData_t *a, BlockLoadData_t *b) {
        return a->blockNo() < b->blockNo();
    });
}

QByteArray KvoCompiler::prepareStrTableBinary(const QStringList &texts)
{
    SectionWriter writer;
    StringTableSection::write(texts, writer);
    return writer.take();
}

// One copy of the project's diagrams, merged into a single diagram; the open project
// stays as it is.
struct KvoCompiler::MergedProject
{
    // The copied tree has its label links rebound before the merge, and diagramArrows is taken
    // before any ladder conversion. Both orders matter: the destructor tells added links from the
    // diagrams' own by that set.
    explicit MergedProject(CompilableProject *project)
        : tree(*project->projectTree())
        , numbers(*project->blockNumberManager())
        , merged(mergeProjectData(labelLinksBound(tree)))
        , diagramArrows(merged->arrows.cbegin(), merged->arrows.cend())
    {
    }
    // A link from a line label comes from the block the label names, whatever number its
    // record was last given: the copy's links are made so, diagram by diagram.
    static const QHash<QString, ProjectData *> &labelLinksBound(ProjectDataTree &copy)
    {
        for (ProjectData *diagram : qAsConst(*copy.getData())) {
            if (!diagram || diagram->lineLabels.isEmpty())
                continue;
            // Label ids are matched within one diagram, so the hash starts empty for each; the
            // first label of an id wins. If label 3 names block 41, a link with startLLID 3 and
            // start block 17 is changed to start at block 41, output 0.
            QHash<int, int> named;
            for (const LLabelLoadData_t *label : qAsConst(diagram->lineLabels))
                if (!named.contains(label->lineLabelId))
                    named.insert(label->lineLabelId, label->parentBlockNo);
            for (ArrowLoadData_t *arrow : qAsConst(diagram->arrows)) {
                // A startLLID of -1 marks a link that comes from no label. Such a link, or one
                // whose label is not found, keeps its start.
                const auto label = arrow->startLLID == -1 ? named.cend() : named.constFind(arrow->startLLID);
                if (label == named.cend())
                    continue;
                arrow->startItemNo = label.value();
                arrow->startIndexNo = 0;
            }
        }
        return *copy.getData();
    }
    ~MergedProject()
    {
        // Links added by the ladder conversion belong to the merged diagram alone.
        for (ArrowLoadData_t *arrow : qAsConst(merged->arrows))
            if (!diagramArrows.contains(arrow))
                delete arrow;
        // The merged diagram shares its objects with the tree, so its lists are emptied before it
        // is deleted, and the tree is torn down last.
        merged->clear();
        delete merged;
        tree.selfDestruct();
    }

    // Members are initialised in the order declared here: merged is built from tree, and
    // diagramArrows from merged. Reordering them would read members not yet constructed.
    ProjectDataTree tree;
    BlockNoManager numbers;
    ProjectData *merged;
    QSet<ArrowLoadData_t *> diagramArrows;
};

// Links the merged diagram and, if asked, replaces its ladder elements and links it again. Bad
// links are added to errors but do not make this return false; only a failed conversion does. For
// a conversion errors must not be null.
bool KvoCompiler::connectNetwork(MergedProject &project, bool convertLadder, QStringList *errors,
                                 QHash<int, int> *outputs)
{
    ProjectData *merged = project.merged;
    QList<FilledSlot> filled;
    connectLinks(merged, errors, &filled);
    if (!convertLadder)
        return true;
    LadderConverter converter(merged, &project.tree, &project.numbers);
    if (!converter.modifyForLadder()) {
        errors->append(converter.errors());
        return false;
    }
    if (outputs)
        *outputs = converter.outputNumbers();
    // Inputs that the first pass fed from a converted element are fed again
    // below only when a link still ends there; the others are unconnected.
    // Slots that no link filled (channels, parameters) keep their values.
    const QList<int> convertedList = converter.convertedNumbers();
    // Collects the numbers that no longer stand for a block and the blocks still in the diagram.
    // Blocks are compared by address first, so one the converter removed is not dereferenced.
    const QSet<int> converted(convertedList.cbegin(), convertedList.cend());
    const QList<BlockLoadData_t *> &remaining = *merged->getBlocks();
    const QSet<BlockLoadData_t *> present(remaining.cbegin(), remaining.cend());
    for (const FilledSlot &slot : qAsConst(filled)) {
        // A slot is reset only if it still holds what the first pass wrote. If that was 30 and
        // element 30 was converted, the slot becomes unconnected, and the second pass fills it
        // again should a link still end there.
        if (converted.contains(int(slot.value)) && present.contains(slot.block)
            && slot.block->getInput(slot.slot) == slot.value)
            slot.block->setInput(slot.slot, FBlockUnconnected);
    }
    makeConnections(merged, errors);
    return true;
}

// Lays out header, blocks between markers, line records and macro texts; the sections are left to
// appendSections. Limits are collected rather than acted on, so the caller must discard the image
// when any text came back. With a null limits list no text is made. The merged blocks are left
// sorted by number.
QByteArray KvoCompiler::networkImage(MergedProject &project, int imageFormat, BlockDescriptionFile *description,
                                     QByteArray *lineRecords, QByteArray *macroTexts, QStringList *limits)
{
    ProjectData *merged = project.merged;
    const ProjectDataTree &tree = project.tree;
    QList<BlockLoadData_t *> &blocks = *merged->getBlocks();

    pNetHeader_t header;
    // Zeroing leaves the offset fields of absent sections at 0, the value sectionStart gives for
    // no section.
    std::memset(&header, 0, sizeof header);
    header.headMagic = NetImage::HeadMagic;
    header.tailMagic = NetImage::TailMagic;
    header.plcCode = quint16(tree.mainDeviceCode);
    header.blockCount = fieldValue<quint16>(blocks.size(), tr("Image header, block count"), limits);
    int modules2088 = 0;
    // The sums are kept in int and narrowed only after limitModules has judged the number of
    // modules, so an overflow is reported instead of wrapping unseen.
    int modules[sizeof header.moduleCounters] = {};
    for (int code : qAsConst(tree.extDeviceCodes)) {
        if (code == Module2088) {
            // Adds 1 in format 18 and 0 in format 17, where this module is not counted.
            modules2088 += imageFormat == ImageFormat18;
            continue;
        }
        for (const ModuleCounter &counter : moduleCounters)
            if (code == counter.codes[0] || code == counter.codes[1])
                modules[counter.headerByte - 60] += counter.perModule;
    }
    if (imageFormat == ImageFormat18)
        limitModules(tree.extDeviceCodes, [](int code) { return code == Module2088; }, 1, limits);
    header.module2088Count = quint8(modules2088);
    for (const ModuleCounter &counter : moduleCounters) {
        const auto counted = [&counter](int code) { return code == counter.codes[0] || code == counter.codes[1]; };
        limitModules(tree.extDeviceCodes, counted, counter.perModule, limits);
        header.moduleCounters[counter.headerByte - 60] = quint8(modules[counter.headerByte - 60]);
    }
    ProjectDeviceConfiguration devices;
    devices.updateDeviceSpec(tree.mainDeviceCode, tree.extDeviceCodes);
    const QList<int> available = devices.getCurrentAvailableGates();
    // The gate list is indexed by block type; a type beyond its end counts as 0 channels.
    const auto availableCount = [&available, limits](int fbdType, const QString &what) {
        return fieldValue<quint16>(fbdType < available.size() ? available.at(fbdType) : 0,
                                   tr("Image header, %1 of the device set").arg(what), limits);
    };
    header.diCount = availableCount(28, tr("digital inputs"));
    header.dqCount = availableCount(29, tr("digital outputs"));
    header.aiCount = availableCount(30, tr("analog inputs"));
    header.aqCount = availableCount(31, tr("analog outputs"));
    header.rqCount = availableCount(32, tr("relay outputs"));
    header.rtdCount = availableCount(34, tr("RTD inputs"));
    // The analog and RTD input configuration sections number their rows in 8 bits.
    limitInputs(tree.extDeviceCodes, 30, header.aiCount, tr("analog inputs"), limits);
    limitInputs(tree.extDeviceCodes, 34, header.rtdCount, tr("RTD inputs"), limits);
    // A block on a channel the device set lacks would read or drive nothing.
    for (const BlockLoadData_t *block : qAsConst(blocks)) {
        // A negative kind means the block sits on no channel. Otherwise kind indexes the gate
        // list, and channels count from 0: with 8 available, channel 7 passes and channel 8 is
        // refused.
        const int kind = BlockNoManager::channelType(block->blockType());
        if (kind < 0 || !limits)
            continue;
        const int count = kind < available.size() ? available.at(kind) : 0;
        if (block->localBlockNo < count)
            continue;
        const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(block->blockType());
        const QString name = gate ? gate->blockName : QString::number(block->blockType());
        if (count > 0)
            limits->append(tr("Block %1 (%2) is on channel %3, but the device set has %4 such channels (0 to %5). "
                              "Choose a channel below %4 in the block's dialog, or a device set that has channel %3.")
                               .arg(block->blockNo()).arg(name).arg(block->localBlockNo).arg(count).arg(count - 1));
        else
            limits->append(tr("Block %1 (%2) is on channel %3, but the device set has no such channel. Remove the "
                              "block, or choose a device set that has it.")
                               .arg(block->blockNo()).arg(name).arg(block->localBlockNo));
    }

    // The header is copied here, so its fields must be complete by now. A later change to the
    // local struct would not reach the image; section offsets are patched into the bytes instead.
    QByteArray image(reinterpret_cast<const char *>(&header), sizeof header);
    sortItems(merged);

    // A macro's text address is unknown until all blocks and line records are in place, so the
    // record's position is kept and patched below.
    QList<QPair<int, QByteArray>> macroBlocks; // image offset of the record, text
    QList<LineRecord_t> lines;
    for (BlockLoadData_t *block : qAsConst(blocks)) {
        // Every block with a record in memory is described, including those of categories that
        // write none to the image.
        if (block->fblock && description)
            description->addBlock(block->fblock, block->lineDescription);
        appendU16(image, NetImage::BlockStartMarker);
        const int recordOffset = image.size();
        const int category = block->blockCategory;
        if (block->fblock && !writesNoRecord(category)) {
            int size = BlockRecords::recordSize(category);
            if (imageFormat == ImageFormat17 && category == Iec104Category)
                size = Iec104RecordSizeV17;
            image.append(reinterpret_cast<const char *>(block->fblock), size);
            if (category == MacroCategory) {
                // One byte a character: a character with none is refused, never built as "?".
                const QString refusal = FieldRule::latin1Characters(block->blockText);
                if (!refusal.isEmpty() && limits)
                    limits->append(tr("Block %1 (macro): its text holds what the image cannot: %2 Change it in the "
                                      "block's dialog.")
                                       .arg(block->blockNo())
                                       .arg(refusal));
                macroBlocks.append({recordOffset, latin1WithQuestionMarks(block->blockText)});
            }
        }
        appendU16(image, NetImage::BlockEndMarker);

        if (FieldRule::labelGoesToLineRecord(block->lcdMenuDurum)) {
            const QString refusal = FieldRule::lineLabel(block->lineDescription);
            if (!refusal.isEmpty() && limits)
                limits->append(tr("Block %1 (\"%2\"): %3 Shorten it, or choose \"No View / MQTT Block Numbers\" on "
                                  "its dialog.")
                                   .arg(block->blockNo())
                                   .arg(block->lineDescription, refusal.left(1).toUpper() + refusal.mid(1)));
            // The zeroed record pads a short name with zeros; a longer one is cut to
            // LineNameChars, which bounds the copy below. Indexes run from 0 in block number
            // order.
            LineRecord_t line;
            std::memset(&line, 0, sizeof line);
            line.magic = NetImage::LineMagic;
            line.blockNo = quint16(block->blockNo());
            line.viewOnly = block->lcdMenuDurum == 1 ? 1 : 0;
            line.index = quint16(lines.size());
            const QByteArray name = latin1WithQuestionMarks(block->lineDescription.left(NetImage::LineNameChars));
            std::memcpy(line.name, name.constData(), size_t(name.size()));
            lines.append(line);
        }
    }
    lineRecords->clear();
    // Each line record carries the total, which is known only once all blocks have been visited;
    // hence this second pass.
    const quint16 lineCount = fieldValue<quint16>(lines.size(), tr("Display lines, count"), limits);
    for (LineRecord_t &line : lines) {
        line.count = lineCount;
        lineRecords->append(reinterpret_cast<const char *>(&line), sizeof line);
    }
    image.append(*lineRecords);

    macroTexts->clear();
    for (const auto &macro : qAsConst(macroBlocks)) {
        // Addresses count from the start of the image, which already includes the line records.
        // With 5000 bytes so far and a first text of 120 bytes, the texts get addresses 5000 and
        // 5120.
        const quint32 address = quint32(image.size() + macroTexts->size());
        // The pointer into image stays good through the loop body because the texts gather in
        // their own array; appending to image here could move its buffer.
        uchar *record = reinterpret_cast<uchar *>(image.data()) + macro.first;
        const quint16 blockNo = qFromLittleEndian<quint16>(record + FBlockNumberOffset);
        qToLittleEndian<quint32>(address, record + MacroAddressOffset);
        qToLittleEndian<quint16>(fieldValue<quint16>(macro.second.size(),
                                                     tr("Macro block %1, text size in bytes").arg(blockNo), limits),
                                 record + MacroSizeOffset);
        macroTexts->append(macro.second);
    }
    image.append(*macroTexts);
    // The engine gives each macro text its range of one macro memory, and refuses an
    // image whose texts reach its end.
    if (macroTexts->size() > FbdMacroTextBytes && limits)
        limits->append(tr("The macro texts take %1 bytes in all; the macro memory of %2 bytes takes at most %3.")
                           .arg(macroTexts->size())
                           .arg(FbdMacroMemorySize)
                           .arg(FbdMacroTextBytes));

    return image;
}

int KvoCompiler::buildImage(CompilableProject *project, int imageFormat)
{
    clearImages();
    m_connectionErrors.clear();
    m_projectFilePath = project->projectFilePath();

    MergedProject copy(project);
    // These checks come before any section is built, so a builder runs only on tables whose counts
    // and lengths fit.
    m_connectionErrors = sectionsOffDevice(&copy.tree);
    // A configuration whose counts or sizes do not fit their sections fails the build,
    // and so does one whose stored values their fields cannot hold.
    m_connectionErrors += limitRefusals(&copy.tree, imageFormat);
    if (!m_connectionErrors.isEmpty())
        return BuildFailed;
    // Table cells naming no block are built as no block, and said so.
    BlockCells::MissingBlockReport missing;
    // The sections are built from the copy before the ladder converter is handed the same tree and
    // numbering.
    const QList<QPair<ImageSection, QByteArray>> sections =
        buildSections(&copy.tree, &copy.numbers, imageFormat, &m_connectionErrors);
    if (!m_connectionErrors.isEmpty())
        return BuildFailed;

    // A format-17 device image carries the converted network. In format 18 the ladder elements
    // stay in the device image, and only the simulator image further down is converted.
    const bool ladder = copy.tree.plcLanguage == ProjectDataTree::LadderLanguage;
    if (!connectNetwork(copy, ladder && imageFormat == ImageFormat17, &m_connectionErrors, &m_simulatedNumbers))
        return BuildFailed;
    m_connectionErrors.removeDuplicates(); // the second connection pass meets the same bad links
    // Bad links are warned about and stay in m_connectionErrors, yet the build goes on and can
    // still succeed.
    for (const QString &error : qAsConst(m_connectionErrors))
        qWarning().noquote() << error;

    BlockDescriptionFile description(BlockDescriptionFile::pathForProject(m_projectFilePath));
    QStringList limits;
    m_compiledBinary = networkImage(copy, imageFormat, &description, &m_lineRecords, &m_macroTexts, &limits);
    // The description is discarded before returning so that a refused build writes none.
    if (!limits.isEmpty()) {
        description.discard();
        m_connectionErrors.append(limits);
        return BuildFailed;
    }
    description.close();
    // Taken before appendSections, so the simulator image has no sections and its section offsets
    // stay 0.
    m_simBinary = m_compiledBinary;
    // The engine runs the records of format 18: a format-17 image's network (converted
    // already) is laid out again for it.
    if (imageFormat == ImageFormat17) {
        QByteArray lines;
        QByteArray macros;
        // The network was checked for limits by the call above, so no list is passed. Null
        // description and local arrays keep this second layout from adding entries or replacing
        // the device image's line records and macro texts.
        m_simBinary = networkImage(copy, ImageFormat18, nullptr, &lines, &macros, nullptr);
    }
    // The engine runs no contacts or coils: a ladder project's simulator image carries
    // the converted network, as a format-17 device image does.
    if (ladder && imageFormat != ImageFormat17) {
        // A fresh copy is needed because the first one has been linked without conversion for the
        // device image.
        MergedProject simulated(project);
        QStringList simulatorErrors;
        QByteArray lines;
        QByteArray macros;
        // A failed conversion does not fail the build: the device image stands, the simulator
        // keeps the unconverted network, and the reasons go to m_simulatorErrors.
        if (connectNetwork(simulated, true, &simulatorErrors, &m_simulatedNumbers))
            m_simBinary = networkImage(simulated, imageFormat, nullptr, &lines, &macros, nullptr);
        else
            m_simulatorErrors = simulatorErrors;
    }
    appendSections(sections);
    for (const QString &text : missing.texts())
        qWarning().noquote() << text;
    m_connectionErrors.append(missing.texts());
    // The engine keeps reading this buffer, so m_simBinary must not change until another image is
    // set; clearImages takes the image away first for that reason. This is why the call follows
    // every assignment to m_simBinary.
    fbd_set_image(reinterpret_cast<const uint8_t *>(m_simBinary.constData()), uint32_t(m_simBinary.size()));
    return BuildOk;
}

// Each start is the image size before the section and each end the size after it, one past its
// last byte: 200 bytes added to 6000 give 6000 and 6200. slotOf cannot return null here, as the
// sections come from buildSections, which walks the same table.
void KvoCompiler::appendSections(const QList<QPair<ImageSection, QByteArray>> &sections)
{
    for (const auto &section : sections) {
        const SectionSlot *slot = slotOf(section.first);
        writeU32At(m_compiledBinary, slot->startField, quint32(m_compiledBinary.size()));
        m_compiledBinary.append(section.second);
        if (slot->endField)
            writeU32At(m_compiledBinary, slot->endField, quint32(m_compiledBinary.size()));
    }
}
