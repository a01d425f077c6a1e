// How the screens write a date and a date with its time in the current language.
//
// One style per language folder, used by everything that shows a date (record
// details, the remote file list, alerts) and by the entry fields that edit one
// (their order, separators and 12- or 24-hour clock come from the same style),
// so that a date reads alike wherever it shows. The style follows the language
// of the texts, not the C library's or Qt's locale: those can name another
// language than the texts, order day, month and year otherwise than each other,
// and a locale the system has not installed falls back to the C library's form.
//
// Only what is shown follows it: records keep six numbers, and the chart's
// printed information keeps GetDataString's text.
//
// Any thread; no state beyond the current language.
#pragma once

#include "foundation/DateTime.h"

#include <optional>
#include <string>
#include <string_view>

namespace hl {

struct DateStyle {
    // strftime forms of the date ("%Y" year with its century, "%m" month, "%d" day,
    // both two digits) and of the time ("%H" 24-hour or "%I" 12-hour hour, "%M",
    // "%S", "%p" the designator).
    std::string_view date;
    std::string_view time;
    // What "%p" writes before and after noon; empty in a 24-hour style.
    std::string_view am;
    std::string_view pm;
};

// The style of a language folder ("English", "Japanese", "zh_TW" ...); English's for
// a folder that is not one of the eleven.
const DateStyle& DateStyleOfLanguage(std::string_view folder);
// The style of the current language (GetCurrentLocale).
const DateStyle& CurrentDateStyle();

// "<date> <time>" of six local-time numbers in the style (out-of-range numbers carry
// over, as CombinationDate carries them); empty when all six are 0 or they give no
// moment.
std::string ShownDateTime(const DateNumbers& local, const DateStyle& style = CurrentDateStyle());
// "<date> <time>" of a moment in local time; empty for none or a moment that cannot be
// represented.
std::string ShownDateTime(std::optional<Date> date, const DateStyle& style = CurrentDateStyle());

} // namespace hl
