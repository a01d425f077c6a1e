// A private temporary folder for one test, removed afterwards, and helpers to
// write settings files into it (CR LF line ends, as the settings files use).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hl::test {

class TestFolder {
public:
    TestFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/hl-settings-XXXXXX";
        if (!mkdtemp(templ.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = templ;
    }
    ~TestFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Writes the lines joined by CR LF.
    void writeLines(const std::filesystem::path& rel,
                    std::initializer_list<std::string_view> lines) {
        std::string text;
        for (std::string_view l : lines) {
            text.append(l).append("\r\n");
        }
        writeBytes(rel, text);
    }
    void writeBytes(const std::filesystem::path& rel, std::string_view bytes) {
        std::filesystem::path p = m_path / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Copies the source tree's resources/ into this folder.
    void copyResources() {
        std::filesystem::copy(std::filesystem::path(HL_SOURCE_DIR) / "resources", m_path,
                              std::filesystem::copy_options::recursive);
    }

private:
    std::filesystem::path m_path;
};

inline std::filesystem::path SourceResources() {
    return std::filesystem::path(HL_SOURCE_DIR) / "resources";
}

} // namespace hl::test
