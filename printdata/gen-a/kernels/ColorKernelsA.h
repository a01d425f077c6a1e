// The colour halftone kernel modules of generation A and their dispatch table.
//
// A module halftones one band (one or two lines; the run of `run_pixels` pixels from `run_x`)
// that the band entry has stored in the working state, into one packed plane per ink: two-level
// modules (ked2) one bit per dot, four-level modules (ked4) two bits per dot (1 small, 2 medium,
// 3 big). It returns 0, or
// - 512: the band's line lies at or beyond the last vertical zone; the output line of a plane is
//   shorter than the run needs, or `start_bit` lies outside the first output byte; a plane
//   algorithm the module does not have;
// - 1: a one-plane module's gray input under the horizontal conversion mode -1, which has no
//   gray form (the gray converters of GrayInput.h);
// - 768: the run does not fit the line's areas; an odd start with ink-direct input (its start
//   cell would read ink bytes as RGB); a two-level module's separation meets two-column input
//   state -1; the ink-direct stage refuses the band (not starting at column 0, an odd pixel
//   count, a horizontal conversion mode without a step row).
// One random word is drawn on every call before any check; nothing is written to the output
// lines unless 0 is returned.
//
// With the state's `split` set, a module of this table does the band's ordered step only: the
// checks, the start cell, the conversion into cells of the band's own and the one random word
// of each diffused plane, in plane order; it leaves the planes in `split` (the diffused planes
// first, as the jobs that carry error rows), which then run on any thread with the dots and
// error rows of the call that runs them itself.
#pragma once

#include "gen-a/kernels/ColorHtState.h"

#include <cstdint>

namespace hl::genA {

using ColorKernel = int32_t (*)(COLOR_HT_STRUCT_tag*);

int32_t ked2i6d_D_MODE1x1_COLOR_1(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE1x1_COLOR_1(COLOR_HT_STRUCT_tag* st);
int32_t ked2i6d_D_MODE1x1_COLOR_4(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE1x1_COLOR_4(COLOR_HT_STRUCT_tag* st);
int32_t ked2i6d_D_MODE1x1_COLOR_8(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE1x1_COLOR_8(COLOR_HT_STRUCT_tag* st);
int32_t ked2i6d_D_MODE1x1_COLOR_10(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE1x1_COLOR_10(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE1x2_COLOR_10(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE1x2_COLOR_8(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE1x2_COLOR_4(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE2x1_COLOR_4(COLOR_HT_STRUCT_tag* st);
int32_t ked2i6d_D_MODE2x1_COLOR_8(COLOR_HT_STRUCT_tag* st);
int32_t ked2i6d_D_MODE2x1_COLOR_4(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE1x2_COLOR_1(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE2x1_COLOR_1(COLOR_HT_STRUCT_tag* st);
int32_t ked2i6d_D_MODE2x1_COLOR_1(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE2x1_COLOR_10(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE2x1_COLOR_8(COLOR_HT_STRUCT_tag* st);
int32_t ked2i6d_D_MODE2x1_COLOR_10(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE4x1_COLOR_10(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE4x1_COLOR_8(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE4x1_COLOR_4(COLOR_HT_STRUCT_tag* st);
int32_t ked4i6d_D_MODE4x1_COLOR_1(COLOR_HT_STRUCT_tag* st);

// The module for `bits` per dot (1, 2), `dot_mode` (COLOR_HT_MODE_tag) and `planes` (10, 8, 7,
// 6, 4, 1): one of 36 entries; the entries not built (see `color_kernel_built`) answer 512
// without touching the state. Null for a combination outside the table.
ColorKernel color_kernel_for(int32_t bits, int32_t dot_mode, int32_t planes);

// Whether the table's module for `bits`, `dot_mode` and `planes` halftones (false for the
// placeholders that answer 512 and for a combination outside the table).
bool color_kernel_built(int32_t bits, int32_t dot_mode, int32_t planes);

// The state's module (`output_bit_per_color`, `dot_mode`, `ink_num`) run on its band; 512 when
// the table has none.
int32_t run_color_kernel(COLOR_HT_STRUCT_tag* st);

// `set_real_ht_area`: the line's areas (`area`) clipped to the band from x to the run's end into
// the five records of `band`, each of even length but the one holding the run's end; 0, or 768
// when x lies in no area and is not the even line width, or the run's end lies in no area and
// is not 0. When x is at or past the run's end no record holds a column.
int32_t set_real_ht_area(const COLOR_HT_STRUCT_tag* st, int32_t x, AREA_STRUCT_tag* band);

} // namespace hl::genA
