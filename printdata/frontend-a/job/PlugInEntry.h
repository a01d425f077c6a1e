// The principal class of a front-end-A print-data plug-in (QM09 to QM12), on the road's entry
// (road/JobEntry.h): only the print-job record of version 0x220 is taken (the older entries'
// widened records carry versions the entry refuses, so they answer kHTMWInvalid); the job runs
// through RunFrontendAJob with the model's row of the model table and the plug-in's own
// resource folder (the bundle's "Resources" beside its shared object). A plug-in whose row
// leads to a job layer outside this library (generation C, D) runs its job through its own
// RunJob.
#pragma once

#include "interfaces/HTMWProtocol.h"
#include "road/JobEntry.h"
#include "road/ModelTable.h"

#include <filesystem>

namespace hl::frontA {

// This layer is written on the shared job road.
using namespace road;

class FrontendAPlugIn : public JobEntry {
public:
    explicit FrontendAPlugIn(const ModelEntry& model) : m_model(model) {}

protected:
    const ModelEntry& Model() const { return m_model; }
    PdCode RunRecord(const HTMW_INFO_EX* info) override { return RunJob(info, ResourceFolder()); }
    // The job of one record: RunFrontendAJob with the model's row (kPdNotBuilt for the layers
    // not in this library).
    virtual pd::PdCode RunJob(const HTMW_INFO_EX* info,
                              const std::filesystem::path& resourceFolder);

private:
    const ModelEntry& m_model;
};

} // namespace hl::frontA
