#include "frontend-b/job/PlugInEntry.h"

#include "foundation/OwnBundle.h"
#include "foundation/StringUtil.h"
#include "frontend-b/job/CHTMW.h"
#include "interfaces/PlugIn.h"

#include <cstring>
#include <mutex>

namespace hl::genB {

namespace {

// One job at a time in this plug-in (the imaging engine's memory manager is module state).
std::mutex& JobLock() {
    static std::mutex lock;
    return lock;
}

// The common part of the two older records.
template <typename Record>
int32_t Widen(const Record& in, uint16_t version, uint32_t flags, HTMW_INFO_EX& out) {
    std::memset(&out, 0, sizeof out);
    const auto input = TerminatedField(in.tiff_path);
    const auto job = TerminatedField(in.prn_path);
    if (!input || !job || !CopyWholeTextField(out.tiff_path, *input) ||
        !CopyWholeTextField(out.prn_path, *job)) {
        return kHTMWInvalid;
    }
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
    return kHTMWOK;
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
            HTMW_INFO_EX ex;
            if (const int32_t code = Widen(*info, kHTMWInfoVersion100, 0, ex); code != kHTMWOK) {
                return code;
            }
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
            HTMW_INFO_EX ex;
            if (const int32_t code = Widen(*info, kHTMWInfoVersion110, info->extension_param, ex);
                code != kHTMWOK) {
                return code;
            }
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
            CHTMW driver(m_model);
            return driver.DoMakePrnFile(info, folder.c_str());
        },
        kHTMWFailure);
}

std::filesystem::path FrontendBPlugIn::ResourceFolder() const {
    return OwnResourcesPath(reinterpret_cast<const void*>(&JobLock));
}

} // namespace hl::genB
