// Writers of the three UBEC resources (layouts in printdata/ubec/UbecLayout.h): the dither mask
// (versions 1 and 2), the dither offsets and the extra table. Sizes and counts left at -1 are
// computed from the vectors, so what is written is self-consistent; a test that needs a malformed
// resource sets them, or patches the written bytes at the layout's offsets.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hl::res {

struct UbecMaskRes {
    int32_t version = 1; // 1 or 2
    int32_t block_width = 4;
    int32_t block_height = 2;
    int32_t mask_width = 0;
    int32_t mask_height = 0;
    int32_t block_cells = -1;     // -1: block_width x block_height
    int32_t block_count = -1;     // -1: values / block cells
    int32_t mask_max = 4080;      // version 2
    int32_t shift_x = 0;          // version 2
    int32_t shift_y = 0;          // version 2
    int32_t option = 0;           // version 2
    int32_t header_size = 64;     // version 2: where the values start
    int32_t total = -1;           // -1: the written size
    std::vector<uint16_t> values; // block by block: low 12 bits thresholds, high 4 bits ranks
};
std::vector<uint8_t> WriteUbecMask(const UbecMaskRes& m);

// The values of one block: its thresholds in ascending order in the low 12 bits and, in the high
// four bits of value s, the rank of cell s (cells row by row).
std::vector<uint16_t> UbecBlockValues(const std::vector<uint16_t>& ascending,
                                      const std::vector<uint8_t>& rankOfCell);
// The block-by-block values of a row-major threshold mask (each value 0..4095): every block's
// thresholds sorted, each cell ranked by its threshold (ties by cell number).
std::vector<uint16_t> UbecValuesFromMask(const std::vector<uint16_t>& rows, int32_t width,
                                         int32_t height, int32_t block_width, int32_t block_height);

struct UbecOffsetRes {
    int32_t version = 1;
    int32_t data_offset = 20;
    int32_t count = -1; // -1: entries
    int32_t total = -1;
    // Per ink slot: x numerator, x denominator, x addend, y numerator, y denominator, y addend.
    std::vector<std::array<uint8_t, 6>> entries;
};
std::vector<uint8_t> WriteUbecOffsets(const UbecOffsetRes& o);

struct UbecExtraRes {
    int32_t version = 1;
    int32_t data_offset = 84;
    int32_t rank_bits = 3;
    std::vector<uint8_t> counts; // extra thresholds per rank, one per cell of a block
    int32_t sum = -1;            // -1: the sum of counts
    int32_t total = -1;
    std::vector<uint32_t> words; // block_count rows of (cells + sum) permutation words, 24 bits
};
std::vector<uint8_t> WriteUbecExtra(const UbecExtraRes& e);

} // namespace hl::res
