// The help pages: a help key ("MANUAL_0100") names a file in the manual settings;
// the page is that file's name with the extension "htm", in the "MANUAL" folder of
// the current language.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hl {

// The help key of a screen: view 0 home, 1 wizard (by its step and kind: 0 create,
// 1 confirm), 2 manual, 3 configuration, 4 remote; `general` chooses the general page.
std::string HelpKeyFor(int view, int wizardStep, int wizardKind, bool general);

// The page of a help key; none when the key, its file name or the page is missing.
// A file name that is not a plain name (a "/" in it, "." or "..") names no page.
std::optional<std::filesystem::path> HelpPagePath(std::string_view key);

} // namespace hl
