// The generation-D models: QM15 and QM16, each on its bundle's resource folder and the compiled
// print-mode table's job-size rows; they differ in the lengths of their nozzle patterns.
#pragma once

#include "gen-d/job/CCreatePrnRuf.h"
#include "road/JobChecks.h"
#include "road/ModelTable.h"

namespace hl::genD {

struct GenDModel : road::ModelEntry {
    RufModel ruf; // the nozzle pattern's lengths
};

inline constexpr GenDModel kQM15{{"QM15", "QM15HT", "QM15HTObject",
                                  road::HandedPath::ResourceFolder,
                                  &road::PrnFileSizeCompiledTable},
                                 kRufQM15};
inline constexpr GenDModel kQM16{{"QM16", "QM16HT", "QM16HTHTObject",
                                  road::HandedPath::ResourceFolder,
                                  &road::PrnFileSizeCompiledTable},
                                 kRufQM16};

} // namespace hl::genD
