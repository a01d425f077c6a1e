// The principal class of a front-end-A print-data plug-in (QM09 to QM12): only the print-job
// record of version 0x220 is taken (the older entries widen theirs to versions the entry refuses,
// so they answer kHTMWInvalid); the job runs through RunFrontendAJob with the model's row of the
// model table and the plug-in's own resource folder (the bundle's "Resources" beside its shared
// object). One job at a time; nothing thrown leaves the entry. A plug-in whose row leads to a job
// layer outside this library (generation C, D) runs its job through its own RunJob.
#pragma once

#include "road/ModelTable.h"
#include "interfaces/HTMWProtocol.h"

#include <filesystem>

namespace hl::frontA {

// This layer is written on the shared job road.
using namespace road;

class FrontendAPlugIn : public HTMWProtocol {
public:
    explicit FrontendAPlugIn(const ModelEntry& model) : m_model(model) {}

    int32_t InitHTMW(void* hostObject, const char* bundlePath) override;
    int32_t MakePrnFile(const HTMW_INFO* info) override;
    int32_t MakePrnFile2(const HTMW_INFO2* info) override;
    // The job's PdCode through pd::ToJobResult: kHTMWOK or a negative result code.
    int32_t MakePrnFileEx(const HTMW_INFO_EX* info) override;

protected:
    const ModelEntry& Model() const { return m_model; }
    // The job of one record: RunFrontendAJob with the model's row (kPdNotBuilt for the layers
    // not in this library).
    virtual pd::PdCode RunJob(const HTMW_INFO_EX* info,
                              const std::filesystem::path& resourceFolder);
    // The resource folder of the bundle the code runs in; empty when there is none.
    virtual std::filesystem::path ResourceFolder() const;

private:
    const ModelEntry& m_model;
};

} // namespace hl::frontA
