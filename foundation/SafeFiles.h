// Safe file handling shared by every writer of the system.
//
// Shared data (records, pointer files, the preference list, diagnostics) lives
// in folders that a whole printing group uses, so it is group-writable but
// never world-writable: folders 0775, files 0664. Files are replaced
// atomically, so a reader sees either the old or the new content, never a
// half-written file. Temporary files live in a private per-user folder that
// nobody else can enter.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace hl {

inline constexpr mode_t kSharedFolderMode = 0775;
inline constexpr mode_t kSharedFileMode = 0664;

// A file descriptor, closed when the object goes.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    bool valid() const { return m_fd >= 0; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

// ---- Whole reads and writes on a descriptor -----------------------------------
// Each goes on after an interrupted (EINTR) or partial call until every byte is
// moved. They answer the system's error of the call that failed, or
// std::errc::io_error when a call moved nothing (a write that wrote no byte, a
// read at the end of the file). After a failure an unknown part may have been
// moved.

// Writes all the bytes at the descriptor's offset (write), moving it on.
std::error_code WriteAll(int fd, std::span<const std::uint8_t> bytes);
// Writes all the bytes at the file offset (pwrite); the descriptor's offset
// stays where it is.
std::error_code WriteAllAt(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset);
// Fills `out` from the descriptor's offset (read), moving it on.
std::error_code ReadAll(int fd, std::span<std::uint8_t> out);
// Fills `out` from the file offset (pread); the descriptor's offset stays
// where it is.
std::error_code ReadAllAt(int fd, std::span<std::uint8_t> out, std::uint64_t offset);

// True when the name can serve as one folder or file name: not empty, no '/',
// no NUL, not "." or "..". Names that come from outside (serial numbers, model
// names, typed names) pass this check before they become part of a path.
bool IsSafePathComponent(std::string_view name);

// Creates every missing folder on the way to (and including) the folder. Each
// folder created here gets kSharedFolderMode explicitly, whatever the umask;
// a set-group-ID bit inherited from the parent is kept, so a group folder
// stays a group folder. Folders that already exist are left as they are.
std::error_code MakeSharedFolders(const std::filesystem::path& folder);

// Sets kSharedFolderMode on a folder (keeping its set-group-ID bit) or
// kSharedFileMode on a regular file. A symbolic link is not followed: it is
// refused with ELOOP. Anything else (device, socket, pipe) is refused.
std::error_code ApplySharedPermissions(const std::filesystem::path& path);

// Replaces the file with the bytes: writes them to a fresh temporary file in
// the same folder, flushes it to disk, sets the mode, renames it over the
// target and flushes the folder. On failure the temporary file is removed and
// the previous file, if any, is untouched.
std::error_code WriteFileAtomically(const std::filesystem::path& target,
                                    std::span<const std::uint8_t> bytes,
                                    mode_t mode = kSharedFileMode);

// The same for content written by a function: it gets the open temporary file
// (positioned at 0, not to be closed by it) and answers an error to abandon the
// replacement; the same flushes, mode and rename follow. A writer that hands the
// descriptor to a library that closes it passes a dup() of it.
std::error_code WriteFileAtomicallyWith(const std::filesystem::path& target,
                                        const std::function<std::error_code(int fd)>& write,
                                        mode_t mode = kSharedFileMode);

// Opens a regular file for reading without blocking: the open cannot hang on a pipe or a
// device under the name (O_NONBLOCK), and what was opened is checked (fstat), so a folder, a
// pipe, a socket or a device is refused (std::errc::invalid_argument); a link is followed. The
// descriptor is not inherited by child processes. Answers an invalid descriptor with ec set
// (the system's error when the name does not open).
UniqueFd OpenRegularFile(const std::filesystem::path& path, std::error_code& ec);

// No cap on the size of a file read with ReadRegularFile.
inline constexpr std::size_t kAnyFileSize = std::numeric_limits<std::size_t>::max();

// The whole content of a regular file of at most maxBytes bytes. The open does
// not block (a pipe or a device under the name never hangs the reader) and does
// not leave a descriptor to child processes. Answers none with ec set when the
// file cannot be opened or read (the system's error), is no regular file
// (std::errc::invalid_argument: a folder, a pipe, a device), is larger than
// maxBytes (std::errc::file_too_large, nothing read) or does not fit in memory
// (std::errc::not_enough_memory). A file that shrinks while it is read answers
// what it held at the end.
std::optional<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                         std::size_t maxBytes, std::error_code& ec);
// The same, for callers that need no reason.
std::optional<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                         std::size_t maxBytes);
// The same for the file `name` in the open folder `folderFd`, for files that
// others can write (the pointer files of a shared data root): a symbolic link
// under the name is refused (std::errc::too_many_symbolic_link_levels), never
// followed.
std::optional<std::vector<std::uint8_t>> ReadRegularFileAt(int folderFd,
                                                           const std::filesystem::path& name,
                                                           std::size_t maxBytes,
                                                           std::error_code& ec);
// The same into `buffer`, which the caller keeps from one file to the next, so
// that reading many files allocates only for a file larger than any before:
// the content is the front of the buffer (the span answered, valid until the
// buffer changes). The buffer is never shrunk; past the content it holds
// nothing of use. None, with ec set, as above.
std::optional<std::span<const std::uint8_t>>
ReadRegularFileAt(int folderFd, const std::filesystem::path& name, std::size_t maxBytes,
                  std::vector<std::uint8_t>& buffer, std::error_code& ec);

