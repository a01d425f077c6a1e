// Threshold matrices of the halftone kernels from the numbered resources: the dither matrix, the
// UBEC matrix (blocks whose thresholds come with their ranks), the switch (which matrix each ink
// uses) and the offsets (where each ink starts in its matrix). Every reader is bounded by the
// resource's length. The kind tags of the UBEC matrix and of the offsets are those of
// ubec/UbecLayout.h.
#pragma once

#include "gen-e/library/QzvMemory.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hl::genE {

inline constexpr int32_t kDitherMaxInks = 10;

inline constexpr std::array<uint8_t, 4> dither_rc_id{207, 249, 46, 71};
inline constexpr std::array<uint8_t, 4> switch_rc_id{252, 249, 46, 184};

struct HV_STRUCT_TAG {
    int32_t h;
    int32_t v;
    friend bool operator==(const HV_STRUCT_TAG&, const HV_STRUCT_TAG&) = default;
};

struct DITHER_MATRIX_INFO_STRUCT_TAG {
    uint32_t* thresholds;
    int32_t width;
    int32_t height;
    int32_t shift_h; // x moves by this for each whole matrix height passed in y
    int32_t shift_v; // y moves by this for each whole matrix width passed in x
    uint32_t* ranks; // UBEC kind in ThreshSortMode::Resource, else null
    int32_t blocks_across;
    int32_t blocks_down;
    int32_t block_width;
    int32_t block_height;
};

struct DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG {
    DITHER_MATRIX_INFO_STRUCT_TAG matrices[kDitherMaxInks];
    int32_t matrix_of_ink[kDitherMaxInks];
    int32_t matrix_count;
    HV_STRUCT_TAG offsets[kDitherMaxInks];
};

enum class ThreshSortMode : int32_t {
    // Pixel (x, y) at (y - y mod 2) x width + 2x + (y mod 2), then words 0 and 1 again.
    RowPair = 0,
    // Resource order; a UBEC matrix keeps its thresholds and ranks apart.
    Resource = 2,
};

// Null with the code: kQzvBadArgument for null managers, an ink count outside 1..10 or no
// matrix; the readers' codes; the managers' codes.
DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG* QZVSetDitherMatrix(int32_t number, int32_t ink_count,
                                                        ThreshSortMode mode, MemManageBlock* memory,
                                                        ResManageInfo* resources, int32_t* error);
// kQzvBadArgument for null arguments, kQzvBadOffsets for a wrong tag or too few entries.
int32_t QZVSetDitherOffsetRes(DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG* set, int32_t number,
                              int32_t ink_count, ResManageInfo* resources);
int32_t QZVDeleteDitherMatrix(DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG* set, MemManageBlock* memory);

// One matrix from a dither or UBEC resource; a dither matrix with offset tables also sets the
// offsets of every ink. kQzvBadDither, kQzvBadUbec, memory codes.
int32_t read_matrix_resource(DITHER_MATRIX_INFO_STRUCT_TAG* matrix, HV_STRUCT_TAG* offsets,
                             int32_t ink_count, ThreshSortMode mode, MemManageBlock* memory,
                             const uint8_t* bytes, size_t length);
// One matrix resource number per ink, from a switch resource or `number` for every ink.
int32_t get_all_dt_res_no(int32_t* numbers, const uint8_t* bytes, size_t length,
                          int32_t ink_count, int32_t number);
int32_t read_dt_switch(int32_t* numbers, int32_t ink_count, const uint8_t* bytes, size_t length);
bool is_switch_resource(const uint8_t* bytes, size_t length);
// Non-zero when the tag or the entry count is wrong or the entries pass the end.
int32_t check_offset_res_header(const uint8_t* bytes, size_t length, int32_t ink_count);
// Offset = add + numerator x size / denominator (the quotient only for a non-zero denominator).
HV_STRUCT_TAG calc_offset(const uint8_t* entry, int32_t width, int32_t height);
// The ink whose entry is at position i: i itself below 4 inks, else 3, 0, 1, 2, 4, 5, ...
int32_t dither_entry_ink(int32_t entry, int32_t ink_count);

} // namespace hl::genE
