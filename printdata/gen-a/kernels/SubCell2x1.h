// The sub-cell error diffusion of dot mode 2x1 for the eight- and ten-plane modules, two bits per
// dot (a medium and a small phase) and one bit per dot (one phase, and the hybrid that counts
// the dither's dots). Dot mode 2x1 has two rule families: the four-plane one of the four-plane
// two-bit module (`EdRules<Mode2x1, 2, 4>`: a dot on the first pixel spreads one column lighter,
// gated raises) and the multi-plane one here. They stay apart as named variants.
//
// The phase engine is the shared one (engine-b/kernels/ErrorDiffusion.h: `EdRules2x1`, the walk
// of `layerStep`); its tables are the dot-mode-2x1 arrays of engine-b/kernels/EdRules.h, which
// generations B and C use as well (the same array wherever the values agree):
// - light: `kC_Light`, four columns (up to 64, 128, 320, and the light bound), each a list of
//   shares of the one error over its 19 targets (14 error-row entries, 5 carried values); a
//   pair whose value stays at or below its threshold takes the spread step `kC_PassOn`;
// - dense: `kC_LD` (light bound to 832), `kC_D1Low` / `kC_D1High` (to 1600 / 2560), `kC_D2` (to
//   3072, split by P10 and r & 2), `kC_D3` / `kC_D3Mid` (to 16319; 6529 to 11520 the two-pair
//   masks), each with its history masks, three pixel-input rows and nine target rows.
// What the options change:
// - the light bound: 575 with one bit per dot, 576 for the two-bit phases and the hybrid;
// - the second phase (two bits): the small phase counts the medium and big dots;
// - occupancy: above the light bound up to 832 every position is decided by its threshold, in
//   both phases and in the hybrid, whatever it holds (only a passed test counts); above 832 an
//   occupied position counts as set without a test; a position that holds a medium or big dot
//   (a dither dot in the hybrid) is never changed by a later phase;
// - hybrid charges: the light case and the 577-to-832 pair test lower the pair value by one dot
//   when the pair holds any dot already.
#pragma once

#include "engine-b/kernels/ErrorDiffusion.h"

namespace hl::genA::kern {

// The two rule families of dot mode 2x1.
enum class SubCell2x1 { FourPlane, MultiPlane };

// The multi-plane family, `Bits` per dot of the module (1: `ink_halftone_edMS` of the one-bit
// module; 2: each phase of the two-bit modules and the phase of the one-bit hybrid).
template <int Bits>
struct MultiPlaneRules2x1 : genB::kern::EdRules2x1<Bits, 8> {
    using Base = genB::kern::EdRules2x1<Bits, 8>;
    static constexpr SubCell2x1 kFamily = SubCell2x1::MultiPlane;
    static constexpr int32_t kDenseAMax = 832;
    HL_KERNEL_INLINE static void step(genB::kern::EdLayer& L, genB::kern::EdCell& cell,
                                      const int32_t* amt, int32_t G, int32_t thr, uint32_t r,
                                      bool small) {
        const bool dense_a = G > Base::kLightMax && G <= kDenseAMax;
        const uint32_t held = cell.on;
        // From the light bound to 832 the small phase decides like the medium phase: by the
        // threshold only (the shared pair value is lowered once for held dots in both).
        Base::step(L, cell, amt, G, thr, r, small && !dense_a);
        cell.placed &= ~held;
    }
};

} // namespace hl::genA::kern