// The private temporary folder: "$XDG_RUNTIME_DIR/hueledger" when
// XDG_RUNTIME_DIR is an absolute path, else "/tmp/hueledger-<uid>". Created
// with mode 0700 when missing. Refused (error set, empty path answered) when it
// is a symbolic link, not a folder, not owned by the current user, or open to
// the group or others.
std::filesystem::path PrivateTempFolder(std::error_code& ec);

// Opens (with O_CREAT: creates, mode 0600) the file of that name inside the
// private temporary folder, never following a symbolic link; O_NOFOLLOW and
// O_CLOEXEC are always added. The name must pass IsSafePathComponent.
// Answers the file descriptor (the caller closes it), or -1 with ec set.
int OpenPrivateFile(std::string_view name, int flags, std::error_code& ec);

// Removes from the private temporary folder the regular files whose name `belongs`
// accepts and on which no process holds an advisory lock (flock): the files that a
// process keeps locked while it works on them, left behind by one that was killed. A
// file locked now is kept; a symbolic link is never followed. A file made but not yet
// locked counts as left behind: files that others may be making at the same time are made
// with CreateHeldUniqueFileAt, which shows them only once they are locked. Answers the
// number removed.
std::size_t RemoveUnheldPrivateFiles(const std::function<bool(std::string_view name)>& belongs);
// The same rule in an open folder.
std::size_t RemoveUnheldFilesAt(int folder,
                                const std::function<bool(std::string_view name)>& belongs);

// ---- Work beneath an open folder ----------------------------------------------
// Shared data folders are reached through an open folder, one component at a
// time, so that a symbolic link planted below them can redirect no write, no
// folder creation and no removal out of them.

// Opens the folder `relative` beneath the open folder `base`, one component at
// a time, never following a symbolic link. With `create`, missing folders are
// made with kSharedFolderMode (keeping a set-group-ID bit they inherit). An
// empty `relative` opens `base` again. Answers an invalid descriptor with ec
// set when `relative` is absolute or holds "." or ".." (invalid_argument), a
// component is a symbolic link (too_many_symbolic_link_levels) or something
// other than a folder (not_a_directory), or is missing without `create`.
UniqueFd OpenFolderBeneath(int base, const std::filesystem::path& relative, bool create,
                           std::error_code& ec);

// WriteFileAtomically for the entry `name` of an open folder, with the same
// temporary names; a symbolic link under the name is replaced, not followed.
std::error_code WriteFileAtomicallyAt(int folder, std::string_view name,
                                      std::span<const std::uint8_t> bytes,
                                      mode_t mode = kSharedFileMode);

// Whether `name` is one that CreateUniqueFileAt makes from `prefix`: the prefix followed by
// six letters or digits.
bool IsUniqueFileName(std::string_view prefix, std::string_view name);

// Creates a new, empty file in the open folder named `prefix` followed by six
// letters or digits chosen at random (the names mkstemp makes), open for
// writing, mode 0600. O_EXCL: an entry of that name, a symbolic link too, is
// never opened; another name is tried. The descriptor is not inherited by child
// processes. Answers it with the name in `created`, or an invalid descriptor
// with ec set (invalid_argument when `prefix` and six characters are no safe
// name, file_exists when no free name was found, else the system's error).
UniqueFd CreateUniqueFileAt(int folder, std::string_view prefix, std::string& created,
                            std::error_code& ec);

// CreateUniqueFileAt for a file that is locked (flock, exclusive) before its name appears, so
// that RemoveUnheldFilesAt run by another process at the same time never takes it for a file
// left behind. The file is made unnamed (O_TMPFILE), locked and then linked under a free name;
// where the file system cannot make unnamed files it is made under its name and locked at
// once. Open for reading and writing. Answers as CreateUniqueFileAt; a lock that cannot be
// taken answers its error and leaves nothing.
UniqueFd CreateHeldUniqueFileAt(int folder, std::string_view prefix, std::string& created,
                                std::error_code& ec);

// Writes the bytes to a temporary file of the open folder and then gives it,
// without replacing anything, the first name that `nextName` offers which no
// other entry holds: the name is taken only by this call, and a reader never
// sees the file before it is whole. `nextName` is asked again after every
// name found taken; when it answers none the call fails with file_exists.
// Answers the name taken in `created`. On failure nothing is left behind.
std::error_code CreateFileExclusivelyAt(int folder, std::span<const std::uint8_t> bytes,
                                        mode_t mode,
                                        const std::function<std::optional<std::string>()>& nextName,
                                        std::string& created);

// Removes the entry `name` of the open folder: a file or a symbolic link is
// unlinked (a link is never followed), a folder is emptied the same way and
// removed. A missing entry is no error.
std::error_code RemoveAt(int folder, std::string_view name);

// The kind of an entry, as the folder holds it (links not followed).
enum class EntryKind { File, Folder, Link, Other };
struct FolderEntry {
    std::string name;
    EntryKind kind;
};

// The entries of an open folder other than "." and "..", in no set order.
std::vector<FolderEntry> ListFolderAt(int folder, std::error_code& ec);

// The name a temporary of the atomic writers is the temporary of: "x" for
// ".x.AbC123" (a dot, the name, a dot and six letters or digits); none for
// any other entry name.
std::optional<std::string_view> AtomicWriteTarget(std::string_view entry);

// Removes the temporaries of the atomic writers left in an open folder by
// writers that were stopped part-way: regular files named as AtomicWriteTarget
// says whose name `belongs` accepts and which nobody has written to for at
// least `minAge` (a writer still at work keeps its file). Answers the number
// removed.
std::size_t RemoveStaleTemporariesAt(int folder,
                                     const std::function<bool(std::string_view name)>& belongs,
                                     std::chrono::seconds minAge);

} // namespace hl
