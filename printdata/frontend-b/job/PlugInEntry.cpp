#include "frontend-b/job/PlugInEntry.h"

#include "frontend-b/job/CHTMW.h"

namespace hl::genB {

pd::PdCode FrontendBPlugIn::RunJob(const road::JobRequest& request, const char* resourceFolder) {
    CHTMW driver(m_model);
    return driver.DoMakePrnFile(request, resourceFolder);
}

} // namespace hl::genB
