/*
 * Takes a print-job record in any of three layouts to the front end's job and returns the outcome
 * as an integer. The two older entries widen their record and go on through MakePrnFileEx to
 * RunRecord, which can use RunJobEntry or RunFolderJob for the checks, the parsing and the run.
 * The job lock is held for that whole sequence and is not recursive, so `refuse` and `run` must
 * not enter RunJobEntry again.
 */
#include "road/JobEntry.h"

#include "foundation/OwnBundle.h"
#include "interfaces/PlugIn.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace hl::road {

namespace {

// One job at a time in this plug-in (the imaging engine's memory manager and the resource
// template are module state).
std::mutex& JobLock() {
    static std::mutex lock;
    return lock;
}

// The common part of the two older records.
template <typename Record>
HTMW_INFO_EX Widen(const Record& in, uint16_t version, uint32_t flags) {
    // The copies below take the whole source arrays, so a longer source field would run past the
    // end of the target.
    static_assert(sizeof in.tiff_path == sizeof(HTMW_INFO_EX::tiff_path) &&
                  sizeof in.prn_path == sizeof(HTMW_INFO_EX::prn_path));
    HTMW_INFO_EX out;
    // Fields that are not copied, such as data_path and app_name, thus read as zero or empty.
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
    // Both older versions lie below 0x200, so ParseJobRequest does not look for calibration data
    // whatever `flags` holds.
    out.version = version;
    return out;
}

} // namespace

PdCode RunJobEntry(const HTMW_INFO_EX* info, RecordRule rule,
                   const std::function<PdCode()>& refuse,
                   const std::function<PdCode(const JobRequest&)>& run) {
    const std::lock_guard<std::mutex> hold(JobLock());
    if (info == nullptr || (rule == RecordRule::CurrentOnly && info->version != kHTMWInfoVersion)) {
        return kPdInvalid;
    }
    // Calling an empty std::function would throw, so a front end without refusals skips this step.
    if (refuse) {
        if (const PdCode code = refuse(); code != kPdOk) {
            return code;
        }
    }
    // The request lives only until `run` returns; a job must not keep a reference to it.
    JobRequest request;
    if (const PdCode code = ParseJobRequest(*info, request); code != kPdOk) {
        return code;
    }
    return run(request);
}

int32_t JobEntry::InitHTMW(void*, const char*) { return kHTMWOK; }

int32_t JobEntry::MakePrnFile(const HTMW_INFO* info) {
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

int32_t JobEntry::MakePrnFile2(const HTMW_INFO2* info) {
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

int32_t JobEntry::MakePrnFileEx(const HTMW_INFO_EX* info) {
    return plugin::CatchAll([&]() -> int32_t { return pd::ToJobResult(RunRecord(info)); },
                            kHTMWFailure);
}

std::filesystem::path JobEntry::ResourceFolder() const {
    // The address lies in code linked into the plug-in itself, which leads to the plug-in's own
    // bundle instead of the host application's.
    return OwnResourcesPath(reinterpret_cast<const void*>(&JobLock));
}

PdCode RunFolderJob(const HTMW_INFO_EX* info, const std::filesystem::path& resourceFolder,
                    bool nozzleCheck,
                    const std::function<PdCode(const JobRequest&, const char*)>& run) {
    return RunJobEntry(
        info, RecordRule::AnyVersion,
        [&] {
            // With the error code overload, a folder that cannot be examined counts as no
            // directory instead of throwing.
            std::error_code ec;
            return resourceFolder.empty() || !std::filesystem::is_directory(resourceFolder, ec)
                       ? kPdInvalid
                       : kPdOk;
        },
        [&](const JobRequest& request) {
            if (request.nozzleCheck() && !nozzleCheck) {
                return kPdInvalid;
            }
            return run(request, resourceFolder.c_str());
        });
}

} // namespace hl::road
