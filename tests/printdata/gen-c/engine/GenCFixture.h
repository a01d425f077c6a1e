// Shared set-up of the generation-C engine tests: LUT records, halftone settings, a dither mask
// written with the resource writer, and the check that every block of the handle memory manager
// has been given back.
#pragma once

#include "common/MemoryManager.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "reswriter/HalftoneWriter.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace hl::genC::test {

// Blocks of the handle memory manager handed out since its reset and not freed.
inline int32_t LiveBlocks() {
    int32_t live = 0;
    for (int32_t i = 0; i < pd::MemCkAllocCount(); ++i) {
        const int32_t state = pd::MemCkSlotAt(i)->state;
        live += state != pd::kMemFreed && state != pd::kMemEmpty ? 1 : 0;
    }
    return live;
}

// A version-2 dither mask of w x h distinct values with start positions for every ink count.
inline res::Bytes DitherMask(int32_t w = 8, int32_t h = 4) {
    res::DitherMaskRes m;
    m.width = w;
    m.height = h;
    m.rows.resize(static_cast<size_t>(w * h));
    for (size_t i = 0; i < m.rows.size(); ++i) {
        m.rows[i] = static_cast<int16_t>((i * 37) % 4096);
    }
    m.starts4 = {{1, 0}, {2, 1}, {3, 2}, {4, 3}};
    m.starts6 = {{1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 1}, {6, 2}};
    m.starts7 = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 1}, {5, 2}, {6, 3}};
    m.starts8 = {{7, 0}, {6, 1}, {5, 2}, {4, 3}, {3, 0}, {2, 1}, {1, 2}, {0, 3}};
    return res::WriteDitherMask(m);
}

// Colour halftone settings: method 1, RGB input, `width` pixels.
inline pd::HT_INFO ColourSettings(int32_t output_type, int32_t bits, int32_t h_res, int32_t v_res,
                                    int32_t width = 64) {
    pd::HT_INFO ht{};
    ht.word[pd::kHtMethod] = 1;
    ht.word[pd::kHtInputType] = 1;
    ht.word[pd::kHtOutputType] = output_type;
    ht.word[pd::kHtHRes] = h_res;
    ht.word[pd::kHtVRes] = v_res;
    ht.word[pd::kHtBitsPerDot] = bits;
    ht.word[pd::kHtMaxWidth] = width;
    return ht;
}

// LUT records of a 9-point grid whose every node holds the same `node` bytes (so the
// re-sampled LUT holds them too); halftone resource 7, dither mask `mask`.
class LutRecords {
public:
    genB::LUT_STRUCT* make(const std::vector<uint8_t>& node, int32_t mask = -1) {
        auto& lut = m_luts.emplace_back(std::make_unique<genB::LUT_STRUCT>());
        std::memset(lut.get(), 0, sizeof(genB::LUT_STRUCT));
        const auto outputs = static_cast<int32_t>(node.size());
        lut->outputs = outputs;
        lut->gamma_a = lut->gamma_b = 100;
        lut->grid_r = lut->grid_g = lut->grid_b = 9;
        for (int32_t i = 0; i < 9; ++i) {
            lut->axis_r[i] = lut->axis_g[i] = lut->axis_b[i] = static_cast<uint8_t>(i * 255 / 8);
        }
        auto& data = m_data.emplace_back();
        for (int32_t i = 0; i < 9 * 9 * 9; ++i) {
            data.insert(data.end(), node.begin(), node.end());
        }
        lut->data = data.data();
        lut->ht_id = 7;
        lut->ubec_ids[0] = mask;
        return lut.get();
    }

private:
    std::vector<std::unique_ptr<genB::LUT_STRUCT>> m_luts;
    std::vector<std::vector<uint8_t>> m_data;
};

} // namespace hl::genC::test
