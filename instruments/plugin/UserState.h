#pragma once

// State an instrument plug-in keeps per user between runs (the UV filter of each instrument, the
// folder of the last measurement file): one property list per plug-in in the user's configuration
// folder (foundation/Paths.h UserConfigFolder), never inside the installed bundle. The folder is
// made private (0700) when missing and the list is replaced atomically, readable by its user only.

#include "foundation/Value.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace hl::instr {

// <UserConfigFolder>/<name>.plist; `name` must be a safe path component.
std::filesystem::path UserStatePath(std::string_view name);

// The dictionary in the list; an empty dictionary when it is missing, unreadable or no
// dictionary.
Value ReadUserState(std::string_view name);

// Replaces the list with the dictionary.
std::error_code WriteUserState(std::string_view name, const Value& dictionary);

} // namespace hl::instr
