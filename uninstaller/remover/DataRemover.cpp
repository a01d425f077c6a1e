#include "remover/DataRemover.h"

#include "foundation/CalibInfoPrefFormat.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace hl::uninstall {
namespace {

namespace fs = std::filesystem;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

void RequireArgument(bool given) {
    if (!given) {
        throw CLBOPParameterExeption();
    }
}

// The path without a trailing separator, so that its last component is its name.
fs::path Trimmed(const fs::path& p) {
    fs::path n = p.lexically_normal();
    if (!n.has_filename() && n.has_parent_path() && n != n.root_path()) {
        n = n.parent_path();
    }
    return n;
}

UniqueFd OpenAt(int folderFd, const char* name, int flags) {
    int fd;
    do {
        fd = ::openat(folderFd, name, flags);
    } while (fd < 0 && errno == EINTR);
    return UniqueFd(fd);
}

// The folder at `path` under the root, reached one component at a time from the
// root without following a link (a link on the way fails the open). None when
// the path is not under the root.
UniqueFd OpenFolderBeneath(const fs::path& root, const fs::path& path) {
    const fs::path relative = Trimmed(path).lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") {
        return UniqueFd();
    }
    UniqueFd folder = OpenAt(AT_FDCWD, root.c_str(), kFolderFlags);
    for (const auto& part : relative) {
        if (!folder || part == ".") {
            continue;
        }
        folder = OpenAt(folder.get(), part.c_str(), kFolderFlags | O_NOFOLLOW);
    }
    return folder;
}

std::optional<struct stat> StatNoFollow(int folderFd, const char* name) {
    struct stat st {};
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return st;
}

// The names in the open folder ("." and ".." left out); none when it cannot be
// listed.
std::optional<std::vector<std::string>> ListFolder(int folderFd) {
    const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (listFd < 0) {
        return std::nullopt;
    }
    // Closed however the listing ends, a failed allocation included.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listFd), &::closedir);
    if (dir == nullptr) {
        ::close(listFd);
        return std::nullopt;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
        errno = 0;
    }
    if (errno != 0) {
        return std::nullopt;
    }
    return names;
}

enum class Prune { Removed, Kept, Failed };

// Removes the open folder `folderFd`, named `name` in `parentFd`, when it holds
// nothing but ".DS_Store" files (a ".DS_Store" folder counts as content).
Prune PruneFolder(int parentFd, const char* name, int folderFd) {
    const auto names = ListFolder(folderFd);
    if (!names) {
        return Prune::Failed;
    }
    for (const std::string& entry : *names) {
        if (entry != kFinderInfoName) {
            return Prune::Kept;
        }
        const auto st = StatNoFollow(folderFd, entry.c_str());
        if (st && S_ISDIR(st->st_mode)) {
            return Prune::Kept;
        }
    }
    for (const std::string& entry : *names) {
        if (::unlinkat(folderFd, entry.c_str(), 0) != 0 && errno != ENOENT) {
            return Prune::Failed;
        }
    }
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 ? Prune::Removed : Prune::Failed;
}

} // namespace

bool PointsIntoProduct(std::span<const std::uint8_t> pointerFile,
                       std::string_view productFolderName) {
    const auto pointer = calibinfo::Decode(pointerFile);
    return pointer && IsValidUtf8(pointer->path) && pointer->path.starts_with(productFolderName);
}

RemoverResult ClsClbPrefFileOperation::delPrefFileInputParam(std::string_view productFolderName,
                                                             const fs::path& root) {
    try {
        RequireArgument(!productFolderName.empty() && !root.empty());
        (void)setAllPathToArrayData(root);
        (void)setDelPrefPathToArrayData(productFolderName);
        return deleteTrgFile(root);
    } catch (const CLBOPParameterExeption&) {
        return RemoverResult::EmptyArgument;
    } catch (const std::exception&) {
        return RemoverResult::OtherFailure;
    }
}

int ClsClbPrefFileOperation::setAllPathToArrayData(const fs::path& folder) {
    RequireArgument(!folder.empty());
    if (m_root.empty()) {
        m_root = Trimmed(folder);
    }
    const fs::path start = Trimmed(folder);
    // The root is taken as the paths module gives it; below it nothing is
    // followed.
    UniqueFd fd = start == m_root ? OpenAt(AT_FDCWD, start.c_str(), kFolderFlags)
                                  : OpenFolderBeneath(m_root, start);
    if (!fd) {
        return 0;
    }
    return collect(fd.get(), start, 0);
}

