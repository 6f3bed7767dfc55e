#pragma once

#include <QtEndian>
#include <QtGlobal>

#include <cstring>

// Compiled record of one block, as it goes into the device image and the engine.
// Only the common head is declared: the rest of the record (input slots, output
// slots, parameters) has a size and layout chosen by the block category, see
// BlockLayout. Records are raw memory of the category's size; the head is read
// through this struct, everything else through the offset helpers below.
#pragma pack(push, 1)
struct FBlock_t
{
    quint16 fbdType;
    quint16 blockNo;
    quint16 options;
};
#pragma pack(pop)
static_assert(sizeof(FBlock_t) == 6, "FBlock_t head must be 6 bytes");

// Byte offsets of the head words.
enum FBlockHeadOffset {
    FBlockTypeOffset = 0,
    FBlockNumberOffset = 2,
    FBlockOptionsOffset = 4,
    FBlockSlotsOffset = 6
};

// Option bits with a meaning shared by all gates.
enum FBlockOptionBit {
    FBlockOptEnableLevel = 8,
    FBlockOptOnlineView = 9,
    FBlockOptNetworkSync = 10,
    FBlockOptRetentive = 11,
    FBlockOptLogged = 12,
    FBlockOptWriteBack = 13,
    FBlockOptRisingEdge = 14,
    FBlockOptEdgeDirection = 15
};

// The value that marks an unconnected slot, and the constant-one input.
constexpr quint16 FBlockUnconnected = 0xFFFF;
constexpr quint16 FBlockConstantOne = 0xFFFE;
// An edge gate's memory output before its first scan: the scan then only
// remembers the input's level.
constexpr quint16 FBlockEdgeFirstScan = 0x4455;

// Little-endian field access at byte offsets. Fields are packed, so a 32-bit
// field may start at any byte.
namespace FBlockField {

inline const uchar *bytes(const FBlock_t *block) { return reinterpret_cast<const uchar *>(block); }
inline uchar *bytes(FBlock_t *block) { return reinterpret_cast<uchar *>(block); }

inline quint8 readU8(const FBlock_t *b, int offset) { return bytes(b)[offset]; }
inline quint16 readU16(const FBlock_t *b, int offset) { return qFromLittleEndian<quint16>(bytes(b) + offset); }
inline quint32 readU32(const FBlock_t *b, int offset) { return qFromLittleEndian<quint32>(bytes(b) + offset); }
inline quint64 readU64(const FBlock_t *b, int offset) { return qFromLittleEndian<quint64>(bytes(b) + offset); }
inline qint16 readI16(const FBlock_t *b, int offset) { return qFromLittleEndian<qint16>(bytes(b) + offset); }
inline qint32 readI32(const FBlock_t *b, int offset) { return qFromLittleEndian<qint32>(bytes(b) + offset); }
inline float readF32(const FBlock_t *b, int offset)
{
    const quint32 bits = readU32(b, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void writeU8(FBlock_t *b, int offset, quint8 v) { bytes(b)[offset] = v; }
inline void writeU16(FBlock_t *b, int offset, quint16 v) { qToLittleEndian<quint16>(v, bytes(b) + offset); }
inline void writeU32(FBlock_t *b, int offset, quint32 v) { qToLittleEndian<quint32>(v, bytes(b) + offset); }
inline void writeU64(FBlock_t *b, int offset, quint64 v) { qToLittleEndian<quint64>(v, bytes(b) + offset); }
inline void writeI16(FBlock_t *b, int offset, qint16 v) { qToLittleEndian<qint16>(v, bytes(b) + offset); }
inline void writeI32(FBlock_t *b, int offset, qint32 v) { qToLittleEndian<qint32>(v, bytes(b) + offset); }
inline void writeF32(FBlock_t *b, int offset, float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeU32(b, offset, bits);
}

} // namespace FBlockField
