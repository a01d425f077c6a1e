// The job driver of a generation-B print-data plug-in: one call turns one print-job request
// (JobRequest.h) into the printer job file. It checks the request, estimates the job's size and
// checks the free space of the job folder's volume, builds the halftone tool's argument vector,
// writes the header, runs the tool (which appends the raster part) and appends the footer.
//
// The job file is written under a temporary name in the job's folder, through one descriptor
// opened once, and renamed to its name only when it is complete: a job that fails leaves no job
// file behind, so the printer never receives half a job (an earlier file of that name stays as
// it was). A job whose folder is replaced meanwhile (removed and made again, or swapped for a
// link) fails with kPdWriteFailed and writes nothing outside the folder it began in.
#pragma once

#include "frontend-b/job/CCreatePrnFile.h"
#include "halftone-tool/tool/ToolMain.h"
#include "road/JobRequest.h"
#include "frontend-b/job/ModelTables.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

namespace hl::genB {

// This layer is written on the shared job road.
using namespace road;

// A job road's result: its code, a PdError's code, kPdFailure for any other exception.
template <class Road>
PdCode CatchingRoad(Road&& road) noexcept {
    try {
        return road();
    } catch (const pd::PdError& e) {
        return e.pdCode();
    } catch (...) {
        return kPdFailure;
    }
}

class CHTMW {
public:
    explicit CHTMW(const FrontendBModel& model = kQM04Model);
    virtual ~CHTMW() = default;

    // The job road: kPdOk, a refusal or failure of one of the steps below, or for the halftone
    // tool's result its PdCode (pd::FromToolResult). Never throws.
    virtual PdCode DoMakePrnFile(const JobRequest& request, const char* resourceFolder);

    // 1 when the request is usable (the chart's path ends ".tif" / ".tiff" and opens, expansion
    // not 0, a calibration file that opens when one is named), else 0. The modes were checked
    // when the record was read (ParseJobRequest).
    static int32_t CheckParam(const JobRequest& request);
    // EstimateJobSize with the model's job-size table.
    PdCode GetPrnFileSize(const JobRequest& request, uint32_t* size) const;
    // CheckDiskSpace with the driver's free-space query.
    PdCode CheckDiskSpaceForPrn(const char* jobPath, uint32_t size) const;
    // 1 when the text ends with the suffix (without regard to case), else 0 (also for null).
    static int32_t strcaserncmp(const char* text, const char* suffix);

    // Replace the tool (tests, or a tool built with other stages) and the free-space query.
    void SetToolMain(ToolMain tool) { m_tool = std::move(tool); }
    void SetFreeSpaceQuery(FreeSpaceQuery query) { m_freeSpace = std::move(query); }
    // Replace the clock of the job's time records (byte-exact jobs in tests).
    void SetClock(CCreatePrnFile::Clock clock) { m_clock = std::move(clock); }

private:
    PdCode Road(const JobRequest& request, const char* resourceFolder);

    const FrontendBModel& m_model;
    ToolMain m_tool;
    FreeSpaceQuery m_freeSpace;
    CCreatePrnFile::Clock m_clock;
};

} // namespace hl::genB
