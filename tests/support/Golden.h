// Golden files: byte-exact outputs frozen under tests/data/ as regression
// guards. A test compares what it produced with the stored file; with
// HL_UPDATE_GOLDEN=1 in the environment it writes the file instead
// (scripts/update-golden does that), and the change is reviewed like code.
//
// Tests that use golden files carry "Golden" in their suite or test name, so
// that scripts/update-golden finds them (`ctest -R Golden`); the check
// reports a failure when the name lacks it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace hl::test {

// The golden file `name` (a relative path such as "records/unmeasured.clb")
// under the source tree's tests/data/.
std::filesystem::path GoldenPath(std::string_view name);

// Compares `bytes` with the golden file `name`; on a difference the failure
// names the first differing offset and both byte values (or the sizes).
// Updates the file instead when HL_UPDATE_GOLDEN=1.
// The failure points at the caller's line (the two builtins, evaluated where the
// call is made, stand in for std::source_location, which not every compiler we
// build with provides yet).
void ExpectMatchesGolden(std::string_view name, std::span<const std::uint8_t> bytes,
                         const char* callerFile = __builtin_FILE(),
                         int callerLine = __builtin_LINE());

} // namespace hl::test
