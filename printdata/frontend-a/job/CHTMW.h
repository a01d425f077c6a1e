// The job driver of front end A: one print job from the checked request to the finished printer
// job, in three phases.
//  - DoPrepare checks the request and the chart, picks the print-mode (and, for QM09, the
//    print-header) row, estimates the job size against the free space of the job folder's
//    volume, and builds the writer, the image input and the engine link, setting the engine up;
//  - DoHalftone writes the header, runs the raster and writes the footer;
//  - DoFinish releases everything (a second call does nothing).
// Everything a job holds lives in this object: the tables, the writer and its file, the band
// generator, the input, the link. The job file is written under a temporary name in its folder
// and gets its name only when complete: a job that fails leaves no job file.
//
// Results are the family's codes (common/PdError.h); the plug-in entry turns them into the
// record's result with pd::ToJobResult.
#pragma once

#include "engine-b/EngineTypes.h"
#include "road/DataInput.h"
#include "road/CCreatePrn.h"
#include "frontend-a/job/CCreatePrnVUD.h"
#include "frontend-a/job/CMRHTLink.h"
#include "road/ModelTable.h"
#include "frontend-a/settings/PrintSettings.h"
#include "road/ChartJob.h"
#include "road/JobChecks.h"
#include "road/JobRequest.h"
#include "road/StagedJobFile.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hl::frontA {

// This layer is written on the shared job road.
using namespace road;

// What a front-end-A job runs with besides the request.
struct JobSetup {
    JobLayer layer = JobLayer::FrontEndAFile; // file settings (QM09) or compiled (QM10 to QM12)
    // QM09: the resource folder; QM10 to QM12: the halftone resource template.
    std::string path;
    std::string applicationName; // the record's application name (QM10 to QM12's header)
    std::string hostName = GetHostName();
    road::FreeSpaceQuery freeSpace = &road::GetVolumeFreeSpace;
};

class CHTMW {
public:
    CHTMW(const road::JobRequest& request, JobSetup setup);
    CHTMW(const CHTMW&) = delete;
    CHTMW& operator=(const CHTMW&) = delete;
    virtual ~CHTMW();

    // kPdOk, or: kPdFailure when a job was prepared already or an unexpected failure;
    // kPdInvalid for a refused request (CheckParam), resolutions that are not whole multiples of
    // the chart's, no print-mode, print-header or size row, an engine's argument refusal;
    // kPdMissingResource for a missing settings file or resource; the chart check's codes;
    // kPdDiskFull; kPdNoMemory. A failure after the link was made releases everything.
    virtual PdCode DoPrepare();
    // Header, raster, footer; on success the job file gets its name. A failure closes and
    // removes the job's file.
    virtual PdCode DoHalftone();
    virtual PdCode DoFinish();

    // 1 when the request passes the driver's own checks, else 0.
    int32_t CheckParam() const;
    // The job-size estimate of the chart at the request's resolutions.
    PdCode getPrnSize(uint32_t& size) const;
    // kPdOk when the job folder's volume has `size` bytes free; kPdDiskFull when not; kPdInvalid
    // for an empty job path; kPdWriteFailed when the volume cannot be asked.
    PdCode checkDiskSpaceForPrn(uint32_t size) const;

    const genB::CMM_INFO& CmmInfo() const { return m_cmmInfo; }
    const genB::HT_INFO& HtInfo() const { return m_htInfo; }
    bool Prepared() const { return m_link != nullptr; }

private:
    bool compiled() const { return m_setup.layer == JobLayer::FrontEndACompiled; }
    PdCode prepare();
    PdCode halftone();

    const road::JobRequest& m_request;
    JobSetup m_setup;
    ResourceTemplate m_resources;
    std::filesystem::path m_settingsPath;
    std::filesystem::path m_nozzlePath;
    genB::CMM_INFO m_cmmInfo{};
    genB::HT_INFO m_htInfo{};
    std::vector<PRINT_MODE> m_printModes;
    std::vector<PRINT_HEADER> m_printHeaders;
    PRINT_MODE m_printMode{};
    PRINT_MODE_C m_printModeC{};
    PRINT_HEADER m_printHeader{};
    JobOptions m_options;
    std::unique_ptr<road::StagedJobFile> m_staged;
    std::unique_ptr<CCreatePrn> m_writer;
    std::unique_ptr<CDataInputTiff> m_input;
    std::unique_ptr<CMRHTLink> m_link;
    float m_printWidth = 0;
    float m_printLength = 0;
};

// The entry's road for a front-end-A model: one job at a time in the plug-in (a lock); a null
// record, a version word other than 0x220 or a refused record give kPdInvalid; the layers of the
// generation-C and -D drivers (not in this library) give kPdNotBuilt. DoPrepare, DoHalftone (and
// DoFinish after a failure) as the phases say; nothing is held when it returns.
PdCode RunFrontendAJob(const ModelEntry& model, const HTMW_INFO_EX* info,
                       const std::filesystem::path& resourceFolder,
                       const JobSetup* overrides = nullptr);

} // namespace hl::frontA
