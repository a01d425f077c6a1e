#include "records/DataRootFolders.h"

#include "foundation/Paths.h"

#include <fcntl.h>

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

} // namespace hl::dataroot
