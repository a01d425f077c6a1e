/*
 * Writes a moment, or six local-time numbers, as date and time text in the style of a language
 * folder. The six-number overload builds a Date and passes it to the other overload, so both end
 * in Written, which fills a tm and lets strftime apply the style's forms. Styles come from a fixed
 * table, with English as the fallback.
 */
#include "settings/DateStyle.h"

#include "settings/Language.h"

#include <array>
#include <ctime>
#include <utility>

namespace hl {

namespace {

constexpr DateStyle kEnglish{"%m/%d/%Y", "%I:%M:%S %p", "AM", "PM"};
constexpr DateStyle kDayMonthYear{"%d/%m/%Y", "%H:%M:%S", "", ""};
constexpr DateStyle kGerman{"%d.%m.%Y", "%H:%M:%S", "", ""};
constexpr DateStyle kDutch{"%d-%m-%Y", "%H:%M:%S", "", ""};
constexpr DateStyle kYearMonthDay{"%Y/%m/%d", "%H:%M:%S", "", ""};
constexpr DateStyle kKorean{"%Y-%m-%d", "%H:%M:%S", "", ""};

constexpr std::array<std::pair<std::string_view, const DateStyle*>, 11> kStyles{{
    {"English", &kEnglish},
    {"German", &kGerman},
    {"French", &kDayMonthYear},
    {"Spanish", &kDayMonthYear},
    {"Italian", &kDayMonthYear},
    {"Portuguese", &kDayMonthYear},
    {"Dutch", &kDutch},
    {"Japanese", &kYearMonthDay},
    {"ko", &kKorean},
    {"zh_CN", &kYearMonthDay},
    {"zh_TW", &kYearMonthDay},
}};

constexpr DateNumbers kNoDate{0, 0, 0, 0, 0, 0};

// The style's form with "%p" written as the designator of the hour (a designator
// holds no "%"), so that the C library's own designators never show.
std::string WithDesignator(const DateStyle& style, std::int32_t hour) {
    std::string form = std::string(style.date) + " " + std::string(style.time);
    const std::string_view designator = hour < 12 ? style.am : style.pm;
    // The search resumes behind the inserted designator. A 24-hour form holds no "%p", so it
    // passes through unchanged.
    for (std::size_t at = form.find("%p"); at != std::string::npos; at = form.find("%p", at)) {
        form.replace(at, 2, designator);
        at += designator.size();
    }
    return form;
}

std::string Written(const DateNumbers& n, const DateStyle& style) {
    if (n == kNoDate) {
        return {};
    }
    // A tm counts years from 1900 and months from 0: year 2024, month 3 become 124 and 2. Weekday
    // and day of the year stay 0, as no form prints them.
    std::tm tm{};
    tm.tm_year = n[0] - 1900;
    tm.tm_mon = n[1] - 1;
    tm.tm_mday = n[2];
    tm.tm_hour = n[3];
    tm.tm_min = n[4];
    tm.tm_sec = n[5];
    const std::string form = WithDesignator(style, n[3]);
    // Numbers only: the forms hold no name the C library's locale would write.
    char text[128];
    const std::size_t size = std::strftime(text, sizeof text, form.c_str(), &tm);
    return std::string(text, size);
}

} // namespace

const DateStyle& DateStyleOfLanguage(std::string_view folder) {
    for (const auto& [language, style] : kStyles) {
        if (language == folder) {
            return *style;
        }
    }
    return kEnglish;
}

const DateStyle& CurrentDateStyle() {
    return DateStyleOfLanguage(GetCurrentLocale());
}

std::string ShownDateTime(const DateNumbers& local, const DateStyle& style) {
    if (local == kNoDate) {
        return {};
    }
    // The detour through a Date normalises the numbers before they are written: January 32 comes
    // out as February 1.
    const auto date = CombinationDate(local[0], local[1], local[2], local[3], local[4], local[5]);
    return date ? ShownDateTime(*date, style) : std::string();
}

std::string ShownDateTime(std::optional<Date> date, const DateStyle& style) {
    return date ? Written(DividingDate(*date, TimeZone::Local()), style) : std::string();
}

} // namespace hl
