// The job driver of the generation-C plug-ins (QM13HT, QM14HT): one print job from the checked
// request to the finished printer job, in three phases.
//  - DoPrepare checks the request and the chart, picks the `print_defo` row (PrintDefo.h),
//    estimates the job size against the free space of the job folder's volume, and builds the
//    image input (8 to 8 channels, with an expansion filter when the horizontal expansion left
//    to the input is above 1), the engine link (CMRHTLink.h) and the writer (CCreatePrnQy.h),
//    filling CMM_INFO and HT_INFO and setting the engine up;
//  - DoHalftone writes the header, runs the raster and writes the footer;
//  - DoFinish releases everything (a second call does nothing).
// The horizontal expansion is split: when it is even, a factor of 2 is left to the engine
// (HT_INFO word 7 = 1) and the input makes the rest; HT_INFO word 9 is the whole expanded width.
// The job file is written through one descriptor under a temporary name in its folder and gets
// its name only when complete: a job that fails leaves no job file.
//
// Results are the family's codes (common/PdError.h); the plug-in entry turns them into the
// record's result with pd::ToJobResult.
#pragma once

#include "engine-b/EngineTypes.h"
#include "road/DataInput.h"
#include "road/ChartJob.h"
#include "road/JobChecks.h"
#include "road/JobRequest.h"
#include "road/StagedJobFile.h"
#include "gen-c/job/CCreatePrnQy.h"
#include "gen-c/job/CMRHTLink.h"
#include "gen-c/job/EngineFront.h"
#include "gen-c/job/PrintDefo.h"
#include "interfaces/HTMWProtocol.h"

#include <filesystem>
#include <memory>
#include <string>

namespace hl::genC {

// This layer is written on the shared job road.
using namespace road;


// What a generation-C job runs with besides the request.
struct JobSetup {
    ResourceTemplate resources;      // the numbered halftone resource files
    std::string applicationName;     // the record's application name (the header's HD record)
    road::FreeSpaceQuery freeSpace = &road::GetVolumeFreeSpace;
};

class CHTMW {
public:
    CHTMW(const road::JobRequest& request, EngineFront& engine, JobSetup setup);
    CHTMW(const CHTMW&) = delete;
    CHTMW& operator=(const CHTMW&) = delete;
    virtual ~CHTMW();

    // kPdOk, or: kPdFailure when a job was prepared already, the chart has not 8 samples or an
    // unexpected failure; kPdInvalid for a refused request, resolutions that are not whole
    // multiples of the chart's, no print-mode row or size row, an engine's argument refusal;
    // the chart check's codes; kPdDiskFull; kPdNoMemory; kPdMissingResource for a third-path
    // file that cannot be read or a resource the engine cannot use. A failure after the link
    // was made releases everything.
    virtual PdCode DoPrepare();
    // Header, raster, footer; on success the job file gets its name. A failure closes and
    // removes the job's file.
    virtual PdCode DoHalftone();
    // Ends the engine and releases every object; the engine link's result.
    virtual PdCode DoFinish();
    // The `print_defo` row of the request into the driver: kPdOk or kPdInvalid.
    virtual PdCode getPrintMode(const road::JobRequest& request);

    const genB::CMM_INFO& CmmInfo() const { return m_cmmInfo; }
    const genB::HT_INFO& HtInfo() const { return m_htInfo; }
    const PRINT_MODE& PrintMode() const { return m_printMode; }
    // The input's own horizontal expansion (after the split) and whether it has the expansion
    // filter.
    uint32_t InputExpansionX() const { return m_inputExpX; }
    bool HasExpansionFilter() const { return m_expansionFilter; }
    float PrintWidth() const { return m_printWidth; }
    float PrintHeight() const { return m_printHeight; }
    bool Prepared() const { return m_link != nullptr; }

private:
    PdCode prepare();
    PdCode halftone();

    const road::JobRequest& m_request;
    EngineFront& m_engine;
    JobSetup m_setup;
    genB::CMM_INFO m_cmmInfo{};
    genB::HT_INFO m_htInfo{};
    PRINT_MODE m_printMode{};
    road::JobOptions m_options;
    std::unique_ptr<road::StagedJobFile> m_staged;
    std::unique_ptr<CCreatePrnQy> m_writer;
    std::unique_ptr<road::CDataInputTiff> m_input;
    std::unique_ptr<CMRHTLink> m_link;
    uint32_t m_inputExpX = 0;
    bool m_expansionFilter = false;
    float m_printWidth = 0;
    float m_printHeight = 0;
};

// The resource files of a bundle's resource folder: "Resources/Nob%3.3d.bin" inside it.
ResourceTemplate NobResources(const std::filesystem::path& resourceFolder);

// The entry's road of a generation-C plug-in: one job at a time in the plug-in (a lock); a null
// record, a version word other than 0x220 or a refused record give kPdInvalid. DoPrepare,
// DoHalftone (and DoFinish after a failure) as the phases say; nothing is held when it returns.
// `freeSpace` replaces the volume query when given (tests).
PdCode RunGenCJob(const HTMW_INFO_EX* info, const std::filesystem::path& resourceFolder,
                  EngineFront& engine, const road::FreeSpaceQuery* freeSpace = nullptr);

} // namespace hl::genC
