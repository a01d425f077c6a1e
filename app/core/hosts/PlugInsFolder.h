// The application's built-in plug-ins folder, where the three plug-in hosts find
// their families: "Spectrophotometer", "Printer" and "HTMW".
#pragma once

#include <filesystem>

namespace hl {

// The folder set with SetBuiltInPlugInsFolder, else "../PlugIns" beside the folder
// of the running executable (the application tree's PlugIns/). Safe from any thread.
std::filesystem::path BuiltInPlugInsFolder();

// Points the hosts at another plug-ins folder (tests); an empty path restores the
// default.
void SetBuiltInPlugInsFolder(std::filesystem::path folder);

} // namespace hl
