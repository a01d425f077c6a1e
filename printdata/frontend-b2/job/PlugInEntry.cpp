#include "frontend-b2/job/PlugInEntry.h"

#include "frontend-b2/job/CHTMW.h"

namespace hl::genB2 {

pd::PdCode FrontendB2PlugIn::RunJob(const road::JobRequest& request, const char* resourceFolder) {
    CHTMW driver(m_model);
    return driver.DoMakePrnFile(request, resourceFolder);
}

} // namespace hl::genB2
