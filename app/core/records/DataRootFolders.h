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

#include <filesystem>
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

} // namespace hl::dataroot
