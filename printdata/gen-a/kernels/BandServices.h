// The per-band services every generation-A colour kernel module calls before it halftones: the
// start value of its random reservoirs, each plane's dither-mask index and its advance, the
// band's output plane pointers, the input-step rows of the horizontal conversion modes and the
// input stage of ink-direct input.
#pragma once

#include "gen-a/kernels/ColorHtState.h"

#include <cstdint>

namespace hl::genA {

// A word from the state's generator moved on (word x 17 - 1) until it is at least 2^24.
uint32_t init_rand_num(MPS_RAND_STRUCT_tag* rand);
// The same for a word drawn elsewhere (0 gives 0xFFFFFFFF).
uint32_t lift_rand_num(uint32_t word);

// The mask index of a plane whose start offset is `off` for a band starting at column x0 of
// line y0, on a `w` x `h` mask.
int32_t get_offset(int32_t x0, int32_t y0, int32_t w, int32_t h, HV_STRUCT_tag off);
// Every plane's index for the band at (x0, y0), less 4 (each cell advances before use).
DITHER_MASK_OFFSEST_STRUCT_tag init_dither_mask_offset(DITHER_MASK_PROPERTY_STRUCT_tag prop,
                                                       int32_t x0, int32_t y0);
// Every index moves on by one 2x2 block: (index + 4) AND wrap.
void set_offset(DITHER_MASK_OFFSEST_STRUCT_tag* offsets, int32_t wrap);

// Entry (p, l) = lines[l] + p x plane_bytes for the planes of `layout` (4, 6, 7, 8, 10: planes
// 0 .. layout - 1; 1: plane 3 only, at lines[l] itself, the one plane of a gray module); with one
// line the line-1 entries repeat line 0; any other layout leaves every entry null.
DBUFF_STRUCT_tag init_dbuff_struct(uint8_t* const* lines, uint32_t plane_bytes, int32_t line_num,
                                   int32_t layout);

// Row `mode` + 1 of the input-step table (input pixels moved after each output pixel pair, a
// negative entry ends the cycle) for modes -1 to 15; other modes get an empty row.
void get_input_step(int32_t mode, int32_t* row9);
// Whether `mode` has a row of steps (0, 1, 2, 3, 7, 15).
bool has_input_step(int32_t mode);

// Bytes per input pixel of an ink-direct input type (4, 6, 8, 9, 10), else 0.
int32_t ink_direct_bytes(int32_t input_type);

// The ink-cell words of every plane the input type feeds, for the whole band, from the first two
// input lines; every cell of the band becomes an edge cell. 768 (nothing written) when the band
// does not start at column 0, has an odd pixel count, the type is not ink-direct, or the
// horizontal conversion mode has no step row (so the input would move backwards).
int32_t input_ink_direct(COLOR_HT_STRUCT_tag* st);

} // namespace hl::genA
