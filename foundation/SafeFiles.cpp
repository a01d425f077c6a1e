#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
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

// Calls move(done) until `size` bytes are moved; move answers what one system
// call moved (see WriteAll).
template <class Move>
std::error_code MoveAll(std::size_t size, Move&& move) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = move(done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        if (n == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// The atomic writers' temporary for a name: hidden, beside it, the name cut so
// that the temporary stays within the file-name limit, and six characters
// that make it unique ("XXXXXX" until they are filled in).
constexpr std::size_t kTemporaryStemMax = 200;
constexpr std::size_t kTemporaryUniqueChars = 6;
std::string TemporaryTemplate(const std::string& name) {
    return "." + name.substr(0, kTemporaryStemMax) + "." + std::string(kTemporaryUniqueChars, 'X');
}

} // namespace

std::error_code WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    return MoveAll(bytes.size(), [&](std::size_t done) {
        return ::write(fd, bytes.data() + done, bytes.size() - done);
    });
}

std::error_code WriteAllAt(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    return MoveAll(bytes.size(), [&](std::size_t done) {
        return ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                        static_cast<off_t>(offset + done));
    });
}

std::error_code ReadAll(int fd, std::span<std::uint8_t> out) {
    return MoveAll(out.size(), [&](std::size_t done) {
        return ::read(fd, out.data() + done, out.size() - done);
    });
}

std::error_code ReadAllAt(int fd, std::span<std::uint8_t> out, std::uint64_t offset) {
    return MoveAll(out.size(), [&](std::size_t done) {
        return ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    });
}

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
        target, [bytes](int fd) { return WriteAll(fd, bytes); }, mode);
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
    std::string templ = (folder / TemporaryTemplate(name)).string();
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

// Reads the whole content of the regular file open at `fd` (see
// ReadRegularFile) into the front of `buffer`, growing it when the file does
// not fit; answers the number of bytes read.
std::optional<std::size_t> ReadOpenedRegularFile(const UniqueFd& fd, std::size_t maxBytes,
                                                 std::vector<std::uint8_t>& buffer,
                                                 std::error_code& ec) {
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
    const auto size = static_cast<std::size_t>(st.st_size);
    std::size_t done = 0;
    try {
        // One byte more than the size, so that a file that grew meanwhile is seen.
        if (buffer.size() <= size) {
            buffer.resize(size + 1);
        }
        for (;;) {
            if (done == buffer.size()) {
                if (buffer.size() > maxBytes) {
                    ec = std::make_error_code(std::errc::file_too_large);
                    return std::nullopt;
                }
                buffer.resize(buffer.size() + std::min<std::size_t>(buffer.size(), 1 << 20));
            }
            const ssize_t n = ::read(fd.get(), buffer.data() + done, buffer.size() - done);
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
            // A read of a regular file stops short only at its end: one that
            // asked for more than the size and got exactly the size is at the
            // end, and no second read is needed to see it.
            if (done == size) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        ec = std::make_error_code(std::errc::not_enough_memory);
        return std::nullopt;
    }
    if (done > maxBytes) {
        ec = std::make_error_code(std::errc::file_too_large);
        return std::nullopt;
    }
    return done;
}

// The same into a vector of its own, exactly the content's size.
std::optional<std::vector<std::uint8_t>>
ReadOpenedRegularFile(const UniqueFd& fd, std::size_t maxBytes, std::error_code& ec) {
    std::vector<std::uint8_t> bytes;
    const auto done = ReadOpenedRegularFile(fd, maxBytes, bytes, ec);
    if (!done) {
        return std::nullopt;
    }
    bytes.resize(*done);
    return bytes;
}

// Opens the entry `name` of the open folder for ReadRegularFileAt.
UniqueFd OpenEntryForReading(int folderFd, const std::filesystem::path& name) {
    // O_NOFOLLOW: a link planted under the name is refused, never followed.
    int opened;
    do {
        opened = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    return UniqueFd(opened);
}

} // namespace

UniqueFd OpenRegularFile(const std::filesystem::path& path, std::error_code& ec) {
    ec.clear();
    UniqueFd fd(OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        ec = LastError();
        return UniqueFd();
    }
    if (!S_ISREG(st.st_mode)) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return UniqueFd();
    }
    return fd;
}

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
    return ReadOpenedRegularFile(OpenEntryForReading(folderFd, name), maxBytes, ec);
}

