// The bundle of the QM06, QM07 and QM08 models: the road's entry for front ends that run on the
// bundle's resource folder (road/JobEntry.h RunFolderJob) with the B2 job driver of the model.
#pragma once

#include "frontend-b2/job/B2Tables.h"
#include "road/JobEntry.h"

#include <filesystem>

namespace hl::genB2 {

// The B2 job driver of the model on the resource folder. Both writer forms print a nozzle check
// after the chart (QM06 the bundle's pattern file, QM07 the printer's own).
pd::PdCode RunBundleJob(const B2Model& model, const HTMW_INFO_EX* info,
                        const std::filesystem::path& resourceFolder);

using Bundle = road::Bundle<B2Model, &RunBundleJob>;

} // namespace hl::genB2
