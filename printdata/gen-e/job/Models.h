// The generation-E model QM17, on its bundle's resource folder (PrintSettings.ini,
// HT/Rufe%3.3d.bin, MW/Ruf%x.bin, NozzlePattern.prn) and the settings file's job-size rows.
#pragma once

#include "road/JobChecks.h"
#include "road/ModelTable.h"

namespace hl::genE {

inline constexpr road::ModelEntry kQM17{"QM17", "QM17HT", "QM17HTObject",
                                        road::HandedPath::ResourceFolder,
                                        &road::PrnFileSizeSettingsFile};

} // namespace hl::genE
