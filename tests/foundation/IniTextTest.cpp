#include "foundation/IniText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace hl {
namespace {

using Opt = std::optional<std::string>;

TEST(IniText, NothingInGivesNothingOut) {
    const std::optional<std::string_view> none;
    TextRange range;
    EXPECT_FALSE(GetSectionString(none, "A]", "["));
    EXPECT_FALSE(GetTargetString(none, "A", "="));
    EXPECT_FALSE(GetTargetStringInSection(none, "A", "X", "="));
    EXPECT_FALSE(GetArrayFromCSV(none, ","));
    EXPECT_FALSE(GetTargetStringFromCSV(none, "A", "=", ";"));
    EXPECT_FALSE(CheckIniExistKeyword(none, {"A"}));
    EXPECT_FALSE(GetDictionary(none, "="));
    EXPECT_FALSE(GetLineArrayFromCSV(none, ","));
    EXPECT_FALSE(GetStringRange(none, range, "S", "E", " "));

    // An empty text is something: the collection readers answer empty collections.
    EXPECT_EQ(GetArrayFromCSV("", ","), StringList{});
    EXPECT_EQ(GetDictionary("", "="), StringTable{});
    EXPECT_EQ(GetLineArrayFromCSV("", ","), std::vector<StringList>{});
}

TEST(IniText, SectionLookup) {
    const std::string ab = "[A]\r\nX=1\r\n[B]\r\nX=2\r\n";
    const std::string withEmpty = "[A]\r\nX=1\r\n[E]\r\n[B]\r\nX=2\r\n";
    const std::string apply = "[ApplyCalibIndex]\r\nId=7\r\n[CalibIndex]\r\nId=3\r\n";
    struct Case {
        std::string text, section, key;
        Opt expected;
    };
    const Case cases[] = {
        {ab, "A", "X", "1"},
        {ab, "B", "X", "2"},
        {ab, "C", "X", std::nullopt},
        // An empty section holds no keys, neither its own nor a neighbour's.
        {withEmpty, "E", "X", std::nullopt},
        {"[A]\r\nX=1\r\n[E]\r\n", "E", "X", std::nullopt},
        // The first "name]" wins, even inside a longer section name.
        {apply, "CalibIndex", "Id", "7"},
        {apply, "ApplyCalibIndex", "Id", "7"},
        // The line after the header is reached through CR LF only.
        {"[A]\nX=1\n", "A", "X", std::nullopt},
        // Keys of a later section are not visible.
        {ab, "A", "Y", std::nullopt},
        {"[A]\r\n\r\n   X=1\r\n", "A", "X", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.section + " / " + c.key);
        EXPECT_EQ(GetTargetStringInSection(c.text, c.section, c.key, "="), c.expected);
    }
}

TEST(IniText, SectionBody) {
    struct Case {
        std::string text, start, end;
        Opt expected;
    };
    const Case cases[] = {
        // Leading blanks skipped, the line end before the end marker kept.
        {"[B]\r\n\r\n  X=2\r\n[C]\r\nY=3", "B]", "[", "X=2\r\n"},
        {"[B]\r\nX=2", "B]", "[", "X=2"},   // no end marker: to the end of the text
        {"[B]\r\n \r\n[C]", "B]", "[", ""}, // only blanks before the end marker
        {"[B]", "B]", "[", ""},             // no CR LF after the header
        {"[B]\r\nX", "Z]", "[", std::nullopt},
        {"[B]\r\nX", "", "[", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.start);
        EXPECT_EQ(GetSectionString(c.text, c.start, c.end), c.expected);
    }
}

TEST(IniText, TargetString) {
    struct Case {
        std::string text, key, separators;
        Opt expected;
    };
    const Case cases[] = {
        {"Key=\r\nKey=5\r\n", "Key", "=", "5"}, // empty value counts as absent
        {"Key = 5\r\n", "Key", "=", std::nullopt},
        {"Key = 5\r\n", "Key ", "=", "5"},
        {"Key=  5 \r\n", "Key", "=", "5 "},
        {"\t Key==5", "Key", "=", "5"},
        {"key=5", "Key", "=", std::nullopt},
        {"=5\r\nKey\r\n", "Key", "=", std::nullopt},
        {"Key:=5", "Key", ":=", "5"},
        {"A=1\nKey=2", "Key", "=", "2"},
        {"A=1\rKey=3", "Key", "=", "3"},
        {"A=1\xE2\x80\xA8Key=4\xE2\x80\xA9Z=0", "Key", "=", "4"},
        // A non-ASCII separator separates as a whole character, not by its bytes:
        // "⇒" shares the lead byte of "→" but is part of the key.
        {"A\xE2\x87\x92"
         "B\xE2\x86\x92"
         "5",
         "A\xE2\x87\x92"
         "B",
         "\xE2\x86\x92", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.key);
        EXPECT_EQ(GetTargetString(c.text, c.key, c.separators), c.expected);
    }
}

TEST(IniText, ArrayFromCSV) {
    struct Case {
        std::string text, separators;
        StringList expected;
    };
    const Case cases[] = {
        {" 1, 2 ,3", ",", {"1", "2 ", "3"}}, // trailing blanks stay with the token
        {"1,,3", ",", {"1", "3"}},           // empty fields vanish
        {" , ,", ",", {}},
        {" a  b\tc ", " \t", {"a", "b", "c"}},
        {"1,\r\n2\r\n", ",", {"1", "2\r\n"}}, // line ends are blanks, kept at a token's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetArrayFromCSV(c.text, c.separators), c.expected);
    }
}

TEST(IniText, TargetStringFromCSV) {
    EXPECT_EQ(GetTargetStringFromCSV("A=1;B=2", "B", "=", ";"), "2");
    EXPECT_EQ(GetTargetStringFromCSV("B=;;B=3", "B", "=", ";"), "3");
    EXPECT_EQ(GetTargetStringFromCSV("A=1;B=2", "C", "=", ";"), std::nullopt);
}

TEST(IniText, ExistKeyword) {
    const std::string text = "[Settings]\r\nFoo=1\r\n";
    EXPECT_EQ(CheckIniExistKeyword(text, {"Bar", "Foo", "Settings"}), "Foo");
    EXPECT_EQ(CheckIniExistKeyword(text, {"", "Bar"}), std::nullopt);
    EXPECT_EQ(CheckIniExistKeyword(text, {}), std::nullopt);
}

TEST(IniText, Dictionary) {
    struct Case {
        std::string text;
        StringTable expected;
    };
    const Case cases[] = {
        {"A=x\\ny\r\n//B=1\r\n", {{"A", "x\ny"}}},
        {"C=", {{"C", ""}}},
        {"A=1\r\nA=2\r\n", {{"A", "2"}}},
        {"\r\n  \r\n=5\r\n", {}},
        // A comment starts in the first column; blanks before "=" stay in the key.
        {" //B=1\nK = v ", {{"//B", "1"}, {"K ", "v "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetDictionary(c.text, "="), c.expected);
    }
}

TEST(IniText, LineArrayFromCSV) {
    using Rows = std::vector<StringList>;
    // A last line without a line end gives no row.
    EXPECT_EQ(GetLineArrayFromCSV("a b\nc", " "), (Rows{{"a", "b"}}));
    EXPECT_EQ(GetLineArrayFromCSV("a b\r\n\r\n,c,\r\n", " ,"), (Rows{{"a", "b"}, {}, {"c"}}));
}

// The views are the array's rows, token for token, for every kind of line end.
TEST(IniText, LineViewsAreTheLineArray) {
    const std::pair<std::string, std::string> cases[] = {
        {"a b\nc", " "},
        {"a b\r\n\r\n,c,\r\n", " ,"},
        {"1\t2\r3 \xE2\x80\xA8"
         "4\xE2\x80\xA9"
         "\xE2\x82\xAC"
         "5\n",
         "\t "},
        {"x\xE2\x86\x92y\n\n", "\xE2\x86\x92"},
        {"", " "},
    };
    for (const auto& [text, separators] : cases) {
        SCOPED_TRACE(text);
        const auto rows = GetLineArrayFromCSV(text, separators);
        ASSERT_TRUE(rows);
        const auto views = GetLineViewsFromCSV(text, separators);
        ASSERT_EQ(views.size(), rows->size());
        for (size_t r = 0; r < views.size(); ++r) {
            EXPECT_EQ(StringList(views[r].begin(), views[r].end()), (*rows)[r]);
        }
    }
}

TEST(IniText, StringRangeWalksBlocks) {
    const std::string text = "OBJECT_INFO 1\r\n"
                             "\tA 2\r\n"
                             "END_DATA\r\n"
                             "OBJECT_INFO 2\r\n"
                             "END_DATA";
    TextRange range;
    EXPECT_EQ(GetStringRange(text, range, "OBJECT_INFO", "END_DATA", " \t"),
              "OBJECT_INFO 1\r\n\tA 2\r\nEND_DATA\r\n");
    EXPECT_EQ(range.location, 0u);
    EXPECT_EQ(range.length, 31u);

    range = {range.location + range.length, 0};
    EXPECT_EQ(GetStringRange(text, range, "OBJECT_INFO", "END_DATA", " \t"),
              "OBJECT_INFO 2\r\nEND_DATA");
    EXPECT_EQ(range.location, 31u);
    EXPECT_EQ(range.length, text.size() - 31);

    range = {range.location + range.length, 0};
    EXPECT_EQ(GetStringRange(text, range, "OBJECT_INFO", "END_DATA", " \t"), std::nullopt);
    EXPECT_EQ(range.location, text.size()); // untouched when nothing is answered

    // A location inside a line (even inside its CR LF) starts at that line.
    for (std::size_t location : {5u, 14u}) {
        range = {location, 0};
        EXPECT_EQ(GetStringRange(text, range, "OBJECT_INFO", "END_DATA", " \t"),
                  "OBJECT_INFO 1\r\n\tA 2\r\nEND_DATA\r\n");
    }
}

TEST(IniText, StringRangeMalformedBlocks) {
    struct Case {
        std::string text;
        Opt expected;
    };
    const Case cases[] = {
        {"E\nS\nE\n", std::nullopt},             // end before start
        {"S\nS\nE\n", std::nullopt},             // second start before the end
        {"S\nx\n", std::nullopt},                // no end
        {"SX\nS\nE\n", "S\nE\n"},                // first token must equal the keyword
        {"\n x\n S a\n\n E\nz", " S a\n\n E\n"}, // leading blanks are part of the block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextRange range;
        EXPECT_EQ(GetStringRange(c.text, range, "S", "E", " "), c.expected);
    }
    TextRange past{100, 0};
    EXPECT_EQ(GetStringRange("S\nE\n", past, "S", "E", " "), std::nullopt);
}

TEST(IniText, LeadingInt) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::pair<std::string, std::int32_t> cases[] = {
        {"42", 42},
        {" \r\n\t-17abc", -17},
        {"+5", 5},
        {"\xE2\x80\xA8"
         "3",
         3},
        {"12.9", 12},
        {"007", 7},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"0x10", 0},
        {"2147483647", kMax},
        {"2147483648", kMax},
        {"-2147483648", kMin},
        {"-2147483649", kMin},
        {"99999999999999999999999999", kMax},
        {"-99999999999999999999999999", kMin},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LeadingInt(text), expected);
    }
}

