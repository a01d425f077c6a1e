// The authored microweave resources of the second format (tag 4): a directory (resource 256), a
// colour map and one unit resource per weave (see resources/README.md, "Raster command generator
// weaves, second format"). The generator's tests print each weave and read it back.
#pragma once

#include "mwgen/RcgWeaves.h"
#include "reswriter/RcgResourceWriter.h"

#include <cstdint>
#include <vector>

namespace hl::res {

// The print-mode keys of the second format's directory.
enum class RcgWeaveE : uint8_t {
    SingleRow = 1,     // unit version 0: every line by one pass, 8 nozzles at pitch 1, feed 8
    PolInterleave = 2, // unit version 1: every line by two passes, feed 4, thinned by a POL mask
                       // and its complement by turns (mask entry 0: flags bit 4, value 0xCC)
};

constexpr uint32_t RcgUnitNumberE(RcgWeaveE w) { return 0x300 + static_cast<uint32_t>(w); }

RcgDirectory RcgWeaveDirectoryE();
RcgColourMap RcgWeaveColourMapE();
RcgUnitE RcgWeaveUnitE(RcgWeaveE w);
// The whole set as (number, bytes), the directory first.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> RcgWeaveResourcesE();

} // namespace hl::res
