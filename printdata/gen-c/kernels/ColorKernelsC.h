// The twelve colour band kernels of generation C. Each is generation B's kernel of the same name
// (engine-b/kernels/ColorKernels.h: same areas, tables, error-row upkeep, start cell, separation,
// rule tables and results) but for two things:
// - the random source: every draw (the call's pre-noise, the separation's noise seed when the
//   input is RGB, one word at the start of each error-diffused plane, also one for a plane sent
//   to the one-bit 1x1 error diffusion, which places no dot) is a word of the state's MPS
//   generator (`mps_rand`), and a plane's pool is refilled from an inline generator seeded by its
//   word (kern::MpsPool), never from the generator itself;
// - the planes that diffuse: with eight inks every plane whose ink table index T[p] (1, 2, 3, 0,
//   4, 5, 6, 7) has `ink_ht_type` 1, in the order 4, 5, 6, 0, 1, 2, 3, 7 with two bits per dot
//   and 4, 5, 6, 0, 1, 3, 7, 2 with one; with four inks planes 0 and 1 when the method is 1, in
//   the order 0, 1, 3, 2.
#pragma once

#include "engine-b/halftone/ColorHalftone.h"

#include <cstdint>

namespace hl::genB::kern {
struct BandJobs;
}

namespace hl::genC {

using genB::COLOR_HT_STRUCT_tag;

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

// The split form of each module (`<name>_split`, engine-b/halftone/BandPlanes.h): the band's
// ordered step, which draws every word of the call in the same order (pre-noise, the
// separation's noise seed, then one per error-diffused plane in the plane order, each handed to
// its plane), leaving the conversion of RGB input and the planes to run on any thread with the
// whole call's dots. The planes that diffuse come first in the band's jobs and carry error rows.
int32_t ked2i6d_D_MODE1x1_COLOR_4_split(COLOR_HT_STRUCT_tag* state, genB::kern::BandJobs& band);
int32_t ked2i6d_D_MODE1x1_COLOR_8_split(COLOR_HT_STRUCT_tag* state, genB::kern::BandJobs& band);
int32_t ked2i6d_D_MODE2x1_COLOR_4_split(COLOR_HT_STRUCT_tag* state, genB::kern::BandJobs& band);
int32_t ked2i6d_D_MODE2x1_COLOR_8_split(COLOR_HT_STRUCT_tag* state, genB::kern::BandJobs& band);
int32_t ked4i6d_D_MODE1x1_COLOR_4_split(COLOR_HT_STRUCT_tag* state, genB::kern::BandJobs& band);
int32_t ked4i6d_D_MODE1x1_COLOR_8_split(COLOR_HT_STRUCT_tag* state, genB::kern::BandJobs& band);
int32_t ked4i6d_D_MODE1x2_COLOR_4_split(COLOR_HT_STRUCT_tag* state, genB::kern::BandJobs& band);
int32_t ked4i6d_D_MODE1x2_COLOR_8_split(COLOR_HT_STRUCT_tag* state, genB::kern::BandJobs& band);
int32_t ked4i6d_D_MODE2x1_COLOR_4_split(COLOR_HT_STRUCT_tag* state, genB::kern::BandJobs& band);
int32_t ked4i6d_D_MODE2x1_COLOR_8_split(COLOR_HT_STRUCT_tag* state, genB::kern::BandJobs& band);
int32_t ked4i6d_D_MODE4x1_COLOR_4_split(COLOR_HT_STRUCT_tag* state, genB::kern::BandJobs& band);
int32_t ked4i6d_D_MODE4x1_COLOR_8_split(COLOR_HT_STRUCT_tag* state, genB::kern::BandJobs& band);

// The plane order of a kernel (`bits` per dot, `inks` 4 or 8): entry i is the plane halftoned
// i-th; every error-diffused plane draws one word in this order.
const int32_t* plane_order(int32_t bits, int32_t inks);

} // namespace hl::genC
