// The bundle of a generation-C model (QM13HT, QM14HT): the generation-C job driver over the
// generation-C imaging engine, one engine a job, on the bundle's resource folder.
#pragma once

#include "gen-c/engine/ImagingEngine.h"
#include "gen-c/job/CHTMW.h"
#include "gen-c/job/Models.h"
#include "road/JobEntry.h"

#include <filesystem>

namespace hl::genC {

inline PdCode RunBundleJob(const road::ModelEntry& model, const HTMW_INFO_EX* info,
                           const std::filesystem::path& resourceFolder) {
    ImagingEngine engine;
    return RunGenCJob(model, info, resourceFolder, engine);
}

using Bundle = road::Bundle<road::ModelEntry, &RunBundleJob>;

} // namespace hl::genC
