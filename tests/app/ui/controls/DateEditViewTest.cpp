/*
 * Exercises a date editor made of three text fields and a stepper. A locale or an explicit format
 * decides the order of the fields and the separators; setDate() then fills them. Edits arrive in
 * two ways: a stepper click changes the field that last took the focus, and updateDate() takes up
 * text typed into a field. Either way the tests read the outcome back through getDate() and the
 * field texts, which must agree after a change is accepted, shortened to the month's end or
 * refused.
 */
#include "ui/controls/DateEditView.h"

#include "support/QtTestApp.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/Stepper.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <gtest/gtest.h>

namespace hl {
namespace {

// Delivers the event directly and synchronously, so the field counts as focused though the view is
// never shown or activated.
void Focus(QWidget* w) {
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(w, &in);
}

// The last three members are positions for view.field(), counted from 0 at the front: "%m/%e/%y"
// puts the month at 0, the day at 1 and the year at 2.
struct LayoutCase {
    const char* name;
    QLocale locale;
    QString format;
    int mode;
    QString first;
    QString second;
    int yearField, monthField, dayField;
};

class DateLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DateLayoutTest, FollowsTheLocaleShortDateFormat) {
    test::App();
    const LayoutCase& c = GetParam();
    EXPECT_EQ(ShortDateFormat(c.locale), c.format);
    DateEditView view;
    view.setDateLocale(c.locale);
    view.setDate(QDateTime(QDate(2024, 3, 7), QTime(0, 0)), true);
    EXPECT_EQ(view.dateMode(), c.mode);
    EXPECT_EQ(view.separator(0), c.first);
    EXPECT_EQ(view.separator(1), c.second);
    EXPECT_EQ(view.yearField(), view.field(c.yearField));
    EXPECT_EQ(view.monthField(), view.field(c.monthField));
    EXPECT_EQ(view.dayField(), view.field(c.dayField));
    // The format sets the order, not the digits: the year has four even under %y, and month and
    // day have no leading zero even under %m and %d.
    EXPECT_EQ(view.yearField()->text(), "2024");
    EXPECT_EQ(view.monthField()->text(), "3");
    EXPECT_EQ(view.dayField()->text(), "7");
    EXPECT_GT(view.yearField()->width(), view.monthField()->width());
}

// GoogleTest appends each case's name to the test name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Locales, DateLayoutTest,
    ::testing::Values(LayoutCase{"UnitedStates", QLocale(QLocale::English, QLocale::UnitedStates),
                                 "%m/%e/%y", 2, "/", "/", 2, 0, 1},
                      LayoutCase{"Germany", QLocale(QLocale::German, QLocale::Germany), "%d.%m.%y",
                                 3, ".", ".", 2, 1, 0},
                      LayoutCase{"Japan", QLocale(QLocale::Japanese, QLocale::Japan), "%Y/%m/%d", 1,
                                 "/", "/", 0, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

class DateEditViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::App();
        view.setDateLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        view.setDate(QDateTime(QDate(2024, 1, 31), QTime(0, 0)), true);
    }
    // Declared before the view because members are built in order, ahead of SetUp(), and a widget
    // needs the application to exist.
    QApplication& app = test::App();
    DateEditView view;
};

TEST_F(DateEditViewTest, ThirtyFirstOfJanuarySteppedToFebruaryGivesItsLastDay) {
    Focus(view.monthField());
    view.stepper()->click(1);
    EXPECT_EQ(view.getDate().date(), QDate(2024, 2, 29));
    EXPECT_EQ(view.dayField()->text(), "29");
    // The month field still has the focus, so the next click steps the month again: 31 January
    // 2023 becomes 28 February, as 2023 is no leap year.
    view.setDate(QDateTime(QDate(2023, 1, 31), QTime(0, 0)), true);
    view.stepper()->click(1);
    EXPECT_EQ(view.getDate().date(), QDate(2023, 2, 28));
}

// Neither step carries over: January back one is December of the same year, and 31 December
// forward one is 1 December.
TEST_F(DateEditViewTest, MonthAndDayWrap) {
    Focus(view.monthField());
    view.stepper()->click(-1);
    EXPECT_EQ(view.getDate().date(), QDate(2024, 12, 31));
    Focus(view.dayField());
    view.stepper()->click(1);
    EXPECT_EQ(view.getDate().date(), QDate(2024, 12, 1));
    view.stepper()->click(-1);
    EXPECT_EQ(view.getDate().date(), QDate(2024, 12, 31));
}

TEST_F(DateEditViewTest, YearBefore1970IsSetBack) {
    view.yearField()->setText("1969");
    view.updateDate(view.yearField());
    EXPECT_EQ(view.getDate().date(), QDate(2024, 1, 31));
    EXPECT_EQ(view.yearField()->text(), "2024");
}

TEST_F(DateEditViewTest, ThreeDigitYearWaitsThenIsSetBack) {
    view.yearField()->setText("202");
    view.updateDate(view.yearField());
    // Three digits are neither taken nor replaced, so typing can go on.
    EXPECT_EQ(view.yearField()->text(), "202"); // still being typed
    view.yearField()->setText("2025");
    view.updateDate(view.yearField());
    EXPECT_EQ(view.getDate().date(), QDate(2025, 1, 31));
    // 30 February does not exist, so the date settles on the 28th instead of running into March.
    view.dayField()->setText("30");
    view.monthField()->setText("2");
    view.updateDate(view.monthField());
    EXPECT_EQ(view.getDate().date(), QDate(2025, 2, 28));
}

// The typed 7 would make 31 July 2024, past the limit of 1 June, so both the date and the month's
// text return to January.
TEST_F(DateEditViewTest, DateAfterTheLatestAllowedIsSetBack) {
    view.setMaxDate(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    view.monthField()->setText("7");
    view.updateDate(view.monthField());
    EXPECT_EQ(view.getDate().date(), QDate(2024, 1, 31));
    EXPECT_EQ(view.monthField()->text(), "1");
}

// A format set in place of the locale's lays the fields out, until a locale is set again.
TEST(DateEditView, FormatInPlaceOfTheLocales) {
    test::App();
    DateEditView view;
    view.setDateLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    view.setDateFormat(QStringLiteral("%d-%m-%Y"));
    view.setDate(QDateTime(QDate(2024, 3, 7), QTime(0, 0)), true);
    EXPECT_EQ(view.dateMode(), DateEditView::DayMonthYear);
    EXPECT_EQ(view.separator(0), "-");
    EXPECT_EQ(view.separator(1), "-");
    EXPECT_EQ(view.dayField(), view.field(0));
    view.setDateLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    view.setDate(view.getDate(), true);
    EXPECT_EQ(view.dateMode(), DateEditView::YearMonthDay);
    EXPECT_EQ(view.separator(0), "/");
}

// 2100 divides by 100 but not by 400, so its February has 28 days; a month outside the year gives
// 0.
TEST(DateEditView, LastDayOfMonth) {
    EXPECT_EQ(DateEditView::getLastDay(2024, 2), 29);
    EXPECT_EQ(DateEditView::getLastDay(2100, 2), 28);
    EXPECT_EQ(DateEditView::getLastDay(2024, 4), 30);
    EXPECT_EQ(DateEditView::getLastDay(2024, 13), 0);
}

} // namespace
} // namespace hl
