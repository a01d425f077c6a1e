// The job driver of a generation-B print-data plug-in, on the road's tool-job driver
// (road/ToolJobDriver.h):
// one call turns one print-job request (road/JobRequest.h) into the printer job file. It checks
// the request, estimates the job's size and checks the free space of the job folder's volume,
// builds the halftone tool's argument vector, writes the header, runs the tool (which appends
// the raster part) and appends the footer.
//
// The job file is written under a temporary name in the job's folder, through one descriptor
// opened once, and renamed to its name only when it is complete: a job that fails leaves no job
// file behind, so the printer never receives half a job (an earlier file of that name stays as
// it was). A job whose folder is replaced meanwhile (removed and made again, or swapped for a
// link) fails with kPdWriteFailed and writes nothing outside the folder it began in.
#pragma once

#include "frontend-b/job/CCommand.h"
#include "frontend-b/job/CCreatePrnFile.h"
#include "frontend-b/job/ModelTables.h"
#include "halftone-tool/tool/ToolMain.h"
#include "road/JobChecks.h"
#include "road/JobRequest.h"
#include "road/ToolJobDriver.h"

#include <cstdint>

namespace hl::genB {

// This layer is written on the shared job road.
using namespace road;

class CHTMW : public ToolJobDriver<CCommand, CCreatePrnFile> {
public:
    explicit CHTMW(const FrontendBModel& model = kQM04Model);

    // DoMakePrnFile (ToolJobDriver.h): kPdOk, a refusal or failure of one of the steps below,
    // or for the halftone tool's result its PdCode (pd::FromToolResult).

    // EstimateJobSize with the model's job-size table.
    PdCode GetPrnFileSize(const JobRequest& request, uint32_t* size) const;
    // CheckDiskSpace with the driver's free-space query.
    PdCode CheckDiskSpaceForPrn(const char* jobPath, uint32_t size) const;
    // 1 when the text ends with the suffix (without regard to case), else 0 (also for null).
    static int32_t strcaserncmp(const char* text, const char* suffix);

    // Replace the tool (tests, or a tool built with other stages) and the free-space query. The
    // model's own tool (the default) takes the job's planes seam.
    void SetToolMain(ToolMain tool) { m_tool = std::move(tool); }
    void SetFreeSpaceQuery(FreeSpaceQuery query) { m_freeSpace = std::move(query); }
    // Replace the clock of the job's time records (byte-exact jobs in tests).
    void SetClock(CCreatePrnFile::Clock clock) { m_clock = std::move(clock); }

private:
    // The request check (CheckJobRequest with the expansion word), a resource folder, the size
    // estimate, the free space and the argument vector, all before anything is written.
    PdCode CheckJob() override;
    PdCode WriteHeader() override;
    // The tool, which appends the raster to the staged file.
    PdCode WriteRaster() override;
    PdCode WriteFooter() override;
    void AbandonPage() override {}

    const FrontendBModel& m_model;
    ToolMain m_tool; // empty: the model's tool
    FreeSpaceQuery m_freeSpace;
    CCreatePrnFile::Clock m_clock;
};

} // namespace hl::genB
