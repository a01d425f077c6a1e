// The job driver of the generation-C plug-ins (QM13HT, QM14HT), on the road's chart-job driver
// (road/ChartJobDriver.h), which runs the job's three phases (DoPrepare, DoHalftone, DoFinish)
// in its order. What differs here: the `print_defo` row (PrintDefo.h), the compiled tables' job
// size rows, the engine link over the generation-C engine (CMRHTLink.h), the writer
// (CCreatePrnQy.h) and the CMM_INFO and HT_INFO words of the row.
//
// Results are the family's codes (common/PdError.h); the plug-in entry turns them into the
// record's result with pd::ToJobResult.
#pragma once

#include "engine-b/EngineTypes.h"
#include "gen-c/job/CMRHTLink.h"
#include "gen-c/job/Models.h"
#include "gen-c/job/PrintDefo.h"
#include "interfaces/HTMWProtocol.h"
#include "road/ChartJobDriver.h"
#include "road/EngineLink.h"
#include "road/JobChecks.h"
#include "road/JobRequest.h"

#include <filesystem>
#include <memory>
#include <string>

namespace hl::genC {

// This layer is written on the shared job road.
using namespace road;

// What a generation-C job runs with besides the request.
struct JobSetup {
    ResourceTemplate resources;      // the numbered halftone resource files
    road::SizeTable sizes = &road::PrnFileSizeCompiledTable; // the model's job-size rows
    road::FreeSpaceQuery freeSpace = &road::GetVolumeFreeSpace;
};

class CHTMW : public ChartJobDriver {
public:
    // The phases' results (ChartJobDriver.h), and kPdMissingResource for a third-path file that
    // cannot be read or a resource the engine cannot use.
    CHTMW(const road::JobRequest& request, EngineInterface& engine, JobSetup setup);

    // The `print_defo` row of the request into the driver: kPdOk or kPdInvalid.
    virtual PdCode getPrintMode(const road::JobRequest& request);
    const PRINT_MODE& PrintMode() const { return m_printMode; }

private:
    PdCode SelectPrintMode() override { return getPrintMode(m_request); }
    std::span<const PrnFileSizeRow> SizeTable() const override { return m_setup.sizes(); }
    std::unique_ptr<ChartEngineLink> MakeLink() override;
    std::unique_ptr<CCreatePrn> MakeWriter(const std::string& path) override;
    void FillWords(pd::CMM_INFO& cmm, pd::HT_INFO& ht) const override;
    RasterMode RasterModeOf() const override;

    EngineInterface& m_engine;
    JobSetup m_setup;
    PRINT_MODE m_printMode{};
};

// The resource files `model`'s row hands over below a bundle's resource folder (both models:
// "Resources/Nob%3.3d.bin" inside it).
ResourceTemplate NobResources(const std::filesystem::path& resourceFolder,
                              const road::ModelEntry& model = kQM13);

// The entry's road of a generation-C plug-in (road::RunDriverEntry): only the record of version
// 0x220, then the driver's whole job (JobDriver::Run) on `model`'s resources and job-size rows;
// nothing is held when it returns. `freeSpace` replaces the volume query when given (tests).
PdCode RunGenCJob(const road::ModelEntry& model, const HTMW_INFO_EX* info,
                  const std::filesystem::path& resourceFolder, EngineInterface& engine,
                  const road::FreeSpaceQuery* freeSpace = nullptr);
// The job of the QM13 row (tests).
inline PdCode RunGenCJob(const HTMW_INFO_EX* info, const std::filesystem::path& resourceFolder,
                         EngineInterface& engine, const road::FreeSpaceQuery* freeSpace = nullptr) {
    return RunGenCJob(kQM13, info, resourceFolder, engine, freeSpace);
}

} // namespace hl::genC
