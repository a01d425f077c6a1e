/*
 * Computes the dither mask, the ink-slot offsets and the extra table from constants and lists them
 * as files for both black-ink folders. The mask and the extra table start from the same ranked
 * cells, so the extra table's permutations describe the mask's own blocks. No state is kept
 * between calls.
 */
#include "htgen/QM15UbecSet.h"

#include "reswriter/UbecWriter.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace hl::res {

namespace {

// The recursive ordered-dither index of (x, y) in a 64 x 64 square (0..4095).
int32_t orderedIndex(int32_t x, int32_t y) {
    int32_t v = 0;
    for (int32_t bit = 5; bit >= 0; --bit) {
        const int32_t xb = (x >> bit) & 1, yb = (y >> bit) & 1;
        v = (v << 2) | ((xb ^ yb) << 1 | yb);
    }
    return v;
}

// With y below 32 only half of the square's 4096 distinct indices occur, and ranking closes the
// gaps. Rank 1024 of 2048 becomes 2040, the last one 4078.
std::vector<uint16_t> maskRows() {
    constexpr int32_t kCells = kQM15UbecWidth * kQM15UbecHeight;
    std::vector<int32_t> order(kCells);
    std::iota(order.begin(), order.end(), 0);
    // Rank the cells by their index in the square, then spread the ranks over 0..4080.
    std::stable_sort(order.begin(), order.end(), [](int32_t a, int32_t b) {
        return orderedIndex(a % kQM15UbecWidth, a / kQM15UbecWidth) <
               orderedIndex(b % kQM15UbecWidth, b / kQM15UbecWidth);
    });
    std::vector<uint16_t> rows(kCells);
    for (int32_t r = 0; r < kCells; ++r) {
        rows[order[r]] = static_cast<uint16_t>(r * 4080 / kCells);
    }
    return rows;
}

} // namespace

std::vector<uint8_t> QM15UbecMaskResource() {
    UbecMaskRes m;
    m.version = 2;
    m.mask_width = kQM15UbecWidth;
    m.mask_height = kQM15UbecHeight;
    m.values = UbecValuesFromMask(maskRows(), kQM15UbecWidth, kQM15UbecHeight, 4, 2);
    return WriteUbecMask(m);
}

std::vector<uint8_t> QM15UbecOffsetResource() {
    UbecOffsetRes o;
    // 5 and 3 share no factor with 8, so no two slots share an x or a y start: slot 3 gets 7 and
    // 1.
    for (uint8_t i = 0; i < 8; ++i) {
        // x: (5 i mod 8) eighths of the width; y: (3 i mod 8) eighths of the height.
        o.entries.push_back(
            {static_cast<uint8_t>(5 * i % 8), 8, 0, static_cast<uint8_t>(3 * i % 8), 8, 0});
    }
    return WriteUbecOffsets(o);
}

std::vector<uint8_t> QM15UbecExtraResource() {
    UbecExtraRes e;
    // The counts add up to the 3 in the 8 + 3 words per block below; change both together.
    e.counts = {0, 1, 0, 1, 0, 1, 0, 0};
    const std::vector<uint16_t> values =
        UbecValuesFromMask(maskRows(), kQM15UbecWidth, kQM15UbecHeight, 4, 2);
    for (size_t b = 0; b < values.size() / 8; ++b) {
        uint32_t perm = 0;
        for (size_t s = 0; s < 8; ++s) {
            // A rank gets three bits, so it must stay below 8; ranks 0 to 7 in order pack to
            // 0xFAC688.
            perm |= uint32_t{static_cast<uint32_t>(values[8 * b + s] >> 12)} << (3 * s);
        }
        e.words.insert(e.words.end(), 8 + 3, perm);
    }
    return WriteUbecExtra(e);
}

std::vector<PackFile> QM15UbecFiles() {
    std::vector<PackFile> files;
    // Built once and copied per folder, so both folders hold identical bytes.
    const std::pair<int32_t, std::vector<uint8_t>> resources[] = {
        {kQM15UbecMask, QM15UbecMaskResource()},
        {kQM15UbecOffsets, QM15UbecOffsetResource()},
        {kQM15UbecExtra, QM15UbecExtraResource()},
    };
    for (const char* folder : {"PK", "MK"}) {
        for (const auto& [number, bytes] : resources) {
            char name[32];
            std::snprintf(name, sizeof name, "HT/%s/Ruf%03d.bin", folder, static_cast<int>(number));
            files.push_back({name, bytes});
        }
    }
    return files;
}

} // namespace hl::res
