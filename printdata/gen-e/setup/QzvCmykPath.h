// The CMYK-input colour path: input pixels of four bytes (one per axis of a four-dimensional
// colour table) through a table resampled onto 32 x 32 x 32 x 32 nodes into the ink buffers.
// The kernels pick nodes at staggered random offsets instead of interpolating; the one
// four-dimensional interpolation runs once per node when the table is built.
#pragma once

#include "gen-e/colour/QzvColorChange.h"
#include "gen-e/library/QzvLut3d.h"
#include "gen-e/library/QzvMemory.h"
#include "gen-e/library/QzvRecords.h"

#include <cstdint>

namespace hl::genE {

inline constexpr int32_t kCmykGrid = 32;
// The 32 levels of the resampled table's axes.
extern const int32_t CMYK_GRID_32[kCmykGrid];

// One input level's cell of the source table: lower node index, distance into the cell, the
// upper and lower node offsets of axes 0, 1 and 2 (premultiplied by g^3, g^2 and g) and the
// cell's width.
struct GRID_POS_4D_STRUCT {
    int32_t lower;
    int32_t distance;
    int32_t upper3, lower3;
    int32_t upper2, lower2;
    int32_t upper1, lower1;
    int32_t width;
};

// Builds the 32^4 table of `lut` (dimension 4; its first axis's grid serves all four) into
// `table`. 0; kQzvBadArgument for a null argument, a grid size other than 32, a double-gamma pair
// whose first value is below the second, an inverse search past 8160 or a failed grid table;
// kQzvChannelMismatch when the channels do not fit the ink count (7 inks take 8 channels);
// memory codes. Channel counts without a node layout (2, 3, 9) leave the table zero.
int32_t QZVSetLut4d(HT_LUT_STRUCT_TAG* table, const LutInfo* lut, int32_t ink_count,
                    const LutColorCode* codes, int32_t grid, MemManageBlock* manager);

// One value per source channel at levels a, b, c, d (levels above 255 overshoot).
void interp4d(uint8_t* values, const int32_t levels[4], const GRID_POS_4D_STRUCT* cells,
              const LutInfo* lut, const uint32_t* decode, const uint32_t* inverse);

// The twelve kernels: (ink buffers, random word, row cursors, conversion patterns, table,
// first column, end column).
#define HL_QZV_CMYK_KERNEL_DECL(name)                                                              \
    void name(INK_INFO* ink, uint32_t* state, const uint8_t** cursors,                             \
              const H_CONV_STRUCT_TAG* conv, const HT_LUT_STRUCT_TAG* lut, int32_t start,          \
              int32_t end);
#define HL_QZV_CMYK_KERNEL_PAIR(inks)                                                              \
    HL_QZV_CMYK_KERNEL_DECL(qzv_cmyk2_cmyk_pre_quad_c##inks##_expand)                              \
    HL_QZV_CMYK_KERNEL_DECL(qzv_cmyk2_cmyk_pre_quad_c##inks##_reduce)
HL_QZV_CMYK_KERNEL_PAIR(4)
HL_QZV_CMYK_KERNEL_PAIR(5)
HL_QZV_CMYK_KERNEL_PAIR(6)
HL_QZV_CMYK_KERNEL_PAIR(7)
HL_QZV_CMYK_KERNEL_PAIR(8)
HL_QZV_CMYK_KERNEL_PAIR(10)
#undef HL_QZV_CMYK_KERNEL_PAIR
#undef HL_QZV_CMYK_KERNEL_DECL

// One cell as an edge cell: code 0 or 2 one pixel per row (returns 4), code -1 two pixels
// averaged (returns 8), another code reads nothing and writes words of no ink (returns 0). Ink
// counts without a member write nothing.
int32_t qzv_cmyk2_cmyk_1pix(uint32_t* out, const uint8_t* const* cursors, int32_t code,
                            int32_t ink_count, const HT_LUT_STRUCT_TAG* lut, uint32_t state);

} // namespace hl::genE
