/*
 * Runs one print job for a model by handing the road's folder entry a callback that drives CHTMW.
 */
#include "frontend-b/job/PlugInEntry.h"

#include "frontend-b/job/CHTMW.h"

namespace hl::genB {

pd::PdCode RunBundleJob(const FrontendBModel& model, const HTMW_INFO_EX* info,
                        const std::filesystem::path& resourceFolder) {
    return road::RunFolderJob(info, resourceFolder, model.nozzleCheck,
                              [&](const road::JobRequest& request, const char* folder) {
                                  // Built inside the callback, so no driver state passes between
                                  // jobs.
                                  CHTMW driver(model);
                                  return driver.DoMakePrnFile(request, folder);
                              });
}

} // namespace hl::genB
