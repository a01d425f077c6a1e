// The job driver of the QM06, QM07 and QM08 plug-ins, on the road's tool-job driver
// (road/ToolJobDriver.h):
// one call turns one print-job request into the printer job file. It checks the request,
// estimates the job's size and checks the free space of the job folder's volume, builds the B2
// tool's argument vector, has the B2 job writer (CCreatePrnB2) write the header, runs the B2
// tool, which appends the band microweave raster to the job file it is handed (whatever the
// job's name), and has the writer append the footer.
//
// The job is written under a temporary name in the job's folder and renamed to its name only
// when it is complete: a job that fails at any step leaves no job file.
#pragma once

#include "frontend-b2/job/CCommand.h"
#include "frontend-b2/job/CCreatePrnB2.h"
#include "halftone-tool/tool/ToolArguments.h"
#include "halftone-tool/tool/ToolMain.h"
#include "road/JobChecks.h"
#include "road/ToolJobDriver.h"

#include <cstdint>

namespace hl::genB2 {

class CHTMW : public road::ToolJobDriver<CCommand, CCreatePrnB2> {
public:
    explicit CHTMW(const B2Model& model);

    // DoMakePrnFile (ToolJobDriver.h): kPdOk; kPdInvalid (a request CheckJobRequest refuses, no
    // resource folder, no print-mode row or job-size row, a header the writer cannot write for
    // the media, paper path or resolutions); the estimate's and the free-space check's codes;
    // kPdWriteFailed (the job file cannot be made or named); the writer's file codes; for the
    // tool's result its PdCode (pd::FromToolResult: 1 kPdInvalid, 2 and 3 -3, 4
    // kPdMissingResource, 5 kPdFlushFailed, others kPdFailure and the like).

    // road::EstimateJobSize with the job-size table of the generation.
    PdCode GetPrnFileSize(const JobRequest& request, uint32_t* size, float* heightInches,
                          float* widthInches) const;
    // road::CheckDiskSpace with the driver's free-space query.
    PdCode CheckDiskSpaceForPrn(const char* jobPath, uint32_t size) const;

    // Replace the tool (tests) and the free-space query.
    void SetToolMain(genB::ToolMain tool) { m_tool = std::move(tool); }
    void SetFreeSpaceQuery(road::FreeSpaceQuery query) { m_freeSpace = std::move(query); }

private:
    // The request check, a resource folder, the size estimate, the free space, the argument
    // vector and a probe of the header, all before the job file is made.
    PdCode CheckJob() override;
    // The writer on the staged file's descriptor.
    PdCode SetUpWriter() override;
    PdCode WriteHeader() override;
    // The tool, which appends the raster to the staged file.
    PdCode WriteRaster() override;
    PdCode WriteFooter() override;
    void AbandonPage() override { m_writer.reset(); }

    const B2Model* m_model;
    genB::ToolMain m_tool; // empty: the B2 tool, with the job's planes seam
    road::FreeSpaceQuery m_freeSpace;
    float m_height = 0; // the chart's printed size in inches
    float m_width = 0;
};

} // namespace hl::genB2
