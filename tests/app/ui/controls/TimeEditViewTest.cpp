/*
 * Checks a time field whose hour, minute, second and AM/PM parts are laid out from a locale's time
 * format or from a format set by hand. The twelve-hour tests put text in a part and hand that part
 * to updateTime(), or give it the focus and click the stepper, which changes the focused part.
 * They then read the time back on the 24-hour clock and compare it with what the parts show.
 */
#include "ui/controls/TimeEditView.h"

#include "support/QtTestApp.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/Stepper.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <gtest/gtest.h>

namespace hl {
namespace {

// Sends the event directly because the view is never shown, and a hidden widget gets no focus
// event from setFocus(). sendEvent() delivers before it returns, so the event can live on the
// stack.
void Focus(QWidget* w) {
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(w, &in);
}

struct TimeLayoutCase {
    const char* name;
    QLocale locale;
    int mode;
    QString hourFormat;
    // Positions in the row of parts: Korea puts the designator first, so its hour is field 1 and
    // its designator field 0.
    int hourField;
    int amPmField;
};

class TimeLayoutTest : public ::testing::TestWithParam<TimeLayoutCase> {};

TEST_P(TimeLayoutTest, FollowsTheLocaleTimeFormat) {
    test::App();
    const TimeLayoutCase& c = GetParam();
    TimeEditView view;
    view.setTimeLocale(c.locale);
    // The afternoon hour tells the clocks apart, 15 or 3, and the single digits show that minutes
    // and seconds are padded to "04" and "09".
    view.setTime(15, 4, 9, true);
    EXPECT_EQ(view.timeMode(), c.mode) << TimeFormat(c.locale).toStdString();
    EXPECT_EQ(view.hourFormat(), c.hourFormat);
    EXPECT_EQ(view.hourField(), view.field(c.hourField));
    EXPECT_EQ(view.amPmField(), view.field(c.amPmField));
    EXPECT_EQ(view.separator(), ":");
    EXPECT_EQ(view.minuteField()->text(), "04");
    EXPECT_EQ(view.secondField()->text(), "09");
    if (c.mode == TimeEditView::Hours24) {
        EXPECT_EQ(view.hourField()->text(), "15");
        // On the 24-hour clock the designator keeps its place as field 3 but is disabled.
        EXPECT_FALSE(view.amPmField()->isEnabled());
    } else {
        // Compared as a number, so "3" and "03" both pass.
        EXPECT_EQ(view.hourField()->text().toInt(), 3);
        EXPECT_EQ(view.amPmField()->text(), c.locale.pmText());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TimeLayoutTest,
    ::testing::Values(TimeLayoutCase{"UnitedStates",
                                     QLocale(QLocale::English, QLocale::UnitedStates),
                                     TimeEditView::AmPmAfter, "%1I", 0, 3},
                      TimeLayoutCase{"Korea", QLocale(QLocale::Korean, QLocale::SouthKorea),
                                     TimeEditView::AmPmBefore, "%1I", 1, 0},
                      TimeLayoutCase{"Germany", QLocale(QLocale::German, QLocale::Germany),
                                     TimeEditView::Hours24, "%I", 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A format set in place of the locale's lays the fields out with its own designators, until a
// locale is set again.
TEST(TimeEditView, FormatInPlaceOfTheLocales) {
    test::App();
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    TimeEditView view;
    view.setTimeLocale(korean);
    // Moves the hour from field 1 to field 0 and replaces the Korean designators. The hour is
    // padded here, "03", where the United States locale shows "3".
    view.setTimeFormat(QStringLiteral("%I:%M:%S %p"), QStringLiteral("AM"), QStringLiteral("PM"));
    view.setTime(15, 4, 9, true);
    EXPECT_EQ(view.timeMode(), TimeEditView::AmPmAfter);
    EXPECT_EQ(view.hourField(), view.field(0));
    EXPECT_EQ(view.hourField()->text(), "03");
    EXPECT_EQ(view.amPmField()->text(), "PM");
    view.setTimeFormat(QStringLiteral("%H:%M:%S"), QString(), QString());
    // The time is set again after each change of format, so these checks do not tell whether the
    // change alone rewrites the parts.
    view.setTime(15, 4, 9, true);
    EXPECT_EQ(view.timeMode(), TimeEditView::Hours24);
    EXPECT_EQ(view.hourField()->text(), "15");
    view.setTimeLocale(korean);
    view.setTime(15, 4, 9, true);
    EXPECT_EQ(view.timeMode(), TimeEditView::AmPmBefore);
    EXPECT_EQ(view.amPmField()->text(), korean.pmText());
}

class TwelveHourTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::App();
        view.setTimeLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Setting the text alone is not enough: updateTime() is what takes the part's text over into
    // the time.
    void typeHour(const QString& text) {
        view.hourField()->setText(text);
        view.updateTime(view.hourField());
    }
    // Comes before the view so that the application exists when the widget is built.
    QApplication& app = test::App();
    TimeEditView view;
};

TEST_F(TwelveHourTest, TwelveTypedInTheMorningIsMidnight) {
    view.setTime(9, 30, 0, true);
    typeHour("12");
    // 9:30 is in the AM half, and there 12 means hour 0.
    EXPECT_EQ(view.getHour(), 0);
    view.checkAction(view.hourField());
    // Hour 0 is shown as 12, never as 0.
    EXPECT_EQ(view.hourField()->text(), "12");
    EXPECT_EQ(view.amPmField()->text(), "AM");
}

TEST_F(TwelveHourTest, TwelveTypedInTheAfternoonIsNoon) {
    view.setTime(15, 0, 0, true);
    typeHour("12");
    // The half of the day is kept from 15:00, so 12 stays 12 and does not become 0 or 24.
    EXPECT_EQ(view.getHour(), 12);
}

TEST_F(TwelveHourTest, AmTypedAtFifteenGivesThree) {
    view.setTime(15, 0, 0, true);
    view.amPmField()->setText("AM");
    view.updateTime(view.amPmField());
    // The hour moves by twelve: 15 - 12 = 3, and back to 15 below, where "pm" in small letters is
    // accepted too.
    EXPECT_EQ(view.getHour(), 3);
    view.amPmField()->setText("pm");
    view.updateTime(view.amPmField());
    EXPECT_EQ(view.getHour(), 15);
}

TEST_F(TwelveHourTest, HourOutOfRangeIsSetBack) {
    view.setTime(15, 0, 0, true);
    typeHour("13");
    // 13 does not exist on a twelve-hour clock, so the time stays at 15 and the part shows "3"
    // again.
    EXPECT_EQ(view.getHour(), 15);
    EXPECT_EQ(view.hourField()->text(), "3");
}

TEST_F(TwelveHourTest, MinuteStepperWrapsWithoutChangingTheHour) {
    view.setTime(10, 59, 0, true);
    Focus(view.minuteField());
    view.stepper()->click(1);
    // 59 + 1 wraps to 0 with no carry, so it is 10:00 and not 11:00; the step back gives 10:59,
    // not 9:59.
    EXPECT_EQ(view.getTime(), (TimeOfDay{10, 0, 0}));
    EXPECT_EQ(view.minuteField()->text(), "00");
    view.stepper()->click(-1);
    EXPECT_EQ(view.getTime(), (TimeOfDay{10, 59, 0}));
}

TEST_F(TwelveHourTest, StepperOnTheDesignatorSwitchesTheHalfOfTheDay) {
    view.setTime(10, 0, 0, true);
    Focus(view.amPmField());
    view.stepper()->click(1);
    EXPECT_EQ(view.getHour(), 22);
    Focus(view.hourField());
    view.stepper()->click(1);
    view.stepper()->click(1);
    // Two steps from 22 pass 23 and wrap to 0, so stepping the hour also crosses from PM to AM.
    EXPECT_EQ(view.getHour(), 0);
}

} // namespace
} // namespace hl