int ClsClbPrefFileOperation::collect(int folderFd, const fs::path& folder, int depth) {
    const auto names = ListFolder(folderFd);
    if (!names) {
        return 0;
    }
    int found = 0;
    for (const std::string& name : *names) {
        const auto st = StatNoFollow(folderFd, name.c_str());
        if (!st) {
            continue;
        }
        const fs::path path = folder / name;
        if (S_ISDIR(st->st_mode)) {
            if (depth + 1 >= kMaxFolderDepth) {
                continue; // not entered, so it and its parents stay
            }
            if (UniqueFd inner = OpenAt(folderFd, name.c_str(), kFolderFlags | O_NOFOLLOW)) {
                found += collect(inner.get(), path, depth + 1);
            }
            m_maAllPrefDirPath.push_back(path);
        } else if (S_ISREG(st->st_mode) && name == calibinfo::kFileName) {
            m_maAllPrefFilePath.push_back(path);
            ++found;
        }
    }
    return found;
}

int ClsClbPrefFileOperation::setDelPrefPathToArrayData(std::string_view productFolderName) {
    RequireArgument(!productFolderName.empty());
    int chosen = 0;
    for (const fs::path& file : m_maAllPrefFilePath) {
        if (isDeletableFile(file, productFolderName)) {
            m_maForDelPrefFilePath.push_back(file);
            ++chosen;
        }
    }
    return chosen;
}

bool ClsClbPrefFileOperation::isDeletableFile(const fs::path& file,
                                              std::string_view productFolderName) const {
    RequireArgument(!file.empty() && !productFolderName.empty());
    const fs::path parent = Trimmed(file).parent_path();
    const UniqueFd folder = m_root.empty() ? OpenAt(AT_FDCWD, parent.c_str(), kFolderFlags)
                                           : OpenFolderBeneath(m_root, parent);
    if (!folder) {
        return false;
    }
    // Pointer files lie in a folder others may write to: read at most a pointer
    // file's worth, never through a link.
    std::error_code ec;
    const auto bytes =
        ReadRegularFileAt(folder.get(), file.filename(), calibinfo::kMaxFileSize, ec);
    if (ec == std::errc::not_enough_memory) {
        throw std::bad_alloc(); // the pass fails; the file is not merely someone else's
    }
    if (!bytes) {
        return false;
    }
    return PointsIntoProduct(*bytes, productFolderName);
}

RemoverResult ClsClbPrefFileOperation::deleteTrgFile(const fs::path& root) {
    RequireArgument(!root.empty());
    const fs::path top = Trimmed(root);
    if (m_root.empty()) {
        m_root = top;
    }
    RemoverResult result = RemoverResult::Success;

    for (const fs::path& file : m_maForDelPrefFilePath) {
        const UniqueFd folder = OpenFolderBeneath(m_root, file.parent_path());
        const std::string name = file.filename().string();
        if (!folder || !StatNoFollow(folder.get(), name.c_str())) {
            continue; // gone already
        }
        if (::unlinkat(folder.get(), name.c_str(), 0) != 0) {
            result = RemoverResult::PointerFileKept;
        }
    }

    m_maAllPrefDirPath.push_back(top);
    for (const fs::path& path : m_maAllPrefDirPath) {
        const fs::path folderPath = Trimmed(path);
        const std::string name = folderPath.filename().string();
        UniqueFd parent;
        if (folderPath == m_root) {
            // The root is removed only when it is a folder itself, not a link
            // to one.
            struct stat st {};
            if (::lstat(folderPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                continue;
            }
            parent = OpenAt(AT_FDCWD, folderPath.parent_path().c_str(), kFolderFlags);
        } else {
            parent = OpenFolderBeneath(m_root, folderPath.parent_path());
        }
        if (!parent) {
            continue; // its parent is gone, so it is too
        }
        const UniqueFd folder = OpenAt(parent.get(), name.c_str(), kFolderFlags | O_NOFOLLOW);
        if (!folder) {
            if (errno != ENOENT && result == RemoverResult::Success) {
                result = RemoverResult::FolderKept;
            }
            continue;
        }
        if (PruneFolder(parent.get(), name.c_str(), folder.get()) == Prune::Failed &&
            result == RemoverResult::Success) {
            result = RemoverResult::FolderKept;
        }
    }
    return result;
}

std::int32_t QHUninstall() {
    ClsClbPrefFileOperation operation;
    const fs::path root = CCreateUninstallPath::GetInstance().GetClbRootPath();
    const RemoverResult result =
        operation.delPrefFileInputParam(paths::DataRoot().filename().string(), root);
    return result == RemoverResult::Success ? 0 : 1;
}

} // namespace hl::uninstall
