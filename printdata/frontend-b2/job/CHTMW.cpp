#include "frontend-b2/job/CHTMW.h"

namespace hl::genB2 {

CHTMW::CHTMW(const B2Model& model)
    : m_model(&model), m_freeSpace(&road::GetVolumeFreeSpace) {}

PdCode CHTMW::GetPrnFileSize(const JobRequest& request, uint32_t* size, float* heightInches,
                             float* widthInches) const {
    return road::EstimateJobSize(request, m_model->sizes(), size, heightInches, widthInches);
}

PdCode CHTMW::CheckDiskSpaceForPrn(const char* jobPath, uint32_t size) const {
    return road::CheckDiskSpace(jobPath, size, m_freeSpace);
}

PdCode CHTMW::CheckJob() {
    const JobRequest& request = Request();
    m_command = std::make_unique<CCommand>(*m_model);
    if (road::CheckJobRequest(request, true) == 0 || m_resourceFolder == nullptr) {
        return kPdInvalid;
    }
    uint32_t size = 0;
    if (const PdCode code = GetPrnFileSize(request, &size, &m_height, &m_width); code != kPdOk) {
        return code;
    }
    const std::string jobPath = request.job.string();
    if (const PdCode code = CheckDiskSpaceForPrn(jobPath.c_str(), size); code != kPdOk) {
        return code;
    }
    // Every refusal of the vector and of the header comes before the job file is made.
    if (const PdCode code = m_command->SetArgv(request, m_resourceFolder); code != kPdOk) {
        return code;
    }
    CCreatePrnB2 probe(m_model->form, request, request.job, m_resourceFolder);
    road::Bytes header;
    return probe.setHeaderRMT(header);
}

PdCode CHTMW::SetUpWriter() {
    m_writer = std::make_unique<CCreatePrnB2>(m_model->form, m_working, m_working.job,
                                              m_resourceFolder, m_command->OutputBits());
    // Header and footer go through the staged file's descriptor, never by its path: a folder
    // replaced meanwhile gets nothing written into it.
    m_writer->UseJobFile(m_jobFile);
    m_writer->SetTiffSize(m_width, m_height);
    return kPdOk;
}

// The writer's stream shares the descriptor's offset: the tool appends after the header.
PdCode CHTMW::WriteHeader() { return m_writer->WriteHeader(); }

PdCode CHTMW::WriteRaster() {
    if (m_tool) {
        return pd::FromToolResult(m_tool(m_command->Count(), m_command->Argv(), "", m_jobFile));
    }
    genB::ToolVariant variant = genB::kToolB2;
    variant.planes = Planes();
    return pd::FromToolResult(
        genB::exemain(m_command->Count(), m_command->Argv(), "", variant, m_jobFile));
}

PdCode CHTMW::WriteFooter() { return m_writer->WriteFooter(); }

} // namespace hl::genB2
