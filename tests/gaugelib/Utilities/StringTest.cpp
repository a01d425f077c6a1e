/*
 * Covers String from storage to parsing: where the characters live, conversion to and from
 * numbers, tokens and replacement, serial numbers and hashing. Parsing and text operations run as
 * tables of named cases, in which a case expects either a value or the exact text of an
 * ExceptionOutOfBound. The other tests call the methods directly, at the lengths and values where
 * their behaviour changes.
 */
#include "gaugelib/Utilities/String.h"

#include "GaugeTestSupport.h"
#include "gaugelib/Utilities/Exception.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using gaugetest::Text;

using Utilities::ExceptionOutOfBound;
using Utilities::String;

const auto Thrown = gaugetest::Thrown<ExceptionOutOfBound>;

// Tells whether the characters lie within the object's own bytes, by checking the character
// pointer against the object's start and its size.
bool Inline(const String& s) {
    const auto* object = reinterpret_cast<const char*>(&s);
    return s.GetCharPointer() >= object && s.GetCharPointer() < object + sizeof(String);
}

TEST(GaugeString, TextsOfNineteenCharactersStayInsideTheObject) {
    String s("1234567890123456789");
    EXPECT_EQ(s.Length(), 19u);
    EXPECT_TRUE(Inline(s));
    // The twentieth character no longer fits, so the text moves out of the object.
    s += String('x');
    EXPECT_EQ(Text(s), "1234567890123456789x");
    EXPECT_FALSE(Inline(s));
    // Back to a short text: inline again.
    s = String("short");
    EXPECT_TRUE(Inline(s));
    EXPECT_EQ(Text(s), "short");
}

TEST(GaugeString, MadeFromNothing) {
    // A zero character or a null pointer gives an empty string, whereas a std::string is taken by
    // its length and keeps a zero byte in the middle.
    EXPECT_EQ(String('\0').Length(), 0u);
    EXPECT_EQ(String(static_cast<const char*>(nullptr)).Length(), 0u);
    EXPECT_EQ(Text(String(std::string("a\0b", 3))), std::string("a\0b", 3));
}

TEST(GaugeString, FormatsNumbers) {
    EXPECT_EQ(Text(String(static_cast<std::int32_t>(INT32_MIN))), "-2147483648");
    EXPECT_EQ(Text(String(static_cast<std::int32_t>(0))), "0");
    EXPECT_EQ(Text(String(static_cast<std::int16_t>(-1))), "-1");
    EXPECT_EQ(Text(String(static_cast<std::uint16_t>(65535))), "65535");
    EXPECT_EQ(Text(String(static_cast<std::uint32_t>(4294967295U))), "4294967295");
    // Ten dots and the terminator make 11 bytes, just enough for 4294967295. The dots also show a
    // missing terminator, as the result would then read on into them.
    char buffer[] = "..........";
    EXPECT_STREQ(String::UnsignedLongToCharPointer(0, buffer), "0");
    // One byte more than above, for the minus sign.
    char signedBuffer[] = "...........";
    EXPECT_STREQ(String::LongToCharPointer(INT32_MIN, signedBuffer), "-2147483648");
}

// The value is 64 bits wide so that one table can hold both 4294967295 and -2147483648.
struct ParseCase {
    const char* name;
    std::function<std::int64_t(const String&)> parse;
    const char* text;
    std::int64_t value;  // when `failure` is empty
    const char* failure; // the exception text, or "" for a value
};

class GaugeStringParse : public testing::TestWithParam<ParseCase> {};

TEST_P(GaugeStringParse, ValueOrException) {
    const ParseCase& c = GetParam();
    const String s(c.text);
    // An empty failure text marks a case that must give a value; in the others the value is not
    // looked at.
    if (std::string(c.failure).empty()) {
        EXPECT_EQ(c.parse(s), c.value) << c.text;
    } else {
        EXPECT_EQ(Thrown([&] { c.parse(s); }), c.failure) << c.text;
    }
}

