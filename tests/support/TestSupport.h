// Small fixtures shared by the test suites: scratch folders, temporary
// environment settings and whole-file reads and writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace hl::test {

// A fresh private folder under the system's temporary folder, removed with
// everything in it when the object goes, unless it is kept.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view prefix = "hl-test");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return m_path / p; }
    // The folder outlives the object: for what a person looks at after the run (screenshots).
    void keep() { m_keep = true; }

private:
    std::filesystem::path m_path;
    bool m_keep = false;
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

// The user and group a child runs as when the tests run as root ("nobody", "nogroup").
inline constexpr unsigned kOrdinaryUserId = 65534;

// How a body run as an ordinary user went: the bytes it answered when it ran to its end; else
// `unsupported` when this machine cannot run it so (root could not hand the folders over or drop
// to the ordinary user, or a folder is out of that user's reach), or the child's fault, with the
// reason in `why`.
struct OrdinaryUserRun {
    std::optional<std::vector<std::uint8_t>> bytes;
    bool unsupported = false;
    std::string why;
};

// Runs `body` in a forked child process for which file permissions hold as for any user: when the
// tests run as root, the folders in `handOver` (each with everything in it, links not followed)
// first become the ordinary user's, and the child drops to that user and group without
// supplementary groups; otherwise the child keeps the test's own user. The body answers its
// findings (it must not use test assertions, which a child cannot report).
OrdinaryUserRun RunAsOrdinaryUserBytes(const std::vector<std::filesystem::path>& handOver,
                                       const std::function<std::vector<std::uint8_t>()>& body);

// The same for a body that answers a plain record.
template <class T>
struct OrdinaryUserResult {
    std::optional<T> value;
    bool unsupported = false;
    std::string why;
};

template <class T>
    requires std::is_trivially_copyable_v<T>
OrdinaryUserResult<T> RunAsOrdinaryUser(const std::vector<std::filesystem::path>& handOver,
                                        const std::function<T()>& body) {
    OrdinaryUserRun run = RunAsOrdinaryUserBytes(handOver, [&] {
        const T value = body();
        std::vector<std::uint8_t> bytes(sizeof(T));
        std::memcpy(bytes.data(), &value, sizeof(T));
        return bytes;
    });
    OrdinaryUserResult<T> result{std::nullopt, run.unsupported, std::move(run.why)};
    if (run.bytes && run.bytes->size() == sizeof(T)) {
        T value;
        std::memcpy(&value, run.bytes->data(), sizeof(T));
        result.value = value;
    } else if (run.bytes) {
        result.why = "the child answered a record of another size";
    }
    return result;
}

// Runs `run` with the process's file-size limit at `bytes` (writes past it fail with EFBIG, as
// on a full disk; the signal of such a write is ignored meanwhile), then puts the limit and the
// signal back, and answers its result. Throws std::runtime_error when the limit cannot be set.
std::int32_t WithFileSizeLimit(std::uintmax_t bytes, const std::function<std::int32_t()>& run);

// FNV-1a (64-bit) of `bytes`: a stable digest for freezing outputs too large to spell out.
constexpr std::uint64_t Fnv1a64(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : bytes) {
        h = (h ^ b) * 0x100000001b3ull;
    }
    return h;
}

} // namespace hl::test
