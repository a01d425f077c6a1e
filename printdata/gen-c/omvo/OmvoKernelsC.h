// The monochrome-photo band kernels of generation C: generation B's band driver and cell rules
// with generation C's random source (the object's MPS generator, one word per error-diffusion
// call, the pool refilled from it inline) and its dot-mode 2x1 rules.
#pragma once

#include "engine-b/omvo/OmvoEngine.h"
#include "gen-c/omvo/OmvoSetup.h"

#include <cstdint>

namespace hl::genC {

// The five modules, one per bits per dot and dot mode; each takes the object alone.
int32_t omvo_2i_D_MODE1x1(OMVO_HT_STRUCT_tag* o);
int32_t omvo_2i_D_MODE2x1(OMVO_HT_STRUCT_tag* o);
int32_t omvo_4i_D_MODE1x1(OMVO_HT_STRUCT_tag* o);
int32_t omvo_4i_D_MODE2x1(OMVO_HT_STRUCT_tag* o);
int32_t omvo_4i_D_MODE4x1(OMVO_HT_STRUCT_tag* o);

// The same modules on the object's engine-B record (which begins a generation-C object), for
// the engine's band call.
extern const genB::OmvoKernels kOmvoKernelsC;

// One band of the object: the engine's band call on the generation-C modules.
int32_t OmvoHalftone(OMVO_HT_STRUCT_tag* o, const uint8_t* const* src, uint8_t* const* dst,
                     uint32_t out_stride, int32_t out_shift, uint32_t px_count, uint32_t px_offset,
                     uint32_t in_lines, uint32_t line_no, int32_t reserved, void* reserved_ptr);

} // namespace hl::genC
