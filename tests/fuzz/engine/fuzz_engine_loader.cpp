// Feeds arbitrary bytes to the loader as a simulator image; images that load are
// scanned a few times and their values read back.

#include "engine/fbdengine.h"
#include "engine/fbdtrace.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = [] {
        FbdTrace::setSink([](const char *) {});
        return true;
    }();
    (void)quiet;
    // A copy of exactly `size` bytes, so any read past the end is caught.
    std::vector<uint8_t> image(data, data + size);
    fbd_set_image(image.data(), uint32_t(image.size()));
    if (NetLoadsNetworks() != 100)
        return 0;
    for (int scan = 0; scan < 3; ++scan)
        fbd_cycle_network();
    char text[FbdValueTextSize];
    for (uint16_t i = 0; i < vPLCMain.blockCount && i < 64; ++i) {
        const uint16_t n = vPLCMain.blocks[i]->blockNo;
        uint16_t count = 0;
        uint8_t isTable = 0;
        fbd_get_data_ptr(n, &count, &isTable);
        fbd_get_blockvalue(n, text);
    }
    fbd_set_image(nullptr, 0);
    return 0;
}
