// The generation-C models: QM13 and QM14, both on the numbered resource set of their bundle's
// "Resources/Nob%3.3d.bin" and the compiled print-mode table's job-size rows.
#pragma once

#include "road/JobChecks.h"
#include "road/ModelTable.h"

namespace hl::genC {

inline constexpr road::ModelEntry kGenCModels[] = {
    {"QM13", "QM13HT", "QM13HTObject", road::HandedPath::NobResourceSet,
     &road::PrnFileSizeCompiledTable},
    {"QM14", "QM14HT", "QM14HTObject", road::HandedPath::NobResourceSet,
     &road::PrnFileSizeCompiledTable},
};
inline constexpr const road::ModelEntry& kQM13 = kGenCModels[0];
inline constexpr const road::ModelEntry& kQM14 = kGenCModels[1];

} // namespace hl::genC
