/*
 * Checks how a date becomes text in each language's style and how the style is picked. The first
 * two tests pass a style from DateStyleOfLanguage straight to ShownDateTime. The last one drives
 * CurrentDateStyle through the preferred languages provider, which is shared state and must be put
 * back.
 */
#include "settings/DateStyle.h"

#include "settings/Language.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace hl {
namespace {

// Every language writes day, month and year in its own order, the year whole, and the
// time with its seconds; English alone counts the hours in halves of the day.
TEST(DateStyleTest, EachLanguageWritesTheDateInItsOwnStyle) {
    struct Case {
        const char* folder;
        const char* evening; // 6 May 2031 19:08:09
        const char* morning; // 6 May 2031 07:08:09
    };
    const Case cases[] = {
        {"English", "05/06/2031 07:08:09 PM", "05/06/2031 07:08:09 AM"},
        {"German", "06.05.2031 19:08:09", "06.05.2031 07:08:09"},
        {"French", "06/05/2031 19:08:09", "06/05/2031 07:08:09"},
        {"Spanish", "06/05/2031 19:08:09", "06/05/2031 07:08:09"},
        {"Italian", "06/05/2031 19:08:09", "06/05/2031 07:08:09"},
        {"Portuguese", "06/05/2031 19:08:09", "06/05/2031 07:08:09"},
        {"Dutch", "06-05-2031 19:08:09", "06-05-2031 07:08:09"},
        {"Japanese", "2031/05/06 19:08:09", "2031/05/06 07:08:09"},
        {"ko", "2031-05-06 19:08:09", "2031-05-06 07:08:09"},
        {"zh_CN", "2031/05/06 19:08:09", "2031/05/06 07:08:09"},
        {"zh_TW", "2031/05/06 19:08:09", "2031/05/06 07:08:09"},
    };
    // Evening and morning differ by twelve hours alone, so a style that mixed up its hour form
    // would fail on one of them. All-zero numbers and an absent date must give the same answer in
    // each style.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const DateStyle& style = DateStyleOfLanguage(c.folder);
        EXPECT_EQ(ShownDateTime(DateNumbers{2031, 5, 6, 19, 8, 9}, style), c.evening);
        EXPECT_EQ(ShownDateTime(DateNumbers{2031, 5, 6, 7, 8, 9}, style), c.morning);
        EXPECT_EQ(ShownDateTime(DateNumbers{0, 0, 0, 0, 0, 0}, style), "");
        EXPECT_EQ(ShownDateTime(std::optional<Date>(), style), "");
    }
}

TEST(DateStyleTest, TwelveHourClockAndCarriedNumbers) {
    const DateStyle& english = DateStyleOfLanguage("English");
    // The twelve-hour clock has no hour 0: hour 0 is shown as 12 AM, hour 12 as 12 PM and hour 23
    // as 11 PM.
    EXPECT_EQ(ShownDateTime(DateNumbers{2031, 5, 6, 0, 0, 5}, english), "05/06/2031 12:00:05 AM");
    EXPECT_EQ(ShownDateTime(DateNumbers{2031, 5, 6, 12, 0, 0}, english), "05/06/2031 12:00:00 PM");
    EXPECT_EQ(ShownDateTime(DateNumbers{2031, 5, 6, 23, 59, 59}, english),
              "05/06/2031 11:59:59 PM");
    // Numbers out of their range carry over, as the records' dates are combined.
    EXPECT_EQ(ShownDateTime(DateNumbers{2031, 13, 1, 0, 0, 0}, english), "01/01/2032 12:00:00 AM");
    // 2031 is not a leap year, so 29 February becomes 1 March, just as month 13 above becomes
    // January 2032.
    EXPECT_EQ(ShownDateTime(DateNumbers{2031, 2, 29, 10, 0, 0}, DateStyleOfLanguage("German")),
              "01.03.2031 10:00:00");
}

TEST(DateStyleTest, TheCurrentLanguageChoosesTheStyle) {
    // The destructor takes the provider out however the test ends, so no later test sees a
    // provider that refers to this test's locals.
    struct Restore {
        ~Restore() { SetPreferredLanguagesProvider(nullptr); }
    } restore;
    const struct {
        const char* entry;
        const char* date;
    } cases[] = {{"ja", "%Y/%m/%d"},
                 {"de", "%d.%m.%Y"},
                 {"pt-PT", "%d/%m/%Y"},
                 {"zh-Hant", "%Y/%m/%d"},
                 {"sv", "%m/%d/%Y"}};
    for (const auto& c : cases) {
        // The list holds language codes, not folder names; "sv" has no style of its own and gets
        // the English one.
        SetPreferredLanguagesProvider([&] { return std::vector<std::string>{c.entry}; });
        EXPECT_EQ(CurrentDateStyle().date, c.date) << c.entry;
    }
    SetPreferredLanguagesProvider([] { return std::vector<std::string>{}; });
    // The addresses are compared, not the contents: an empty language list and an unknown folder
    // must lead to the very same English style object.
    EXPECT_EQ(&CurrentDateStyle(), &DateStyleOfLanguage("English"));
    EXPECT_EQ(&DateStyleOfLanguage("Swedish"), &DateStyleOfLanguage("English"));
}

} // namespace
} // namespace hl
