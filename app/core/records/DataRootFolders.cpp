#include "records/DataRootFolders.h"

#include "foundation/Paths.h"
#include "foundation/SafeFiles.h"
#include "settings/Localize.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace hl::dataroot {

namespace fs = std::filesystem;

std::optional<fs::path> Beneath(const fs::path& path) {
    std::error_code ec;
    const fs::path root = fs::absolute(paths::DataRoot(), ec).lexically_normal();
    const fs::path full = fs::absolute(path, ec).lexically_normal();
    if (ec) {
        return std::nullopt;
    }
    const fs::path relative = full.lexically_relative(root);
    if (relative.empty() || relative == "." || *relative.begin() == "..") {
        return std::nullopt;
    }
    return relative;
}

UniqueFd OpenFolder(const fs::path& relative, bool create, std::error_code& ec) {
    const fs::path root = paths::DataRoot();
    if (create) {
        if ((ec = MakeSharedFolders(root))) {
            return UniqueFd();
        }
    }
    UniqueFd base(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base.valid()) {
        ec = {errno, std::generic_category()};
        return UniqueFd();
    }
    return OpenFolderBeneath(base.get(), relative, create, ec);
}

UniqueFd OpenParent(const fs::path& path, bool create, std::string& name, std::error_code& ec) {
    const auto relative = Beneath(path);
    if (!relative || !relative->has_filename()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return UniqueFd();
    }
    name = relative->filename().string();
    return OpenFolder(relative->parent_path(), create, ec);
}

std::string FolderError(const fs::path& folder, std::error_code ec) {
    if (ec == std::errc::too_many_symbolic_link_levels) {
        return "The folder \"" + folder.string() +
               "\" is not used: it or a folder on its way below the data root is a symbolic "
               "link, and links there are never followed.";
    }
    if (ec == std::errc::not_a_directory) {
        return "The folder \"" + folder.string() +
               "\" is not used: something other than a folder stands in its place.";
    }
    return "The folder \"" + folder.string() + "\" cannot be used: " + ec.message() + ".";
}

std::optional<std::uintmax_t> SystemFreeSpace(const fs::path& folder) {
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    if (ec || space.available == static_cast<std::uintmax_t>(-1)) {
        return std::nullopt;
    }
    return space.available;
}

FolderCheck CheckWritableFolder(const fs::path& folder, const FreeSpaceQuery& freeSpace) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        return {FolderProblem::NotAFolder, std::make_error_code(std::errc::not_a_directory)};
    }
    if (!fs::exists(status)) {
        if ((ec = MakeSharedFolders(folder))) {
            return {FolderProblem::CannotMake, ec};
        }
    }
    // The probe answers what the permission bits alone do not: a read-only mount, an
    // access-control list, a share that refuses writing.
    const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string probe;
    UniqueFd file;
    if (!dir.valid()) {
        ec = {errno, std::generic_category()};
    } else {
        file = CreateUniqueFileAt(dir.get(), ".hueledger-probe-", probe, ec);
    }
    if (!file.valid()) {
        switch (ec.value()) {
        case EROFS:
        case EACCES:
        case EPERM:
            return {FolderProblem::ReadOnly, ec};
        case ENOSPC:
        case EDQUOT:
            return {FolderProblem::Full, ec};
        case ENOTDIR:
            return {FolderProblem::NotAFolder, ec};
        default:
            return {FolderProblem::Other, ec};
        }
    }
    ::unlinkat(dir.get(), probe.c_str(), 0);
    if (const auto available = freeSpace ? freeSpace(folder) : std::nullopt;
        available && *available < kMinimumFreeSpace) {
        return {FolderProblem::Full, std::make_error_code(std::errc::no_space_on_device)};
    }
    return {};
}

std::string WritableFolderMessage(const fs::path& folder, const FolderCheck& check,
                                  const Value* table) {
    std::string reason;
    switch (check.problem) {
    case FolderProblem::None:
        return std::string();
    case FolderProblem::CannotMake:
        reason = FillTextMarkers(GetLocalizeStringFromDic("DataFolder_cannotMake", table),
                                 {check.ec.message()});
        break;
    case FolderProblem::NotAFolder:
        reason = GetLocalizeStringFromDic("DataFolder_notAFolder", table);
        break;
    case FolderProblem::ReadOnly:
        reason = GetLocalizeStringFromDic("DataFolder_readOnly", table);
        break;
    case FolderProblem::Full:
        reason = GetLocalizeStringFromDic("DataFolder_full", table);
        break;
    case FolderProblem::Other:
        reason = check.ec.message();
        break;
    }
    return FillTextMarkers(GetLocalizeStringFromDic("Alert_dataFolder msg", table),
                           {folder.string(), reason});
}

} // namespace hl::dataroot
