// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dates as the database files store them: days since 30 December 1899, the
// fraction being the local time of day.
#include <optional>
#include <string>
#include <string_view>

namespace qd {

using TDateTime = double;

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

TDateTime encodeDateTime(const DateParts& parts);
DateParts decodeDateTime(TDateTime value);

// The local date and time now, to the millisecond.
TDateTime nowDateTime();

// "YYYY-MM-DDTHH:MM:SS" or "YYYY-MM-DD"; nullopt when malformed.
std::optional<TDateTime> parseIsoDateTime(std::string_view text);
std::string formatIsoDateTime(TDateTime value);

// The user's short date format and decimal separator, read once from the
// locale; the core receives it as a value so tests can fix the German form.
class LocaleFormats {
public:
    LocaleFormats(std::string shortDateFormat = "dd.MM.yyyy", char decimalSeparator = ',');

    // From the C library's LC_TIME D_FMT and LC_NUMERIC decimal point, as
    // the environment chooses the locale. Without a locale of the user's
    // (C, POSIX) the short date is the German "dd.MM.yyyy": the program
    // speaks German, and the C locale's month-first order reads wrong there.
    static LocaleFormats fromSystem();
    // The short date format of the LC_TIME locale named localeName (as
    // setlocale reports it) whose D_FMT is the strftime pattern dFmt.
    static std::string shortDateFormatOf(std::string_view localeName, std::string_view dFmt);

    const std::string& shortDateFormat() const { return shortDateFormat_; }
    char decimalSeparator() const { return decimalSeparator_; }

    // The date alone, in the short date format (d, dd, M/m, MM/mm, yy, yyyy).
    std::string formatDate(TDateTime value) const;
    // Date and "hh:nn:ss"; the time is left out at midnight.
    std::string formatDateTime(TDateTime value) const;
    // A date-only text in an explicit format of the same tokens.
    static std::string formatDateWith(std::string_view format, TDateTime value);

private:
    std::string shortDateFormat_;
    char decimalSeparator_;
};

} // namespace qd
