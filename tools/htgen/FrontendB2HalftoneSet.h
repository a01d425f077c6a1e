// The authored resource packs of the front-end-B2 print-data plug-ins, written by tools/htgen
// into each bundle's Resources/ at build time (QM08HT carries QM07HT's pack):
//  - QM06 (eight inks, one set for both blacks): Resources/Wum<n>.bin; NozzlePattern.prn, the
//    pattern QM06's footer prints after the chart;
//  - QM07 (eight inks): Pk8/Goxpe<n>.bin (photo black) and Mk8/Goxme<n>.bin (matte black).
// One LUT-ID row for every media code and resolution of the model's compiled print-mode table.
#pragma once

#include "htgen/QM04HalftoneSet.h"

#include <string_view>
#include <vector>

namespace hl::res {

inline constexpr std::string_view kFrontendB2Models[] = {"QM06", "QM07"};

// Every file of the model's pack; empty for a model without one.
std::vector<PackFile> FrontendB2Pack(std::string_view model);

} // namespace hl::res
