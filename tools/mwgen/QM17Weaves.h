// The microweave resource set of the generation-E plug-in's bundle (QM17HT), in the generator's
// second format: the directory (resource 256), the colour map and one unit resource per weave of
// the model's print modes, on the head of the authored second-format set (RcgWeavesE.h):
//  - key 1, 720 x 720: the single normal layer at pitch 1, every line by one pass;
//  - key 2, 1440 x 720 and key 4, super mode at 1440 x 720: the POL interleave at 1440 dpi
//    across, every line by two passes printing a mask value's dots and its complement's;
//  - key 3, 2880 x 1440: the single layer at 2880 x 1440, the passes placed in 1/5760 inch, the
//    unit across the writer declares at 2880 dpi.
// Written below a bundle's Resources/ as "MW/Ruf%x.bin" of each number.
#pragma once

#include "mwgen/RcgWeavesE.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace hl::res {

// One print-mode key of the directory, the weave it prints with, its resolutions and the
// resource number of its unit.
struct QM17WeaveMode {
    uint8_t key;
    RcgWeaveE weave;
    int16_t hRes;
    int16_t vRes;
    uint32_t number;
};

inline constexpr uint8_t kQM17Weave720 = 1;
inline constexpr uint8_t kQM17Weave1440 = 2;
inline constexpr uint8_t kQM17Weave2880 = 3;
inline constexpr uint8_t kQM17WeaveSuper = 4;

std::span<const QM17WeaveMode> QM17WeaveModes();
RcgDirectory QM17WeaveDirectory();
RcgUnitE QM17WeaveUnit(const QM17WeaveMode& mode);
// The whole set as (number, bytes), the directory first.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> QM17WeaveResources();

} // namespace hl::res
