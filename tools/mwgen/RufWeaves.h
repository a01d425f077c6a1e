// The microweave resource set of the generation-D plug-ins' bundles (QM15HT, QM16HT): the
// directory (resource 256), the colour translation and one print mode for each microweave
// print-mode id of their compiled print-mode table, each a weave of the raster command
// generator's authored set (RcgWeaves.h) at the id's resolutions, so that every line of a page
// is printed once: the 1440 x 720 ids with the interleaved weave (1440 across by two passes of
// complementary masks), the 1440 x 1440 and 2880 x 1440 ids with one pass a line, the 2880 one
// placing its passes in 1/5760 inch, the unit across the writer declares at 2880 dpi.
// Written below a bundle's Resources/MW as "%x.bin" of each number.
#pragma once

#include "mwgen/RcgWeaves.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace hl::res {

// One microweave print-mode id of the table, the weave it prints with, its resolutions and the
// resource number of its print mode.
struct RufWeaveMode {
    uint8_t id;
    RcgWeave weave;
    int16_t hRes;
    int16_t vRes;
    uint32_t number;
};

std::span<const RufWeaveMode> RufWeaveModes();
RcgDirectory RufWeaveDirectory();
RcgPrintMode RufWeavePrintMode(const RufWeaveMode& mode);
// The whole set as (number, bytes), the directory first.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> RufWeaveResources();

} // namespace hl::res
