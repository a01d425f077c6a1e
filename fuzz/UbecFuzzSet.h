// The small UBEC set the UBEC resource fuzz target starts from and its seeds are made of: a
// 16 x 8 mask of 4 x 2 blocks, offsets for four ink slots and an extra table of two thresholds.
#pragma once

#include "reswriter/UbecWriter.h"

#include <cstdint>
#include <vector>

namespace hl::fuzz {

inline std::vector<uint16_t> UbecFuzzRows() {
    std::vector<uint16_t> rows(16 * 8);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<uint16_t>((i * 77) % 128 * 32);
    }
    return rows;
}

inline std::vector<uint8_t> UbecFuzzMask() {
    res::UbecMaskRes m;
    m.version = 2;
    m.mask_width = 16;
    m.mask_height = 8;
    m.shift_y = 2;
    m.values = res::UbecValuesFromMask(UbecFuzzRows(), 16, 8, 4, 2);
    return res::WriteUbecMask(m);
}

inline std::vector<uint8_t> UbecFuzzOffsets() {
    res::UbecOffsetRes o;
    o.entries = {{0, 0, 0, 0, 0, 0}, {1, 2, 0, 1, 4, 0}, {0, 0, 4, 0, 0, 2}, {3, 4, 0, 0, 0, 6}};
    return res::WriteUbecOffsets(o);
}

inline std::vector<uint8_t> UbecFuzzExtra() {
    res::UbecExtraRes e;
    e.counts = {0, 1, 0, 0, 0, 0, 1, 0};
    e.words.assign(16 * 10, 0xFAC688); // cell s has rank s
    return res::WriteUbecExtra(e);
}

} // namespace hl::fuzz
