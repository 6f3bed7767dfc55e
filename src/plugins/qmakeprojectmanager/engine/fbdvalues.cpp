// Value memory and the exported value access functions.

#include "engine/fbdinternal.h"
#include "engine/fbdtrace.h"

#include <cstdarg>
#include <cstdio>

extern "C" {
// Holds one bit per block number, packed eight to a byte: block 13 lives in byte 13 >> 3 = 1. The
// word, float and long arrays below are instead indexed by the block number minus the first number
// of their range.
uint8_t vFBDMemmoryBits[FbdBitCount / 8];
uint16_t vFBDMemmoryWords[FbdWordCount];
float vFBDMemmoryFloats[FbdFloatCount];
int32_t vFBDMemmoryLongs[FbdLongCount];
uint8_t vFBDEvaluatedMap[FbdEvaluatedMapSize];
}

namespace FbdEngine {

namespace {
// The static is built on first use, so a sink can be set even while other files' globals are still
// being initialised. It is returned by reference because setSink() assigns through it.
FbdTraceSink &traceSink()
{
    static FbdTraceSink sink;
    return sink;
}
} // namespace

// Formats into a fixed buffer, so a text longer than 511 characters is cut and still ends in a
// zero. An empty sink tests false and sends the text to stdout; no newline is added on either
// path.
void trace(const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (traceSink())
        traceSink()(text);
    else
        std::fputs(text, stdout);
}

// The ranges are tested in ascending order, so each test needs just its upper bound. A bit is set
// from the low 16 bits of the whole number: 65536.0 clears it, 65537.0 sets it. Numbers above
// FbdLastValue write nothing.
void writeByRange(uint16_t n, float v)
{
    if (n < FbdFirstWord)
        writeBit(n, (truncToI64(v) & 0xFFFF) != 0);
    else if (n < FbdFirstFloat)
        writeWord(n, truncToU16(v));
    else if (n < FbdFirstLong)
        writeFloat(n, v);
    else if (n <= FbdLastValue)
        writeLong(n, truncToI32(v));
}

// Longs skip the float path because a float has 24 significant bits: 16777217 would come back as
// 16777216, while a double holds every 32-bit integer.
double readExact(uint16_t n)
{
    if (n >= FbdFirstLong && n <= FbdLastValue)
        return double(vFBDMemmoryLongs[n - FbdFirstLong]);
    return double(readFloat(n));
}

void writeExact(uint16_t n, double v)
{
    if (n >= FbdFirstLong && n <= FbdLastValue) {
        // NaN is the one value unequal to itself. It becomes 0 here because it would pass both
        // limit tests below, and converting it to an integer is undefined.
        if (!(v == v))
            v = 0;
        // Values beyond the 32-bit range stick at its ends, so 3000000000.0 is stored as
        // 2147483647. The limits must come before the cast, which is undefined outside the range.
        if (v > 2147483647.0)
            v = 2147483647.0;
        if (v < -2147483648.0)
            v = -2147483648.0;
        // The cast drops the fraction towards zero: -2.7 is stored as -2.
        writeLong(n, int32_t(v));
    } else {
        writeByRange(n, float(v));
    }
}

} // namespace FbdEngine

// Passing an empty sink brings back the output to stdout.
void FbdTrace::setSink(FbdTraceSink sink)
{
    FbdEngine::traceSink() = std::move(sink);
}

using namespace FbdEngine;

