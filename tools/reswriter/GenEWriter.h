// Writers of the generation-E halftone resources (layouts in
// printdata/gen-e/library/QzvDitherLayout.h): the dither matrix, the UBEC matrix, the switch and
// the offsets. Fields left at -1 are computed from the values, so what is written is
// self-consistent; a test that needs a malformed resource sets them or patches the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hl::res {

struct GenEDitherRes {
    int32_t version = 2; // 2 or 3
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 12;   // value width, 1..32
    int32_t shift = 0;
    bool horizontal = false;
    bool offset_tables = false;        // version 2
    std::array<uint16_t, 2> pairs[8]{}; // version 2 tables: each table takes its first pairs
    std::vector<uint32_t> values;      // row by row
};
std::vector<uint8_t> WriteGenEDither(const GenEDitherRes& d);

struct GenEUbecRes {
    int32_t version = 2; // 1 or 2
    int32_t block_width = 4;
    int32_t block_height = 2;
    int32_t width = 0;
    int32_t height = 0;
    int32_t full_scale = 4080;
    int32_t shift_h = 0;
    int32_t shift_v = 0;
    int32_t block_count = -1;     // -1: width x height / block cells
    std::vector<uint16_t> values; // block by block: low 12 bits thresholds, high 4 bits ranks
};
std::vector<uint8_t> WriteGenEUbec(const GenEUbecRes& u);

// Entries in resource order (the ink order of the readers applies).
std::vector<uint8_t> WriteGenESwitch(const std::vector<uint16_t>& numbers);
std::vector<uint8_t> WriteGenEOffsets(const std::vector<std::array<uint8_t, 6>>& entries);

} // namespace hl::res
