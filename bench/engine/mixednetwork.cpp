/*
 * Builds a network as a byte image from a fixed seed, so the same total always gives the same
 * bytes and separate programs can work on the same network. Image holds a 184-byte header and
 * appends one record per block; add returns the record's offset, which in, out, u16 and f32 then
 * use to fill in numbers and parameters. buildMixedNetwork goes through the value numbers upwards,
 * one record each, and draws the wiring from pick. finish stores the block count, so it has to
 * come after the last add.
 */
#include "mixednetwork.h"

#include "engine/fbdinternal.h"

#include <cstring>

namespace {

class Image
{
public:
    Image()
    {
        m_bytes.resize(184, 0);
        put32(0, 0x1F2F3F4F);
        put32(180, 0x5F6F7F8F);
    }

    // Returns an offset, not a pointer, because the next add may move the buffer. The type sits at
    // byte 0 of the record, the block number at 2, and the slots from 6 on, inputs before outputs.
    // The type indexes the definition table unchecked.
    size_t add(uint16_t type, uint16_t blockNo)
    {
        const int size = vFbdCommonDefTable[type].recordSize;
        m_bytes.push_back(0x9F);
        m_bytes.push_back(0x9F);
        const size_t rec = m_bytes.size();
        m_bytes.resize(rec + size, 0);
        put16(rec, type);
        put16(rec + 2, blockNo);
        const int in = FbdEngine::typeInputSlots(type);
        const int out = FbdEngine::typeOutputSlots(type);
        for (int s = 0; s < in; ++s)
            put16(rec + 6 + 2 * s, 0xFFFF);
        // Outputs are numbered on from the block: the second output of block 3000 gets 3001. Slots
        // beyond the type's output count get 0xFFFF.
        for (int s = 0; s < out; ++s)
            put16(rec + 6 + 2 * (in + s), s < vFbdCommonDefTable[type].outputCount ? uint16_t(blockNo + s) : 0xFFFF);
        m_bytes.push_back(0x9E);
        m_bytes.push_back(0x9E);
        ++m_count;
        return rec;
    }
    // Slots count from 1, so slot 3 lies at byte 6 + 2 * 2 = 10 of the record.
    void in(size_t rec, int slot, uint16_t n) { put16(rec + 6 + 2 * (slot - 1), n); }
    void out(size_t rec, int slot, uint16_t n)
    {
        // The outputs start after the inputs, so the type is read back from the record to find
        // where. With four input slots, output 1 lies at byte 14.
        const uint16_t type = uint16_t(m_bytes[rec] | (m_bytes[rec + 1] << 8));
        put16(rec + 6 + 2 * (FbdEngine::typeInputSlots(type) + slot - 1), n);
    }
    void u16(size_t rec, int offset, uint16_t v) { put16(rec + offset, v); }
    void f32(size_t rec, int offset, float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        put32(rec + offset, bits);
    }
    const std::vector<uint8_t> &finish()
    {
        // The count field has 16 bits, so a total above 65535 would wrap.
        put16(6, uint16_t(m_count));
        return m_bytes;
    }
    int count() const { return m_count; }

private:
    void put16(size_t o, uint16_t v)
    {
        m_bytes[o] = uint8_t(v);
        m_bytes[o + 1] = uint8_t(v >> 8);
    }
    void put32(size_t o, uint32_t v)
    {
        put16(o, uint16_t(v));
        put16(o + 2, uint16_t(v >> 16));
    }
    std::vector<uint8_t> m_bytes;
    int m_count = 0;
};

uint32_t g_seed = 12345;
// Gives 0 to below - 1, and 0 when below is 0. Every call with a non-zero or zero limit moves the
// seed, so an added or reordered call changes all blocks after it.
uint16_t pick(uint16_t below)
{
    g_seed = g_seed * 1103515245u + 12345u;
    return below ? uint16_t((g_seed >> 8) % below) : 0;
}

} // namespace

