/*
 * Hands the road's folder entry a callback that builds a new CHTMW for each call, so no argument
 * vector, writer or chart size carries over between jobs.
 */
#include "frontend-b2/job/PlugInEntry.h"

#include "frontend-b2/job/CHTMW.h"

namespace hl::genB2 {

pd::PdCode RunBundleJob(const B2Model& model, const HTMW_INFO_EX* info,
                        const std::filesystem::path& resourceFolder) {
    return road::RunFolderJob(info, resourceFolder, true,
                              [&](const road::JobRequest& request, const char* folder) {
                                  CHTMW driver(model);
                                  return driver.DoMakePrnFile(request, folder);
                              });
}

} // namespace hl::genB2
