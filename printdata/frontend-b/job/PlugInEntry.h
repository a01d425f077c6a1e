// The bundle of a generation-B print-data model (QM04, QM05): the road's entry for the front
// ends that run on the bundle's resource folder (road/JobEntry.h RunFolderJob: the three record
// generations, the older ones widened to the print-job record; one job at a time; a resource
// folder required; the nozzle-check flag only on a model with the nozzle check) running the job
// driver with the model's tables and the plug-in's own resource folder (the bundle's
// "Resources" beside its shared object).
#pragma once

#include "frontend-b/job/ModelTables.h"
#include "road/JobEntry.h"

#include <filesystem>

namespace hl::genB {

// The job driver of the model (CHTMW) on the resource folder.
pd::PdCode RunBundleJob(const FrontendBModel& model, const HTMW_INFO_EX* info,
                        const std::filesystem::path& resourceFolder);

using Bundle = road::Bundle<FrontendBModel, &RunBundleJob>;

} // namespace hl::genB
