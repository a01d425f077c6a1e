// Front end A's models: QM09 runs on its bundle's settings file, QM10 to QM12 on the compiled
// print-mode table with one halftone resource set for each black ink.
#pragma once

#include "road/JobChecks.h"
#include "road/ModelTable.h"

#include <span>

namespace hl::frontA {

inline constexpr road::ModelEntry kFrontendAModels[] = {
    {"QM09", "QM09HT", "QM09HTObject", road::HandedPath::ResourceFolder,
     &road::PrnFileSizeSettingsFile},
    {"QM10", "QM10HT", "QM10HTObject", road::HandedPath::InkResourceSet,
     &road::PrnFileSizeCompiledTable},
    {"QM11", "QM11HT", "QM11HTObject", road::HandedPath::InkResourceSet,
     &road::PrnFileSizeCompiledTable},
    {"QM12", "QM12HT", "QM12HTObject", road::HandedPath::InkResourceSet,
     &road::PrnFileSizeCompiledTable},
};
inline constexpr const road::ModelEntry& kQM09 = kFrontendAModels[0];
inline constexpr const road::ModelEntry& kQM10 = kFrontendAModels[1];
inline constexpr const road::ModelEntry& kQM11 = kFrontendAModels[2];
inline constexpr const road::ModelEntry& kQM12 = kFrontendAModels[3];

} // namespace hl::frontA
