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

TEST(StringUtil, Utf8Validity) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"MIRAL HueLedger:Data", true},
        {std::string("a\0b", 3), true},                 // a zero byte is a character
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true}, // 2, 3 and 4 bytes
        {"\xF4\x8F\xBF\xBF", true},                     // U+10FFFF, the last one
        {"\xE9", false},                                // Latin-1, no continuation
        {"\xC3", false},                                // cut at the end
        {"\xE2\x82", false},                            // cut inside three bytes
        {"\x80", false},                                // stray continuation
        {"\xC0\xAF", false},                            // overlong '/'
        {"\xE0\x80\xAF", false},                        // overlong in three bytes
        {"\xED\xA0\x80", false},                        // a surrogate
        {"\xF4\x90\x80\x80", false},                    // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},                // five-byte form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    }
}

} // namespace
} // namespace hl
