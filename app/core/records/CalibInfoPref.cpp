#include "records/CalibInfoPref.h"

#include "foundation/Paths.h"
#include "foundation/SafeFiles.h"
#include "records/ClbCodec.h"

#include <cstdio>
#include <system_error>

namespace hl {

namespace {

std::optional<CalibInfoPref::Pointer> ReadPointer(const std::filesystem::path& folder) {
    const auto bytes =
        ReadRegularFile(folder / CalibInfoPref::kFileName, clb::kRecordFileReadLimit);
    if (!bytes) {
        return std::nullopt;
    }
    return CalibInfoPref::decode(*bytes);
}

} // namespace

std::string CalibInfoPref::colonPath(const std::filesystem::path& recordPath) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(recordPath, ec);
    if (ec) {
        absolute = recordPath;
    }
    absolute = absolute.lexically_normal();
    const std::string anchor = paths::DataRoot().filename().string();

    std::string result;
    bool found = false;
    for (const auto& part : absolute) {
        const std::string name = part.string();
        if (!found) {
            found = (name == anchor);
            if (!found) {
                continue;
            }
        } else {
            result += ':';
        }
        result += name;
    }
    return result;
}

std::optional<std::filesystem::path> CalibInfoPref::prefFolder(std::string_view prefModelName,
                                                               std::string_view serialNo,
                                                               int32_t calibIndex) {
    if (!IsSafePathComponent(prefModelName) || !IsSafePathComponent(serialNo)) {
        return std::nullopt;
    }
    char index[16];
    std::snprintf(index, sizeof index, "%06d", calibIndex);
    return CCreateCalibPath::GetInstance().GetClbRootPath() / std::string(prefModelName) /
           std::string(serialNo) / index;
}

bool CalibInfoPref::doCalibInfoPrefProcess(const std::filesystem::path& recordPath,
                                           std::string_view /*modelName*/,
                                           std::string_view serialNo, int32_t calibIndex,
                                           std::string_view prefModelName, int32_t apply) {
    const auto folder = prefFolder(prefModelName, serialNo, calibIndex);
    if (!folder) {
        return false;
    }
    const std::filesystem::path file = *folder / kFileName;
    std::error_code ec;
    if (apply == -1) {
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
            return true; // nothing to withdraw
        }
        std::filesystem::remove_all(*folder, ec);
        return !ec;
    }
    const auto bytes = encode(static_cast<uint32_t>(apply), colonPath(recordPath));
    if (MakeSharedFolders(*folder)) {
        return false;
    }
    return !WriteFileAtomically(file, bytes, kSharedFileMode);
}

void CalibInfoPref::calibInfoPrefProcess(const std::filesystem::path& recordPath,
                                         std::string_view modelName, std::string_view serialNo,
                                         int32_t calibIndex, std::string_view prefModelName,
                                         int32_t apply, std::optional<int32_t> otherCalibIndex) {
    const std::filesystem::path normal = recordPath.lexically_normal();
    (void)doCalibInfoPrefProcess(normal, modelName, serialNo, calibIndex, prefModelName, apply);
    if (otherCalibIndex) {
        (void)doCalibInfoPrefProcess(normal, modelName, serialNo, *otherCalibIndex, prefModelName,
                                     apply);
    }
}

std::optional<std::string>
CalibInfoPref::getCalibInfoPrefFilePath(const std::filesystem::path& folder) {
    auto p = ReadPointer(folder);
    if (!p) {
        return std::nullopt;
    }
    return std::move(p->path);
}

std::optional<uint32_t> CalibInfoPref::getCalibInfoPrefApply(const std::filesystem::path& folder) {
    const auto p = ReadPointer(folder);
    if (!p) {
        return std::nullopt;
    }
    return p->apply;
}

} // namespace hl
