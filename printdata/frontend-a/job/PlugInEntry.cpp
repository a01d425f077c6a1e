#include "frontend-a/job/PlugInEntry.h"

#include "foundation/OwnBundle.h"
#include "frontend-a/job/CHTMW.h"
#include "interfaces/PlugIn.h"

namespace hl::frontA {

namespace {
// An address inside this module, for finding its bundle.
void Anchor() {}
} // namespace

int32_t FrontendAPlugIn::InitHTMW(void*, const char*) { return kHTMWOK; }

int32_t FrontendAPlugIn::MakePrnFile(const HTMW_INFO*) {
    // Widened, the record would carry version 0x100, which this entry refuses.
    return kHTMWInvalid;
}

int32_t FrontendAPlugIn::MakePrnFile2(const HTMW_INFO2*) {
    return kHTMWInvalid; // version 0x110, refused as above
}

int32_t FrontendAPlugIn::MakePrnFileEx(const HTMW_INFO_EX* info) {
    return plugin::CatchAll(
        [&]() -> int32_t { return pd::ToJobResult(RunJob(info, ResourceFolder())); }, kHTMWFailure);
}

pd::PdCode FrontendAPlugIn::RunJob(const HTMW_INFO_EX* info,
                                   const std::filesystem::path& resourceFolder) {
    return RunFrontendAJob(m_model, info, resourceFolder);
}

std::filesystem::path FrontendAPlugIn::ResourceFolder() const {
    return OwnResourcesPath(reinterpret_cast<const void*>(&Anchor));
}

} // namespace hl::frontA