std::optional<std::span<const std::uint8_t>>
ReadRegularFileAt(int folderFd, const std::filesystem::path& name, std::size_t maxBytes,
                  std::vector<std::uint8_t>& buffer, std::error_code& ec) {
    ec.clear();
    const auto done =
        ReadOpenedRegularFile(OpenEntryForReading(folderFd, name), maxBytes, buffer, ec);
    if (!done) {
        return std::nullopt;
    }
    return std::span<const std::uint8_t>(buffer.data(), *done);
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

// ---- Work beneath an open folder ----------------------------------------------

namespace {

int OpenAtRetrying(int folder, const char* name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::openat(folder, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens the sub-folder `name` without following a link; a link is reported as
// such whatever error the open gave for it.
UniqueFd OpenSubFolder(int folder, const std::string& name, std::error_code& ec) {
    UniqueFd fd(
        OpenAtRetrying(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        ec = LastError();
        struct stat st {};
        if ((errno == ELOOP || errno == ENOTDIR) &&
            ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        }
    }
    return fd;
}

constexpr char kUniqueChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// `templ` with its last six characters chosen at random; false (ec set) when no random
// bytes can be had.
bool FillTemplate(const std::string& templ, std::string& name, std::error_code& ec) {
    unsigned char random[kTemporaryUniqueChars];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        ec = LastError();
        return false;
    }
    name = templ;
    for (std::size_t i = 0; i < kTemporaryUniqueChars; ++i) {
        name[templ.size() - kTemporaryUniqueChars + i] = kUniqueChars[random[i] % 62];
    }
    return true;
}

// A fresh file of the open folder named `templ` with its last six characters
// chosen at random, open for writing (created 0600, O_EXCL, never through a link).
UniqueFd CreateFromTemplateAt(int folder, const std::string& templ, std::string& created,
                              std::error_code& ec) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!FillTemplate(templ, created, ec)) {
            return UniqueFd();
        }
        UniqueFd fd(OpenAtRetrying(folder, created.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.valid()) {
            ec.clear();
            return fd;
        }
        if (errno != EEXIST) {
            ec = LastError();
            return UniqueFd();
        }
    }
    ec = std::make_error_code(std::errc::file_exists);
    return UniqueFd();
}

// A fresh temporary file of the open folder named after `name`.
UniqueFd CreateTemporaryAt(int folder, const std::string& name, std::string& temporary,
                           std::error_code& ec) {
    return CreateFromTemplateAt(folder, TemporaryTemplate(name), temporary, ec);
}

// Writes the bytes to a new temporary of the folder, flushed and with the
// mode; the caller names it or removes it.
std::error_code WriteTemporaryAt(int folder, const std::string& name,
                                 std::span<const std::uint8_t> bytes, mode_t mode,
                                 std::string& temporary) {
    std::error_code ec;
    UniqueFd file = CreateTemporaryAt(folder, name, temporary, ec);
    if (ec) {
        return ec;
    }
    ec = WriteAll(file.get(), bytes);
    if (!ec && (::fsync(file.get()) != 0 || ::fchmod(file.get(), mode) != 0 ||
                ::close(file.release()) != 0)) {
        ec = LastError();
    }
    if (ec) {
        file.reset();
        ::unlinkat(folder, temporary.c_str(), 0);
        return ec;
    }
    return {};
}

// Makes a change of the folder's entries durable. Some file systems cannot
// sync a folder (EINVAL); the change is made all the same.
std::error_code SyncFolder(int folder) {
    if (::fsync(folder) != 0 && errno != EINVAL) {
        return LastError();
    }
    return {};
}

} // namespace

UniqueFd OpenFolderBeneath(int base, const std::filesystem::path& relative, bool create,
                           std::error_code& ec) {
    ec.clear();
    if (relative.is_absolute()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return UniqueFd();
    }
    UniqueFd current(OpenAtRetrying(base, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) {
        ec = LastError();
        return UniqueFd();
    }
    for (const auto& part : relative) {
        const std::string name = part.string();
        if (name.empty()) {
            continue; // a trailing separator
        }
        if (!IsSafePathComponent(name)) {
            ec = std::make_error_code(std::errc::invalid_argument);
            return UniqueFd();
        }
        UniqueFd next = OpenSubFolder(current.get(), name, ec);
        if (!next.valid() && create && ec == std::errc::no_such_file_or_directory) {
            const bool made = ::mkdirat(current.get(), name.c_str(), kSharedFolderMode) == 0;
            if (!made && errno != EEXIST) {
                ec = LastError();
                return UniqueFd();
            }
            // O_NOFOLLOW: a link swapped in for the folder just made is refused.
            // mkdirat applied the umask: the mode is set on the folder made.
            next = OpenSubFolder(current.get(), name, ec);
            struct stat st {};
            if (made && next.valid() &&
                (::fstat(next.get(), &st) != 0 ||
                 ::fchmod(next.get(), SharedFolderModeKeepingGroup(st.st_mode)) != 0)) {
                ec = LastError();
                return UniqueFd();
            }
        }
        if (!next.valid()) {
            return UniqueFd();
        }
        current = std::move(next);
    }
    ec.clear();
    return current;
}

std::error_code WriteFileAtomicallyAt(int folder, std::string_view name,
                                      std::span<const std::uint8_t> bytes, mode_t mode) {
    if (!IsSafePathComponent(name)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    const std::string target(name);
    std::string temporary;
    if (std::error_code ec = WriteTemporaryAt(folder, target, bytes, mode, temporary)) {
        return ec;
    }
    if (::renameat(folder, temporary.c_str(), folder, target.c_str()) != 0) {
        const std::error_code ec = LastError();
        ::unlinkat(folder, temporary.c_str(), 0);
        return ec;
    }
    return SyncFolder(folder);
}

// The mkstemp template of a unique name that starts with `prefix`; nothing (and ec set) when
// the name would not be one safe path component.
static std::optional<std::string> UniqueTemplate(std::string_view prefix, std::error_code& ec) {
    std::string templ(prefix);
    templ.append(kTemporaryUniqueChars, 'X');
    if (!IsSafePathComponent(templ)) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    return templ;
}

UniqueFd CreateUniqueFileAt(int folder, std::string_view prefix, std::string& created,
                            std::error_code& ec) {
    const std::optional<std::string> unique = UniqueTemplate(prefix, ec);
    if (!unique) {
        return UniqueFd();
    }
    std::string templ = *unique;
    return CreateFromTemplateAt(folder, templ, created, ec);
}

bool IsUniqueFileName(std::string_view prefix, std::string_view name) {
    return name.size() == prefix.size() + kTemporaryUniqueChars && name.starts_with(prefix) &&
           name.substr(prefix.size()).find_first_not_of(kUniqueChars) == std::string_view::npos;
}

UniqueFd CreateHeldUniqueFileAt(int folder, std::string_view prefix, std::string& created,
                                std::error_code& ec) {
    const std::optional<std::string> unique = UniqueTemplate(prefix, ec);
    if (!unique) {
        return UniqueFd();
    }
    std::string templ = *unique;
    // Made under its name and locked at once, where no unnamed file can be made or linked.
    const auto namedThenLocked = [&] {
        UniqueFd fd = CreateFromTemplateAt(folder, templ, created, ec);
        if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            ec = LastError();
            ::unlinkat(folder, created.c_str(), 0);
            return UniqueFd();
        }
        return fd;
    };
    UniqueFd unnamed(OpenAtRetrying(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!unnamed.valid()) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return namedThenLocked();
        }
        ec = LastError();
        return UniqueFd();
    }
    if (::flock(unnamed.get(), LOCK_EX | LOCK_NB) != 0) {
        ec = LastError();
        return UniqueFd();
    }
    // The unnamed file is linked through its /proc entry: linkat with AT_EMPTY_PATH needs a
    // privilege that a user lacks.
    const std::string self = "/proc/self/fd/" + std::to_string(unnamed.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!FillTemplate(templ, created, ec)) {
            return UniqueFd();
        }
        if (::linkat(AT_FDCWD, self.c_str(), folder, created.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            ec.clear();
            return unnamed;
        }
        if (errno == ENOENT) {
            return namedThenLocked(); // no /proc
        }
        if (errno != EEXIST) {
            ec = LastError();
            return UniqueFd();
        }
    }
    ec = std::make_error_code(std::errc::file_exists);
    return UniqueFd();
}

std::error_code CreateFileExclusivelyAt(int folder, std::span<const std::uint8_t> bytes,
                                        mode_t mode,
                                        const std::function<std::optional<std::string>()>& nextName,
                                        std::string& created) {
    std::optional<std::string> name = nextName();
    if (!name) {
        return std::make_error_code(std::errc::file_exists);
    }
    std::string temporary;
    if (std::error_code ec = WriteTemporaryAt(folder, *name, bytes, mode, temporary)) {
        return ec;
    }
    auto finish = [&](std::error_code ec) {
        ::unlinkat(folder, temporary.c_str(), 0);
        if (!ec) {
            ec = SyncFolder(folder);
        }
        return ec;
    };
    bool linksWork = true;
    while (name) {
        if (!IsSafePathComponent(*name)) {
            return finish(std::make_error_code(std::errc::invalid_argument));
        }
        // A hard link never replaces an existing entry: the name is ours only
        // when the link is made.
        if (linksWork && ::linkat(folder, temporary.c_str(), folder, name->c_str(), 0) == 0) {
            created = *name;
            return finish({});
        }
        if (linksWork && errno != EEXIST) {
            if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) {
                return finish(LastError());
            }
            // A file system without hard links: take the name with an empty
            // file made exclusively, then move the whole file over it.
            linksWork = false;
        }
        if (!linksWork) {
            UniqueFd placeholder(OpenAtRetrying(
                folder, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (placeholder.valid()) {
                placeholder.reset();
                if (::renameat(folder, temporary.c_str(), folder, name->c_str()) != 0) {
                    const std::error_code ec = LastError();
                    ::unlinkat(folder, name->c_str(), 0);
                    return finish(ec);
                }
                created = *name;
                return SyncFolder(folder);
            }
            if (errno != EEXIST) {
                return finish(LastError());
            }
        }
        name = nextName();
    }
    return finish(std::make_error_code(std::errc::file_exists));
}

std::vector<FolderEntry> ListFolderAt(int folder, std::error_code& ec) {
    ec.clear();
    std::vector<FolderEntry> entries;
    const int fd = OpenAtRetrying(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        ec = LastError();
        if (fd >= 0) {
            ::close(fd);
        }
        return entries;
    }
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISREG(st.st_mode)   ? DT_REG
                       : S_ISDIR(st.st_mode) ? DT_DIR
                       : S_ISLNK(st.st_mode) ? DT_LNK
                                             : DT_UNKNOWN;
            }
        }
        const EntryKind kind = type == DT_REG   ? EntryKind::File
                               : type == DT_DIR ? EntryKind::Folder
                               : type == DT_LNK ? EntryKind::Link
                                                : EntryKind::Other;
        entries.push_back({std::string(name), kind});
        errno = 0;
    }
    if (errno != 0) {
        ec = LastError();
    }
    ::closedir(dir);
    return entries;
}

