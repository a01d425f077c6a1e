/*
 * Checks that a model row is found by name and yields the right resource path, and that engine
 * status codes map to the expected HTMW results. The two tests share no state.
 */
#include "road/ModelTable.h"

#include "common/Status.h"
#include "interfaces/HTMWProtocol.h"

#include <gtest/gtest.h>

namespace hl::road {
namespace {

TEST(ModelTable, EntriesAndHandedPaths) {
    constexpr ModelEntry kRows[] = {
        {"QM09", "QM09HT", "QM09HTObject", HandedPath::ResourceFolder, &PrnFileSizeSettingsFile},
        {"QM10", "QM10HT", "QM10HTObject", HandedPath::InkResourceSet, &PrnFileSizeCompiledTable},
        {"QM14", "QM14HT", "QM14HTObject", HandedPath::NobResourceSet, &PrnFileSizeCompiledTable},
    };
    const ModelEntry* qm09 = FindModel(kRows, "QM09");
    // Ends the test here on a failed lookup, since the next lines dereference the row.
    ASSERT_NE(qm09, nullptr);
    EXPECT_EQ(qm09->bundle, "QM09HT");
    EXPECT_EQ(HandedPathOf(*qm09, "/res", InkMode::MatteBlack), "/res");
    EXPECT_EQ(FindModel(kRows, "QM13"), nullptr);
    const ModelEntry& e = *FindModel(kRows, "QM10");
    // The root's %s comes back untouched: the root is joined as plain text, not formatted.
    EXPECT_EQ(HandedPathOf(e, "/r%s", InkMode::MatteBlack), "/r%s/MK/ZUmke%3.3d.bin");
    EXPECT_EQ(HandedPathOf(e, "/r", InkMode::PhotoBlack), "/r/PK/ZUpke%3.3d.bin");
    // Mode 2 gets the PK set, as PhotoBlack does.
    EXPECT_EQ(HandedPathOf(e, "/r", static_cast<InkMode>(2)), "/r/PK/ZUpke%3.3d.bin");
    EXPECT_EQ(HandedPathOf(*FindModel(kRows, "QM14"), "/r", InkMode::PhotoBlack),
              "/r/Resources/Nob%3.3d.bin");
}

// The cases pin both edges of two ranges: 512 to 767 is invalid, 768 to 1023 a missing resource;
// 511 and 1024, just outside, are plain failures. -5 passes through unchanged.
TEST(ModelTable, EngineCodes) {
    struct Case {
        int32_t engine;
        int32_t result;
    } cases[] = {
        {-5, -5},
        {pd::kStatusOk, kHTMWOK},
        {pd::kStatusAllocFailed, kHTMWNoMemory},
        {pd::kStatusLockFailed, kHTMWNoMemory},
        {pd::kStatusUnlockFailed, kHTMWFailure},
        {pd::kStatusFreeFailed, kHTMWFailure},
        {511, kHTMWFailure},
        {512, kHTMWInvalid},
        {767, kHTMWInvalid},
        {768, kHTMWMissingResource},
        {1023, kHTMWMissingResource},
        {1024, kHTMWFailure},
        {1, kHTMWFailure},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HTCode2HTMWCode(c.engine), c.result) << c.engine;
    }
}

} // namespace
} // namespace hl::road
