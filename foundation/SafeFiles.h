// Safe file handling shared by every writer of the system.
//
// Shared data (records, pointer files, the preference list, diagnostics) lives
// in folders that a whole printing group uses, so it is group-writable but
// never world-writable: folders 0775, files 0664. Files are replaced
// atomically, so a reader sees either the old or the new content, never a
// half-written file. Temporary files live in a private per-user folder that
// nobody else can enter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <sys/types.h>
#include <system_error>
#include <vector>

namespace hl {

inline constexpr mode_t kSharedFolderMode = 0775;
inline constexpr mode_t kSharedFileMode = 0664;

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

// The whole content of a regular file. Opened without blocking and refused unless
// it is a regular file, so a pipe or a device under an expected name cannot hang
// the reader. Nothing (ec set: ENOENT when it does not exist) on failure.
std::optional<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                         std::error_code& ec);

// Replaces the file with the bytes: writes them to a fresh temporary file in
// the same folder, flushes it to disk, sets the mode, renames it over the
// target and flushes the folder. On failure the temporary file is removed and
// the previous file, if any, is untouched.
std::error_code WriteFileAtomically(const std::filesystem::path& target,
                                    std::span<const std::uint8_t> bytes,
                                    mode_t mode = kSharedFileMode);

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

} // namespace hl
