// The monochrome-photo band kernels of generation C: generation B's band driver and cell rules
// with generation C's random source (the object's MPS generator, one word per error-diffusion
// call, the pool refilled from it inline) and its dot-mode 2x1 rules.
#pragma once

#include "engine-b/omvo/OmvoBandDriver.h"
#include "engine-b/omvo/OmvoEngine.h"
#include "gen-c/omvo/OmvoSetup.h"

#include <cstdint>

namespace hl::genC {

// Generation C's trait on the band driver: the object's generator, its pool, and the rules of
// each module (generation B's tables but in dot mode 2x1).
struct OmvoGenC {
    // The record is the first member of its generation-C object.
    static uint32_t draw(genB::OMVO_HT_STRUCT_tag* ht) {
        return omvo_get_rand(&reinterpret_cast<OMVO_HT_STRUCT_tag*>(ht)->rand);
    }
    template <typename Draw>
    using Pool = genB::omvo_ed::OmvoSeedPool<Draw>;
    template <int Bits, OMVO_MODE_ENUM_tag Mode>
    static constexpr const genB::OmvoModeRules* kRules =
        Mode == genB::OMVO_D_MODE2x1
            ? (Bits == 2 ? &genB::kOmvoRules2x1C : &genB::kOmvoRules2x1OneBitC)
            : genB::kOmvoModeRules<Bits, Mode>;
};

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