const auto kUnsigned = [](const String& s) -> std::int64_t {
    return s.CharPointerToUnsignedLong(s.GetCharPointer());
};
const auto kShort = [](const String& s) -> std::int64_t { return s.GetShort(); };
const auto kUShort = [](const String& s) -> std::int64_t { return s.GetUnsignedShort(); };
const auto kLong = [](const String& s) -> std::int64_t { return s.GetLong(); };

// The signed readers take a "-" only as the very first character and read the rest as an unsigned
// number, where blanks, tabs and one plus may lead. That is why "- 5" and "-+5" give -5, but
// "\t-5" is refused. A number too large for the unsigned step, as 99999999999, fails there with
// the unsigned text, before the range of short is checked. Trailing characters end the number
// without an error, so "  +12xyz" gives 12. GoogleTest needs case names that are unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GaugeStringParse,
    testing::Values(
        ParseCase{"UnsignedMax", kUnsigned, "4294967295", 4294967295LL, ""},
        ParseCase{"UnsignedTooBig", kUnsigned, "4294967296", 0,
                  "4294967296 is to big for an unsigned long."},
        ParseCase{"UnsignedBlanksPlusTrailing", kUnsigned, "  +12xyz", 12, ""},
        ParseCase{"UnsignedTab", kUnsigned, "\t7", 7, ""},
        ParseCase{"UnsignedLonePlus", kUnsigned, "+", 0, ""},
        ParseCase{"UnsignedMinus", kUnsigned, "-3", 0, "-3 is not a valid number."},
        ParseCase{"UnsignedEmpty", kUnsigned, "", 0, " is not a valid number."},
        ParseCase{"UnsignedHighByte", kUnsigned, "12\xE9", 12, ""},
        ParseCase{"ShortMin", kShort, "-32768", -32768, ""},
        ParseCase{"ShortTooBig", kShort, "32768", 0, "32768 is to big for a short."},
        ParseCase{"ShortTooSmall", kShort, "-32769", 0, "-32769 is to big for a short."},
        ParseCase{"ShortMinusBlank", kShort, "- 5", -5, ""},
        ParseCase{"ShortMinusPlus", kShort, "-+5", -5, ""},
        ParseCase{"ShortTabBeforeSign", kShort, "\t-5", 0, "\t-5 is not a valid number."},
        ParseCase{"ShortUnsignedOverflow", kShort, "99999999999", 0,
                  "99999999999 is to big for an unsigned long."},
        ParseCase{"UShortMax", kUShort, "65535", 65535, ""},
        ParseCase{"UShortTooBig", kUShort, "65536", 0, "65536 is to big for a short."},
        ParseCase{"UShortMinus", kUShort, "-1", 0, "-1 is not a valid number."},
        ParseCase{"UShortEmpty", kUShort, "", 0, " is not a valid number."},
        ParseCase{"LongMin", kLong, "-2147483648", INT32_MIN, ""},
        ParseCase{"LongMax", kLong, "2147483647", INT32_MAX, ""},
        ParseCase{"LongTooBig", kLong, "2147483648", 0, "2147483648 is to big for a long."}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(GaugeString, GetDoubleIsTheCLibrarysReading) {
    EXPECT_DOUBLE_EQ(String(" 1.10").GetDouble(), 1.1);
    // Text that is no number gives 0.0 without an exception, so a caller cannot tell it from a
    // real zero.
    EXPECT_DOUBLE_EQ(String("x").GetDouble(), 0.0);
}

// Token, substring, search and replacement cases: text, operation, expected result.
struct TextCase {
    const char* name;
    const char* text;
    std::function<String(const String&)> operation;
    const char* result; // or the exception text
};

class GaugeStringText : public testing::TestWithParam<TextCase> {};

TEST_P(GaugeStringText, Result) {
    const TextCase& c = GetParam();
    const String s(c.text);
    // Takes either the result or the exception text, so both kinds of case share one comparison.
    std::string got;
    try {
        got = Text(c.operation(s));
    } catch (const ExceptionOutOfBound& e) {
        got = Text(e.GetExceptionText());
    }
    EXPECT_EQ(got, c.result);
    EXPECT_EQ(Text(s), c.text) << "the string itself is unchanged";
}

// Replace changes its string in place, so it works on a copy passed by value; the caller's string
// stays as it was.
String Replaced(String s, const char* what, const char* with) {
    s.Replace(what, with);
    return s;
}

// Tokens count from 0, and GetLeftTokens includes the token it is given: 1 on "a,b,c" yields
// "a,b". Empty text has an empty token 0, yet GetLeftTokens(0) throws on it. For Mid a count of 0
// means up to the end, so Mid(2, 0) of "abcdef" is "cdef". Replace goes on behind the text it
// inserted: "aaaa" with "aa" to "a" has matches at 0 and 2 and gives "aa", which is not searched
// again. Case changes leave bytes above 0x7F alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, GaugeStringText,
    testing::Values(
        TextCase{"EmptyToken0", "", [](const String& s) { return s.GetToken(0, ','); }, ""},
        TextCase{"EmptyToken1", "", [](const String& s) { return s.GetToken(1, ','); },
                 "String empty"},
        TextCase{"EmptyLeftTokens", "", [](const String& s) { return s.GetLeftTokens(0, ','); },
                 "Token number too large"},
        TextCase{"Token2", "a,b,c", [](const String& s) { return s.GetToken(2, ','); }, "c"},
        TextCase{"Token3", "a,b,c", [](const String& s) { return s.GetToken(3, ','); },
                 "String empty"},
        TextCase{"EmptyMiddleToken", "a,,b", [](const String& s) { return s.GetToken(1, ','); },
                 ""},
        TextCase{"EmptyLastToken", "a,", [](const String& s) { return s.GetToken(1, ','); }, ""},
        TextCase{"LeftTokens1", "a,b,c", [](const String& s) { return s.GetLeftTokens(1, ','); },
                 "a,b"},
        TextCase{"LeftTokensAll", "a,b,c", [](const String& s) { return s.GetLeftTokens(2, ','); },
                 "a,b,c"},
        TextCase{"LeftTokensTooLarge", "a,b,c",
                 [](const String& s) { return s.GetLeftTokens(3, ','); }, "Token number too large"},
        TextCase{"LeftTokensBeforeEmptyLast", "a,",
                 [](const String& s) { return s.GetLeftTokens(0, ','); }, "a"},
        TextCase{"MidCount0", "abcdef", [](const String& s) { return s.Mid(2, 0); }, "cdef"},
        TextCase{"MidCountPastEnd", "abcdef", [](const String& s) { return s.Mid(2, 100); },
                 "cdef"},
        TextCase{"MidFromEnd", "abcdef", [](const String& s) { return s.Mid(6, 1); }, ""},
        TextCase{"MidInside", "abcdef", [](const String& s) { return s.Mid(1, 2); }, "bc"},
        TextCase{"ReplaceNoRescan", "aaaa", [](const String& s) { return Replaced(s, "aa", "a"); },
                 "aa"},
        TextCase{"ReplaceGrows", "aa", [](const String& s) { return Replaced(s, "a", "aa"); },
                 "aaaa"},
        TextCase{"ReplacePlaceholder", "%KEY% is %KEY%",
                 [](const String& s) { return Replaced(s, "%KEY%", "k"); }, "k is k"},
        TextCase{"ReplaceEmptyWhat", "abc", [](const String& s) { return Replaced(s, "", "x"); },
                 "abc"},
        TextCase{"Upper", "ab\xE9Z1", [](const String& s) { return s.GetAsUpper(); }, "AB\xE9Z1"},
        TextCase{"Lower", "AB\xC9z1", [](const String& s) { return s.GetAsLower(); }, "ab\xC9z1"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(GaugeString, PositionsAndCounts) {
    const String s("abcdcd");
    // An empty search text is found at the start position itself, even at 7 in a text of length 6.
    EXPECT_EQ(s.FindSubstring("", 7), 7);
    EXPECT_EQ(s.FindSubstring("cd", 3), 4);
    EXPECT_EQ(s.FindSubstring("cd", 0), 2);
    EXPECT_EQ(s.FindSubstring("dx", 0), -1);
    // The characters from position 2 match until the text runs out, which must not count as a hit.
    EXPECT_EQ(s.FindSubstring("cdcdx", 0), -1);
    EXPECT_EQ(s.GetPosition('d', 4), 5);
    // A start beyond the end gives -1 and does not throw.
    EXPECT_EQ(s.GetPosition('a', 99), -1);
    EXPECT_EQ(String("").GetPosition('a', 0), -1);
    // Empty text has no tokens by this count, although GetToken(0) on it returns an empty one.
    EXPECT_EQ(String("").GetTokenCount(','), 0u);
    EXPECT_EQ(String("a,,b").GetTokenCount(','), 3u);
    EXPECT_EQ(String("a,").GetTokenCount(','), 2u);
}

TEST(GaugeString, SerialsDecideInequalityOfEqualLengths) {
    const String original("Abc");
    const String copy(original);
    EXPECT_EQ(copy.GetSerial(), original.GetSerial());
    EXPECT_TRUE(copy == original);
    EXPECT_FALSE(copy != original);
    // Same length but other characters, so neither operator can decide by length here.
    const String upper = original.GetAsUpper();
    EXPECT_FALSE(upper == original);
    EXPECT_TRUE(upper != original);
    // Equal texts of different origins are equal under both.
    EXPECT_FALSE(String("Abc") != original);

    String grown(original);
    grown += String("");
    EXPECT_EQ(grown.GetSerial(), original.GetSerial()) << "appending nothing keeps the serial";
    grown += String("d");
    EXPECT_NE(grown.GetSerial(), original.GetSerial());
    String replaced(original);
    // "zz" does not occur, so the text stays the same while the serial changes; different serials
    // therefore do not prove different texts.
    replaced.Replace("zz", "y");
    EXPECT_NE(replaced.GetSerial(), original.GetSerial()) << "Replace always takes a new serial";
    // Joining with an empty string on either side gives the other operand's text and also its
    // serial.
    EXPECT_EQ((original + String("")).GetSerial(), original.GetSerial());
    EXPECT_EQ((String("") + original).GetSerial(), original.GetSerial());
}

TEST(GaugeString, AppendingToItself) {
    String s("0123456789");
    // The source is the buffer being extended. Going from 10 to 20 characters crosses the inline
    // limit of 19, so the text moves while it is still being read; the second round, 20 to 40,
    // starts from outside the object.
    s += s;
    EXPECT_EQ(Text(s), "01234567890123456789");
    s += s;
    EXPECT_EQ(s.Length(), 40u);
    EXPECT_EQ(Text(s), "0123456789012345678901234567890123456789");
}

TEST(GaugeString, HashForTheMapBuckets) {
    EXPECT_EQ(String("").GetHash(53), 0u);
    EXPECT_EQ(String("A").GetHash(53), 12u);
    // (65 * 64 + 66) mod 53
    EXPECT_EQ(String("AB").GetHash(53), (65u * 64u + 66u) % 53u);
    // A byte above 0x7F counts as negative: 0xE9 is -23, wrapped round in 32 bits.
    EXPECT_EQ(String("\xE9").GetHash(53), static_cast<std::uint32_t>(-23) % 53u);
}

TEST(GaugeString, ValueStringIsCutTo255) {
    const String s(std::string(300, 'x'));
    EXPECT_EQ(s.GetValueString().Length(), 255u);
    EXPECT_EQ(std::string(static_cast<std::string>(String("abc"))), "abc");
}

} // namespace
