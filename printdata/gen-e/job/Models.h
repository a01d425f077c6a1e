// The generation-E model QM17, on its bundle's resource folder (PrintSettings.ini,
// HT/Rufe%3.3d.bin, MW/Ruf%x.bin, NozzlePattern.prn) and its own job-size rows.
#pragma once

#include "gen-e/job/CHTMW.h"
#include "road/ModelTable.h"

namespace hl::genE {

inline constexpr road::ModelEntry kQM17{"QM17", "QM17HT", "QM17HTObject",
                                        road::HandedPath::ResourceFolder, &PrnFileSizeQM17};

} // namespace hl::genE