std::error_code RemoveAt(int folder, std::string_view name) {
    if (!IsSafePathComponent(name)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    const std::string entry(name);
    struct stat st {};
    if (::fstatat(folder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? std::error_code() : LastError();
    }
    if (S_ISDIR(st.st_mode)) {
        std::error_code ec;
        UniqueFd sub = OpenSubFolder(folder, entry, ec);
        if (ec) {
            return ec;
        }
        for (const FolderEntry& e : ListFolderAt(sub.get(), ec)) {
            if (std::error_code removed = RemoveAt(sub.get(), e.name)) {
                return removed;
            }
        }
        if (ec) {
            return ec;
        }
        if (::unlinkat(folder, entry.c_str(), AT_REMOVEDIR) != 0) {
            return LastError();
        }
        return {};
    }
    if (::unlinkat(folder, entry.c_str(), 0) != 0 && errno != ENOENT) {
        return LastError();
    }
    return {};
}

std::optional<std::string_view> AtomicWriteTarget(std::string_view entry) {
    constexpr std::size_t kTail = 1 + kTemporaryUniqueChars;
    if (entry.size() < 2 + kTail || entry.front() != '.' || entry[entry.size() - kTail] != '.') {
        return std::nullopt;
    }
    for (char c : entry.substr(entry.size() - kTemporaryUniqueChars)) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
            return std::nullopt;
        }
    }
    return entry.substr(1, entry.size() - 1 - kTail);
}

