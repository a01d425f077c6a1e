#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hl {
namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The folder mode for a folder whose current mode is `current`: shared bits,
// plus the set-group-ID bit when the folder has it (it makes new entries
// inherit the folder's group, which a group installation relies on).
mode_t SharedFolderModeKeepingGroup(mode_t current) {
    return kSharedFolderMode | (current & S_ISGID);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool IsSafePathComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::error_code MakeSharedFolders(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    std::filesystem::path prefix;
    for (const auto& part : folder.lexically_normal()) {
        prefix /= part;
        if (part.empty() || prefix == prefix.root_path()) {
            continue;
        }
        if (::mkdir(prefix.c_str(), kSharedFolderMode) == 0) {
            // mkdir applied the umask; set the mode explicitly, on the folder
            // just made (never through a link swapped in meanwhile).
            UniqueFd fd(
                OpenRetrying(prefix.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st {};
            if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
                return LastError();
            }
            if (::fchmod(fd.get(), SharedFolderModeKeepingGroup(st.st_mode)) != 0) {
                return LastError();
            }
            continue;
        }
        if (errno != EEXIST) {
            return LastError();
        }
        struct stat st {};
        if (::stat(prefix.c_str(), &st) != 0) {
            return LastError();
        }
        if (!S_ISDIR(st.st_mode)) {
            return std::make_error_code(std::errc::not_a_directory);
        }
    }
    return {};
}

std::error_code ApplySharedPermissions(const std::filesystem::path& path) {
    struct stat st {};
    if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return LastError();
    }
    mode_t mode;
    if (S_ISDIR(st.st_mode)) {
        mode = SharedFolderModeKeepingGroup(st.st_mode);
    } else if (S_ISREG(st.st_mode)) {
        mode = kSharedFileMode;
    } else if (S_ISLNK(st.st_mode)) {
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    } else {
        return std::make_error_code(std::errc::invalid_argument);
    }
    // With AT_SYMLINK_NOFOLLOW a link swapped in after the check is refused
    // rather than followed.
    if (::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) {
        return LastError();
    }
    return {};
}

std::error_code WriteFileAtomically(const std::filesystem::path& target,
                                    std::span<const std::uint8_t> bytes, mode_t mode) {
    return WriteFileAtomicallyWith(
        target, [bytes](int fd) { return WriteAll(fd, bytes) ? std::error_code() : LastError(); },
        mode);
}

std::error_code WriteFileAtomicallyWith(const std::filesystem::path& target,
                                        const std::function<std::error_code(int fd)>& write,
                                        mode_t mode) {
    const std::string name = target.filename().string();
    if (!IsSafePathComponent(name)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }

    UniqueFd dir(OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        return LastError();
    }

    // A hidden name next to the target, unique and unpredictable; the prefix
    // is cut so that the name stays within the file-name limit.
    std::string templ = (folder / ("." + name.substr(0, 200) + ".XXXXXX")).string();
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    UniqueFd file(::mkostemp(buffer.data(), O_CLOEXEC));
    if (file.get() < 0) {
        return LastError();
    }
    const char* temporary = buffer.data();

    auto fail = [&](std::error_code ec) {
        file.reset();
        ::unlink(temporary);
        return ec;
    };
    if (const std::error_code ec = write(file.get())) {
        return fail(ec);
    }
    if (::fsync(file.get()) != 0) {
        return fail(LastError());
    }
    if (::fchmod(file.get(), mode) != 0) {
        return fail(LastError());
    }
    if (::close(file.release()) != 0) {
        return fail(LastError());
    }
    if (::rename(temporary, target.c_str()) != 0) {
        return fail(LastError());
    }
    // Make the rename itself durable. Some file systems cannot sync a folder
    // (EINVAL); the file is in place then all the same.
    if (::fsync(dir.get()) != 0 && errno != EINVAL) {
        return LastError();
    }
    return {};
}

namespace {

// The whole content of the regular file open at `fd` (see ReadRegularFile).
std::optional<std::vector<std::uint8_t>>
ReadOpenedRegularFile(const UniqueFd& fd, std::size_t maxBytes, std::error_code& ec) {
    if (fd.get() < 0) {
        ec = LastError();
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        ec = LastError();
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ec = std::make_error_code(std::errc::file_too_large);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    try {
        // One byte more than the size, so that a file that grew meanwhile is seen.
        bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t done = 0;
        for (;;) {
            if (done == bytes.size()) {
                if (bytes.size() > maxBytes) {
                    ec = std::make_error_code(std::errc::file_too_large);
                    return std::nullopt;
                }
                bytes.resize(bytes.size() + std::min<std::size_t>(bytes.size(), 1 << 20));
            }
            const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                ec = LastError();
                return std::nullopt;
            }
            if (n == 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (done > maxBytes) {
            ec = std::make_error_code(std::errc::file_too_large);
            return std::nullopt;
        }
        bytes.resize(done);
    } catch (const std::bad_alloc&) {
        ec = std::make_error_code(std::errc::not_enough_memory);
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<std::vector<std::uint8_t>>
ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::error_code& ec) {
    ec.clear();
    // O_NONBLOCK: a pipe under the name must not hang the open (nor the read).
    const UniqueFd fd(OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    return ReadOpenedRegularFile(fd, maxBytes, ec);
}

std::optional<std::vector<std::uint8_t>> ReadRegularFileAt(int folderFd,
                                                           const std::filesystem::path& name,
                                                           std::size_t maxBytes,
                                                           std::error_code& ec) {
    ec.clear();
    // O_NOFOLLOW: a link planted under the name is refused, never followed.
    int opened;
    do {
        opened = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    const UniqueFd fd(opened);
    return ReadOpenedRegularFile(fd, maxBytes, ec);
}

std::optional<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                         std::size_t maxBytes) {
    std::error_code ec;
    return ReadRegularFile(path, maxBytes, ec);
}

namespace {

// Opens the private temporary folder, creating it when missing, and checks that
// it is ours alone. Answers the open folder and its path.
UniqueFd OpenPrivateFolder(std::filesystem::path& folder, std::error_code& ec) {
    ec.clear();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        folder = std::filesystem::path(runtime) / "hueledger";
    } else {
        folder = "/tmp/hueledger-" + std::to_string(::geteuid());
    }

    const bool created = ::mkdir(folder.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) {
        ec = LastError();
        return UniqueFd();
    }
    // O_NOFOLLOW: a symbolic link planted under our name is refused (ELOOP or
    // ENOTDIR), never followed.
    UniqueFd fd(OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        ec = LastError();
        return UniqueFd();
    }
    if (!S_ISDIR(st.st_mode)) {
        ec = std::make_error_code(std::errc::not_a_directory);
        return UniqueFd();
    }
    // Someone else's folder, or one others may enter, is not ours to trust.
    // (Once verified it stays ours: in a sticky /tmp only its owner can
    // rename or remove it.)
    if (st.st_uid != ::geteuid()) {
        ec = std::make_error_code(std::errc::operation_not_permitted);
        return UniqueFd();
    }
    if (created && ::fchmod(fd.get(), 0700) == 0) {
        st.st_mode = S_IFDIR | 0700;
    }
    if ((st.st_mode & 077) != 0) {
        ec = std::make_error_code(std::errc::permission_denied);
        return UniqueFd();
    }
    return fd;
}

} // namespace

std::filesystem::path PrivateTempFolder(std::error_code& ec) {
    std::filesystem::path folder;
    UniqueFd fd = OpenPrivateFolder(folder, ec);
    if (ec) {
        return {};
    }
    return folder;
}

int OpenPrivateFile(std::string_view name, int flags, std::error_code& ec) {
    if (!IsSafePathComponent(name)) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return -1;
    }
    std::filesystem::path folder;
    UniqueFd dir = OpenPrivateFolder(folder, ec);
    if (ec) {
        return -1;
    }
    const std::string file(name);
    int fd;
    do {
        fd = ::openat(dir.get(), file.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        ec = LastError();
        return -1;
    }
    ec.clear();
    return fd;
}

} // namespace hl
