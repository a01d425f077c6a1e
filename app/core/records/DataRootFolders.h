// The folders beneath the data root (records, pointer files), reached one
// component at a time without following a symbolic link.
//
// The data root itself may lie anywhere (a shared installation points the
// root at a folder of a printing group, possibly through a link), but nothing
// below it is followed: a record or pointer folder that is a symbolic link is
// refused for writing, removing and the launch scan alike, so that a link
// planted there can neither send a write out of the data root nor make a
// removal delete someone else's files.
#pragma once

#include "foundation/SafeFiles.h"
#include "foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace hl::dataroot {

// The path relative to the data root when `path` lies beneath it (compared as
// absolute, normalised paths), else none.
std::optional<std::filesystem::path> Beneath(const std::filesystem::path& path);

// Opens the folder `relative` beneath the data root. With `create` the data
// root and every missing folder on the way are made with the shared folder
// mode. Refusals and failures as OpenFolderBeneath says.
UniqueFd OpenFolder(const std::filesystem::path& relative, bool create, std::error_code& ec);

// The parent folder of a path beneath the data root, opened as OpenFolder
// does, and the path's last component; an invalid descriptor with ec set
// (invalid_argument when the path does not lie beneath the data root).
UniqueFd OpenParent(const std::filesystem::path& path, bool create, std::string& name,
                    std::error_code& ec);

// A sentence for the operator: why the folder could not be used.
std::string FolderError(const std::filesystem::path& folder, std::error_code ec);

// Why a data folder cannot take records.
enum class FolderProblem {
    None,
    CannotMake, // missing, and it cannot be made
    NotAFolder, // something other than a folder stands in its place
    ReadOnly,   // no file can be made in it (a read-only file system or no write permission)
    Full,       // less free space than kMinimumFreeSpace
    Other,      // another failure of the system (ec says which)
};
struct FolderCheck {
    FolderProblem problem = FolderProblem::None;
    std::error_code ec;
};

// The free space for files in a folder, in bytes; none when it cannot be asked.
using FreeSpaceQuery = std::function<std::optional<std::uintmax_t>(const std::filesystem::path&)>;
// The file system's answer (std::filesystem::space, the space an unprivileged user has).
std::optional<std::uintmax_t> SystemFreeSpace(const std::filesystem::path& folder);

// Room for a few records and pointer files, whatever their number.
inline constexpr std::uintmax_t kMinimumFreeSpace = 4u << 20;

// Whether records can be written in `folder` now: it is made (shared folder mode) when missing,
// a probe file is made in it and removed (so a folder that the permission bits or the file
// system keep from writing is found, whoever runs), and its free space must be at least
// kMinimumFreeSpace (a free space that cannot be asked is not held against it).
FolderCheck CheckWritableFolder(const std::filesystem::path& folder,
                                const FreeSpaceQuery& freeSpace = SystemFreeSpace);

// The message of the alert "Alert_dataFolder": the folder and the check's reason, from the
// localisation table.
std::string WritableFolderMessage(const std::filesystem::path& folder, const FolderCheck& check,
                                  const Value* table);

} // namespace hl::dataroot
