// The job driver of the QM06, QM07 and QM08 plug-ins: one call turns one print-job request into
// the printer job file. It checks the request, estimates the job's size and checks the free
// space of the job folder's volume, builds the B2 tool's argument vector, has the B2 job writer
// (front end A's CCreatePrnB2) write the header, runs the B2 tool, which appends the band
// microweave raster to the job file it is handed (whatever the job's name), and has the writer
// append the footer.
//
// The job is written under a temporary name in the job's folder and renamed to its name only
// when it is complete: a job that fails at any step leaves no job file.
#pragma once

#include "frontend-b/job/CHTMW.h"
#include "frontend-b2/job/CCommand.h"

#include <cstdint>

namespace hl::genB2 {

class CHTMW {
public:
    explicit CHTMW(const B2Model& model);
    virtual ~CHTMW() = default;

    // The job road: kPdOk; kPdInvalid (a request CheckParam refuses, no resource folder, no
    // print-mode row or job-size row, a header the writer cannot write for the media, paper
    // path or resolutions); the estimate's and the free-space check's codes; kPdWriteFailed
    // (the job file cannot be made or named); the writer's file codes; for the tool's result
    // its PdCode (pd::FromToolResult: 1 kPdInvalid, 2 and 3 -3, 4 kPdMissingResource, 5
    // kPdFlushFailed, others kPdFailure and the like). Never throws.
    virtual PdCode DoMakePrnFile(const JobRequest& request, const char* resourceFolder);

    // road::EstimateJobSize with the job-size table of the generation.
    PdCode GetPrnFileSize(const JobRequest& request, uint32_t* size, float* heightInches,
                          float* widthInches) const;
    // road::CheckDiskSpace with the driver's free-space query.
    PdCode CheckDiskSpaceForPrn(const char* jobPath, uint32_t size) const;

    // Replace the tool (tests) and the free-space query.
    void SetToolMain(genB::ToolMain tool) { m_tool = std::move(tool); }
    void SetFreeSpaceQuery(road::FreeSpaceQuery query) { m_freeSpace = std::move(query); }

private:
    PdCode Road(const JobRequest& request, const char* resourceFolder);

    const B2Model& m_model;
    genB::ToolMain m_tool;
    road::FreeSpaceQuery m_freeSpace;
};

} // namespace hl::genB2
