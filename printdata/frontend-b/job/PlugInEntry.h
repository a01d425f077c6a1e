// The principal class of a generation-B print-data plug-in: the road's entry (road/JobEntry.h:
// the three record generations, the older ones widened to the print-job record; one job at a
// time; a resource folder required; the nozzle-check flag only on a model with the nozzle check)
// running the job driver with the model's tables and the plug-in's own resource folder (the
// bundle's "Resources" beside its shared object).
#pragma once

#include "frontend-b/job/ModelTables.h"
#include "road/JobEntry.h"

namespace hl::genB {

class FrontendBPlugIn : public road::FolderJobEntry {
public:
    explicit FrontendBPlugIn(const FrontendBModel& model)
        : FolderJobEntry(model.nozzleCheck), m_model(model) {}

protected:
    // The job driver of the model (CHTMW).
    pd::PdCode RunJob(const road::JobRequest& request, const char* resourceFolder) override;

private:
    const FrontendBModel& m_model;
};

} // namespace hl::genB
