// The line stages of ink-direct input (a pixel holds one byte per ink, no LUT): each cell of two
// output columns on two lines becomes one per-pixel word per ink (edge bit set), either copied
// along the conversion patterns or halved from four input pixels.
#pragma once

#include "gen-e/colour/QzvColorChange.h"

#include <cstdint>

namespace hl::genE {

// Cells from `start` to `end` (steps of 2): one input pixel doubled when the read nibble is 1,
// else two; the cursors advance by the step nibble in pixels; both patterns reload when the read
// pattern runs out. `state` and `lut` are not read.
void qzv_ink_direct_cmyk_expand(INK_INFO* ink, uint32_t* state, const uint8_t** cursors,
                                const H_CONV_STRUCT_TAG* conv, const HT_LUT_STRUCT_TAG* lut,
                                int32_t start, int32_t end);
// Cells from `start` to `end`: four input pixels per line, each output pixel the truncated
// average of two neighbours; the cursors advance four pixels a cell.
void qzv_ink_direct_cmyk_reduce(INK_INFO* ink, uint32_t* state, const uint8_t** cursors,
                                const H_CONV_STRUCT_TAG* conv, const HT_LUT_STRUCT_TAG* lut,
                                int32_t start, int32_t end);
// get_direct_cmyk for one cell: the input bytes consumed per line (0 for another mode).
int32_t qzv_ink_direct_cmyk_1pix(uint32_t* out, const uint8_t* const* cursors, int32_t mode,
                                 int32_t ink_count, const HT_LUT_STRUCT_TAG* lut, uint32_t state);

} // namespace hl::genE
