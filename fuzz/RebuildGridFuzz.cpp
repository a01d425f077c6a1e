// A rebuild-grid resource comes from the print-data plug-in's resource folder: arbitrary bytes
// must never make the generation-D reader read past the resource, and a grid it accepts must
// rise from 0 to 255 in at most 64 levels.
#include "FuzzCheck.h"
#include "gen-d/engine/ColourHalftone.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so that the sanitizer sees any read past the end.
    const std::vector<uint8_t> input(data, data + size);
    auto ht = std::make_unique<hl::genD::HT_STRUCT_tag>();
    auto st = std::make_unique<hl::genD::COLOR_HT_STRUCT_tag>();
    ht->color_ht = st.get();
    if (hl::genD::GetLutRebuildGrid(input.data(), input.size(), ht.get()) == 0) {
        const int32_t n = st->grid_num;
        hl::fuzz::Check(n >= 2 && n <= hl::genD::kGridMax);
        hl::fuzz::Check(st->grid[0] == 0 && st->grid[n - 1] == 255);
        for (int32_t i = 1; i < n; ++i) {
            hl::fuzz::Check(st->grid[i] > st->grid[i - 1]);
        }
    }
    return 0;
}
