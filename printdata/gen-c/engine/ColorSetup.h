// Colour halftone set-up of the generation-C engine and the random source of its colour
// kernels.
//
// The colour object (genB::HT_STRUCT_tag, made by genB::Refine_HalftoneNew) is filled in two
// steps as the engine front feeds it numbered resources:
// - step 0 (the first LUT record's halftone resource, which only has to arrive): the kernels'
//   working state with its buffers, re-sampled and packed LUTs and thresholds
//   (genB::color_build_working_state), the per-ink halftone types, and the name of the dither
//   mask;
// - step 1 (the dither mask): the mask, the dot-size thresholds and the border records
//   (genB::color_set_dither_and_tables).
// The kernels draw from the four-word generator of printdata/common/MpsRandom.h, held in the
// working state's `mps_rand`.
#pragma once

#include "common/MpsRandom.h"
#include "engine-b/halftone/ColorHalftone.h"

#include <cstddef>
#include <cstdint>

namespace hl::genC {

using namespace hl::pd;
using genB::COLOR_HT_STRUCT_tag;
using genB::HT_STRUCT_tag;

// Halftone type per ink table index (1 error diffusion, 0 dither): row 0, and row 1 for
// halftone-type row 1.
inline constexpr int32_t ht_type_color8[2][8] = {
    {0, 1, 0, 0, 1, 1, 1, 0},
    {1, 1, 1, 0, 0, 0, 1, 0},
};

// Fills the eight halftone types (nothing for null): with method 1 the row of ht_type_color8
// that `row` selects (1: row 1, anything else row 0); with any other method all 0.
void hht_set_color_ht_type(int32_t* types, int32_t method, int32_t row);

// Seeds the state with kMpsSeed; returns it.
MPS_RAND_STRUCT_tag* INIT_RAND(MPS_RAND_STRUCT_tag* state);
// The next word of the generator.
uint32_t RAND(MPS_RAND_STRUCT_tag* state);

// One set-up step per call, the call count choosing the step (a failed step is not repeated).
// kStatusBadArgument for a null object or place, a halftone method other than 1 or 3, or bits
// per dot other than 1 or 2 (the count does not move). kStatusBadResource for a third or later
// call, and in step 0 for a first LUT record that names no dither mask the dot mode can stand
// in for (mask number -1 with dot mode D_MODE3x1, or a number below -1). Otherwise the step's
// code; on success *next is the next resource (-1: complete).
int32_t color_halftone_set_resouce(HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                   int32_t* next);

} // namespace hl::genC
