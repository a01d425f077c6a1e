// The print-settings writer against its reader: what SettingsRowsText writes, ReadSettingsRows
// reads back row for row, in the bytes the packs have always carried.
#include "road/SettingsRows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hl::road {
namespace {

// Fixes the exact text first, then sends such text through a scratch file and compares the parsed
// integers, so a format change made on both sides alike still fails the literal comparison. Row
// strings go out verbatim, whether separated by commas or blanks, and Table numbering restarts at
// 1 in each section.
TEST(SettingsRowsText, SectionsInCrLfLinesNumberedFromOne) {
    const std::vector<std::string> modes = {"1, 0, 2", "3, 1, 4"};
    const std::vector<std::string> headers = {"7 8 9"};
    EXPECT_EQ(SettingsRowsText({{"PrintMode", modes}, {"PrintHeader", headers}}),
              "[PrintMode]\r\nNum=2\r\nTable1=1, 0, 2\r\nTable2=3, 1, 4\r\n"
              "[PrintHeader]\r\nNum=1\r\nTable1=7 8 9\r\n");
    // A section without rows still gets its header and a zero count, with no Table line.
    EXPECT_EQ(SettingsRowsText({{"Empty", {}}}), "[Empty]\r\nNum=0\r\n");
}

TEST(SettingsRowsText, ReadBackRowForRowBySection) {
    const std::vector<std::string> modes = {"1, 0, 2, -1", "3, 1, 4, 0", "5, 9, 2, 6"};
    const std::vector<std::string> headers = {"7 8 9", "10 11 12"};
    test::ScratchDir dir("hl-settings-rows");
    const auto file = dir / "PrintSettings.ini";
    test::WriteFileText(file, SettingsRowsText({{"PrintMode", modes}, {"PrintHeader", headers}}));

    std::vector<std::vector<int32_t>> rows;
    ASSERT_EQ(ReadSettingsRows(file, "PrintMode", 4, rows), pd::PdCode::kPdOk);
    EXPECT_EQ(rows, (std::vector<std::vector<int32_t>>{{1, 0, 2, -1}, {3, 1, 4, 0}, {5, 9, 2, 6}}));
    // rows still holds the three PrintMode rows here, so the two-row result also shows that a read
    // replaces earlier contents.
    ASSERT_EQ(ReadSettingsRows(file, "PrintHeader", 3, rows), pd::PdCode::kPdOk);
    EXPECT_EQ(rows, (std::vector<std::vector<int32_t>>{{7, 8, 9}, {10, 11, 12}}));
}

} // namespace
} // namespace hl::road
