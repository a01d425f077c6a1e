#include "foundation/SafeFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hl {
namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// A file descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = -1;
    }

private:
    int m_fd;
};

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
            Fd fd(OpenRetrying(prefix.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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
    const std::string name = target.filename().string();
    if (!IsSafePathComponent(name)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }

    Fd dir(OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        return LastError();
    }

    // A hidden name next to the target, unique and unpredictable; the prefix
    // is cut so that the name stays within the file-name limit.
    std::string templ = (folder / ("." + name.substr(0, 200) + ".XXXXXX")).string();
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    Fd file(::mkostemp(buffer.data(), O_CLOEXEC));
    if (file.get() < 0) {
        return LastError();
    }
    const char* temporary = buffer.data();

    auto fail = [&](std::error_code ec) {
        file.reset();
        ::unlink(temporary);
        return ec;
    };
    if (!WriteAll(file.get(), bytes)) {
        return fail(LastError());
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

// Opens the private temporary folder, creating it when missing, and checks that
// it is ours alone. Answers the open folder and its path.
Fd OpenPrivateFolder(std::filesystem::path& folder, std::error_code& ec) {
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
        return Fd();
    }
    // O_NOFOLLOW: a symbolic link planted under our name is refused (ELOOP or
    // ENOTDIR), never followed.
    Fd fd(OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        ec = LastError();
        return Fd();
    }
    if (!S_ISDIR(st.st_mode)) {
        ec = std::make_error_code(std::errc::not_a_directory);
        return Fd();
    }
    // Someone else's folder, or one others may enter, is not ours to trust.
    // (Once verified it stays ours: in a sticky /tmp only its owner can
    // rename or remove it.)
    if (st.st_uid != ::geteuid()) {
        ec = std::make_error_code(std::errc::operation_not_permitted);
        return Fd();
    }
    if (created && ::fchmod(fd.get(), 0700) == 0) {
        st.st_mode = S_IFDIR | 0700;
    }
    if ((st.st_mode & 077) != 0) {
        ec = std::make_error_code(std::errc::permission_denied);
        return Fd();
    }
    return fd;
}

} // namespace

std::filesystem::path PrivateTempFolder(std::error_code& ec) {
    std::filesystem::path folder;
    Fd fd = OpenPrivateFolder(folder, ec);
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
    Fd dir = OpenPrivateFolder(folder, ec);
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

std::optional<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                         std::error_code& ec) {
    ec.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return std::nullopt;
    }
    const auto fail = [&](int error) {
        ::close(fd);
        ec.assign(error, std::generic_category());
        return std::nullopt;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return fail(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return fail(EINVAL);
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return fail(errno);
        }
        if (n == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return bytes;
}

} // namespace hl
