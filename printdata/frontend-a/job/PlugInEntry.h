// The bundle of a front-end-A model (QM09 to QM12), on the road's entry (road/JobEntry.h): only
// the print-job record of version 0x220 is taken (the older entries' widened records carry
// versions the entry refuses, so they answer kHTMWInvalid); the job runs through RunFrontendAJob
// with the model's row and the plug-in's own resource folder (the bundle's "Resources" beside
// its shared object).
#pragma once

#include "frontend-a/job/CHTMW.h"
#include "frontend-a/job/Models.h"
#include "road/JobEntry.h"

namespace hl::frontA {

inline PdCode RunBundleJob(const road::ModelEntry& model, const HTMW_INFO_EX* info,
                           const std::filesystem::path& resourceFolder) {
    return RunFrontendAJob(model, info, resourceFolder);
}

using Bundle = road::Bundle<road::ModelEntry, &RunBundleJob>;

} // namespace hl::frontA
