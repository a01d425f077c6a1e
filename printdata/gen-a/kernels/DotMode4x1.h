// The error diffusion of generation A's two-bit modules at dot mode 4x1 (horizontal resolution
// four times the vertical): big dots by the dither mask, then a medium and a small pass over
// 2x2 sub-cells, each with its own error row, carries, pending next-row values, history and a
// countdown of twelve blank cells. The light kernels (seven columns up to a cell level of 640),
// the dense kernels (six columns up to 16320) and the history masks are the shared kernel
// frame's dot-mode-4x1 rule tables (engine-b/kernels/EdRules.h, kD_*), which generation B's
// 4x1 routines use as well: the same arrays, not a copy.
//
// What the mode keeps of the shared two-bit walk (KernelPartsA.h `diffuse2`): the draw of one
// word of the state's generator per call, the slices of the random pool (the medium pass refills
// with multiplier 17, the small pass with 9), blank cells that draw nothing, and the error rows
// left as they are by a call without cells.
#pragma once

#include "engine-b/kernels/ErrorDiffusion.h"
#include "gen-a/kernels/KernelPartsA.h"

namespace hl::genA::kern {

// Dot mode 4x1: one rule set at every plane count. Its small pass lowers a light cell by a dot
// when any position holds a medium or big one, counts such positions as dotted in the dense
// kernels, and ORs its dot into all four positions of a full cell (a medium dot there turns big).
template <int Inks>
struct ModuleRules<2, Inks, EdFamily::Mode4x1> {
    using Ed = genB::kern::EdRules<EdFamily::Mode4x1, 2, Inks>;
    using EdDt = Ed; // two bits per dot: no dither-then-diffusion planes
};

} // namespace hl::genA::kern
