#include "foundation/DateTime.h"

#include "foundation/Portability.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <langinfo.h>
#include <limits>
#include <locale.h>
#include <vector>

namespace hl {
namespace {

constexpr DateNumbers kNoDate{0, 0, 0, 0, 0, 0};

// Whole seconds of the date, toward the past (so that 0.5 s before 1970 is
// still 23:59:59 on the last day of 1969).
std::optional<std::time_t> wholeSeconds(Date date) {
    const double s = std::floor(date.secondsSince1970);
    // -2^63 and 2^63 are exact doubles; the range is half open.
    constexpr double lo = static_cast<double>(std::numeric_limits<std::time_t>::min());
    if (!std::isfinite(s) || s < lo || s >= -lo) {
        return std::nullopt;
    }
    return static_cast<std::time_t>(s);
}

DateNumbers numbersOf(const std::tm& tm) {
    const std::int64_t year = std::int64_t{tm.tm_year} + 1900;
    if (year < std::numeric_limits<std::int32_t>::min() ||
        year > std::numeric_limits<std::int32_t>::max()) {
        return kNoDate;
    }
    return {static_cast<std::int32_t>(year),
            tm.tm_mon + 1,
            tm.tm_mday,
            tm.tm_hour,
            tm.tm_min,
            tm.tm_sec};
}

// The broken-down form of a moment in a zone, or nothing when it cannot be
// represented.
std::optional<std::tm> brokenDown(Date date, TimeZone zone) {
    auto seconds = wholeSeconds(date);
    if (!seconds) {
        return std::nullopt;
    }
    std::tm tm{};
    if (zone.isLocal()) {
        if (!_OSlocaltime(&tm, *seconds)) {
            return std::nullopt;
        }
        return tm;
    }
    std::time_t shifted = 0;
    if (__builtin_add_overflow(*seconds, std::time_t{zone.secondsEast()}, &shifted) ||
        !_OSgmtime(&tm, shifted)) {
        return std::nullopt;
    }
    return tm;
}

// The moment of calendar fields in the local zone or in GMT; out-of-range
// fields carry over.
std::optional<Date> join(const DateNumbers& n, bool local) {
    const std::int64_t year = std::int64_t{n[0]} - 1900;
    const std::int64_t month = std::int64_t{n[1]} - 1;
    if (year < std::numeric_limits<int>::min() || month < std::numeric_limits<int>::min()) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = static_cast<int>(year);
    tm.tm_mon = static_cast<int>(month);
    tm.tm_mday = n[2];
    tm.tm_hour = n[3];
    tm.tm_min = n[4];
    tm.tm_sec = n[5];
    tm.tm_isdst = -1; // let the zone's rules decide
    // mktime and timegm answer -1 both on failure and for 23:59:59 on the last
    // day of 1969; they set the weekday only on success.
    tm.tm_wday = -1;
    const std::time_t t = local ? std::mktime(&tm) : timegm(&tm);
    if (tm.tm_wday < 0) {
        return std::nullopt;
    }
    return Date{static_cast<double>(t)};
}

// Days from 1970-01-01 to the first of the month (1-12) of the year, in the
// proleptic Gregorian calendar.
constexpr std::int64_t daysFromCivil(std::int64_t year, std::int64_t month) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
static_assert(daysFromCivil(1970, 1) == 0 && daysFromCivil(2000, 3) == 11017 &&
              daysFromCivil(1969, 12) == -31);

// The seconds since 1970 of calendar fields in GMT without leap seconds, as
// timegm counts them: the fields are added as they stand, so out-of-range ones
// carry over. Fields as a record's 16-bit words hold them; for others none
// (the C library decides what their carries give).
std::optional<std::int64_t> plainGmtSeconds(const DateNumbers& n) {
    constexpr std::int32_t kWordLimit = 0x10000;
    if (std::any_of(n.begin(), n.end(), [](std::int32_t v) { return v < 0 || v >= kWordLimit; })) {
        return std::nullopt;
    }
    // Months from January of the year; month 0 is December of the year before.
    const std::int64_t month = std::int64_t{n[1]} - 1;
    const std::int64_t years = month < 0 ? -1 : month / 12;
    const std::int64_t days = daysFromCivil(n[0] + years, month - 12 * years + 1) + n[2] - 1;
    return ((days * 24 + n[3]) * 60 + n[4]) * 60 + n[5];
}

// The local numbers of a moment given in GMT numbers, with one call into the
// C library instead of three: the moment is counted here, and only its local
// breakdown is asked. The C library's answer is checked to be the plain
// moment moved by its offset; a zone that counts leap seconds fails that
// check and gets none (the caller takes the C library's own way).
// `zoneRead`: the zone's setting was read (tzset) since TZ last changed.
std::optional<DateNumbers> plainGmtToLocal(const DateNumbers& gmt, bool zoneRead) {
    const auto seconds = plainGmtSeconds(gmt);
    if (!seconds) {
        return std::nullopt;
    }
    std::tm tm{};
    const auto t = static_cast<std::time_t>(*seconds);
    if (zoneRead ? localtime_r(&t, &tm) == nullptr : _OSlocaltime(&tm, t) == nullptr) {
        return std::nullopt;
    }
    const DateNumbers local = numbersOf(tm);
    const std::int64_t localMonth = std::int64_t{local[1]} - 1;
    const std::int64_t localDays = daysFromCivil(local[0], localMonth + 1) + local[2] - 1;
    const std::int64_t localSeconds = ((localDays * 24 + local[3]) * 60 + local[4]) * 60 + local[5];
    if (local == kNoDate || localSeconds - tm.tm_gmtoff != *seconds) {
        return std::nullopt;
    }
    return local;
}

DateNumbers changeZone(const DateNumbers& n, bool fromLocal, bool zoneRead = false) {
    if (n == kNoDate) {
        return kNoDate; // "no date" is no moment in any zone
    }
    if (!fromLocal) {
        if (const auto local = plainGmtToLocal(n, zoneRead)) {
            return *local;
        }
    }
    const auto date = join(n, fromLocal);
    if (!date) {
        return kNoDate;
    }
    return DividingDate(*date, fromLocal ? TimeZone::GMT() : TimeZone::Local());
}

// The user's LC_TIME locale as the environment names it, or the C locale when
// that cannot be loaded.
class TimeLocale {
public:
    TimeLocale() {
        m_locale = newlocale(LC_TIME_MASK, "", locale_t{});
        if (!m_locale) {
            m_locale = newlocale(LC_TIME_MASK, "C", locale_t{});
        }
    }
    ~TimeLocale() {
        if (m_locale) {
            freelocale(m_locale);
        }
    }
    TimeLocale(const TimeLocale&) = delete;
    TimeLocale& operator=(const TimeLocale&) = delete;

