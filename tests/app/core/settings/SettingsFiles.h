// Settings files written into a test's scratch folder (CR LF line ends, as the settings files
// use), and the source tree's sample settings.
#pragma once

#include "support/TestSupport.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace hl::test {

inline std::filesystem::path SourceResources() {
    return std::filesystem::path(HL_SOURCE_DIR) / "resources";
}

// Writes the bytes to <folder>/<rel>, making the folders on the way.
inline void WriteBytes(const ScratchDir& folder, const std::filesystem::path& rel,
                       std::string_view bytes) {
    const std::filesystem::path p = folder / rel;
    std::filesystem::create_directories(p.parent_path());
    WriteFileText(p, bytes);
}

// Writes the lines joined by CR LF to <folder>/<rel>.
inline void WriteLines(const ScratchDir& folder, const std::filesystem::path& rel,
                       std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view l : lines) {
        text.append(l).append("\r\n");
    }
    WriteBytes(folder, rel, text);
}

// Copies the source tree's resources/ into the folder.
inline void CopyResources(const ScratchDir& folder) {
    std::filesystem::copy(SourceResources(), folder.path(),
                          std::filesystem::copy_options::recursive);
}

} // namespace hl::test
