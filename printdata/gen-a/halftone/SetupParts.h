// Pieces of the colour engine's set-up that its creation, its resource steps and its page
// re-shaping share (not for the engine's callers).
#pragma once

#include "gen-a/halftone/ColorHalftone.h"

#include <cstdint>

namespace hl::genA {

// The LUT-id row's ubec values in LUT_STRUCT::ubec_ids: the dither-matrix resource, the extra
// table (not read), the dither-offset resource and the separation flag.
inline constexpr int32_t kUbecDither = 0;
inline constexpr int32_t kUbecVinfo = 2;
inline constexpr int32_t kUbecTmp = 3;

// The error rows (ED_COL_N rows with COLOR_ED_SIDE_MARGIN each side; plane p's rows 2p and
// 2p + 1) and the ink buffer (edge flags, then ten per-plane lines of ink-cell words) for lines
// of `width` pixels, replacing any buffers of an earlier width. kStatusBadArgument for a width
// outside 1..2^24; the allocation's code.
int32_t set_band_buffers(HT_STRUCT_tag* ht, int32_t width);

// The 64 x 64 x 64 rebuilt points of a LUT (`inks` bytes each, one after the other from `lut`)
// packed in place into whole words, the first byte most significant: 1 ink one word (the byte
// in bits 31..24), 4 one, 8 two, 10 three (the third holding bytes 8 and 9 in bits 31..24 and
// 15..8). `lut` holds 3 words a point. kStatusBadArgument for another ink count.
int32_t pack_lut_points(uint32_t* lut, int32_t inks);

// Whether vertical borders can be walked: zone bounds B1..B5 never falling, and the blend
// bounds of each blend zone a line can fall in (B1 < B2: A1 < A2; B3 < B4: A3 < A4) rising.
bool v_border_fits(const V_BORDER_INFO_STRUCT_tag& border);

} // namespace hl::genA
