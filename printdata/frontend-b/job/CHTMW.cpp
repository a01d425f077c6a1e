#include "frontend-b/job/CHTMW.h"

#include <string>

namespace hl::genB {

namespace {

constexpr const char* kMicroweaveFolder = "/MW";
// The staged job path goes where the record's job path went: into the tool's path fields.
static_assert(kPathField == sizeof(HTMW_INFO_EX::prn_path));

} // namespace

CHTMW::CHTMW(const FrontendBModel& model)
    : m_model(model), m_freeSpace(&GetVolumeFreeSpace) {}

int32_t CHTMW::strcaserncmp(const char* text, const char* suffix) {
    return road::strcaserncmp(text, suffix);
}

PdCode CHTMW::GetPrnFileSize(const JobRequest& request, uint32_t* size) const {
    return EstimateJobSize(request, m_model.sizes(), size);
}

PdCode CHTMW::CheckDiskSpaceForPrn(const char* jobPath, uint32_t size) const {
    return CheckDiskSpace(jobPath, size, m_freeSpace);
}

PdCode CHTMW::CheckJob() {
    const JobRequest& request = Request();
    m_command = std::make_unique<CCommand>(m_model);
    m_writer = std::make_unique<CCreatePrnFile>(m_model, m_clock);
    if (CheckJobRequest(request, true) == 0 || m_resourceFolder == nullptr) {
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
    return m_command->SetArgv(request, m_resourceFolder);
}

// The three writers write through the staged file's descriptor; the tool's "out" names the file.
PdCode CHTMW::WriteHeader() { return m_writer->SetPrnFileHedder(m_working, m_jobFile); }

PdCode CHTMW::WriteRaster() {
    const std::string mwFolder = std::string(m_resourceFolder) + kMicroweaveFolder;
    if (m_tool) {
        return pd::FromToolResult(
            m_tool(m_command->Count(), m_command->Argv(), mwFolder.c_str(), m_jobFile));
    }
    ToolVariant variant{m_model.keywords};
    variant.planes = Planes();
    return pd::FromToolResult(
        exemain(m_command->Count(), m_command->Argv(), mwFolder.c_str(), variant, m_jobFile));
}

PdCode CHTMW::WriteFooter() {
    return m_writer->SetPrnFileFotter(m_working, m_resourceFolder, m_jobFile);
}

} // namespace hl::genB
