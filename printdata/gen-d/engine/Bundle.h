// The bundle of a generation-D model (QM15HT, QM16HT): the generation-D job driver over the
// generation-D imaging engine, one engine a job, on the bundle's resource folder.
#pragma once

#include "gen-d/engine/ImagingEngine.h"
#include "gen-d/job/CHTMW.h"
#include "gen-d/job/Models.h"
#include "road/JobEntry.h"

#include <filesystem>

namespace hl::genD {

inline PdCode RunBundleJob(const GenDModel& model, const HTMW_INFO_EX* info,
                           const std::filesystem::path& resourceFolder) {
    ImagingEngine engine;
    JobSetup setup;
    setup.resourceFolder = resourceFolder;
    setup.model = model.ruf;
    setup.sizes = model.sizes;
    return RunGenDJob(info, engine, setup);
}

using Bundle = road::Bundle<GenDModel, &RunBundleJob>;

} // namespace hl::genD
