#include "frontend-b/job/PlugInEntry.h"

#include "foundation/OwnBundle.h"
#include "frontend-b/job/CHTMW.h"
#include "road/JobRequest.h"
#include "interfaces/PlugIn.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace hl::genB {

namespace {

// One job at a time in this plug-in (the imaging engine's memory manager is module state).
std::mutex& JobLock() {
    static std::mutex lock;
    return lock;
}

// The common part of the two older records. The path fields are copied whole, as they are:
// MakePrnFileEx reads them (a field without its terminator is refused there).
template <typename Record>
HTMW_INFO_EX Widen(const Record& in, uint16_t version, uint32_t flags) {
    static_assert(sizeof in.tiff_path == sizeof(HTMW_INFO_EX::tiff_path) &&
                  sizeof in.prn_path == sizeof(HTMW_INFO_EX::prn_path));
    HTMW_INFO_EX out;
    std::memset(&out, 0, sizeof out);
    std::ranges::copy(in.tiff_path, out.tiff_path);
    std::ranges::copy(in.prn_path, out.prn_path);
    out.h_res = in.h_res;
    out.v_res = in.v_res;
    out.media = in.media;
    out.ink_mode = in.ink_mode;
    out.expand = in.expand;
    out.h_conversion = in.h_conversion;
    out.auto_cut = in.auto_cut;
    out.p_path = in.p_path;
    out.top_margin = in.top_margin;
    out.left_margin = in.left_margin;
    out.bi_d = in.bi_d;
    out.extension_param = flags;
    out.version = version;
    return out;
}

} // namespace

int32_t FrontendBPlugIn::InitHTMW(void*, const char*) {
    return kHTMWOK;
}

int32_t FrontendBPlugIn::MakePrnFile(const HTMW_INFO* info) {
    return plugin::CatchAll(
        [&]() -> int32_t {
            if (info == nullptr) {
                return kHTMWInvalid;
            }
            const HTMW_INFO_EX ex = Widen(*info, kHTMWInfoVersion100, 0);
            return MakePrnFileEx(&ex);
        },
        kHTMWFailure);
}

int32_t FrontendBPlugIn::MakePrnFile2(const HTMW_INFO2* info) {
    return plugin::CatchAll(
        [&]() -> int32_t {
            if (info == nullptr) {
                return kHTMWInvalid;
            }
            const HTMW_INFO_EX ex = Widen(*info, kHTMWInfoVersion110, info->extension_param);
            return MakePrnFileEx(&ex);
        },
        kHTMWFailure);
}

int32_t FrontendBPlugIn::MakePrnFileEx(const HTMW_INFO_EX* info) {
    return plugin::CatchAll(
        [&]() -> int32_t {
            const std::lock_guard<std::mutex> hold(JobLock());
            if (info == nullptr) {
                return kHTMWInvalid;
            }
            const std::filesystem::path folder = ResourceFolder();
            std::error_code ec;
            if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
                return kHTMWInvalid;
            }
            JobRequest request;
            if (const PdCode code = ParseJobRequest(*info, request); code != kPdOk) {
                return pd::ToJobResult(code);
            }
            if (request.nozzleCheck() && !m_nozzleCheck) {
                return kHTMWInvalid;
            }
            return pd::ToJobResult(RunJob(request, folder.c_str()));
        },
        kHTMWFailure);
}

PdCode FrontendBPlugIn::RunJob(const JobRequest& request, const char* resourceFolder) {
    if (m_model == nullptr) {
        return kPdFailure;
    }
    CHTMW driver(*m_model);
    return driver.DoMakePrnFile(request, resourceFolder);
}

std::filesystem::path FrontendBPlugIn::ResourceFolder() const {
    return OwnResourcesPath(reinterpret_cast<const void*>(&JobLock));
}

} // namespace hl::genB
