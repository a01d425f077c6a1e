/*
 * Decides whether bytes a test produced match a file stored under the golden folder, or rewrites
 * that file when the environment asks for it. The name is checked first, then the stored bytes are
 * read and one helper compares them for both modes: when updating, its answer decides whether to
 * write, otherwise its text becomes the failure message. Mismatches are reported as non-fatal
 * failures at the caller's line, so the calling test goes on.
 */
#include "Golden.h"

#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace hl::test {

namespace fs = std::filesystem;

namespace {

bool UpdateRequested() {
    const char* v = std::getenv("HL_UPDATE_GOLDEN");
    return v && std::string_view(v) == "1";
}

// The width counts digits without the 0x prefix and is a minimum: offset 26 at width 4 gives
// 0x001a.
std::string Hex(uint64_t v, int width) {
    char s[24];
    std::snprintf(s, sizeof s, "0x%0*llx", width, static_cast<unsigned long long>(v));
    return s;
}

// A relative path that stays inside tests/data.
bool SafeName(std::string_view name) {
    const fs::path p(name);
    if (name.empty() || p.is_absolute()) {
        return false;
    }
    for (const fs::path& part : p) {
        // A trailing slash yields an empty last part, so "records/" is refused just as "../x" is.
        if (part == ".." || part == "." || part.empty()) {
            return false;
        }
    }
    return true;
}

// What differs between the golden bytes and the produced ones, or nothing.
std::optional<std::string> Difference(std::span<const uint8_t> golden,
                                      std::span<const uint8_t> actual) {
    const size_t common = std::min(golden.size(), actual.size());
    for (size_t i = 0; i < common; ++i) {
        if (golden[i] != actual[i]) {
            return "first difference at offset " + Hex(i, 4) + " (" + std::to_string(i) +
                   "): golden " + Hex(golden[i], 2) + ", actual " + Hex(actual[i], 2) +
                   (golden.size() != actual.size()
                        ? "; sizes " + std::to_string(golden.size()) + " golden, " +
                              std::to_string(actual.size()) + " actual"
                        : "");
        }
    }
    // Reached only when the shorter input is a prefix of the longer: 3 golden bytes against 5 that
    // start alike report equality up to offset 0x0003.
    if (golden.size() != actual.size()) {
        return "sizes differ: " + std::to_string(golden.size()) + " bytes golden, " +
               std::to_string(actual.size()) + " actual (equal up to offset " + Hex(common, 4) +
               ")";
    }
    return std::nullopt;
}

} // namespace

fs::path GoldenPath(std::string_view name) {
    return fs::path(HL_GOLDEN_DIR) / name;
}

void ExpectMatchesGolden(std::string_view name, std::span<const uint8_t> bytes,
                         const char* callerFile, int callerLine) {
    const auto fail = [&](const std::string& message) {
        ADD_FAILURE_AT(callerFile, callerLine) << "golden file " << name << ": " << message;
    };
    if (!SafeName(name)) {
        fail("not a relative path inside tests/data");
        return;
    }
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        const std::string full = std::string(info->test_suite_name()) + "." + info->name();
        // There is no return here: a badly named test is reported, yet its bytes are still
        // compared or written.
        if (full.find("Golden") == std::string::npos) {
            fail("the test " + full +
                 " has no \"Golden\" in its name, so scripts/update-golden would skip it");
        }
    }

    const fs::path path = GoldenPath(name);
    std::error_code ec;
    // The error code keeps a missing path from throwing; a folder of that name also counts as
    // missing.
    const bool exists = fs::is_regular_file(path, ec);
    const std::vector<uint8_t> golden = exists ? ReadFileBytes(path) : std::vector<uint8_t>{};
    if (UpdateRequested()) {
        if (!exists || Difference(golden, bytes)) { // unchanged files keep their time stamps
            // The error is not looked at because a folder that could not be made shows up when the
            // write below throws.
            fs::create_directories(path.parent_path(), ec);
            try {
                WriteFileBytes(path, bytes);
            } catch (const std::exception& e) {
                fail(e.what());
            }
        }
        return;
    }
    if (!exists) {
        fail("missing (" + path.string() + "); make it with scripts/update-golden");
        return;
    }
    if (const auto diff = Difference(golden, bytes)) {
        fail(*diff + " (" + path.string() +
             "; if the change is intended, run scripts/update-golden and review the diff)");
    }
}

} // namespace hl::test