std::vector<uint8_t> buildMixedNetwork(int total)
{
    g_seed = 12345;
    Image img;
    // Bits 0-2999: gates, edge gates, impulse relays, custom gates, flags,
    // timers and word/long comparators' bit outputs.
    const uint16_t bitTypes[] = {5, 2, 6, 1, 0, 43, 105, 57, 17, 18, 21, 22, 3, 4};
    for (uint16_t n = 0; n < 3000; ++n) {
        const uint16_t type = bitTypes[n % (sizeof bitTypes / sizeof bitTypes[0])];
        const size_t r = img.add(type, n);
        const int inputs = vFbdCommonDefTable[type].inputCount;
        // pick(n) stays below n, so these blocks read only lower bits; block 0 has none and stays
        // unconnected.
        for (int s = 1; s <= inputs; ++s)
            img.in(r, s, n > 0 ? pick(n) : 0xFFFF);
        if (type >= 17 && type <= 22)
            img.u16(r, 16, 5);
        if (type == 105)
            img.out(r, 2, 0x6996);
    }
    // Words 3000-4999: registers, word math, counters' neighbours, bit merges, flags.
    for (uint16_t n = 3000; n < 5000; ++n) {
        size_t r;
        switch (n % 5) {
        case 0:
            r = img.add(11, n);
            img.in(r, 1, n > 3000 ? uint16_t(3000 + pick(n - 3000)) : 0xFFFF);
            img.in(r, 2, pick(3000));
            img.u16(r, 14, 2);
            break;
        case 1:
            r = img.add(51, n);
            img.in(r, 1, uint16_t(3000 + pick(n - 3000)));
            img.in(r, 2, uint16_t(3000 + pick(n - 3000)));
            img.u16(r, 16, uint16_t(pick(22)));
            break;
        case 2:
            r = img.add(62, n);
            for (int s = 1; s <= 8; ++s)
                img.in(r, s, pick(3000));
            break;
        case 3:
            r = img.add(58, n);
            // Drawn from all words, so the source may be the block itself or one numbered above
            // it.
            img.in(r, 1, uint16_t(3000 + pick(2000)));
            break;
        default:
            r = img.add(16, n);
            img.in(r, 1, uint16_t(3000 + pick(n - 3000)));
            img.in(r, 4, 0xFFFE);
            img.u16(r, 20, uint16_t(pick(8)));
            // Replaces the word number add put there: the result is a bit, shared with the block
            // of that number.
            img.out(r, 1, pick(3000));
            break;
        }
    }
    // Floats 5000-5999: analog math, registers, flags and a PID every 50 blocks.
    for (uint16_t n = 5000; n < 6000; ++n) {
        size_t r;
        if (n % 50 == 0) {
            r = img.add(35, n);
            img.in(r, 1, n > 5000 ? uint16_t(5000 + pick(uint16_t(n - 5000))) : uint16_t(0xFFFF));
            const float params[] = {0.5f, 0.1f, 1.0f, 2.0f, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f};
            for (int k = 0; k < 9; ++k)
                img.f32(r, 36 + 4 * k, params[k]);
        } else if (n % 3 == 0) {
            r = img.add(42, n);
            img.in(r, 1, uint16_t(5000 + pick(uint16_t(n - 5000))));
            img.in(r, 2, pick(3000));
        } else if (n % 3 == 1) {
            r = img.add(26, n);
            img.in(r, 1, uint16_t(5000 + pick(uint16_t(n - 5000))));
            img.in(r, 2, uint16_t(3000 + pick(2000)));
            img.u16(r, 24, uint16_t(pick(6)));
        } else {
            r = img.add(59, n);
            img.in(r, 1, uint16_t(5000 + pick(1000)));
        }
    }
    // Longs 6000-6327: counters, long math, long registers.
    for (uint16_t n = 6000; n < 6328; ++n) {
        size_t r;
        if (n % 3 == 0) {
            r = img.add(23, n);
            img.in(r, 1, pick(3000));
        } else if (n % 3 == 1) {
            r = img.add(69, n);
            img.in(r, 1, uint16_t(6000 + pick(uint16_t(n - 6000))));
            img.in(r, 2, uint16_t(3000 + pick(2000)));
            img.u16(r, 18, uint16_t(pick(21)));
        } else {
            r = img.add(68, n);
            img.in(r, 1, uint16_t(6000 + pick(uint16_t(n - 6000))));
            img.in(r, 2, pick(3000));
        }
    }
    // The ranges above always add 6328 blocks, so a total of 10000 adds 3672 here and a smaller
    // total than 6328 has no effect.
    for (int n = 6400; img.count() < total; ++n) {
        const size_t r = img.add(uint16_t(n % 2 ? 5 : 6), uint16_t(n));
        for (int s = 1; s <= 4; ++s)
            img.in(r, s, pick(3000));
        img.out(r, 1, 0xFFFF);
    }
    return img.finish();
}

