// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/DateTime.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <langinfo.h>

namespace qd {
namespace {

// Days from 0001-01-01 (proleptic Gregorian) to the given date, day 1 = 0001-01-01.
long daysFromCivil(int y, int m, int d)
{
    // The year is taken to begin in March, so January and February belong to the year before and a
    // leap day comes last, where it shifts no other month.
    y -= m <= 2;
    // Eras are blocks of 400 years, each 146097 days long. Subtracting 399 first makes the
    // division round down for negative years: -1 gives era -1, not 0.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Day of the March-based year, from 0. The factor 153 / 5 spreads the 30 and 31 day months: 1
    // March gives 0 and 1 January gives 1532 / 5 = 306.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe; // days since 0000-03-01
}

// The inverse of daysFromCivil, on the same day count from 0000-03-01.
void civilFromDays(long z, int& y, int& m, int& d)
{
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. Day 1460 is the 29 February
    // that closes the fourth year: 1460 - 1 = 1459, and 1459 / 365 = 3, where the plain division
    // would give 4.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year they were moved out of.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Subtracting this turns a day count into a TDateTime day, with 30 December 1899 as 0.
const long kEpoch = daysFromCivil(1899, 12, 30);

std::string twoDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

} // namespace

TDateTime encodeDateTime(const DateParts& p)
{
    // The sign of the whole days decides the direction of the fraction: 29 December 1899 at 06:00
    // is day -1 and becomes -1.25.
    const auto days = static_cast<double>(daysFromCivil(p.year, p.month, p.day) - kEpoch);
    const double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
    // Before the epoch the fraction still counts forward within the day.
    return days >= 0 ? days + time : days - time;
}

TDateTime nowDateTime()
{
    timespec now{};
    // Seconds and milliseconds come from a single clock reading, so they belong to the same
    // instant.
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    DateParts parts;
    parts.year = local.tm_year + 1900;
    parts.month = local.tm_mon + 1;
    parts.day = local.tm_mday;
    parts.hour = local.tm_hour;
    parts.minute = local.tm_min;
    parts.second = local.tm_sec;
    const long millis = now.tv_nsec / 1000000; // whole milliseconds, as the clock of TDateTime counts
    // Added apart because DateParts holds nothing finer than seconds.
    return encodeDateTime(parts) + static_cast<double>(millis) / 86400000.0;
}

DateParts decodeDateTime(TDateTime value)
{
    DateParts p;
    // NaN, infinity and values too large for the date arithmetic give the default DateParts, 30
    // December 1899 at midnight. The check must come before the conversions to long, which are
    // undefined for such values.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return p;
    const double whole = std::trunc(value);
    // The absolute value undoes the subtraction in encodeDateTime: -1.25 gives 0.25, which is
    // 06:00.
    double fraction = std::fabs(value - whole);
    // Rounds to the nearest second, because a time such as 10:20:30 has no exact binary fraction
    // and truncating could lose a second.
    long seconds = std::lround(fraction * 86400.0);
    long day = static_cast<long>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        day += value >= 0 ? 1 : -1;
    }
    civilFromDays(day + kEpoch, p.year, p.month, p.day);
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    return p;
}

std::optional<TDateTime> parseIsoDateTime(std::string_view text)
{
    DateParts p;
    char tail = 0;
    const std::string s(text);
    // The final %c matches only when something follows the seconds; that makes n 7, and the text
    // is refused.
    int n = std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &p.year, &p.month, &p.day, &p.hour, &p.minute,
                        &p.second, &tail);
    if (n != 6 && n != 3) return std::nullopt;
    // Three fields also match when the time part is broken, so a date alone must be exactly ten
    // characters long.
    if (n == 3 && s.size() != 10) return std::nullopt;
    if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31 || p.hour > 23 || p.minute > 59 || p.second > 59 ||
        p.hour < 0 || p.minute < 0 || p.second < 0)
        return std::nullopt;
    return encodeDateTime(p);
}

