#include "road/SettingsRows.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hl::road {
namespace {

namespace fs = std::filesystem;
using pd::PdCode;
using test::ScratchDir;
using Rows = std::vector<std::vector<int32_t>>;

class SettingsRowsTest : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    ScratchDir m_dir{"hl-settingsrows"};
};

// The grammar stored settings files rely on: sections on lines of their own, keys in the first
// column directly followed by "=", LF or CR LF line ends.
TEST_F(SettingsRowsTest, SectionsAndKeysAsStoredFilesRelyOnThem) {
    const fs::path lf = write("lf.ini",
                              "Num=9\nTable1=9\n"
                              "[PrintMode]\nNum=2\nTable1=1,2\nTable2=3\\n4\n"
                              "[PrintHeader]\nNum=1\nTable1=5\n"
                              "[Loose] \nNum=1\nTable1=6\n"
                              "[Spaced]\nNum = 1\nTable1=7\n");
    const fs::path crlf = write("crlf.ini", "[PrintMode]\r\nNum=1\r\nTable1=3, 4\r\n");
    struct Case {
        const fs::path* file;
        const char* section;
        PdCode code;
        Rows rows;
    } cases[] = {
        {&lf, "PrintMode", PdCode::kPdOk, {{1, 2}, {3, 4}}}, // backslash-n is a line feed
        {&lf, "PrintHeader", PdCode::kPdOk, {{5}}},          // the same keys in another section
        {&lf, "Loose", PdCode::kPdInvalid, {}},              // a blank after the "]": no section
        {&lf, "Spaced", PdCode::kPdInvalid, {}},             // blanks around "=": no key
        {&lf, "None", PdCode::kPdInvalid, {}}, // keys before the first section are never read
        {&lf, "printmode", PdCode::kPdInvalid, {}},    // section names are case-sensitive
        {&crlf, "PrintMode", PdCode::kPdOk, {{3, 4}}}, // CR LF reads as LF
    };
    for (const Case& c : cases) {
        Rows rows = {{99}};
        EXPECT_EQ(ReadSettingsRows(*c.file, c.section, 1, rows), c.code) << c.section;
        EXPECT_EQ(rows, c.rows) << c.section;
    }
    Rows rows;
    EXPECT_EQ(ReadSettingsRows(m_dir / "missing.ini", "PrintMode", 1, rows),
              PdCode::kPdMissingResource);
    EXPECT_EQ(ReadSettingsRows("", "PrintMode", 1, rows), PdCode::kPdMissingResource);
    EXPECT_EQ(ReadSettingsRows(m_dir.path(), "PrintMode", 1, rows), PdCode::kPdMissingResource);
}

TEST_F(SettingsRowsTest, LongLinesAreSplitAndRowsCut) {
    std::string row;
    for (int i = 0; i < 750; ++i) {
        row += "1,";
    }
    const fs::path file = write("long.ini", "[S]\nNum=1\nTable1=" + row + "\n");
    Rows rows;
    ASSERT_EQ(ReadSettingsRows(file, "S", 1, rows), PdCode::kPdOk);
    // The line is read as 1023 characters ("Table1=" and 1016 of the row); its rest is the next
    // line, which names no key.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], std::vector<int32_t>(508, 1));
}

TEST(SettingsNumbers, SeparatedNumbers) {
    struct Case {
        const char* text;
        bool anyToken;
        std::vector<int32_t> numbers;
    } cases[] = {
        {"1, 2,x,-3", true, {1, 2, -3}},
        {"1\t2\n3 4", true, {1, 2, 3, 4}},
        {"1, x, 2", true, {1, 2}},
        {"+5,1-2", true, {5, 1}}, // signs anywhere pass the check; atoi reads what it can
        {"", false, {}},
        {" , ,  ", false, {}},
        {"x,y", true, {}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> list = {99};
        EXPECT_EQ(SplitSettingsNumbers(c.text, list), c.anyToken) << c.text;
        EXPECT_EQ(list, c.numbers) << c.text;
    }
    EXPECT_TRUE(IsSettingsInteger(""));
    EXPECT_TRUE(IsSettingsInteger("1-2"));
    EXPECT_FALSE(IsSettingsInteger("1.5"));
}

} // namespace
} // namespace hl::road
