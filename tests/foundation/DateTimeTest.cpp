/*
 * Checks conversions between moments, calendar numbers, display text, minutes and seconds, and
 * temperatures, mostly from tables of input and expected answer. The date tests share a fixture
 * that changes the process environment, so a test or its loop sets TZ before it calls a
 * conversion: the answers for local time depend on it. Calendar numbers run year, month, day,
 * hour, minute, second, and six zeros stand for no date. One test takes its expected values from
 * the C library instead of a table, and the clock text and temperature tests set up no
 * environment.
 */
#include "foundation/DateTime.h"

#include "support/TestSupport.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <optional>
#include <string>

namespace {

using hl::Date;
using hl::DateNumbers;
using hl::TimeZone;

// POSIX zones that need no zone database.
constexpr const char* kWest5 = "XST+5";                        // UTC-5, no daylight saving
// POSIX turns the sign of the offset round, so CET-1 is an hour ahead of UTC. Summer time runs
// from the last Sunday of March at 02:00, the default hour, to the last Sunday of October at 03:00
// local time. In 2009 those are 29 March and 25 October, which the tests below use.
constexpr const char* kCentral = "CET-1CEST,M3.5.0,M10.5.0/3"; // UTC+1, UTC+2 in summer
constexpr const char* kUtc = "UTC0";

// 2009-03-02 04:05:06 UTC and 2009-07-02 04:05:06 UTC.
constexpr double kMarch = 1235966706;
constexpr double kJuly = 1246507506;

// Sets TZ and LC_ALL for one test and restores them afterwards.
class DateTimeTest : public ::testing::Test {
protected:
    // A fixed locale makes the expected date text independent of the user's settings. A test that
    // wants another one calls setLocale in its body, after this.
    void SetUp() override { setLocale("C"); }
    void setZone(const char* tz) { m_env.Set("TZ", tz); }
    void setLocale(const char* name) { m_env.Set("LC_ALL", name); }

private:
    // gtest builds a new fixture for each test, so destroying this member ends one test's changes
    // before the next begins.
    hl::test::ScopedEnv m_env;
};

struct SplitCase {
    const char* name;
    const char* tz; // TZ while splitting (matters for the local zone only)
    double seconds;
    TimeZone zone;
    DateNumbers expected;
};

TEST_F(DateTimeTest, DividingDateSplitsInTheZone) {
    // The first three rows carry a TZ that would give other numbers, so using the local zone by
    // mistake shows. The fixed west row takes 5 h 30 min from 04:05:06 and lands at 22:35:06 the
    // day before. For -0.5 the second must round down to -1, which is 23:59:59; cutting toward
    // zero would give the first second of 1970.
    const SplitCase cases[] = {
        {"GMT", kWest5, kMarch, TimeZone::GMT(), {2009, 3, 2, 4, 5, 6}},
        {"fixed east", kWest5, kMarch, TimeZone::Fixed(3600), {2009, 3, 2, 5, 5, 6}},
        {"fixed west, day before",
         kUtc,
         kMarch,
         TimeZone::Fixed(-(5 * 3600 + 1800)),
         {2009, 3, 1, 22, 35, 6}},
        {"local west, day before", kWest5, kMarch, TimeZone::Local(), {2009, 3, 1, 23, 5, 6}},
        {"local winter", kCentral, kMarch, TimeZone::Local(), {2009, 3, 2, 5, 5, 6}},
        {"local summer", kCentral, kJuly, TimeZone::Local(), {2009, 7, 2, 6, 5, 6}},
        {"fraction dropped", kUtc, kMarch + 0.999, TimeZone::GMT(), {2009, 3, 2, 4, 5, 6}},
        {"fraction before 1970 toward the past",
         kUtc,
         -0.5,
         TimeZone::GMT(),
         {1969, 12, 31, 23, 59, 59}},
        {"not a number", kUtc, std::nan(""), TimeZone::GMT(), {0, 0, 0, 0, 0, 0}},
        {"beyond any clock", kUtc, 1e300, TimeZone::Local(), {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setZone(c.tz);
        EXPECT_EQ(hl::DividingDate(Date{c.seconds}, c.zone), c.expected);
    }
}

TEST_F(DateTimeTest, CombinationDateJoinsInLocalZone) {
    struct Case {
        const char* name;
        const char* tz;
        DateNumbers fields;
        double expected;
    };
    // Month 13 of 2009 is January 2010, and its local midnight is 23:00 GMT on 31 December:
    // 1262304000 - 3600 = 1262300400.
    const Case cases[] = {
        {"winter", kCentral, {2009, 3, 2, 5, 5, 6}, kMarch},
        {"summer", kCentral, {2009, 7, 2, 6, 5, 6}, kJuly},
        {"west", kWest5, {2009, 3, 1, 23, 5, 6}, kMarch},
        {"month 13 carries into next year", kCentral, {2009, 13, 1, 0, 0, 0}, 1262300400},
        // mktime answers -1 for this moment as well as for failure.
        {"the second before 1970", kUtc, {1969, 12, 31, 23, 59, 59}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setZone(c.tz);
        const auto& f = c.fields;
        const auto date = hl::CombinationDate(f[0], f[1], f[2], f[3], f[4], f[5]);
        // Checked apart from the value, because -1 is a real answer in the last row and must not
        // be taken for failure.
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(date->secondsSince1970, c.expected);
    }
}

TEST_F(DateTimeTest, CombinationDateRefusesUnrepresentableFields) {
    setZone(kUtc);
    const auto max = std::numeric_limits<std::int32_t>::max();
    const auto min = std::numeric_limits<std::int32_t>::min();
    // std::tm counts years from 1900, and the smallest 32-bit year less 1900 no longer fits in 32
    // bits. In the next call the year itself fits, but 2147483647 days add more than five million
    // years and push it past the range.
    EXPECT_FALSE(hl::CombinationDate(min, min, 1, 0, 0, 0).has_value());
    EXPECT_FALSE(hl::CombinationDate(max, 12, max, max, max, max).has_value());
}

TEST_F(DateTimeTest, ZoneChangeBetweenLocalAndGMT) {
    setZone(kCentral);
    // Summer takes two hours off, winter one, so half past midnight on New Year's Day falls in the
    // previous year. The two calls after these go the other way.
    EXPECT_EQ(hl::ConvertAndDividingDateLocalToGMT({2009, 7, 2, 6, 5, 6}),
              (DateNumbers{2009, 7, 2, 4, 5, 6}));
    EXPECT_EQ(hl::ConvertAndDividingDateLocalToGMT({2010, 1, 1, 0, 30, 0}),
              (DateNumbers{2009, 12, 31, 23, 30, 0}));
    EXPECT_EQ(hl::ConvertAndDividingDateGMTToLocal({2009, 3, 2, 4, 5, 6}),
              (DateNumbers{2009, 3, 2, 5, 5, 6}));
    EXPECT_EQ(hl::ConvertAndDividingDateGMTToLocal({2009, 12, 31, 23, 30, 0}),
              (DateNumbers{2010, 1, 1, 0, 30, 0}));
}

// The C library's own way from GMT numbers to local ones: timegm, then
// localtime_r in the zone TZ names.
DateNumbers LibraryGmtToLocal(const DateNumbers& gmt) {
    std::tm tm{};
    tm.tm_year = gmt[0] - 1900;
    tm.tm_mon = gmt[1] - 1;
    tm.tm_mday = gmt[2];
    tm.tm_hour = gmt[3];
    tm.tm_min = gmt[4];
    tm.tm_sec = gmt[5];
    // timegm carries fields that are out of range into the next unit, so {2009, 13, 1} becomes
    // January 2010 and the damaged records below get a reference answer too.
    const std::time_t t = timegm(&tm);
    // localtime_r, unlike localtime, need not look at TZ again, so without this call it could
    // answer for the zone of an earlier pass.
    tzset();
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return DateNumbers{};
    }
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

TEST_F(DateTimeTest, GmtToLocalAgreesWithTheCLibraryAcrossZoneChanges) {
    // Zones with daylight saving in either hemisphere, a half-hour change, a
    // negative one, half-hour and whole offsets without changes, and a zone
    // that counts leap seconds.
    const char* zones[] = {kCentral,           "Europe/Berlin",    "America/New_York",
                           "Australia/Sydney", "Australia/Lord_Howe", "Europe/Dublin",
                           "Asia/Kolkata",     "Pacific/Apia",     "America/Sao_Paulo",
                           kWest5,             kUtc,               "right/Europe/Berlin"};
    // Days on which some of those zones change (GMT), and one without.
    const DateNumbers days[] = {
        {2009, 3, 29, 0, 0, 0},  {2009, 10, 25, 0, 0, 0}, {2021, 3, 14, 0, 0, 0},
        {2021, 11, 7, 0, 0, 0},  {2021, 4, 3, 0, 0, 0},   {2021, 10, 2, 0, 0, 0},
        {2011, 12, 29, 0, 0, 0}, {2011, 12, 30, 0, 0, 0}, {2018, 11, 3, 0, 0, 0},
        {1971, 10, 31, 0, 0, 0}, {2038, 3, 28, 0, 0, 0},  {2024, 2, 29, 0, 0, 0},
    };
    // Fields as damaged records hold them: carried over into the next unit.
    const DateNumbers carried[] = {
        {2009, 13, 1, 0, 0, 0},     {2009, 0, 15, 12, 0, 0},  {2009, 3, 0, 0, 0, 0},
        {2009, 2, 31, 25, 61, 61},  {2009, 65535, 1, 0, 0, 0}, {65535, 12, 31, 23, 59, 59},
        {2009, 1, 1, 65535, 65535, 65535}, {1, 1, 1, 0, 0, 0}, {0, 1, 1, 0, 0, 0},
        {1969, 12, 31, 23, 59, 59},
    };
    for (const char* tz : zones) {
        setZone(tz);
        // Made inside the loop, after setZone, because it keeps to the zone it read at
        // construction.
        const hl::LocalZone zone;
        for (const DateNumbers& day : days) {
            // Every ten minutes of the day, and the seconds around each hour.
            for (int32_t minute = -60; minute <= 25 * 60; minute += 10) {
                for (int32_t second : {-1, 0, 1}) {
                    // The extra day keeps the total positive, so that division and remainder do
                    // not turn negative; the day line takes it off again. With minute -60 and
                    // second -1 the total is 82799, which gives 22:59:59 on the day before.
                    const int32_t total = minute * 60 + second + 86400;
                    DateNumbers gmt = day;
                    // The day is not carried into the month: a day after 29 February 2024 is
                    // passed on as 30 February, so both sides must carry it themselves.
                    gmt[2] += total / 86400 - 1;
                    gmt[3] = total % 86400 / 3600;
                    gmt[4] = total % 3600 / 60;
                    gmt[5] = total % 60;
                    SCOPED_TRACE(std::string(tz) + " " + std::to_string(gmt[0]) + "-" +
                                 std::to_string(gmt[1]) + "-" + std::to_string(gmt[2]) + " " +
                                 std::to_string(gmt[3]) + ":" + std::to_string(gmt[4]) + ":" +
                                 std::to_string(gmt[5]));
                    // The zone first: it must have read the new TZ itself.
                    const DateNumbers viaZone = zone.gmtToLocal(gmt);
                    const DateNumbers expected = LibraryGmtToLocal(gmt);
                    // An assertion that ends the test at the first difference, since a wrong rule
                    // could otherwise fail thousands of times. The carried rows below are few and
                    // use EXPECT, so they are all reported.
                    ASSERT_EQ(viaZone, expected);
                    ASSERT_EQ(hl::ConvertAndDividingDateGMTToLocal(gmt), expected);
                }
            }
        }
        for (const DateNumbers& gmt : carried) {
            SCOPED_TRACE(std::string(tz) + " carried " + std::to_string(gmt[0]) + "-" +
                         std::to_string(gmt[1]) + "-" + std::to_string(gmt[2]));
            EXPECT_EQ(hl::ConvertAndDividingDateGMTToLocal(gmt), LibraryGmtToLocal(gmt));
            EXPECT_EQ(zone.gmtToLocal(gmt), LibraryGmtToLocal(gmt));
        }
    }
}

TEST_F(DateTimeTest, LocalZoneReadsTheZoneWhenMade) {
    setZone(kWest5);
    // Changed behind the C library's back: only reading TZ again sees it.
    ASSERT_EQ(::setenv("TZ", kCentral, 1), 0);
    const hl::LocalZone zone;
    // Two hours ahead is the summer answer of the second zone; the first would have given 23:05:06
    // on 1 July.
    EXPECT_EQ(zone.gmtToLocal({2009, 7, 2, 4, 5, 6}), (DateNumbers{2009, 7, 2, 6, 5, 6}));
}

TEST_F(DateTimeTest, NoDateStaysNoDate) {
    // Six zeros mean "no date"; they must not turn into a moment in year -1.
    setZone(kCentral);
    // Carried over like other fields, month 0 and day 0 of year 0 would come out as 30 November of
    // year -1.
    const DateNumbers none{0, 0, 0, 0, 0, 0};
    EXPECT_EQ(hl::ConvertAndDividingDateLocalToGMT(none), none);
    EXPECT_EQ(hl::ConvertAndDividingDateGMTToLocal(none), none);
}

TEST_F(DateTimeTest, LocalToGMTAndBackRoundTrips) {
    // A round trip needs local times that occur exactly once. On 29 March the hour from 02:00 is
    // skipped and on 25 October it comes twice, so the rows stop at 01:59:59 and go on at
    // 03:00:00.
    const DateNumbers dates[] = {
        {2009, 3, 2, 4, 5, 6},     {2008, 2, 29, 23, 59, 59}, {1999, 12, 31, 23, 0, 0},
        {2000, 1, 1, 0, 0, 0},     {2038, 1, 19, 3, 14, 8},   {2100, 6, 15, 12, 0, 0},
        {1950, 6, 15, 12, 0, 0},   {2009, 3, 29, 1, 59, 59},  {2009, 3, 29, 3, 0, 0},
        {2009, 10, 25, 1, 59, 59}, {2009, 10, 25, 3, 0, 0},
    };
    for (const char* tz : {kWest5, kCentral}) {
        setZone(tz);
        for (const auto& local : dates) {
            SCOPED_TRACE(std::string(tz) + " " + std::to_string(local[0]) + "-" +
                         std::to_string(local[1]) + "-" + std::to_string(local[2]) + " " +
                         std::to_string(local[3]));
            const DateNumbers gmt = hl::ConvertAndDividingDateLocalToGMT(local);
            // Neither zone is at UTC, so the numbers must differ; two functions that returned
            // their input unchanged would pass the round trip alone.
            EXPECT_NE(gmt, local);
            EXPECT_EQ(hl::ConvertAndDividingDateGMTToLocal(gmt), local);
        }
    }
}

TEST_F(DateTimeTest, TomorrowIsMidnightOfTheNextCalendarDay) {
    struct Case {
        const char* name;
        DateNumbers local;
        DateNumbers expected;
    };
    const Case cases[] = {
        {"year end", {2009, 12, 31, 23, 59, 59}, {2010, 1, 1, 0, 0, 0}},
        {"leap day", {2008, 2, 28, 12, 0, 0}, {2008, 2, 29, 0, 0, 0}},
        {"midnight itself", {2009, 5, 5, 0, 0, 0}, {2009, 5, 6, 0, 0, 0}},
        // A day of 25 hours: adding 86 400 s would stay on the same day.
        {"day daylight saving ends", {2009, 10, 25, 0, 30, 0}, {2009, 10, 26, 0, 0, 0}},
        // A day of 23 hours: adding 86 400 s would skip a day.
        {"day daylight saving starts", {2009, 3, 29, 23, 30, 0}, {2009, 3, 30, 0, 0, 0}},
    };
    setZone(kCentral);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& f = c.local;
        const auto date = hl::CombinationDate(f[0], f[1], f[2], f[3], f[4], f[5]);
        ASSERT_TRUE(date.has_value());
        const auto next = hl::ConvertTommorowDate(date);
        ASSERT_TRUE(next.has_value());
        // The day is counted in local time, so the result is split in the same zone. On 25
        // October, 00:30 plus 86400 s would be 23:30 of that same date.
        EXPECT_EQ(hl::DividingDate(*next, TimeZone::Local()), c.expected);
    }
    EXPECT_FALSE(hl::ConvertTommorowDate(std::nullopt).has_value());
}

TEST_F(DateTimeTest, DisplayTextInUserFormatsWithCentury) {
    // The C locale's short date format is "%m/%d/%y"; the year must still be
    // shown with its century.
    setZone(kWest5);
    EXPECT_EQ(hl::GetDataString(Date{kMarch}), "03/01/2009 23:05:06");
    EXPECT_EQ(hl::ConvertDateStringFromDate(Date{kMarch}), "03/01/2009 23:05:06");
    // Numbers are shown as given, with no zone applied: 04:05:06 stays, while the moment above
    // moves back five hours to the day before.
    EXPECT_EQ(hl::ConvertDateStringFromNumber({2009, 3, 2, 4, 5, 6}), "03/02/2009 04:05:06");
    EXPECT_EQ(hl::ConvertDateStringFromNumber({1999, 12, 31, 0, 0, 1}), "12/31/1999 00:00:01");
}

TEST_F(DateTimeTest, DisplayTextFollowsZone) {
    setZone(kCentral);
    EXPECT_EQ(hl::GetDataString(Date{kJuly}), "07/02/2009 06:05:06");
}

TEST_F(DateTimeTest, DisplayTextOfNoDateIsEmpty) {
    setZone(kWest5);
    EXPECT_EQ(hl::ConvertDateStringFromDate(std::nullopt), "");
    EXPECT_EQ(hl::ConvertDateStringFromNumber({0, 0, 0, 0, 0, 0}), "");
    EXPECT_EQ(hl::GetDataString(Date{std::nan("")}), "");
    // Only the year 0 is still a date.
    EXPECT_EQ(hl::ConvertDateStringFromNumber({0, 3, 2, 4, 5, 6}), "03/02/0 04:05:06");
}

TEST_F(DateTimeTest, UnknownUserLocaleFallsBackToC) {
    setZone(kWest5);
    // Replaces the "C" from SetUp with a name no system is expected to know; the text must still
    // come out, in the C format.
    setLocale("xx_NOWHERE.UTF-8");
    EXPECT_EQ(hl::ConvertDateStringFromNumber({2009, 3, 2, 4, 5, 6}), "03/02/2009 04:05:06");
}

TEST(ClockText, SecondsAndMinutes) {
    struct Case {
        std::int32_t value;
        const char* seconds; // GetTimeStringFromSecond
        const char* minutes; // GetTimeStringFromMinute
    };
    // Minutes are padded with a blank to two places and seconds with a zero. -125 divides into -2
    // and a remainder of -5. The smallest value gives -35791394 and -8, and it has no positive
    // counterpart in 32 bits, so code that negates first would overflow.
    const Case cases[] = {
        {125, " 2'05\"", "125'"},
        {0, " 0'00\"", " 0'"},
        {59, " 0'59\"", "59'"},
        {600, "10'00\"", "600'"},
        {5, " 0'05\"", " 5'"},
        // Truncating division and its remainder, as C does.
        {-125, "-2'-5\"", "-125'"},
        {std::numeric_limits<std::int32_t>::min(), "-35791394'-8\"", "-2147483648'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(hl::GetTimeStringFromSecond(c.value), c.seconds);
        EXPECT_EQ(hl::GetTimeStringFromMinute(c.value), c.minutes);
    }
}

TEST(Temperature, CelsiusToFahrenheit) {
    struct Case {
        double celsius;
        std::int32_t fahrenheit;
    };
    // The halves tell the rounding rules apart: to even would turn 36.5 into 36 and 0.5 into 0,
    // and always upward would turn -35.5 into -35.
    const Case cases[] = {
        {21, 70},     // 69.8
        {-40, -40},   //
        {0, 32},      //
        {100, 212},   //
        {2.5, 37},    // 36.5: half away from zero
        {-37.5, -36}, // -35.5: half away from zero
        {-17.5, 1},   // 0.5
        {-18, 0},     // -0.4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.celsius);
        EXPECT_EQ(hl::ConvertTemperatureCtoF(c.celsius), c.fahrenheit);
    }
}

TEST(Temperature, FahrenheitToCelsius) {
    struct Case {
        double fahrenheit;
        std::int32_t celsius;
    };
    // 33 and 31 are about 0.56 and -0.56 degrees; cutting off the fraction would make both 0.
    const Case cases[] = {
        {33, 1}, {31, -1}, {70, 21}, {-40, -40}, {32, 0}, {212, 100}, {41, 5}, {23, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fahrenheit);
        EXPECT_EQ(hl::ConvertTemperatureFtoC(c.fahrenheit), c.celsius);
    }
}

TEST(Temperature, NoneAndUnrepresentableGiveNone) {
    EXPECT_EQ(hl::ConvertTemperatureCtoF(std::nullopt), std::nullopt);
    EXPECT_EQ(hl::ConvertTemperatureFtoC(std::nullopt), std::nullopt);
    EXPECT_EQ(hl::ConvertTemperatureCtoF(std::nan("")), std::nullopt);
    EXPECT_EQ(hl::ConvertTemperatureFtoC(std::numeric_limits<double>::infinity()), std::nullopt);
    // 1e10 becomes about 1.8e10, beyond a 32-bit integer. C++ leaves converting such a double
    // undefined, so the range has to be checked before the cast.
    EXPECT_EQ(hl::ConvertTemperatureCtoF(1e10), std::nullopt);
    EXPECT_EQ(hl::ConvertTemperatureFtoC(-1e12), std::nullopt);
}

} // namespace
