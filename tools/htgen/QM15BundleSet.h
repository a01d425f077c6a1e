// Everything the generation-D bundles (QM15HT, QM16HT: one set for both) carry below their
// Resources/: the halftone set of both black inks (QM15ColourSet.h, QM15UbecSet.h), the
// microweave set "MW/%x.bin" of every microweave print-mode id of their print-mode table
// (mwgen/RufWeaves.h) and the nozzle-check pattern "NozzlePattern.prn" of two bits per dot.
#pragma once

#include "htgen/QM04HalftoneSet.h"

#include <vector>

namespace hl::res {

std::vector<PackFile> QM15BundleFiles();

} // namespace hl::res
