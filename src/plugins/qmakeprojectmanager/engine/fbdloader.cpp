// Image validation, the network heap and the loader.

#include "engine/fbdinternal.h"
#include "engine/autotunestate.h"
#include "records/netheader.h"

#include <algorithm>
#include <new>

extern "C" {
FbdNetwork_t vPLCMain;
uint32_t vPlcRunState = 1;
uint16_t vPlcCode;
uint16_t vErrorBlock_number;

uint8_t *vPtrPHYDI;
uint8_t *vPtrPHYDQ;
float *vPtrPHYAI;
float *vPtrPHYAQ;
uint8_t *vPtrPHYRLY;
float *vPtrPHYTEMP;
uint16_t *vPtrPHYTEMP_ResistorShift;
uint8_t vFBDMacroMemory[FbdMacroMemorySize];
}

namespace FbdEngine {

namespace {

constexpr uint32_t kHeaderSize = NetImage::HeaderSize;
constexpr int kMarkerSize = 2; // a frame's start and end markers

// Header fields.
constexpr int kTailMagicAt = offsetof(pNetHeader_t, tailMagic);
constexpr int kPlcCodeAt = offsetof(pNetHeader_t, plcCode);
constexpr int kBlockCountAt = offsetof(pNetHeader_t, blockCount);
constexpr int kDiCountAt = offsetof(pNetHeader_t, diCount);
constexpr int kDqCountAt = offsetof(pNetHeader_t, dqCount);
constexpr int kAiCountAt = offsetof(pNetHeader_t, aiCount);
constexpr int kAqCountAt = offsetof(pNetHeader_t, aqCount);
constexpr int kRqCountAt = offsetof(pNetHeader_t, rqCount);
constexpr int kRtdCountAt = offsetof(pNetHeader_t, rtdCount);
// A frame's record head, after the start marker.
constexpr int kFrameTypeAt = kMarkerSize + FBlockTypeOffset;
constexpr int kFrameNumberAt = kMarkerSize + FBlockNumberOffset;

// Record fields set up at load.
constexpr int kWordRegisterValue = typeField(11, "value");
constexpr int kBitRegisterValue = typeField(94, "value");
constexpr int kFloatRegisterValue = typeField(42, "value");
constexpr int kLongRegisterValue = typeField(68, "value");
constexpr int kTimerState = typeField(17, "timerState");
constexpr int kRampInterval = typeField(36, "intervaltime");
constexpr int kRampStamp = typeField(36, "rampStamp");
constexpr int kRampValue = typeField(36, "rampValue");
constexpr int kRampStart = typeField(36, "startvalue");
constexpr int kRampEnd = typeField(36, "endvalue");
constexpr int kRampStep = typeField(36, "rampStep");
// The alarm's compare type and state share one word: type low, state high.
constexpr int kAlarmState = typeField(52, "user2") + 1;
// The weekly timer's state word, which follows its parameters, starts at 0x9999.
constexpr int kWeekState = typeField(53, "off_time") + 2;
static_assert(kWeekState + 2 <= typeRecordSize(53), "the weekly timer's record holds its state word");
// The astronomical clock's first reserved word starts at 0xFFFF.
constexpr int kAstroState = typeField(71, "reserved");
constexpr int kRunStamp = typeField(79, "runStamp");
// The four bytes after the run-time counter's stamp are cleared with it.
constexpr int kRunStampTail = kRunStamp + 4;
static_assert(kRunStampTail + 4 <= typeRecordSize(79), "the run-time counter's record holds them");
constexpr int kLockedFlag = typeField(118, "Locked");
constexpr int kLockedValue = typeField(118, "LockValue");
constexpr int kTablePos = typeField(37, "pos");
constexpr int kTableLink = typeField(39, "tableBuffer"); // a table operation's table
constexpr int kModbusTableLink = typeField(78, "linkedBlock");
constexpr int kAgingRunningMask = typeField(113, "runningMask");
constexpr int kAgingMemberCount = typeField(113, "memberCount");
constexpr int kAgingMemberState = typeField(114, "memberState");
// Extra bytes allocated beyond the requirement. Besides the device's slack they
// take the alignment padding (at most 6 bytes) put before the float and u16 I/O
// arrays so that the exported pointers are properly aligned on the host.
constexpr uint32_t kHeapSlack = 32;
// Most statements a macro block may run per scan (backward jumps could loop).
constexpr uint32_t kMacroStatementCap = 10000;

const uint8_t *g_image = nullptr;
uint32_t g_imageLength = 0;

uint16_t rd16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Types evaluated without waiting for their inputs.
bool atOnceType(uint16_t type)
{
    switch (type) {
    case 9: case 13: case 34: case 37: case 38: case 48: case 49: case 50: case 57:
    case 58: case 59: case 63: case 64: case 72: case 74: case 96: case 97: case 106:
    case 107: case 108: case 110: case 120: case 124: case 125: case 132:
        return true;
    default:
        return false;
    }
}

void publishIo(uint8_t *di, uint8_t *dq, float *ai, float *aq, uint8_t *rq, float *temp, uint16_t *shift)
{
    vPtrPHYDI = di;
    vPtrPHYDQ = dq;
    vPtrPHYAI = ai;
    vPtrPHYAQ = aq;
    vPtrPHYRLY = rq;
    vPtrPHYTEMP = temp;
    vPtrPHYTEMP_ResistorShift = shift;
}

void clearNetwork()
{
    Network &net = network();
    net = Network();
    std::memset(&vPLCMain, 0, sizeof vPLCMain);
    vPLCMain.macroTraceBlock = FBlockUnconnected;
    vPLCMain.macroStatementCap = kMacroStatementCap;
    publishIo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Places an array of `bytes` bytes at `used` (aligned to `align`); null when it
// does not fit the heap.
uint8_t *heapAlloc(uint8_t *heap, uint32_t heapSize, uint32_t &used, uint32_t bytes, uint32_t align)
{
    uint32_t start = (used + align - 1) / align * align;
    if (start > heapSize || bytes > heapSize - start)
        return nullptr;
    used = start + bytes;
    return heap + start;
}

int findBlockIndex(const Network &net, uint16_t blockNo)
{
    auto it = std::lower_bound(net.info.begin(), net.info.end(), blockNo,
                               [](const BlockInfo &i, uint16_t n) { return i.blockNo < n; });
    if (it == net.info.end() || it->blockNo != blockNo)
        return -1;
    return int(it - net.info.begin());
}

// Start values of a freshly loaded record.
void startUp(FBlock_t *b)
{
    const uint16_t type = b->fbdType;
    switch (type) {
    case 0:
        setOutSlot(b, 2, FBlockEdgeFirstScan);
        break;
    case 11:
        writeWord(outSlot(b, 1), readU16(b, kWordRegisterValue));
        break;
    case 94:
        writeBit(outSlot(b, 1), readU16(b, kBitRegisterValue) != 0);
        break;
    case 42:
        writeFloat(outSlot(b, 1), readF32(b, kFloatRegisterValue));
        break;
    case 68:
        writeLong(outSlot(b, 1), readI32(b, kLongRegisterValue));
        break;
    case 17: case 18: case 19: case 20: case 21: case 22:
        writeU16(b, kTimerState, 0);
        break;
    case 35:
        loadPid(b);
        break;
    case 36: {
        const float start = readF32(b, kRampStart);
        const float stop = readF32(b, kRampEnd);
        const uint32_t interval = readU32(b, kRampInterval);
        writeF32(b, kRampValue, start);
        if (interval != 0)
            writeF32(b, kRampStep, (stop - start) / float(interval));
        writeU32(b, kRampStamp, 0);
        writeFloat(outSlot(b, 1), start);
        break;
    }
    case 52:
        writeU8(b, kAlarmState, 0);
        break;
    case 53:
        writeU16(b, kWeekState, 0x9999);
        break;
    case 71:
        writeU16(b, kAstroState, 0xFFFF);
        break;
    case 79:
        writeU32(b, kRunStamp, 0);
        writeU32(b, kRunStampTail, 0);
        break;
    case 118: case 119: case 120: case 121: case 122: case 123:
        writeByRange(outSlot(b, 2), float(readU16(b, kLockedFlag)));
        writeByRange(outSlot(b, 3), readF32(b, kLockedValue));
        break;
    default:
        break;
    }
}

int fail(int code)
{
    clearNetwork();
    return code;
}

} // namespace

Network &network()
{
    static Network net;
    return net;
}

uint8_t waitedInputs(uint16_t type)
{
    if (type >= FbdTypeCount || atOnceType(type))
        return 0;
    return std::min<uint8_t>(typeDef(type).inputCount, typeInputSlots(type));
}

} // namespace FbdEngine

using namespace FbdEngine;

extern "C" {

void fbd_set_image(const uint8_t *image, uint32_t length)
{
    g_image = image;
    g_imageLength = image ? length : 0;
}

// The heap size is the device's: 4 bytes per block for the block table, the I/O
// arrays and the records. On this 64-bit host the table holds 32-bit heap offsets
// instead of pointers, so the sum stays as on the device; the host pointers
// (records, table buffers, links, auto-tune state) live in side tables beside the
// heap, sized by the block count, and the 32-bit record fields that held pointers
// on the device keep block handles (index + 1).
int NetNetworks_get_ram_requirements(void)
{
    const uint8_t *img = g_image;
    const uint32_t len = g_imageLength;
    if (!img || len < kHeaderSize)
        return FbdErrShortImage;
    if (rd32(img) != NetImage::HeadMagic || rd32(img + kTailMagicAt) != NetImage::TailMagic)
        return FbdErrMagic;
    const uint32_t blockCount = rd16(img + kBlockCountAt);
    int64_t need = int64_t(rd16(img + kDiCountAt)) + rd16(img + kDqCountAt) + 4 * int64_t(rd16(img + kAiCountAt))
        + 4 * int64_t(rd16(img + kAqCountAt)) + rd16(img + kRqCountAt) + 6 * int64_t(rd16(img + kRtdCountAt))
        + 4 * int64_t(blockCount);
    uint32_t o = kHeaderSize;
    for (uint32_t i = 0; i < blockCount; ++i) {
        if (o > len || len - o < 8)
            return FbdErrShortImage;
        const uint8_t *frame = img + o;
        vErrorBlock_number = rd16(frame + kFrameNumberAt);
        if (rd16(frame) != NetImage::BlockStartMarker)
            return FbdErrFrame;
        const uint16_t type = rd16(frame + kFrameTypeAt);
        if (type >= FbdTypeCount) {
            trace("FBD_ERROR:%d, blok_no: %d\n", 427, int(vErrorBlock_number));
            return FbdErrType;
        }
        const uint32_t size = typeDef(type).recordSize;
        if (uint64_t(o) + size + 4 > len) {
            trace("FBD_ERROR:%d, blok_no: %d\n", 434, int(vErrorBlock_number));
            return FbdErrTruncatedRecord;
        }
        if (rd16(frame + kMarkerSize + size) != NetImage::BlockEndMarker)
            return FbdErrFrame;
        need += size;
        o += size + 4;
    }
    vErrorBlock_number = FBlockUnconnected;
    return int(need);
}

int NetLoadsNetworks(void)
{
    // A new load always replaces the previous network, also when it fails.
    clearNetwork();
    const int need = NetNetworks_get_ram_requirements();
    trace("NetNetworks_get_ram_requirements: %d \n", need);
    if (need < 0)
        return need;

    Network net;
    const uint32_t heapSize = uint32_t(need) + kHeapSlack;
    net.heap.reset(new (std::nothrow) uint8_t[heapSize]);
    if (!net.heap) {
        trace("BELLEK YETERSIZ: %d, UST VERSIYONA GECINIZ \n", need);
        return fail(FbdErrNoHeap);
    }
    trace("NetNetworks malloc: %d \n", int(heapSize));
    std::memset(net.heap.get(), 0, heapSize);
    net.heapSize = heapSize;
    trace("Network_heap_init: %d \n", need);

    const uint8_t *img = g_image;
    const uint32_t len = g_imageLength;
    if (len < kHeaderSize)
        return fail(FbdErrShortImage);
    if (rd32(img) != NetImage::HeadMagic || rd32(img + kTailMagicAt) != NetImage::TailMagic)
        return fail(FbdErrMagic);

    FbdNetwork_t desc;
    std::memset(&desc, 0, sizeof desc);
    desc.blockCount = rd16(img + kBlockCountAt);
    trace("Total Block Count: %d \n", int(desc.blockCount));
    desc.diCount = rd16(img + kDiCountAt);
    desc.dqCount = rd16(img + kDqCountAt);
    desc.aiCount = rd16(img + kAiCountAt);
    desc.aqCount = rd16(img + kAqCountAt);
    desc.rqCount = rd16(img + kRqCountAt);
    desc.rtdCount = rd16(img + kRtdCountAt);
    desc.macroTraceBlock = FBlockUnconnected;
    desc.macroStatementCap = kMacroStatementCap;

    // The block table keeps 4 bytes per block as on the device; it holds each
    // record's heap offset, and the host pointers go to the side table.
    uint32_t used = 0;
    desc.blockTable = reinterpret_cast<uint32_t *>(heapAlloc(net.heap.get(), uint32_t(need), used, 4u * desc.blockCount, 4));
    if (!desc.blockTable && desc.blockCount)
        return fail(FbdErrNoHeap);
    const uint16_t plcCode = rd16(img + kPlcCodeAt);

    uint8_t *io[7] = {};
    const uint32_t ioBytes[7] = {desc.diCount, desc.dqCount, 4u * desc.aiCount, 4u * desc.aqCount,
                                 desc.rqCount, 4u * desc.rtdCount, 2u * desc.rtdCount};
    const uint32_t ioAlign[7] = {1, 1, 4, 4, 1, 4, 2};
    for (int k = 0; k < 7; ++k) {
        if (ioBytes[k] == 0)
            continue;
        io[k] = heapAlloc(net.heap.get(), heapSize, used, ioBytes[k], ioAlign[k]);
        if (!io[k])
            return fail(FbdErrIoHeap);
    }
    // The heap is cleared as a whole, which clears the output and shift arrays too.

    net.blocks.resize(desc.blockCount);
    net.info.resize(desc.blockCount);
    net.aux.assign(desc.blockCount, nullptr);
    uint32_t o = kHeaderSize;
    int previousNo = -1;
    for (uint32_t i = 0; i < desc.blockCount; ++i) {
        auto recordError = [&](int code) {
            trace("NetLoadsBlocks ErrNo: %d, Order: %d/%d \n", code, int(i), int(desc.blockCount));
            return fail(code);
        };
        if (o >= len)
            return fail(FbdErrImageEndsBeforeRecord);
        if (len - o < 8)
            return recordError(FbdErrShortImage);
        const uint8_t *frame = img + o;
        const uint16_t type = rd16(frame + kFrameTypeAt);
        const uint16_t blockNo = rd16(frame + kFrameNumberAt);
        vErrorBlock_number = blockNo;
        if (rd16(frame) != NetImage::BlockStartMarker)
            return recordError(FbdErrFrame);
        if (type >= FbdTypeCount) {
            trace("FBD_ERROR:%d, blok_no: %d\n", 427, int(blockNo));
            return recordError(FbdErrType);
        }
        const uint32_t size = typeDef(type).recordSize;
        if (uint64_t(o) + size + 4 > len) {
            trace("FBD_ERROR:%d, blok_no: %d\n", 434, int(blockNo));
            return recordError(FbdErrTruncatedRecord);
        }
        uint8_t *rec = !fbdTypeLoadable(type) ? nullptr : heapAlloc(net.heap.get(), heapSize, used, size, 1);
        // A record must at least hold its head and slots to be evaluated.
        const uint32_t slotsEnd = FBlockSlotsOffset + 2u * (typeInputSlots(type) + typeOutputSlots(type));
        if (!rec || size < slotsEnd) {
            trace("FBD_ERROR:%d, blok_no: %d\n", 821, int(blockNo));
            return recordError(FbdErrCannotLoad);
        }
        std::memcpy(rec, frame + kMarkerSize, size);
        if (rd16(frame + kMarkerSize + size) != NetImage::BlockEndMarker)
            return recordError(FbdErrFrame);
        if (int(blockNo) < previousNo)
            return fail(FbdErrBlockOrder);
        previousNo = blockNo;
        desc.blockTable[i] = uint32_t(rec - net.heap.get());
        FBlock_t *b = reinterpret_cast<FBlock_t *>(rec);
        net.blocks[i] = b;
        net.info[i] = BlockInfo{b, type, blockNo, typeInputSlots(type)};
        o += size + 4;
    }
    net.heapUsed = used;

    // Macro ranges: consecutive in block order; each text is copied from its image
    // offset into its range (a text outside the image leaves its range empty).
    static uint8_t macroMemory[FbdMacroMemorySize];
    std::memset(macroMemory, 0, sizeof macroMemory);
    uint32_t macroUsed = 0;
    for (uint32_t i = 0; i < desc.blockCount; ++i) {
        FBlock_t *b = net.blocks[i];
        if (b->fbdType != 100)
            continue;
        const uint32_t textOffset = readU32(b, kMacroAddress);
        const uint16_t size = readU16(b, kMacroSize);
        if (macroUsed + size >= uint32_t(FbdMacroMemorySize)) {
            vErrorBlock_number = b->blockNo;
            return fail(FbdErrMacroMemory);
        }
        if (size && textOffset <= len && size <= len - textOffset)
            std::memcpy(macroMemory + macroUsed, img + textOffset, size);
        writeU32(b, kMacroAddress, macroUsed);
        macroUsed += size;
    }

    // Table buffers (cleared: the device leaves them as allocated).
    for (uint32_t i = 0; i < desc.blockCount; ++i) {
        FBlock_t *b = net.blocks[i];
        if (!isTableType(b->fbdType))
            continue;
        const uint16_t size = readU16(b, kTableSize);
        uint8_t *buffer = size ? new (std::nothrow) uint8_t[size] : nullptr;
        if (buffer) {
            std::memset(buffer, 0, size);
            net.tableBuffers.emplace_back(buffer);
            net.aux[i] = buffer;
            writeU32(b, kTableBuffer, i + 1);
        } else {
            writeU16(b, kTableSize, 0);
            writeU32(b, kTableBuffer, 0);
        }
        writeU16(b, kTablePos, 0);
    }

    // Aging managers start with no members.
    for (uint32_t i = 0; i < desc.blockCount; ++i) {
        FBlock_t *b = net.blocks[i];
        if (b->fbdType != 113)
            continue;
        writeU16(b, kAgingRunningMask, 0);
        writeU16(b, kAgingMemberCount, 0);
        for (int m = 0; m < kAgingMaxMembers; ++m)
            writeU32(b, kAgingMemberList + 4 * m, 0);
    }

    // Link pass. Record fields keep block handles (index + 1), never pointers.
    for (uint32_t i = 0; i < desc.blockCount; ++i) {
        FBlock_t *b = net.blocks[i];
        const uint16_t type = b->fbdType;
        if (isTableOperationType(type)) {
            const int t = connected(inSlot(b, 1)) ? findBlockIndex(net, inSlot(b, 1)) : -1;
            const bool ok = t >= 0 && isTableType(net.info[t].type);
            writeU32(b, kTableLink, ok ? uint32_t(t + 1) : 0);
            net.aux[i] = ok ? net.blocks[t] : nullptr;
        } else if (type == 78) {
            const int t = connected(inSlot(b, 2)) ? findBlockIndex(net, inSlot(b, 2)) : -1;
            writeU32(b, kModbusTableLink, t >= 0 ? uint32_t(t + 1) : 0);
            net.aux[i] = t >= 0 ? net.blocks[t] : nullptr;
        } else if (type == 114) {
            writeU16(b, kAgingMemberState, 0);
            const int m = connected(inSlot(b, 1)) ? findBlockIndex(net, inSlot(b, 1)) : -1;
            if (m >= 0 && net.info[m].type == 113) {
                FBlock_t *manager = net.blocks[m];
                const uint16_t count = readU16(manager, kAgingMemberCount);
                if (count < kAgingMaxMembers) {
                    writeU32(manager, kAgingMemberList + 4 * count, i + 1);
                    writeU16(manager, kAgingMemberCount, uint16_t(count + 1));
                }
            }
        } else if (type == 35) {
            net.autoTune.emplace_back(new AutoTuneState());
            net.aux[i] = net.autoTune.back().get();
        }
    }

    // Nothing can fail from here on: commit the network, then write start values.
    Network &live = network();
    live = std::move(net);
    desc.blocks = live.blocks.data();
    vPLCMain = desc;
    vPlcCode = plcCode;
    std::memcpy(vFBDMacroMemory, macroMemory, sizeof macroMemory);
    publishIo(io[0], io[1], reinterpret_cast<float *>(io[2]), reinterpret_cast<float *>(io[3]), io[4],
              reinterpret_cast<float *>(io[5]), reinterpret_cast<uint16_t *>(io[6]));
    for (uint32_t i = 0; i < desc.blockCount; ++i)
        startUp(live.blocks[i]);
    planScan(live);
    if (desc.blockCount)
        vErrorBlock_number = live.info[desc.blockCount - 1].blockNo;
    return FbdLoaded;
}

const char *fbd_load_result_text(int result)
{
    switch (result) {
    case FbdLoaded: return "loaded";
    case FbdErrMacroMemory: return "the macro texts do not fit the macro memory";
    case FbdErrMagic: return "the image header is not marked as a device image";
    case FbdErrNoHeap: return "there is no memory for the network, or its block table does not fit";
    case FbdErrImageEndsBeforeRecord: return "the image ends before a block record";
    case FbdErrBlockOrder: return "the block records are not in the order of their numbers";
    case FbdErrFrame: return "a block record is not framed by its markers";
    case FbdErrTruncatedRecord: return "a block record is cut short by the end of the image";
    case FbdErrCannotLoad: return "a block is of a type the engine cannot run, or there is no memory for its record";
    case FbdErrShortImage: return "the image is shorter than its header or a block record's frame";
    case FbdErrIoHeap: return "there is no memory for the physical inputs and outputs";
    case FbdErrType: return "a block is of a type above 140, which no device knows";
    default: return "the engine gave an unknown result";
    }
}

FBlock_t *fbd_get_block(FbdNetwork_t *net, uint16_t blockNo)
{
    if (net && net != &vPLCMain)
        return nullptr;
    if (blockNo == FBlockUnconnected)
        return nullptr;
    const Network &n = network();
    const int i = findBlockIndex(n, blockNo);
    return i >= 0 ? n.blocks[i] : nullptr;
}

} // extern "C"
