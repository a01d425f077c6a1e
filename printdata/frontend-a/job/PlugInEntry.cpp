/*
 * Hands the plug-in's own model row, with the job record and resource folder, to RunFrontendAJob.
 */
#include "frontend-a/job/PlugInEntry.h"

#include "frontend-a/job/CHTMW.h"

namespace hl::frontA {

pd::PdCode FrontendAPlugIn::RunJob(const HTMW_INFO_EX* info,
                                   const std::filesystem::path& resourceFolder) {
    return RunFrontendAJob(m_model, info, resourceFolder);
}

} // namespace hl::frontA
