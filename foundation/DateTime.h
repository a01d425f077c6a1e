// Dates, clock texts and temperatures as the calibration records and the
// screens need them.
//
// Records keep a date as six numbers (year, month, day, hour, minute, second)
// in local time in memory and in GMT in the file; all six 0 means "no date".
// GetDataString writes a date in the C library's formats of the user's locale
// (the text a printed chart carries; the application's screens write dates in
// a style of their own per language). Temperatures are whole degrees Celsius or
// Fahrenheit.
//
// Local time follows the process's TZ setting (re-read on every call, like
// localtime(); a LocalZone reads it once). Every function may run on any
// thread; none keeps state.
#pragma once

#include "foundation/Value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace hl {

// year (four digits), month 1-12, day, hour 0-23, minute, second.
using DateNumbers = std::array<std::int32_t, 6>;

// The zone in which a moment is split into six numbers: the local zone, or a
// fixed offset from UTC (GMT is the offset 0).
class TimeZone {
public:
    static constexpr TimeZone Local() { return TimeZone(true, 0); }
    static constexpr TimeZone GMT() { return TimeZone(false, 0); }
    // secondsEast: positive east of Greenwich (UTC+01:00 is 3600).
    static constexpr TimeZone Fixed(std::int32_t secondsEast) {
        return TimeZone(false, secondsEast);
    }

    constexpr bool isLocal() const { return m_local; }
    // The offset of a fixed zone; 0 for the local zone.
    constexpr std::int32_t secondsEast() const { return m_secondsEast; }

private:
    constexpr TimeZone(bool local, std::int32_t secondsEast)
        : m_local(local), m_secondsEast(secondsEast) {}
    bool m_local;
    std::int32_t m_secondsEast;
};

// The six numbers of the moment in the zone (fractions of a second dropped,
// toward the past). Six zeros when the moment cannot be represented.
DateNumbers DividingDate(Date date, TimeZone zone);

// The moment of those calendar fields in the local zone. Fields out of their
// range carry over (month 13 is January of the next year). None when the
// fields give no representable moment.
std::optional<Date> CombinationDate(std::int32_t year, std::int32_t month, std::int32_t day,
                                    std::int32_t hour, std::int32_t minute, std::int32_t second);

// The same moment in the other zone. Six zeros ("no date") stay six zeros.
DateNumbers ConvertAndDividingDateLocalToGMT(const DateNumbers& local);
DateNumbers ConvertAndDividingDateGMTToLocal(const DateNumbers& gmt);

// The local zone as TZ names it when this is made, for converting many dates
// in a row (the launch scan's records): the zone's setting is read once, not
// once per date, and a date converts exactly as ConvertAndDividingDateGMTToLocal
// converts it while the setting stays. Any thread; the C library's zone
// functions it calls are themselves safe on any thread.
class LocalZone {
public:
    LocalZone();
    DateNumbers gmtToLocal(const DateNumbers& gmt) const;
};

// 00:00:00 local time of the calendar day after the date's local day; none
// for none.
std::optional<Date> ConvertTommorowDate(std::optional<Date> date);

// "<date> <time>" in the date and time formats of the user's LC_TIME locale,
// the year always with its century. Empty when the moment cannot be represented.
std::string GetDataString(Date date);

// GetDataString of the date; the empty text for none.
std::string ConvertDateStringFromDate(std::optional<Date> date);

// GetDataString of the moment of six local-time numbers; the empty text when
// all six are 0.
std::string ConvertDateStringFromNumber(const DateNumbers& local);

// Clock texts: minutes and seconds as "%2d'%02d\"", minutes as "%2d'".
std::string GetTimeStringFromSecond(std::int32_t seconds);
std::string GetTimeStringFromMinute(std::int32_t minutes);

// Whole degrees, rounded half away from zero. None gives none, and so does a
// value that is not finite or whose result does not fit 32 bits.
std::optional<std::int32_t> ConvertTemperatureCtoF(std::optional<double> celsius);
std::optional<std::int32_t> ConvertTemperatureFtoC(std::optional<double> fahrenheit);

} // namespace hl
