#include "foundation/IniText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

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

// Every line ReadSettingsLine gives from the start, in pieces of `limit` bytes.
std::vector<std::string> SettingsLines(std::string_view text, std::size_t limit) {
    std::vector<std::string> lines;
    for (auto line = ReadSettingsLine(text, 0, limit); line && lines.size() < 100;
         line = ReadSettingsLine(text, line->next, limit)) {
        lines.emplace_back(line->text);
    }
    return lines;
}

TEST(IniText, SettingsLines) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        Lines lines;
    };
    const Case cases[] = {
        {"one LF, then one CR", "a\r\nb\n\nc\r\r\n", 1023, {"a", "b", "", "c\r"}},
        {"a CR alone ends no line", "a\rb\nc", 1023, {"a\rb", "c"}},
        {"no other line ends", "a\xE2\x80\xA8" "b\n", 1023, {"a\xE2\x80\xA8" "b"}},
        {"text ends at a NUL", std::string("a\0b\nc\r\0\nd", 9), 1023, {"a", "c", "d"}},
        // The line end counts in the piece; a CR LF cut apart reads as two lines.
        {"pieces", "abcdefg\nxyz\r\n", 4, {"abcd", "efg", "xyz", ""}},
        {"a piece per byte", "ab\n", 0, {"a", "b", ""}},
        {"empty", "", 1023, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsLines(c.text, c.limit), c.lines);
    }
    EXPECT_FALSE(ReadSettingsLine("a\n", 2));
    EXPECT_FALSE(ReadSettingsLine("a\n", 9));
    const auto line = ReadSettingsLine("a\nbc\r\nd", 2);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "bc");
    EXPECT_EQ(line->next, 6u);
}

TEST(IniText, SettingsKeysInSections) {
    const std::string lf = "Num=9\n[PrintMode]\nNum=3\nEmpty=\nEmpty=2\n[PrintHeader]\nNum=5\n"
                           "[Loose] \nLoose=1\n[Spaced]\nNum = 3\n Lead=1\nQ=\"a\" ==b \n"
                           "[Closed]\n[x\nShut=1\n; Num=1\n#Num=2\n";
    const std::string twice = "[A]\r\nX=1\r\n[B]\r\nY=2\r\n[A]\r\nY=3\r\n";
    const std::string bom = "\xEF\xBB\xBF[A]\r\nX=1\r\n[B]\r\nX=2\r\n";
    struct Case {
        const std::string* text;
        std::string section, key;
        Opt value;
    };
    const Case cases[] = {
        {&lf, "PrintMode", "Num", "3"},
        {&lf, "PrintHeader", "Num", "5"},
        {&lf, "PrintMode", "Empty", ""}, // an empty value is a value, and the first wins
        {&lf, "Loose", "Loose", std::nullopt},    // a blank after the "]": no section
        {&lf, "Spaced", "Num", std::nullopt},     // blanks before "=": no key
        {&lf, "Spaced", "Lead", std::nullopt},    // keys start in the first column
        {&lf, "Spaced", "Q", "\"a\" ==b "},       // the rest of the line, unchanged
        {&lf, "printmode", "Num", std::nullopt},  // names are compared letter for letter
        {&lf, "Mode", "Num", std::nullopt},       // and whole
        {&lf, "Closed", "Shut", std::nullopt},    // any "[" line closes the section
        {&lf, "x", "Shut", std::nullopt},         // without its "]" it opens none
        {&lf, "Closed", "Num", std::nullopt},     // "; " and "#" lines are lines like others
        {&twice, "A", "Y", "3"},                  // a name heading two sections opens both
        {&twice, "B", "X", std::nullopt},
        {&bom, "A", "X", std::nullopt},           // a byte-order mark hides the first header
        {&bom, "B", "X", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section + " / " + c.key);
        const auto found = FindSettingsKey(*c.text, 0, c.section, c.key);
        EXPECT_EQ(found ? Opt(std::string(found->value)) : std::nullopt, c.value);
    }
}

TEST(IniText, SettingsKeysAnywhereAndFromAnOffset) {
    const std::string text = "[S]\nA=1\nB:A\n[S]A=2\nA=3\n";
    // Without a section every line counts, "[" lines included; the mark tells which matched.
    const auto alias = FindSettingsKey(text, 0, std::nullopt, "B", "=:");
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->mark, ':');
    EXPECT_EQ(alias->value, "A");
    EXPECT_EQ(alias->next, 12u);
    EXPECT_FALSE(FindSettingsKey(text, 0, std::nullopt, "B"));
    const auto header = FindSettingsKey(text, 0, std::nullopt, "[S]A");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->value, "2");
    // A search goes on from a line, outside any section until a header opens one.
    const auto first = FindSettingsKey(text, 0, "S", "A");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value, "1");
    EXPECT_FALSE(FindSettingsKey(text, first->next, "S", "A"));
    EXPECT_EQ(FindSettingsKey(text, first->next, std::nullopt, "A")->value, "3");
}

TEST(IniText, SettingsKeysInPiecesOfLongLines) {
    // A line longer than kSettingsLineLimit is read in pieces; a piece may hold a key of its own.
    const std::string text = "[S]\r\nK=" + std::string(kSettingsLineLimit - 2, 'v') + "L=1\r\n";
    const auto k = FindSettingsKey(text, 0, "S", "K");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->value, std::string(kSettingsLineLimit - 2, 'v'));
    EXPECT_EQ(FindSettingsKey(text, 0, "S", "L")->value, "1");
}

} // namespace
} // namespace hl
