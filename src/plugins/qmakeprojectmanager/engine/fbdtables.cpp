// Tables (circular or FIFO buffers) and the table operations.

#include "engine/fbdinternal.h"

#include <algorithm>

namespace FbdEngine {

namespace {

// Table (37) fields; the table operations share the layout.
constexpr int kType = typeField(37, "type");
constexpr int kSize = typeField(37, "size");
// Index where a circular table stores its next value, so the newest element sits one place behind
// it.
constexpr int kPos = typeField(37, "pos");
// Serves as the element index when input 2 is not connected, as the target index of operation 13
// and as a block number in operation 14.
constexpr int kUserB = typeField(37, "userB");

// A table's buffer seen as elements of its type; every access is range-checked.
struct TableView
{
    uint8_t *data = nullptr;
    int size = 0;     // bytes
    int width = 1;    // bytes per element
    int count = 0;    // elements
    uint16_t type = 0;

    bool isLong() const { return type == 96; }
    bool isFloat() const { return type == 38; }

    double get(int i) const
    {
        if (i < 0 || i >= count)
            return 0;
        const uint8_t *p = data + i * width;
        switch (type) {
        case 37: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case 38: {
            float v;
            std::memcpy(&v, p, 4);
            return double(v);
        }
        case 96: {
            int32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default:
            return *p;
        }
    }
    void set(int i, double v) const
    {
        if (i < 0 || i >= count)
            return;
        uint8_t *p = data + i * width;
        switch (type) {
        case 37: {
            const uint16_t w = truncToU16(float(v));
            std::memcpy(p, &w, 2);
            break;
        }
        case 38: {
            const float f = float(v);
            std::memcpy(p, &f, 4);
            break;
        }
        case 96: {
            const int32_t l = int32_t(v);
            std::memcpy(p, &l, 4);
            break;
        }
        default:
            *p = v != 0 ? 1 : 0;
            break;
        }
    }
    // Reads a block value in the element type of the table.
    double read(uint16_t n) const
    {
        switch (type) {
        case 37: return readWord(n);
        case 38: return double(readFloat(n));
        case 96: return readLong(n);
        default: return readBit(n);
        }
    }
    // Element moves of whole elements.
    void moveDown(double fill) const
    {
        // Without this test an empty table would turn (0 - 1) * width into a huge size_t. A single
        // element moves no bytes and just takes the fill.
        if (count <= 0)
            return;
        // Source and target overlap, hence memmove: 1 2 3 4 with fill 0 becomes 2 3 4 0.
        std::memmove(data, data + width, size_t((count - 1) * width));
        set(count - 1, fill);
    }
    void moveUp(double fill) const
    {
        if (count <= 0)
            return;
        std::memmove(data + width, data, size_t((count - 1) * width));
        set(0, fill);
    }
};

TableView viewOf(FBlock_t *table, void *buffer)
{
    TableView v;
    if (!table || !buffer)
        return v;
    v.type = table->fbdType;
    v.data = static_cast<uint8_t *>(buffer);
    v.size = readU16(table, kSize);
    // Bit tables (97) spend a whole byte on each element. Bytes left over by the division are
    // ignored: 10 bytes at width 4 give 2 elements.
    v.width = (v.type == 37) ? 2 : (v.type == 97 ? 1 : 4);
    v.count = v.size / v.width;
    return v;
}

// Handles are one-based, so 0 means no buffer. A handle beyond aux also gives null, which viewOf
// turns into an empty view whose reads return 0.
void *bufferOf(FBlock_t *table)
{
    const uint32_t handle = readU32(table, kTableBuffer);
    const Network &net = network();
    return handle >= 1 && handle <= net.aux.size() ? net.aux[handle - 1] : nullptr;
}

// Results are computed in float for word, analog and bit tables, in 32-bit
// integers for long tables.
double narrow(const TableView &t, double v)
{
    // Long values wrap at 32 bits, so 2147483647 + 1 becomes -2147483648, while float rounding
    // leaves 16777216 + 1 at 16777216.
    return t.isLong() ? double(int32_t(int64_t(v))) : double(float(v));
}

template<typename T>
void sortTyped(uint8_t *data, int count)
{
    T *first = reinterpret_cast<T *>(data);
    // The second half orders NaN after every number. With a plain a < b, a NaN would break the
    // strict ordering std::sort requires. For integer types that half is always false.
    std::sort(first, first + count, [](T a, T b) { return a < b || (b != b && a == a); });
}

void sortInPlace(const TableView &t)
{
    switch (t.type) {
    case 37: sortTyped<uint16_t>(t.data, t.count); break;
    case 38: sortTyped<float>(t.data, t.count); break;
    case 96: sortTyped<int32_t>(t.data, t.count); break;
    default: break;
    }
}

} // namespace

void execTable(FBlock_t *b, int index)
{
    const uint8_t trigger = readBit(inSlot(b, 2));
    // The old level has to be read before the next line overwrites it. A trigger that stays high
    // therefore stores one value only.
    const bool rising = trigger && !optionBit(b, FBlockOptEnableLevel);
    setOptionBit(b, FBlockOptEnableLevel, trigger != 0);
    if (!rising)
        return;
    const TableView t = viewOf(b, network().aux[size_t(index)]);
    if (t.count == 0)
        return;
    const double value = t.read(inSlot(b, 1));
    // Type 0 writes at the position and wraps, so three elements fill in the order 0, 1, 2, 0. Any
    // other type shifts the buffer and puts the newest value at element 0.
    if (readU16(b, kType) == 0) {
        uint16_t pos = readU16(b, kPos);
        if (pos < t.count) {
            t.set(pos, value);
            ++pos;
            if (pos >= t.count)
                pos = 0;
            writeU16(b, kPos, pos);
        }
    } else {
        t.moveUp(value);
    }
}

void execTableOperation(FBlock_t *b, int index)
{
    if (!enableEdge(b, inSlot(b, 3)))
        return;
    // The aux entry is the table block here, and its buffer is reached through the block's handle.
    // In execTable the entry is the buffer itself.
    auto *table = static_cast<FBlock_t *>(network().aux[size_t(index)]);
    if (!table)
        return;
    const TableView t = viewOf(table, bufferOf(table));
    const int n = t.count;
    const uint16_t in2 = inSlot(b, 2);
    const int i = connected(in2) ? readWord(in2) : readU16(b, kUserB);
    const uint16_t userB = readU16(b, kUserB);
    double result = 0;
    switch (readU16(b, kType) & 0xFFu) {
    case 0:
        // The position is the next one to be overwritten, so in a circular table that has already
        // wrapped this is the oldest value.
        result = t.get(readU16(table, kPos));
        break;
    case 1:
    case 2: {
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum = narrow(t, sum + t.get(k));
        // The mean of a long table uses integer division, which truncates toward zero: a sum of -7
        // over 2 elements gives -3.
        if ((readU16(b, kType) & 0xFFu) == 1)
            result = sum;
        else if (n) // an empty table has no mean: 0
            result = t.isLong() ? double(int64_t(sum) / n) : narrow(t, sum / n);
        break;
    }
    case 3:
    case 4: {
        if (n == 0)
            break;
        result = t.get(0);
        for (int k = 1; k < n; ++k) {
            const double v = t.get(k);
            if ((readU16(b, kType) & 0xFFu) == 3 ? v > result : v < result)
                result = v;
        }
        break;
    }
    case 5: {
        if (n == 0 || t.type == 97)
            break;
        // This reorders the table's own elements, not a copy.
        sortInPlace(t);
        // An even count averages the two middle elements: words 1 3 4 8 give 3, the same floats
        // give 3.5. The int64_t sum cannot overflow for two long values.
        if (n % 2)
            result = t.get(n / 2);
        else if (t.type == 37 || t.isLong())
            result = double((int64_t(t.get(n / 2 - 1)) + int64_t(t.get(n / 2))) / 2);
        else
            result = narrow(t, (t.get(n / 2 - 1) + t.get(n / 2)) / 2);
        break;
    }
    case 6: {
        if (n == 0)
            break;
        const int pos = readU16(table, kPos);
        // Steps back from the write position with wrap-around: with 4 elements and position 1,
        // last is 0 and before is 3. A single element is compared with itself and gives 0.
        const int last = pos == 0 ? n - 1 : pos - 1;
        const int before = last == 0 ? n - 1 : last - 1;
        result = t.get(last) > t.get(before) ? 1 : 0;
        break;
    }
    case 7:
        result = t.get(i);
        break;
    case 8:
        // The index counts bytes here, not elements, so its limit is size. Float tables give 0.
        result = (t.type != 38 && i >= 0 && i < t.size) ? t.data[i] : 0;
        break;
    case 9:
        result = t.get(0);
        // Refilling the end with the value just taken out makes this a rotation: 1 2 3 becomes 2 3
        // 1. Operation 10 fills with 0 instead, and 11 and 12 mirror the pair from the other end.
        t.moveDown(result);
        break;
    case 10:
        result = t.get(0);
        t.moveDown(0);
        break;
    case 11:
        result = t.get(n - 1);
        t.moveUp(result);
        break;
    case 12:
        result = t.get(n - 1);
        t.moveUp(0);
        break;
    case 13:
        // Input 2 carries the value in this operation, not the index. Too large an index lands on
        // the last element: 9 in a table of 4 writes element 3.
        if (n)
            t.set(std::min<int>(userB, n - 1), t.read(in2));
        break;
    case 14: {
        const FBlock_t *socket = fbd_get_block(nullptr, userB);
        if (t.type == 37 && socket && socket->fbdType == 64 && t.size > 7)
            std::memset(t.data, 0, size_t(t.size));
        break;
    }
    case 15:
        // Clears the elements only; the write position stays where it was.
        if (t.data)
            std::memset(t.data, 0, size_t(t.size));
        break;
    case 16: {
        // 0 is a valid index, so -1 reports that nothing matched. With duplicates the first match
        // wins.
        result = -1;
        // Compared in the operation's arithmetic: integers for long tables, else float.
        const double wanted = t.isLong() ? double(readLong(in2)) : double(readFloat(in2));
        for (int k = 0; k < n; ++k) {
            if (t.get(k) == wanted) {
                result = k;
                break;
            }
        }
        break;
    }
    default:
        break;
    }
    const uint16_t out = outSlot(b, 1);
    switch (b->fbdType) {
    case 39: writeWord(out, truncToU16(float(result))); break;
    case 60: writeFloat(out, float(result)); break;
    case 98: writeLong(out, t.isLong() ? int32_t(int64_t(result)) : truncToI32(float(result))); break;
    case 99: writeBit(out, (truncToI64(float(result)) & 0xFF) != 0); break;
    default: break;
    }
}

} // namespace FbdEngine
