/*
 * Runs the text filter of a limited field in two ways. A table of pastes goes straight through
 * FilterFieldText, which returns the kept text, the new caret and the number of beeps. The widget
 * test then edits a MaxTextField, where textDidChange applies the same kind of limits, beeps
 * through the installed handler and passes the result to the delegate.
 */
#include "ui/controls/MaxTextField.h"

#include "support/QtTestApp.h"
#include "ui/controls/Beep.h"

#include <gtest/gtest.h>

namespace hl {
namespace {

struct FilterCase {
    const char* name;
    TextFieldRules rules;
    QString text;
    int caret; // where the caret stood after the paste
    QString expected;
    // A refused character beeps once each: "1a2b3" loses two letters and gives 2. A cut to a
    // length or byte limit beeps once however much it takes: "abXYZcd" loses three characters and
    // gives 1.
    int beeps;
};

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, KeepsWhatTheRulesAllow) {
    const FilterCase& c = GetParam();
    const FilteredText out = FilterFieldText(c.text, c.caret, 0, c.rules);
    EXPECT_EQ(out.text, c.expected);
    EXPECT_EQ(out.beeps, c.beeps);
    // The caret must not end up behind the shortened text: 5 in "ab-12" may be at most 4 in
    // "ab12".
    EXPECT_LE(out.selectionStart, out.text.size());
}

// Starts from default rules, so a case names just the limits it is about.
TextFieldRules Rules(auto set) {
    TextFieldRules r;
    set(r);
    return r;
}

const QString kTwenty2Byte = QString(20, QChar(0x00e9)); // "é" takes two bytes in UTF-8

// The byte limit never splits a character: "ab" and two three-byte characters make 8 bytes, and a
// limit of 5 keeps "ab" and the first of them. A leading minus does not count towards maxLen, so
// "-123" passes a limit of 3. The length cut takes what stands before the caret: with the caret at
// 5 in "abXYZcd", the three surplus characters "XYZ" go and "cd" behind it stays. The text with a
// NUL passes its length, 8, or it would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Paste, FilterTest,
    ::testing::Values(
        FilterCase{"LettersAndDigitsDropMinus",
                   Rules([](TextFieldRules& r) { r.maxLen = 10, r.numAtoAOnly = true; }), "ab-12",
                   5, "ab12", 1},
        FilterCase{"DigitsOnly", Rules([](TextFieldRules& r) { r.numOnly = true; }), "1a2b3", 5,
                   "123", 2},
        FilterCase{"TwentyTwoByteCharactersKeepSixteen",
                   Rules([](TextFieldRules& r) { r.maxByte = 32; }), kTwenty2Byte, 20,
                   QString(16, QChar(0x00e9)), 1},
        FilterCase{"ByteLimitCutsBetweenCharacters",
                   Rules([](TextFieldRules& r) { r.maxByte = 5; }),
                   QString::fromUtf8("ab\u65e5\u672c"), 4, QString::fromUtf8("ab\u65e5"), 1},
        FilterCase{"MinusThenThreeDigits",
                   Rules([](TextFieldRules& r) { r.maxLen = 3, r.numMinusOnly = true; }), "-123", 4,
                   "-123", 0},
        FilterCase{"MinusThenFourDigits",
                   Rules([](TextFieldRules& r) { r.maxLen = 3, r.numMinusOnly = true; }), "-1234",
                   5, "-123", 1},
        FilterCase{"MinusAfterDigitRemoved",
                   Rules([](TextFieldRules& r) { r.maxLen = 3, r.numMinusOnly = true; }), "1-", 2,
                   "1", 1},
        FilterCase{"PathRefusesLeadingDotAndColons",
                   Rules([](TextFieldRules& r) { r.pathOnly = true; }), ".a:b", 4, "ab", 2},
        // A typed file name stays inside the chosen folder.
        FilterCase{"PathRefusesSlashesAndNul", Rules([](TextFieldRules& r) { r.pathOnly = true; }),
                   QString::fromUtf8("a/../b\0c", 8), 8, "a..bc", 3},
        FilterCase{"AsciiOnly", Rules([](TextFieldRules& r) { r.asciiOnly = true; }),
                   QString::fromUtf8("a\u00e9b"), 3, "ab", 1},
        FilterCase{"LengthCutBeforeCaret", Rules([](TextFieldRules& r) { r.maxLen = 4; }),
                   "abXYZcd", 5, "abcd", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MaxTextField, SelectionFollowsRemovals) {
    TextFieldRules digits;
    digits.numOnly = true;
    // Caret after "1x2": the removed "x" stood before it.
    const FilteredText out = FilterFieldText("1x234", 3, 0, digits);
    EXPECT_EQ(out.text, "1234");
    // 3 less the one removed character: the caret still stands right behind the "2".
    EXPECT_EQ(out.selectionStart, 2);
}

TEST(MaxTextField, FiltersEditsBeepsAndCallsTheDelegate) {
    test::App();
    int beeps = 0;
    SetBeepHandler([&] { ++beeps; });
    MaxTextField field;
    field.setMaxByte(32);
    QString seen;
    field.setUpdateTextDelegate([&](MaxTextField*, const QString& text) {
        seen = text;
        // With no replacement text returned, the field keeps the filtered text, which is also what
        // the delegate was given.
        return std::optional<QString>();
    });
    field.setText(kTwenty2Byte);
    field.textDidChange();
    EXPECT_EQ(field.text(), QString(16, QChar(0x00e9)));
    EXPECT_EQ(seen, field.text());
    EXPECT_EQ(beeps, 1);
    // -1 lifts the limit, so all 20 characters stay although they take 40 bytes.
    field.setMaxByte(-1);
    field.setText(kTwenty2Byte);
    field.textDidChange();
    EXPECT_EQ(field.text().size(), 20);
    // The handler refers to the local counter, so it has to go before the test returns.
    SetBeepHandler(nullptr);
}

} // namespace
} // namespace hl