extern "C" {

// Maps a number to the kind of memory behind it. The constant-one number is tested along with the
// bits, before the other ranges, so it counts as a bit wherever it lies.
uint8_t fbd_get_pathtype(uint16_t blockNo)
{
    if (blockNo < FbdFirstWord || blockNo == FBlockConstantOne)
        return FbdKindBit;
    if (blockNo < FbdFirstFloat)
        return FbdKindWord;
    if (blockNo < FbdFirstLong)
        return FbdKindFloat;
    if (blockNo <= FbdLastValue)
        return FbdKindLong;
    return FbdKindNone;
}

// Reads a value converted to the kind asked for, but returns the kind it is stored as. A caller
// can therefore ask for a float and still learn that the source is a word.
uint8_t fbd_get_pathvalue(uint16_t blockNo, void *out, uint8_t kind)
{
    const uint8_t source = fbd_get_pathtype(blockNo);
    // Leaves the output untouched, so callers must set their own default first, as the four
    // getters below do with 0.
    if (source == FbdKindNone || blockNo == FBlockUnconnected)
        return 0;
    // With no output buffer the call is just a query for the kind.
    if (!out)
        return source;
    switch (kind) {
    case FbdKindBit: {
        const uint8_t v = readBit(blockNo);
        // Copying bytes lets the output point anywhere, with no alignment needed for its type.
        std::memcpy(out, &v, sizeof v);
        break;
    }
    case FbdKindWord: {
        const uint16_t v = readWord(blockNo);
        std::memcpy(out, &v, sizeof v);
        break;
    }
    case FbdKindFloat: {
        const float v = readFloat(blockNo);
        std::memcpy(out, &v, sizeof v);
        break;
    }
    case FbdKindLong: {
        const int32_t v = readLong(blockNo);
        std::memcpy(out, &v, sizeof v);
        break;
    }
    // An unknown kind writes nothing, yet the source kind is still returned.
    default:
        break;
    }
    return source;
}

// The initial 0 is the result for an unconnected or out-of-range number, since fbd_get_pathvalue()
// then writes nothing.
uint8_t fbd_get_bits(uint16_t blockNo)
{
    uint8_t v = 0;
    fbd_get_pathvalue(blockNo, &v, FbdKindBit);
    return v;
}

uint16_t fbd_get_words(uint16_t blockNo)
{
    uint16_t v = 0;
    fbd_get_pathvalue(blockNo, &v, FbdKindWord);
    return v;
}

float fbd_get_analogs(uint16_t blockNo)
{
    float v = 0;
    fbd_get_pathvalue(blockNo, &v, FbdKindFloat);
    return v;
}

int32_t fbd_get_longs(uint16_t blockNo)
{
    int32_t v = 0;
    fbd_get_pathvalue(blockNo, &v, FbdKindLong);
    return v;
}

void fbd_update_bits(uint16_t blockNo, uint16_t value)
{
    // Compared with 0 rather than narrowed, so that 256 also sets the bit.
    writeBit(blockNo, value != 0);
}

void fbd_update_words(uint16_t blockNo, uint16_t value)
{
    writeWord(blockNo, value);
}

void fbd_update_analogs(uint16_t blockNo, float value)
{
    writeFloat(blockNo, value);
}

void fbd_update_longs(uint16_t blockNo, int32_t value)
{
    writeLong(blockNo, value);
}

void fbd_update_blockvalue(uint16_t blockNo, float value)
{
    writeByRange(blockNo, value);
}

void fbd_update_blockvalue_exact(uint16_t blockNo, double value)
{
    writeExact(blockNo, value);
}

// The buffer must hold FbdValueTextSize characters. A number outside the ranges leaves an empty
// text; floats get three decimals, so 1.5 reads "1.500".
void fbd_get_blockvalue(uint16_t blockNo, char *text)
{
    if (!text)
        return;
    text[0] = '\0';
    if (blockNo == FBlockConstantOne || blockNo < FbdFirstWord)
        std::snprintf(text, FbdValueTextSize, "%d", int(readBit(blockNo)));
    else if (blockNo < FbdFirstFloat)
        std::snprintf(text, FbdValueTextSize, "%d", int(readWord(blockNo)));
    else if (blockNo < FbdFirstLong)
        std::snprintf(text, FbdValueTextSize, "%3.3f", double(readFloat(blockNo)));
    else if (blockNo <= FbdLastValue)
        std::snprintf(text, FbdValueTextSize, "%d", int(readLong(blockNo)));
}

// Formats the value kept in the event entry, not the present one in memory. The bytes carry no
// kind of their own here: the block number decides how they are read, so it must be the number the
// entry was recorded for.
void fbd_get_eventvalue(uint16_t blockNo, char *text, const FbdEventEntry_t *entry)
{
    if (!text)
        return;
    text[0] = '\0';
    // Numbers above the last value are turned away here, which is why the final else below can
    // assume a long.
    if (!entry || (blockNo > FbdLastValue && blockNo != FBlockConstantOne))
        return;
    if (blockNo == FBlockConstantOne || blockNo < FbdFirstWord) {
        std::snprintf(text, FbdValueTextSize, "%d", int(entry->value[0]));
    } else if (blockNo < FbdFirstFloat) {
        uint16_t v;
        std::memcpy(&v, entry->value, sizeof v);
        std::snprintf(text, FbdValueTextSize, "%d", int(v));
    } else if (blockNo < FbdFirstLong) {
        float v;
        std::memcpy(&v, entry->value, sizeof v);
        std::snprintf(text, FbdValueTextSize, "%3.3f", double(v));
    } else {
        int32_t v;
        std::memcpy(&v, entry->value, sizeof v);
        std::snprintf(text, FbdValueTextSize, "%d", int(v));
    }
}

// Gives direct access to the storage of a value or table. The count is in elements, not bytes, and
// both count and isTable may be null.
void *fbd_get_data_ptr(uint16_t blockNo, uint16_t *count, uint8_t *isTable)
{
    uint16_t n = 0;
    uint8_t table = 0;
    void *p = nullptr;
    if (blockNo >= FbdFirstWord && blockNo < FbdFirstFloat) {
        p = &vFBDMemmoryWords[blockNo - FbdFirstWord];
        n = 1;
    } else if (blockNo >= FbdFirstFloat && blockNo < FbdFirstLong) {
        p = &vFBDMemmoryFloats[blockNo - FbdFirstFloat];
        n = 1;
    } else if (blockNo >= FbdFirstLong && blockNo <= FbdLastValue) {
        p = &vFBDMemmoryLongs[blockNo - FbdFirstLong];
        n = 1;
    } else if (blockNo < FbdFirstWord) {
        // Numbers in the bit range may belong to table blocks, whose data lies in a separate
        // buffer, so the block's type has to be looked up first.
        FBlock_t *b = fbd_get_block(nullptr, blockNo);
        if (b) {
            const uint16_t type = b->fbdType;
            const uint16_t size = readU16(b, kTableSize);
            Network &net = network();
            void *buffer = nullptr;
            if (isTableType(type)) {
                const uint32_t handle = readU32(b, kTableBuffer);
                // Handles count from 1: handle 1 is aux[0], and 0 means no buffer. A handle
                // outside the list leaves the pointer null.
                if (handle >= 1 && handle <= net.aux.size())
                    buffer = net.aux[handle - 1];
            }
            // The stored size is in bytes: 100 bytes give 50 two-byte elements here and 25
            // four-byte ones in the next case.
            if (type == 37) {
                p = buffer, n = size / 2, table = 1;
            } else if (type == 38 || type == 96) {
                p = buffer, n = size / 4, table = 1;
            } else if (type == 97) {
                // Callers of this count expect eight entries per byte.
                p = buffer, n = uint16_t(size * 8), table = 1;
            } else {
                // Points to the byte that holds the bit, shared with up to seven neighbouring
                // blocks; the caller has to pick out the bit itself.
                p = &vFBDMemmoryBits[blockNo >> 3];
                n = 1;
            }
        }
    }
    // A table without a buffer reports count 0 but still sets isTable to 1.
    if (count)
        *count = p ? n : 0;
    if (isTable)
        *isTable = table;
    return p;
}

uint16_t fbd_get_error_block(void)
{
    return vErrorBlock_number;
}

// Each sizeof covers the whole memory because these are arrays; behind a pointer it would clear
// just a few bytes. Table buffers in the network's aux list are not touched.
void fbd_clear_values(void)
{
    std::memset(vFBDMemmoryBits, 0, sizeof vFBDMemmoryBits);
    std::memset(vFBDMemmoryWords, 0, sizeof vFBDMemmoryWords);
    std::memset(vFBDMemmoryFloats, 0, sizeof vFBDMemmoryFloats);
    std::memset(vFBDMemmoryLongs, 0, sizeof vFBDMemmoryLongs);
    std::memset(vFBDEvaluatedMap, 0, sizeof vFBDEvaluatedMap);
    std::memset(vFBDMacroVariables, 0, sizeof vFBDMacroVariables);
}

} // extern "C"