TEST(IniText, LeadingDouble) {
    const std::pair<std::string, double> cases[] = {
        {"1.5", 1.5}, {" -2.5e3x", -2500.0}, {".5", 0.5},  {"+3", 3.0},    {"5.", 5.0},
        {"1e", 1.0},  {"1.2.3", 1.2},        {"1,5", 1.0}, {"", 0.0},      {"abc", 0.0},
        {".e1", 0.0}, {"inf", 0.0},          {"nan", 0.0}, {"0x1p3", 0.0}, {"-", 0.0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(LeadingDouble(text), expected);
    }
    EXPECT_EQ(LeadingDouble("1e999"), HUGE_VAL);
    EXPECT_EQ(LeadingDouble("-1e999"), -HUGE_VAL);
}

TEST(IniText, SectionMarkersWithoutRegardToCase) {
    const std::string text = "begin_data\r\n1 2\r\nEnd_Data\r\n";
    EXPECT_FALSE(GetSectionString(text, "BEGIN_DATA\r\n", "END_DATA\r\n"));
    EXPECT_EQ(GetSectionString(text, "BEGIN_DATA\r\n", "END_DATA\r\n", MarkerCase::Ignore),
              "1 2\r\n");
    const std::string ini = "[qm04]\r\nPrintSize=2\r\n";
    EXPECT_FALSE(GetTargetStringInSection(ini, "QM04", "PrintSize", "="));
    EXPECT_EQ(GetTargetStringInSection(ini, "QM04", "PrintSize", "=", MarkerCase::Ignore), "2");
}

} // namespace
} // namespace hl
