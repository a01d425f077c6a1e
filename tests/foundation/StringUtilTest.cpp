#include "foundation/StringUtil.h"

#include <gtest/gtest.h>

namespace hl {
namespace {

TEST(StringUtil, ReplaceString) {
    struct Case {
        std::string text;
        std::size_t start;
        std::string target, replacement, expected;
    };
    const Case cases[] = {
        {"aXaX", 3, "X", "Y", "aXaY"},
        {"aXaX", 0, "X", "Y", "aYaY"},
        {"aXaX", 1, "X", "", "aa"},
        {"aaa", 0, "aa", "b", "ba"},   // left to right, no overlaps
        {"aXa", 0, "X", "XX", "aXXa"}, // the replacement is not searched again
        {"x\\ny", 0, "\\n", "\n", "x\ny"},
        {"aXaX", 0, "x", "Y", "aXaX"}, // literal: no case folding
        {"aXaX", 0, "", "Y", "aXaX"},  // empty target replaces nothing
        {"aXaX", 4, "X", "Y", "aXaX"},
        {"aXaX", 99, "X", "Y", "aXaX"}, // start beyond the end
        {"\xC3\xA9t\xC3\xA9", 1, "\xC3\xA9", "e", "\xC3\xA9te"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.start) + " " + c.target);
        EXPECT_EQ(ReplaceString(c.text, c.start, c.target, c.replacement), c.expected);
    }
}

TEST(StringUtil, AsciiCaseFolding) {
    struct Case {
        std::string a, b;
        int order; // sign of CompareNoCase(a, b)
    };
    const Case cases[] = {
        {"ABC", "abc", 0},
        {"ABC", "abd", -1},
        {"b", "A", 1},
        {"ab", "ABC", -1},
        {"", "", 0},
        {"Z", "[", 1},                // folded first: "z" (122) sorts after "[" (91)
        {"\xC3\x89", "\xC3\xA9", -1}, // beyond ASCII nothing is folded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        const int r = CompareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.order);
        EXPECT_EQ(CompareNoCase(c.b, c.a) == 0, c.order == 0);
    }
    EXPECT_EQ(AsciiLower("DAT00001.CLB"), "dat00001.clb");
    EXPECT_TRUE(StartsWithNoCase("Eye-One iO", "eye-one"));
    EXPECT_FALSE(StartsWithNoCase("Eye", "eye-one"));
}

TEST(StringUtil, FindNoCase) {
    EXPECT_EQ(FindNoCase("xx begin_DATA\r\n", "BEGIN_DATA"), 3U);
    EXPECT_EQ(FindNoCase("abcABC", "abc", 1), 3U);
    EXPECT_EQ(FindNoCase("abc", "abcd"), std::string_view::npos);
    EXPECT_EQ(FindNoCase("abc", "", 3), 3U);
    EXPECT_EQ(FindNoCase("abc", "a", 4), std::string_view::npos);
}

TEST(StringUtil, IsValidUtf8) {
    const struct {
        std::string_view bytes;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xE3\x81\x82", true},      // U+3042
        {"\xF0\x9F\x98\x80", true},  // U+1F600
        {"\x82\xA0", false},         // Shift-JIS
        {"\xC0\x80", false},         // overlong NUL
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xE3\x81", false},         // cut short
        {"\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
    }
}

} // namespace
} // namespace hl
