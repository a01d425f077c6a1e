// The colour halftone kernels of the generation-B engine: one band (one or two rows) of RGB or
// direct ink input to packed 1-bit or 2-bit dots per ink plane. The twelve tops differ only in
// bits per dot (ked2: 1, ked4: 2), dot mode (which error diffusion the planes 0 and 1, or 4 to 6,
// use when the engine's method is error diffusion) and ink count.
//
// Each top reads the band geometry that Refine_Halftone stored in the state and returns 0, or
// kStatusBadArgument for a row at or beyond the last vertical zone limit, or kStatusBadResource
// when the band's columns lie outside the line areas, the input stage refuses the band (direct
// ink input not starting at column 0 or starting inside a cell, a 2:1 band on one bit per dot).
// Nothing is written to the output rows unless 0 is returned.
#pragma once

#include "engine-b/halftone/ColorHalftone.h"

#include <cstdint>

namespace hl::genB {

namespace kern {
struct BandJobs;
}

int32_t ked2i6d_D_MODE1x1_COLOR_4(COLOR_HT_STRUCT_tag* state);
int32_t ked2i6d_D_MODE1x1_COLOR_8(COLOR_HT_STRUCT_tag* state);
int32_t ked2i6d_D_MODE2x1_COLOR_4(COLOR_HT_STRUCT_tag* state);
int32_t ked2i6d_D_MODE2x1_COLOR_8(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE1x1_COLOR_4(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE1x1_COLOR_8(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE1x2_COLOR_4(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE1x2_COLOR_8(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE2x1_COLOR_4(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE2x1_COLOR_8(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE4x1_COLOR_4(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE4x1_COLOR_8(COLOR_HT_STRUCT_tag* state);

// The split form of each top (`<name>_split`): the ordered step of the band (every random number
// its planes will draw included, the state's generator left where the whole top leaves it) into
// `band`, whose plane jobs then run apart (BandPlanes.h). Same results as the top.
int32_t ked2i6d_D_MODE1x1_COLOR_4_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band);
int32_t ked2i6d_D_MODE1x1_COLOR_8_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band);
int32_t ked2i6d_D_MODE2x1_COLOR_4_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band);
int32_t ked2i6d_D_MODE2x1_COLOR_8_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band);
int32_t ked4i6d_D_MODE1x1_COLOR_4_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band);
int32_t ked4i6d_D_MODE1x1_COLOR_8_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band);
int32_t ked4i6d_D_MODE1x2_COLOR_4_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band);
int32_t ked4i6d_D_MODE1x2_COLOR_8_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band);
int32_t ked4i6d_D_MODE2x1_COLOR_4_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band);
int32_t ked4i6d_D_MODE2x1_COLOR_8_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band);
int32_t ked4i6d_D_MODE4x1_COLOR_4_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band);
int32_t ked4i6d_D_MODE4x1_COLOR_8_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band);

} // namespace hl::genB

// The initialiser of a table of split forms by [bits per dot - 1][dot mode 1x1, 1x2, 2x1, 4x1]
// [inks 4, 8], over the twelve modules of these names in namespace `ns` (this engine's, or a
// generation's own modules under the same names); null for dot modes 1x2 and 4x1 with one bit
// per dot, which have no module.
#define HL_SPLIT_KERNEL_TABLE(ns)                                                                  \
    {{{ns::ked2i6d_D_MODE1x1_COLOR_4_split, ns::ked2i6d_D_MODE1x1_COLOR_8_split},                 \
      {nullptr, nullptr},                                                                          \
      {ns::ked2i6d_D_MODE2x1_COLOR_4_split, ns::ked2i6d_D_MODE2x1_COLOR_8_split},                  \
      {nullptr, nullptr}},                                                                         \
     {{ns::ked4i6d_D_MODE1x1_COLOR_4_split, ns::ked4i6d_D_MODE1x1_COLOR_8_split},                  \
      {ns::ked4i6d_D_MODE1x2_COLOR_4_split, ns::ked4i6d_D_MODE1x2_COLOR_8_split},                  \
      {ns::ked4i6d_D_MODE2x1_COLOR_4_split, ns::ked4i6d_D_MODE2x1_COLOR_8_split},                  \
      {ns::ked4i6d_D_MODE4x1_COLOR_4_split, ns::ked4i6d_D_MODE4x1_COLOR_8_split}}}