std::size_t RemoveStaleTemporariesAt(int folder,
                                     const std::function<bool(std::string_view name)>& belongs,
                                     std::chrono::seconds minAge) {
    std::error_code ec;
    std::size_t removed = 0;
    const auto now = std::chrono::system_clock::now();
    for (const FolderEntry& e : ListFolderAt(folder, ec)) {
        const auto target = AtomicWriteTarget(e.name);
        if (e.kind != EntryKind::File || !target || !belongs(*target)) {
            continue;
        }
        struct stat st {};
        if (::fstatat(folder, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode)) {
            continue;
        }
        const auto modified = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(st.st_mtim.tv_sec) +
                std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
        if (now - modified < minAge) {
            continue;
        }
        if (::unlinkat(folder, e.name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

std::size_t RemoveUnheldPrivateFiles(const std::function<bool(std::string_view name)>& belongs) {
    std::filesystem::path folder;
    std::error_code ec;
    const UniqueFd dir = OpenPrivateFolder(folder, ec);
    if (ec) {
        return 0;
    }
    return RemoveUnheldFilesAt(dir.get(), belongs);
}

std::size_t RemoveUnheldFilesAt(int folder,
                                const std::function<bool(std::string_view name)>& belongs) {
    std::error_code ec;
    std::size_t removed = 0;
    for (const FolderEntry& e : ListFolderAt(folder, ec)) {
        if (e.kind != EntryKind::File || !belongs(e.name)) {
            continue;
        }
        const UniqueFd file(OpenAtRetrying(folder, e.name.c_str(),
                                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        // Unlinked while the lock is ours, so no holder can take it meanwhile.
        if (file.valid() && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::unlinkat(folder, e.name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

} // namespace hl
