#include "frontend-b/job/CHTMW.h"
#include "road/StagedJobFile.h"

#include "halftone-tool/input/TiffAccess.h"
#include "frontend-b/job/CCommand.h"
#include "frontend-b/job/CCreatePrnFile.h"
#include "halftone-tool/tool/ToolMain.h"

#include "foundation/SafeFiles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <tiffio.h>
#include <unistd.h>

namespace hl::genB {

namespace {

constexpr const char* kMicroweaveFolder = "/MW";
// The staged job path goes where the record's job path went: into the tool's path fields.
static_assert(kPathField == sizeof(HTMW_INFO_EX::prn_path));

} // namespace


CHTMW::CHTMW(const FrontendBModel& model)
    : m_model(model),
      m_tool([&model](int32_t argc, char** argv, const char* mwFolder, int jobFile) {
          return exemain(argc, argv, mwFolder, model.keywords, jobFile);
      }),
      m_freeSpace(&GetVolumeFreeSpace) {}

int32_t CHTMW::strcaserncmp(const char* text, const char* suffix) {
    return road::strcaserncmp(text, suffix);
}

int32_t CHTMW::CheckParam(const JobRequest& request) {
    const char* path = request.chart.c_str();
    if (!strcaserncmp(path, ".tif") && !strcaserncmp(path, ".tiff")) {
        return 0;
    }
    if (!Opens(request.chart) || request.expand == 0) {
        return 0;
    }
    if (request.calibration != CalibrationData::None && !Opens(request.calibrationPath)) {
        return 0;
    }
    return 1;
}

PdCode CHTMW::GetPrnFileSize(const JobRequest& request, uint32_t* size) const {
    return EstimateJobSize(request, m_model.prnFile_size, size);
}

PdCode CHTMW::CheckDiskSpaceForPrn(const char* jobPath, uint32_t size) const {
    return CheckDiskSpace(jobPath, size, m_freeSpace);
}

PdCode CHTMW::DoMakePrnFile(const JobRequest& request, const char* resourceFolder) {
    return CatchingRoad([&] { return Road(request, resourceFolder); });
}

PdCode CHTMW::Road(const JobRequest& request, const char* resourceFolder) {
    CCommand command(m_model);
    CCreatePrnFile writer(m_model, m_clock);
    if (CheckParam(request) == 0 || resourceFolder == nullptr) {
        return kPdInvalid;
    }
    const std::string jobPath = request.job.string();
    uint32_t size = 0;
    if (const PdCode code = GetPrnFileSize(request, &size); code != kPdOk) {
        return code;
    }
    if (const PdCode code = CheckDiskSpaceForPrn(jobPath.c_str(), size); code != kPdOk) {
        return code;
    }
    // Every refusal of the vector comes before anything is written.
    if (const PdCode code = command.SetArgv(request, resourceFolder); code != kPdOk) {
        return code;
    }

    StagedJobFile staged;
    if (const PdCode code = staged.Create(request.job); code != kPdOk) {
        return code;
    }
    // The three writers write through the staged file's descriptor; the tool's "out" names the
    // file. Its name is held to what the record's job-path field could carry, as the tool's
    // path fields are.
    if (staged.path().size() >= kPathField) {
        return kPdInvalid;
    }
    JobRequest working = request;
    working.job = staged.path();
    if (const PdCode code = command.SetArgv(working, resourceFolder); code != kPdOk) {
        return code;
    }
    const std::string mwFolder = std::string(resourceFolder) + kMicroweaveFolder;
    if (const PdCode code = writer.SetPrnFileHedder(working, staged.fd()); code != kPdOk) {
        return code;
    }
    if (const PdCode code = pd::FromToolResult(
            m_tool(command.Count(), command.Argv(), mwFolder.c_str(), staged.fd()));
        code != kPdOk) {
        return code;
    }
    if (const PdCode code = writer.SetPrnFileFotter(working, resourceFolder, staged.fd());
        code != kPdOk) {
        return code;
    }
    return staged.Commit();
}

} // namespace hl::genB
