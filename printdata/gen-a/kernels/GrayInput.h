// The gray input of generation A's one-plane kernel modules: one 8-bit gray channel becomes the
// black plane's ink-cell words and edge bits (`mono_to_k`, `mono_to_k_pre_twice`), and the
// thresholds of a gray band's odd-start cell (`mono_to_smb_2x2`). Every gray module of every dot
// mode and depth calls these three.
//
// A gray level reaches the black ink through the first colour LUT's gray diagonal: the level's
// grid position plus a random pre-noise (an even value 0..254, in 1/256 of a grid step) picks
// grid point g, whose entry g x 4161 holds the black level in its top byte. The noise stands in
// for interpolation: the nearer the level lies to the upper point, the more often it is taken.
#pragma once

#include "gen-a/kernels/ColorHtState.h"

#include <cstdint>

namespace hl::genA {

// The band's gray columns from x0 to the run's end (`run_x` + `run_pixels`) into entry 3 of
// `ink_line` (one word per column pair, from the buffer's start) and `edge_flags` (one bit per
// pair, 32 a word, a partly filled last word stored too). `in` holds the four input pointers
// (gray lines 0 and 1, then the selector lines, which gray input does not read); the first two
// are advanced past what is read. `step_index` is the first position in the horizontal
// conversion's step row. One draw of the state's generator; 0, or 1 (nothing written) for the
// conversion mode -1, which reduces pixel pairs and has no gray form.
//
// A pair is an edge pair when its values differ by more than EDGE_CHECK_R (25) between P00 and
// P11, P01 and P00, or P01 and P10 (one value per line: between the two lines); its word packs
// the four levels P00 << 24 | P01 << 16 | P10 << 8 | P11. A flat pair's word is the level of its
// mean, averaged with the previous flat pair's (plus the pair's random bit, halved) unless the
// pair follows an edge pair or its P00 moved by more than EDGE_CHECK_W (8): the first flat pair
// of a call is never averaged.
int32_t mono_to_k(COLOR_HT_STRUCT_tag* st, int32_t step_index, int32_t x0, const uint8_t** in);

// As `mono_to_k`, with the noise of a pair whose x has bit 1 set taken from the pair before,
// moved by half the range (n + 128 up to 127, else n - 128), and a flat pair given the mean of
// the two grid points around its level when they differ.
int32_t mono_to_k_pre_twice(COLOR_HT_STRUCT_tag* st, int32_t step_index, int32_t x0,
                            const uint8_t** in);

// The odd-start cell's thresholds of a gray band, into `cell` (the black plane's slot of
// `smb_cell`): row 0 both columns from the first gray byte of line 0, row 1 from that of line 1,
// each level under `noise`, always the normal table of slot 0, whatever the band's areas and
// vertical zone. Reads no other state and moves no pointer.
void mono_to_smb_2x2(const COLOR_HT_STRUCT_tag* st, const uint8_t* const* in, int32_t noise,
                     SMB_STRUCT_tag (*cell)[2]);

} // namespace hl::genA
