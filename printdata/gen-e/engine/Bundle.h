// The bundle of the generation-E model (QM17HT): the generation-E job driver over the
// generation-E halftone library, one library front a job, on the bundle's resource folder.
#pragma once

#include "gen-e/engine/ImagingEngine.h"
#include "gen-e/job/CHTMW.h"
#include "gen-e/job/Models.h"
#include "road/JobEntry.h"

#include <filesystem>

namespace hl::genE {

inline PdCode RunBundleJob(const road::ModelEntry& model, const HTMW_INFO_EX* info,
                           const std::filesystem::path& resourceFolder) {
    ImagingEngine engine;
    JobSetup setup;
    setup.resourceFolder = resourceFolder;
    setup.sizes = model.sizes;
    return RunGenEJob(info, engine, setup);
}

using Bundle = road::Bundle<road::ModelEntry, &RunBundleJob>;

} // namespace hl::genE