    locale_t get() const { return m_locale; }

private:
    locale_t m_locale{};
};

std::string formatTime(const std::string& format, const std::tm& tm, locale_t locale) {
    if (format.empty()) {
        return {};
    }
    // strftime answers 0 both when the buffer is too small and when the text
    // is empty; stop growing at a size no date text needs.
    std::vector<char> buf(128);
    while (buf.size() <= 8192) {
        const std::size_t n = strftime_l(buf.data(), buf.size(), format.c_str(), &tm, locale);
        if (n > 0) {
            return std::string(buf.data(), n);
        }
        buf.resize(buf.size() * 4);
    }
    return {};
}

std::optional<std::int32_t> roundHalfAwayFromZero(double v) {
    if (!std::isfinite(v)) {
        return std::nullopt;
    }
    const double r = v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    if (r < std::numeric_limits<std::int32_t>::min() ||
        r > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(r);
}

} // namespace

DateNumbers DividingDate(Date date, TimeZone zone) {
    const auto tm = brokenDown(date, zone);
    return tm ? numbersOf(*tm) : kNoDate;
}

std::optional<Date> CombinationDate(std::int32_t year, std::int32_t month, std::int32_t day,
                                    std::int32_t hour, std::int32_t minute, std::int32_t second) {
    return join({year, month, day, hour, minute, second}, true);
}

DateNumbers ConvertAndDividingDateLocalToGMT(const DateNumbers& local) {
    return changeZone(local, true);
}

DateNumbers ConvertAndDividingDateGMTToLocal(const DateNumbers& gmt) {
    return changeZone(gmt, false);
}

LocalZone::LocalZone() {
    tzset();
}

DateNumbers LocalZone::gmtToLocal(const DateNumbers& gmt) const {
    return changeZone(gmt, false, true);
}

std::optional<Date> ConvertTommorowDate(std::optional<Date> date) {
    if (!date) {
        return std::nullopt;
    }
    const DateNumbers today = DividingDate(*date, TimeZone::Local());
    if (today == kNoDate) {
        return std::nullopt;
    }
    // The next calendar day, not the day 86 400 s later: on the days when
    // daylight saving starts or ends a day has 23 or 25 hours.
    if (today[2] == std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return join({today[0], today[1], today[2] + 1, 0, 0, 0}, true);
}

std::string GetDataString(Date date) {
    const auto tm = brokenDown(date, TimeZone::Local());
    if (!tm) {
        return {};
    }
    const TimeLocale locale;
    if (!locale.get()) {
        return {};
    }
    // The formats come only from the locale. The short date format may show
    // the year without its century ("%y"); the year is always shown whole.
    std::string dateFormat = nl_langinfo_l(D_FMT, locale.get());
    std::replace(dateFormat.begin(), dateFormat.end(), 'y', 'Y');
    const std::string timeFormat = nl_langinfo_l(T_FMT, locale.get());
    return formatTime(dateFormat, *tm, locale.get()) + " " +
           formatTime(timeFormat, *tm, locale.get());
}

std::string ConvertDateStringFromDate(std::optional<Date> date) {
    return date ? GetDataString(*date) : std::string();
}

std::string ConvertDateStringFromNumber(const DateNumbers& local) {
    if (local == kNoDate) {
        return {};
    }
    const auto date = join(local, true);
    return date ? GetDataString(*date) : std::string();
}

std::string GetTimeStringFromSecond(std::int32_t seconds) {
    char buf[32];
    const int n = _OSsprintf(buf, sizeof buf, "%2d'%02d\"", seconds / 60, seconds % 60);
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string GetTimeStringFromMinute(std::int32_t minutes) {
    char buf[16];
    const int n = _OSsprintf(buf, sizeof buf, "%2d'", minutes);
    return std::string(buf, static_cast<std::size_t>(n));
}

std::optional<std::int32_t> ConvertTemperatureCtoF(std::optional<double> celsius) {
    if (!celsius) {
        return std::nullopt;
    }
    return roundHalfAwayFromZero(*celsius * 9 / 5 + 32);
}

std::optional<std::int32_t> ConvertTemperatureFtoC(std::optional<double> fahrenheit) {
    if (!fahrenheit) {
        return std::nullopt;
    }
    return roundHalfAwayFromZero((*fahrenheit - 32) * 0.5555555555555556);
}

} // namespace hl
