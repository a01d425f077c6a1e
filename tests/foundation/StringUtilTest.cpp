/*
 * Checks the text helpers at byte level: replacing, ASCII-only case folding, searching, hex
 * digits, UTF-8 validation and copying into fixed-size fields. Most tests loop over a local table
 * of inputs and expected results, so a new edge case is usually one more row. The tests share no
 * state and can run in any order. Only the last one depends on its sequence of calls, because it
 * reuses a single buffer and checks what the previous call left there.
 */
#include "foundation/StringUtil.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

namespace hl {
namespace {

TEST(StringUtil, ReplaceString) {
    struct Case {
        std::string text;
        std::size_t start;
        std::string target, replacement, expected;
    };
    // The start offset counts bytes, and text before it is kept as it is. In the last row offset 1
    // falls inside the first two-byte character, so only the one at offset 3 is replaced.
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
        // Reduces the result to -1, 0 or 1, because the table fixes only the sign and not the
        // magnitude: a result of 25 would count as 1.
        EXPECT_EQ((r > 0) - (r < 0), c.order);
        // With the arguments swapped, only equality is compared: both directions must agree on
        // whether the strings match.
        EXPECT_EQ(CompareNoCase(c.b, c.a) == 0, c.order == 0);
    }
    EXPECT_EQ(AsciiLower("DAT00001.CLB"), "dat00001.clb");
    EXPECT_TRUE(StartsWithNoCase("Eye-One iO", "eye-one"));
    EXPECT_FALSE(StartsWithNoCase("Eye", "eye-one"));
}

TEST(StringUtil, FindNoCase) {
    EXPECT_EQ(FindNoCase("xx begin_DATA\r\n", "BEGIN_DATA"), 3U);
    // Starting at 1 skips the match at 0, and the result 3 is counted from the beginning of the
    // text, not from the start offset.
    EXPECT_EQ(FindNoCase("abcABC", "abc", 1), 3U);
    EXPECT_EQ(FindNoCase("abc", "abcd"), std::string_view::npos);
    // An empty needle is found at the offset itself, even when that equals the length. Offset 4 on
    // the next line lies past the end and finds nothing.
    EXPECT_EQ(FindNoCase("abc", "", 3), 3U);
    EXPECT_EQ(FindNoCase("abc", "a", 4), std::string_view::npos);
}

TEST(StringUtil, HexDigitValue) {
    // Takes both ends of the three digit ranges and the characters directly outside them, such as
    // '/' before '0' and ':' after '9'. '\xff' is negative where char is signed, so it must not be
    // used unconverted as a table index.
    const std::pair<char, std::optional<int>> cases[] = {
        {'0', 0},  {'9', 9},  {'A', 10},  {'F', 15},  {'a', 10},  {'f', 15},
        {'/', {}}, {':', {}}, {'@', {}},  {'G', {}},  {'`', {}},  {'g', {}},
        {' ', {}}, {'\0', {}}, {'x', {}}, {'\xff', {}},
    };
    for (const auto& [c, value] : cases) {
        // Printed as a number, since '\0' and '\xff' would be unreadable in a failure message.
        EXPECT_EQ(HexDigitValue(c), value) << int(c);
    }
}

TEST(StringUtil, IsValidUtf8) {
    struct Case {
        std::string_view text;
        bool valid;
    };
    using namespace std::string_view_literals;
    // The sv suffix keeps the length of the literal with the embedded zero; without it the view
    // would end after "nul".
    const Case cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
        {"nul\0inside"sv, true},
        {"\xc3", false},                 // sequence cut at the end
        {"\xe2\x82", false},             // sequence cut at the end
        {"\x80", false},                 // stray continuation byte
        {"\xc3\x28", false},             // missing continuation byte
        {"\xc0\xaf", false},             // overlong '/'
        {"\xe0\x80\xaf", false},         // overlong '/'
        {"\xed\xa0\x80", false},         // surrogate U+D800
        {"\xf4\x90\x80\x80", false},     // beyond U+10FFFF
        {"\xf4\x8f\xbf\xbf", true},      // U+10FFFF
        {"\xf8\x88\x80\x80\x80", false}, // five-byte form
        {"Latin-1 \xe9t\xe9", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    }
}

TEST(StringUtil, TextFieldsAreCutOnlyAtACharacterBoundary) {
    struct Case {
        std::string text;
        FieldEnd end;
        std::string expected; // the field's bytes, all 6 of them
    };
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes of the expected fields. For "abcd" plus a two-byte
    // character, Terminated leaves 5 usable bytes, the character would need bytes 5 and 6, so 4
    // are copied and 2 are zeroed.
    const Case cases[] = {
        {"abc", FieldEnd::Terminated, "abc\0\0\0"s},
        {"abcdef", FieldEnd::Terminated, "abcde\0"s},
        {"abcdef", FieldEnd::MayBeFull, "abcdef"s},
        {"abcd\xc3\xa9", FieldEnd::Terminated, "abcd\0\0"s}, // é would lose its second byte
        {"abc\xe2\x82\xac", FieldEnd::MayBeFull, "abc\xe2\x82\xac"s},
        {"ab\xe2\x82\xacz", FieldEnd::Terminated, "ab\xe2\x82\xac\0"s},
        {"a\xe2\x82\xac\xe2\x82\xac", FieldEnd::MayBeFull, "a\xe2\x82\xac\0\0"s},
        {"ab\0cd"s, FieldEnd::Terminated, "ab\0\0\0\0"s}, // up to the first zero byte
    };
    for (const Case& c : cases) {
        char field[6];
        // Prefilled with a non-zero byte so that a tail the copy fails to zero shows up as 'x' in
        // the comparison.
        std::memset(field, 'x', sizeof field);
        CopyTextField(field, c.text, c.end);
        EXPECT_EQ(std::string(field, sizeof field), c.expected) << c.text;

        std::uint8_t bytes[6];
        CopyTextField(bytes, c.text, c.end);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), sizeof bytes), c.expected) << c.text;
    }
    // A three-byte character does not fit into 2 bytes at all, so the usable length drops to 0
    // rather than 2.
    EXPECT_EQ(Utf8FitLength("\xe2\x82\xac", 2), 0u);
    EXPECT_EQ(Utf8FitLength("\xe2\x82\xac", 3), 3u);
}

TEST(StringUtil, WholeTextFieldsAreRefusedWhenTheyDoNotFit) {
    char field[6];
    std::memset(field, 'x', sizeof field);
    EXPECT_FALSE(CopyWholeTextField(field, "abcdef")); // no room for the terminator
    // A refused copy must leave the field untouched, so the fill is still there.
    EXPECT_EQ(std::string(field, sizeof field), "xxxxxx");
    EXPECT_TRUE(CopyWholeTextField(field, "abcde"));
    EXPECT_EQ(std::string(field, sizeof field), std::string("abcde\0", 6));
    // A default-constructed view has a null data pointer and length 0. It counts as fitting and
    // clears the whole field.
    EXPECT_TRUE(CopyWholeTextField(field, std::string_view()));
    EXPECT_EQ(std::string(field, sizeof field), std::string(6, '\0'));
    CopyTextField(field, std::string_view());
    EXPECT_EQ(std::string(field, sizeof field), std::string(6, '\0'));
    EXPECT_TRUE(CopyWholeTextField(field, "a"));
    EXPECT_EQ(std::string(field, sizeof field), std::string("a\0\0\0\0\0", 6));
}

} // namespace
} // namespace hl
