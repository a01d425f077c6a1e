// Everything the generation-D bundles (QM15HT, QM16HT: one set for both) carry below their
// Resources/: the halftone set of both black inks (QM15ColourSet.h, QM15UbecSet.h), the
// microweave set "MW/%x.bin" of every microweave print-mode id of their print-mode table
// (mwgen/RufWeaves.h) and the nozzle-check pattern "NozzlePattern.prn" (RufNozzlePattern).
#pragma once

#include "htgen/QM04HalftoneSet.h"

#include <cstdint>
#include <vector>

namespace hl::res {

std::vector<PackFile> QM15BundleFiles();

// The nozzle-check pattern of the generation-D writer, which prints it on a page of ten rasters
// below the pattern's length: every ink's four rows of dashes, two bits per dot, ending in CR FF.
std::vector<uint8_t> RufNozzlePattern();

} // namespace hl::res
