// The band kernels of the generation-C colour family, by bits per dot, dot mode and ink count.
#pragma once

#include "engine-b/EngineHandles.h"

#include <cstdint>

namespace hl::genC {

// The family's twelve modules: one bit per dot in dot modes 1x1 and 2x1, two bits per dot in
// 1x1, 1x2, 2x1 and 4x1, each with four and with eight inks. The six- and seven-ink forms of
// the combinations the band entry accepts answer kStatusBadArgument. Null for every other
// combination (the band then ends with 0 and no output).
genB::ColorKernel select_kernel(int32_t bits_per_dot, int32_t dot_mode, int32_t ink_count);
// The split form of that module (gen-c/kernels/ColorKernelsC.h); null when there is none (no
// module, or six and seven inks, whose band the module answers whole).
genB::SplitKernel select_split(int32_t bits_per_dot, int32_t dot_mode, int32_t ink_count);

} // namespace hl::genC
