// The principal class of a generation-B print-data plug-in: the three record generations of the
// print-data protocol, widened to the print-job record and run through the job driver with the
// model's tables and the plug-in's own resource folder (the bundle's "Resources" beside its
// shared object). One job at a time: every job runs behind one lock of the plug-in.
#pragma once

#include "road/JobRequest.h"
#include "frontend-b/job/ModelTables.h"
#include "interfaces/HTMWProtocol.h"

#include <filesystem>

namespace hl::genB {

// This layer is written on the shared job road.
using namespace road;

class FrontendBPlugIn : public HTMWProtocol {
public:
    explicit FrontendBPlugIn(const FrontendBModel& model)
        : m_model(&model), m_nozzleCheck(model.nozzleCheck) {}

    int32_t InitHTMW(void* hostObject, const char* bundlePath) override;
    // Widened to a zeroed print-job record of version 0x100 (no option flags) / 0x110 and run
    // as MakePrnFileEx; a path without its terminator gives kHTMWInvalid.
    int32_t MakePrnFile(const HTMW_INFO* info) override;
    int32_t MakePrnFile2(const HTMW_INFO2* info) override;
    // The job: the record is read into a JobRequest (ParseJobRequest) and run by the job driver;
    // their PdCode becomes the record's result through pd::ToJobResult: kHTMWOK or a negative
    // result code; kHTMWInvalid for a null record, no resource folder, a refused record, or the
    // nozzle-check flag (kHTMWNozzleCheck) on a model that does not offer the nozzle check
    // (FrontendBModel::nozzleCheck), all before anything is written.
    int32_t MakePrnFileEx(const HTMW_INFO_EX* info) override;

protected:
    // A plug-in whose job road is its own RunJob; `nozzleCheck` as FrontendBModel::nozzleCheck.
    explicit FrontendBPlugIn(bool nozzleCheck) : m_nozzleCheck(nozzleCheck) {}
    // The resource folder of the bundle the code runs in; empty when there is none.
    virtual std::filesystem::path ResourceFolder() const;
    // The job road of a checked request: the job driver of the model (CHTMW).
    virtual PdCode RunJob(const JobRequest& request, const char* resourceFolder);

private:
    const FrontendBModel* m_model = nullptr;
    bool m_nozzleCheck;
};

} // namespace hl::genB
