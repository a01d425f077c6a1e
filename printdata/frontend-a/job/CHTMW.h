// The job driver of front end A, on the road's chart-job driver (road/ChartJobDriver.h), which
// runs the job's three phases (DoPrepare, DoHalftone, DoFinish) in its order. What differs here:
//  - QM09 reads its print-mode and print-header rows from the settings file of its resource
//    folder (LoadTables), QM10 to QM12 take the compiled print-mode table;
//  - the job-size table (QM09's or the compiled tables'), the writer (CCreatePrnWumk for QM09,
//    CCreatePrnVUD for QM10 to QM12), the engine link (CMRHTLink.h) and the CMM_INFO and
//    HT_INFO words of the print-mode row;
//  - the request check takes a first resolution-ratio word of 0 for QM09.
// Everything a job holds lives in this object and its base. The job file is written under a
// temporary name in its folder and gets its name only when complete: a job that fails leaves
// no job file.
//
// Results are the family's codes (common/PdError.h); the plug-in entry turns them into the
// record's result with pd::ToJobResult.
#pragma once

#include "engine-b/EngineTypes.h"
#include "frontend-a/settings/PrintSettings.h"
#include "road/ChartJobDriver.h"
#include "road/EngineLink.h"
#include "road/JobChecks.h"
#include "road/JobRequest.h"
#include "road/ModelTable.h"

#include <filesystem>
#include <string>
#include <vector>

namespace hl::frontA {

// This layer is written on the shared job road.
using namespace road;

// What a front-end-A job runs with besides the request.
struct JobSetup {
    // The compiled print-mode table (QM10 to QM12) or the bundle's settings file (QM09).
    bool compiled = false;
    // QM09: the resource folder; QM10 to QM12: the halftone resource template.
    std::string path;
    road::SizeTable sizes = &road::PrnFileSizeSettingsFile; // the model's job-size rows
    std::string hostName = GetHostName();
    road::FreeSpaceQuery freeSpace = &road::GetVolumeFreeSpace;
};

class CHTMW : public ChartJobDriver {
public:
    // The phases' results (ChartJobDriver.h), and: kPdMissingResource for a missing settings
    // file or resource; kPdInvalid for no print-header row (QM09).
    CHTMW(const road::JobRequest& request, JobSetup setup);
    // The driver of `model`'s job: its print-mode source, its job-size rows and the path its
    // row hands over for the request's ink mode, below `resourceFolder`.
    CHTMW(const road::JobRequest& request, const ModelEntry& model,
          const std::filesystem::path& resourceFolder, JobSetup setup);

private:
    bool compiled() const { return m_setup.compiled; }
    PdCode LoadTables() override;
    PdCode SelectPrintMode() override;
    std::span<const PrnFileSizeRow> SizeTable() const override;
    std::unique_ptr<ChartEngineLink> MakeLink() override;
    std::unique_ptr<CCreatePrn> MakeWriter(const std::string& path) override;
    void FillWords(pd::CMM_INFO& cmm, pd::HT_INFO& ht) const override;
    RasterMode RasterModeOf() const override;
    PdCode ReleaseJob() override;

    JobSetup m_setup;
    ResourceTemplate m_resources;
    std::filesystem::path m_settingsPath;
    std::filesystem::path m_patternFolder; // of the nozzle-check patterns
    std::vector<PRINT_MODE> m_printModes;
    std::vector<PRINT_HEADER> m_printHeaders;
    PRINT_MODE m_printMode{};
    PRINT_MODE_C m_printModeC{};
    PRINT_HEADER m_printHeader{};
};

// The entry's road for a front-end-A model (road::RunDriverEntry): only the record of version
// 0x220, then the driver's whole job (JobDriver::Run); nothing is held when it returns.
// `overrides` replaces the set-up's host name and free-space query when given (tests).
PdCode RunFrontendAJob(const ModelEntry& model, const HTMW_INFO_EX* info,
                       const std::filesystem::path& resourceFolder,
                       const JobSetup* overrides = nullptr);

} // namespace hl::frontA