std::string formatIsoDateTime(TDateTime value)
{
    const DateParts p = decodeDateTime(value);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    return buf;
}

LocaleFormats::LocaleFormats(std::string shortDateFormat, char decimalSeparator)
    : shortDateFormat_(std::move(shortDateFormat)), decimalSeparator_(decimalSeparator)
{
}

std::string LocaleFormats::shortDateFormatOf(std::string_view localeName, std::string_view dFmt)
{
    constexpr const char* kGerman = "dd.MM.yyyy";
    // "C", "POSIX" and the C library's "C.UTF-8" (also spelt "C.utf8").
    if (localeName == "C" || localeName == "POSIX" || localeName.substr(0, 2) == "C.") return kGerman;
    // Turn the C library's strftime pattern into our token form.
    std::string format;
    for (size_t i = 0; i < dFmt.size(); ++i) {
        // A lone % at the end has no specifier after it and is copied as plain text.
        if (dFmt[i] != '%' || i + 1 == dFmt.size()) {
            format += dFmt[i];
            continue;
        }
        // "%m/%d/%Y" becomes "MM/dd/yyyy". Other specifiers are dropped, while the text around
        // them stays.
        switch (dFmt[++i]) {
        case 'd': format += "dd"; break;
        case 'e': format += "d"; break;
        case 'm': format += "MM"; break;
        case 'y': format += "yy"; break;
        case 'Y': format += "yyyy"; break;
        default: break;
        }
    }
    // A pattern made up only of dropped specifiers, or an empty one, falls back to the German
    // form.
    return format.empty() ? kGerman : format;
}

LocaleFormats LocaleFormats::fromSystem()
{
    // A locale the environment names but the system lacks leaves LC_TIME as
    // it was, which at program start is C.
    const char* chosen = std::setlocale(LC_TIME, "");
    // Passing nullptr only asks for the current locale. The name is copied because a later
    // setlocale call may overwrite the returned text.
    const std::string timeLocale = chosen ? chosen : std::setlocale(LC_TIME, nullptr);
    const char* dFmt = nl_langinfo(D_FMT);
    const std::string format = shortDateFormatOf(timeLocale, dFmt ? dFmt : "");
    // setlocale acts on the whole process. LC_NUMERIC is switched just long enough to read the
    // separator, while LC_TIME stays on the user's locale.
    std::setlocale(LC_NUMERIC, "");
    const char* point = nl_langinfo(RADIXCHAR);
    const char separator = point && *point ? *point : '.';
    std::setlocale(LC_NUMERIC, "C"); // keep number parsing predictable everywhere else
    return LocaleFormats(format, separator);
}

std::string LocaleFormats::formatDateWith(std::string_view format, TDateTime value)
{
    const DateParts p = decodeDateTime(value);
    std::string out;
    for (size_t i = 0; i < format.size();) {
        // Each run of equal characters is one token, and its length picks the form: 5 January 2024
        // is "5.1.24" in "d.M.yy" and "05.01.2024" in "dd.MM.yyyy". Other characters are copied as
        // they stand.
        const char c = format[i];
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        switch (c) {
        case 'd': out += run >= 2 ? twoDigits(p.day) : std::to_string(p.day); break;
        case 'm':
        case 'M': out += run >= 2 ? twoDigits(p.month) : std::to_string(p.month); break;
        case 'y': {
            std::string year = std::to_string(p.year);
            out += run >= 3 ? year : twoDigits(p.year % 100);
            break;
        }
        default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

std::string LocaleFormats::formatDate(TDateTime value) const { return formatDateWith(shortDateFormat_, value); }

std::string LocaleFormats::formatDateTime(TDateTime value) const
{
    const DateParts p = decodeDateTime(value);
    std::string out = formatDate(value);
    // These parts are already rounded to seconds, so a time 0.4 seconds after midnight also shows
    // the date alone.
    if (p.hour || p.minute || p.second) {
        char buf[16];
        std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", p.hour, p.minute, p.second);
        out += buf;
    }
    return out;
}

} // namespace qd
