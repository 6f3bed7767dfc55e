/*
 * Shifts each UTF-16 unit into the hash, folding high bits back; empty input gives 0.
 */
#include "protoken.h"

uint valueHash(const QChar *chars, int count)
{
    uint h = 0;
    for (int i = 0; i < count; ++i) {
        h = (h << 4) + chars[i].unicode();
        h ^= (h >> 23) & 0x1e0;
        h &= 0x0fffffff;
    }
    return h;
}
