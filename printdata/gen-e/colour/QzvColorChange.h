// Colour change of the generation-E colour path: each band of one or two input lines (gray or RGB
// bytes) becomes 8-bit ink amounts per output position in the ink buffers, with the horizontal
// conversion of the print mode applied on the way (copy, widen by 2, 3, 4, 8, 16, 4/3 or 8/3, or
// halve). Every 2 x 2 cell of output positions is either per-pixel (four amounts, edge bit set)
// or flat (one amount in bits 7-0, edge bit clear); grid nodes are picked, not interpolated, by a
// dithered offset on the cell's grid position.
#pragma once

#include "gen-e/library/QzvColours.h"
#include "gen-e/library/QzvInk.h"
#include "gen-e/library/QzvLut3d.h"
#include "gen-e/library/QzvMemory.h"
#include "gen-e/library/QzvRecords.h"

#include "engine-b/EngineTypes.h"

#include <cstdint>

namespace hl::genE {

// Horizontal conversion codes (HT_INFO word 7): output columns per input pixel.
inline constexpr int32_t kHConvCopy = 0;           // 1
inline constexpr int32_t kHConvTwice = 1;          // 2
inline constexpr int32_t kHConvThrice = 2;         // 3
inline constexpr int32_t kHConvFour = 3;           // 4
inline constexpr int32_t kHConvEight = 7;          // 8
inline constexpr int32_t kHConvSixteen = 15;       // 16
inline constexpr int32_t kHConvFourThirds = 1027;  // 4 per 3
inline constexpr int32_t kHConvEightThirds = 2051; // 8 per 3
inline constexpr int32_t kHConvHalve = -1;         // 1 per 2

// The conversion record. Both patterns are rows of 4-bit nibbles, one per output cell, consumed
// from the least significant end: a read nibble of 1 fills both columns of the cell from one
// input pixel, 2 from two; a step nibble is the input advance after the cell (pixels). Both
// reload from the record when the read pattern runs out.
struct H_CONV_STRUCT_TAG {
    int32_t code;
    uint32_t read_pattern;
    uint32_t step_pattern;
    int32_t period; // cells per repeat; not read by the kernels
};
static_assert(sizeof(H_CONV_STRUCT_TAG) == 16);

// Stores the code in every case; 0, or kQzvUnsupported for a code outside the nine.
int32_t QZVSetHConvInfo(H_CONV_STRUCT_TAG* conv, int32_t code);
// The width a band of the code must be a multiple of (4 for 1027, 8 for 2051, code + 1 for the
// other positive codes and 0); 1 for halving (no condition) and for unknown codes.
int32_t qzv_hconv_width_unit(int32_t code);

// Line kernel: converts the cells from `start` up to, not including, `end` (both even), reading
// and advancing cursors 0 and 1 and the random state behind `state`.
using QzvLineKernel = void (*)(INK_INFO* ink, uint32_t* state, const uint8_t** cursors,
                               const H_CONV_STRUCT_TAG* conv, const HT_LUT_STRUCT_TAG* lut,
                               int32_t start, int32_t end);
// One-pixel function: one cell word per ink for one output column; returns the input bytes
// consumed on each line and does not move the cursors.
using QzvOnePixel = int32_t (*)(uint32_t* out, const uint8_t* const* cursors, int32_t code,
                                int32_t ink_count, const HT_LUT_STRUCT_TAG* lut, uint32_t state);

struct COLOR_CHANGE_FUNC_STRUCT_TAG {
    QzvOnePixel one_pixel;
    QzvLineKernel line;
};

// Clear-ink on/off record.
struct CLEAR_INK_INFO {
    int32_t mode;      // 0 one LUT, 1 two LUTs
    int32_t value1;    // clear-ink value of LUT 1
    int32_t value2;    // clear-ink value of LUT 2 (0 with one LUT)
    int32_t clear_ink; // output index of the clear ink, -1 when the output has none
};
static_assert(sizeof(CLEAR_INK_INFO) == 16);

// A tag byte of the per-pixel LUT tag line that marks a pixel of LUT 1.
inline constexpr uint8_t kClearInkLut1Tag = 85;

// The colour-change record of a job, one block of the job's memory manager.
struct COLOR_CHANGE_STRUCT {
    COLOR_CHANGE_FUNC_STRUCT_TAG func;
    H_CONV_STRUCT_TAG conv;
    HT_LUT_STRUCT_TAG lut;
    CLEAR_INK_INFO* clear;
};

// One 2 x 2 cell of input values for change_cmyk: three channel groups of four pixels (line 0
// left, line 0 right, line 1 left, line 1 right); gray input uses the first group only.
struct RGB2X2_STRUCT_TAG {
    uint32_t c[3][4];
};

// The colour change of a job. kQzvBadArgument for a null HT_INFO, first LUT, colour set, code
// list or manager, an ink count above 10, or no kernel for the ink count (0, 2, 3 or 9 with gray
// or RGB input, or an ink-direct stage that is not there); kQzvUnsupported for an input kind
// outside 0-3, 6-12 or a conversion code outside the nine; the codes of the allocator,
// QZVSetLut3d and QZVInitClearOnOff. Null error pointer: null.
COLOR_CHANGE_STRUCT* QZVInitCmyk(const pd::HT_INFO* ht, const LutInfo* lut1, const LutInfo* lut2,
                                 const QzvColorInfo* colours, int32_t clear_mode, int32_t ink_count,
                                 const LutColorCode* codes, MemManageBlock* manager,
                                 int32_t* error);

// Converts one band: `lines` holds lines 0 and 1 of the band and lines 0 and 1 of the LUT tag
// plane; `width` output positions from `offset` (0-3); `line_count` 1 (line 0 serves as line 1)
// or 2. 0; kQzvBadArgument for a missing record, function or generator; kQzvBadBand for a
// width that is no whole number of input steps, a missing line, a line count other than 1 or 2,
// an offset outside 0-3 (odd only with codes 0 and 2) or positions past the ink buffers; the
// first store error; the clear-ink step's result.
int32_t QZVChangeCmyk(INK_INFO* ink, const COLOR_CHANGE_STRUCT* cc, const uint8_t* const* lines,
                      MPS_RAND_STRUCT* rand, int32_t width, int32_t offset, int32_t line_count);

// Converts and stores one output column at `position` (with code 2 also the next two when they
// lie inside the band) and advances both cursors. 0 or the store's code.
int32_t get_cmyk_1pix(INK_INFO* ink, const COLOR_CHANGE_FUNC_STRUCT_TAG* func, uint32_t state,
                      const uint8_t** cursors, const H_CONV_STRUCT_TAG* conv,
                      const HT_LUT_STRUCT_TAG* lut, int32_t position, int32_t width,
                      int32_t offset);

// One cell pixel by pixel with the offset (state >> 24) & 0xfe: ink k's word takes the four
// pixels' amounts from bit 31 down. Writes nothing for ink counts without a grid layout.
void change_cmyk(uint32_t* out, const RGB2X2_STRUCT_TAG* cell, const HT_LUT_STRUCT_TAG* lut,
                 uint32_t state, int32_t ink_count);

int32_t qzv_rgb2_cmyk_1pix_expand(uint32_t* out, const uint8_t* const* cursors, int32_t code,
                                  int32_t ink_count, const HT_LUT_STRUCT_TAG* lut, uint32_t state);
int32_t qzv_rgb2_cmyk_1pix_reduce_by_rgb(uint32_t* out, const uint8_t* const* cursors, int32_t code,
                                         int32_t ink_count, const HT_LUT_STRUCT_TAG* lut,
                                         uint32_t state);
int32_t qzv_rgb2_cmyk_1pix_reduce_by_cmyk(uint32_t* out, const uint8_t* const* cursors,
                                          int32_t code, int32_t ink_count,
                                          const HT_LUT_STRUCT_TAG* lut, uint32_t state);

// The line kernel family: variant pre_twice (offsets n and n + 128 on neighbouring cells, flat
// cells looked up twice) or pre_post (one offset a cell, one look-up); treatment expand (copy and
// widen by the patterns), reduce (halve after merging input pairs) or reduce_by_cmyk (halve after
// looking up each pixel); ink count 1, 4, 5, 6, 7, 8 or 10.
#define HL_QZV_KERNEL_DECL(name)                                                                   \
    void name(INK_INFO* ink, uint32_t* state, const uint8_t** cursors,                             \
              const H_CONV_STRUCT_TAG* conv, const HT_LUT_STRUCT_TAG* lut, int32_t start,          \
              int32_t end);
#define HL_QZV_KERNEL_ROW(variant, treatment)                                                      \
    HL_QZV_KERNEL_DECL(qzv_rgb2_cmyk_##variant##_c1_##treatment)                                   \
    HL_QZV_KERNEL_DECL(qzv_rgb2_cmyk_##variant##_c4_##treatment)                                   \
    HL_QZV_KERNEL_DECL(qzv_rgb2_cmyk_##variant##_c5_##treatment)                                   \
    HL_QZV_KERNEL_DECL(qzv_rgb2_cmyk_##variant##_c6_##treatment)                                   \
    HL_QZV_KERNEL_DECL(qzv_rgb2_cmyk_##variant##_c7_##treatment)                                   \
    HL_QZV_KERNEL_DECL(qzv_rgb2_cmyk_##variant##_c8_##treatment)                                   \
    HL_QZV_KERNEL_DECL(qzv_rgb2_cmyk_##variant##_c10_##treatment)
HL_QZV_KERNEL_ROW(pre_twice, expand)
HL_QZV_KERNEL_ROW(pre_twice, reduce)
HL_QZV_KERNEL_ROW(pre_twice, reduce_by_cmyk)
HL_QZV_KERNEL_ROW(pre_post, expand)
HL_QZV_KERNEL_ROW(pre_post, reduce)
HL_QZV_KERNEL_ROW(pre_post, reduce_by_cmyk)
#undef HL_QZV_KERNEL_ROW
#undef HL_QZV_KERNEL_DECL

// The stages of ink-direct input (input kinds that carry ink amounts): a one-pixel function and
// the line kernels for codes other than -1 and for -1. Null where not available, which makes the
// selector refuse ink-direct input.
struct QzvInkDirectStages {
    QzvOnePixel one_pixel;
    QzvLineKernel expand;
    QzvLineKernel reduce;
};
extern const QzvInkDirectStages kQzvInkDirectStages;

// Needs the first LUT, the manager and, in mode 1, the second LUT (else kQzvBadArgument); stores
// the mode, both clear-ink values and the index. Null error pointer: null.
CLEAR_INK_INFO* QZVInitClearOnOff(int32_t mode, const LutInfo* lut1, const LutInfo* lut2,
                                  int32_t clear_ink, MemManageBlock* manager, int32_t* error);
// Switches the clear ink of a band on or off: the clear ink's word of each pair of positions
// from `start` is zeroed where its LUT's value asks for it. kQzvBadArgument for a null argument;
// kQzvBadBand in mode 1 when the tag line (lines[2]) is missing.
int32_t QZVClearOnOff(INK_INFO* ink, const CLEAR_INK_INFO* clear, const uint8_t* const* lines,
                      int32_t count, int32_t start, const H_CONV_STRUCT_TAG* conv);

} // namespace hl::genE
