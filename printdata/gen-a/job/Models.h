// The generation-A deliverables: one code and one set of tables, three bundles that differ only
// in the values of these rows.
#pragma once

#include "road/JobChecks.h"
#include "road/ModelTable.h"

#include <span>
#include <string_view>

namespace hl::genA {

// The road's row of a model (its own resource folder handed over, the settings file's job-size
// rows) and the halftone resources the job reads.
struct GenAModel : road::ModelEntry {
    // The file-name pattern of the numbered halftone resources in the resource folder's "HT"
    // (one "%3.3d": resource n is the file with n as three digits at least).
    std::string_view resourceName;
};

inline constexpr GenAModel kGenAModels[] = {
    {{"QM01", "QM01HT", "QM01HTObject", road::HandedPath::ResourceFolder,
      &road::PrnFileSizeSettingsFile},
     "KitE%3.3d.bin"},
    {{"QM02", "QM02HT", "QM02HTObject", road::HandedPath::ResourceFolder,
      &road::PrnFileSizeSettingsFile},
     "Kyt%3.3d.bin"},
    {{"QM03", "QM03HT", "QM03HTObject", road::HandedPath::ResourceFolder,
      &road::PrnFileSizeSettingsFile},
     "Quon%3.3d.bin"},
};
inline constexpr const GenAModel& kQM01 = kGenAModels[0];
inline constexpr const GenAModel& kQM02 = kGenAModels[1];
inline constexpr const GenAModel& kQM03 = kGenAModels[2];

// Rows QM01, QM02, QM03.
inline std::span<const GenAModel> GenAModels() { return kGenAModels; }
// The row of a model ("QM02"), or null (the tools that name a model).
inline const GenAModel* FindGenAModel(std::string_view model) {
    return road::FindModel(GenAModels(), model);
}

} // namespace hl::genA
