// Small fixtures shared by the test suites: scratch folders, temporary
// environment settings and whole-file reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hl::test {

// A fresh private folder under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view prefix = "hl-test");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return m_path / p; }

private:
    std::filesystem::path m_path;
};

// Sets or clears environment variables and restores every one it touched when
// it goes. A change of TZ is made effective (tzset) both ways.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // value null: the variable is removed.
    void Set(const std::string& name, const char* value);

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
// Throws std::runtime_error when the file cannot be written.
void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteFileText(const std::filesystem::path& path, std::string_view text);

// FNV-1a (64-bit) of `bytes`: a stable digest for freezing outputs too large to spell out.
constexpr std::uint64_t Fnv1a64(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : bytes) {
        h = (h ^ b) * 0x100000001b3ull;
    }
    return h;
}

} // namespace hl::test
