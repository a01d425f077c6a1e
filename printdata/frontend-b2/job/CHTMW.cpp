#include "frontend-b2/job/CHTMW.h"

#include "frontend-b2/job/CCreatePrnB2.h"
#include "road/StagedJobFile.h"
#include "halftone-tool/tool/ToolMain.h"

#include <unistd.h>

namespace hl::genB2 {

CHTMW::CHTMW(const B2Model& model)
    : m_model(model),
      m_tool([](int32_t argc, char** argv, const char* mwFolder, int jobFile) {
          return genB::exemain(argc, argv, mwFolder, genB::kToolB2, jobFile);
      }),
      m_freeSpace(&road::GetVolumeFreeSpace) {}

PdCode CHTMW::GetPrnFileSize(const JobRequest& request, uint32_t* size, float* heightInches,
                             float* widthInches) const {
    return road::EstimateJobSize(request, genB::kPrnFileSizes, size, heightInches, widthInches);
}

PdCode CHTMW::CheckDiskSpaceForPrn(const char* jobPath, uint32_t size) const {
    return road::CheckDiskSpace(jobPath, size, m_freeSpace);
}

PdCode CHTMW::DoMakePrnFile(const JobRequest& request, const char* resourceFolder) {
    return genB::CatchingRoad([&] { return Road(request, resourceFolder); });
}

PdCode CHTMW::Road(const JobRequest& request, const char* resourceFolder) {
    CCommand command(m_model);
    if (genB::CHTMW::CheckParam(request) == 0 || resourceFolder == nullptr) {
        return kPdInvalid;
    }
    uint32_t size = 0;
    float height = 0;
    float width = 0;
    if (const PdCode code = GetPrnFileSize(request, &size, &height, &width); code != kPdOk) {
        return code;
    }
    const std::string jobPath = request.job.string();
    if (const PdCode code = CheckDiskSpaceForPrn(jobPath.c_str(), size); code != kPdOk) {
        return code;
    }
    // Every refusal of the vector and of the header comes before the job file is made.
    if (const PdCode code = command.SetArgv(request, resourceFolder); code != kPdOk) {
        return code;
    }
    {
        genB2::CCreatePrnB2 probe(m_model.form, request, request.job, resourceFolder);
        road::Bytes header;
        if (const PdCode code = probe.setHeaderRMT(header); code != kPdOk) {
            return code;
        }
    }

    road::StagedJobFile staged;
    if (const PdCode code = staged.Create(request.job); code != kPdOk) {
        return code;
    }
    if (staged.path().size() >= genB::kPathField) {
        return kPdInvalid;
    }
    JobRequest working = request;
    working.job = staged.path();
    if (const PdCode code = command.SetArgv(working, resourceFolder); code != kPdOk) {
        return code;
    }
    genB2::CCreatePrnB2 writer(m_model.form, working, working.job, resourceFolder);
    writer.SetTiffSize(width, height);
    if (const PdCode code = writer.WriteHeader(); code != kPdOk) {
        return code;
    }
    // The writer wrote the header through its own stream: the tool appends after it.
    if (::lseek(staged.fd(), 0, SEEK_END) < 0) {
        return kPdWriteFailed;
    }
    if (const PdCode code =
            pd::FromToolResult(m_tool(command.Count(), command.Argv(), "", staged.fd()));
        code != kPdOk) {
        return code;
    }
    if (const PdCode code = writer.WriteFooter(); code != kPdOk) {
        return code;
    }
    return staged.Commit();
}

} // namespace hl::genB2
