// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <clocale>

#include "core/ScopeExit.h"
#include "core/text/DateTime.h"
#include "support/TestSupport.h"

using namespace qd;

// Checks dates held as day numbers, with the time of day as the fraction, and the choice of a
// short date pattern from the locale. The first test converts between parts, numbers and text; the
// other two test the pattern choice first as a plain function, then through the environment.
TEST(DateTime, EncodesDaysSince1899AndFormatsShortDates)
{
    struct Case {
        DateParts parts;
        double value;
        const char* date;
        const char* dateTime;
    };
    // 1 February 2004 at noon is 37987 + 31 + 0.5 = 38018.5. Before day 0 the fraction still
    // counts forward in the day: 29.12.1899 06:00 is day -1 with 0.25, written -1.25. Midnight is
    // formatted without a time.
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0.0, "30.12.1899", "30.12.1899"},
        {{2004, 1, 1, 0, 0, 0}, 37987.0, "01.01.2004", "01.01.2004"},
        {{2004, 2, 1, 12, 0, 0}, 38018.5, "01.02.2004", "01.02.2004 12:00:00"},
        {{1899, 12, 29, 6, 0, 0}, -1.25, "29.12.1899", "29.12.1899 06:00:00"},
    };
    const LocaleFormats german("dd.MM.yyyy", ',');
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(encodeDateTime(c.parts), c.value) << c.date;
        EXPECT_EQ(german.formatDate(c.value), c.date);
        EXPECT_EQ(german.formatDateTime(c.value), c.dateTime);
    }
    EXPECT_EQ(LocaleFormats::formatDateWith("d.M.yy", 37987.0), "1.1.04");
    EXPECT_EQ(parseIsoDateTime("2004-02-01T12:00:00"), std::optional<double>(38018.5));
    EXPECT_EQ(parseIsoDateTime("2004-13-01"), std::nullopt);
    EXPECT_EQ(formatIsoDateTime(38018.5), "2004-02-01T12:00:00");
}

TEST(DateTime, ALocaleTheUserChoseKeepsItsOrderAndTheCLocaleReadsGerman)
{
    struct Case {
        const char* locale;
        const char* dFmt;
        const char* format;
    };
    // Locale name and pattern are passed in, so none of these locales has to be installed.
    const Case cases[] = {
        {"C", "%m/%d/%y", "dd.MM.yyyy"},           {"POSIX", "%m/%d/%y", "dd.MM.yyyy"},
        {"C.UTF-8", "%m/%d/%y", "dd.MM.yyyy"},     {"C.utf8", "%m/%d/%y", "dd.MM.yyyy"},
        {"en_US.UTF-8", "%m/%d/%Y", "MM/dd/yyyy"}, {"en_GB.UTF-8", "%d/%m/%y", "dd/MM/yy"},
        {"de_DE.UTF-8", "%d.%m.%Y", "dd.MM.yyyy"}, {"sv_SE.UTF-8", "%Y-%m-%d", "yyyy-MM-dd"},
        {"xx_XX", "%e.%m.%Y", "d.MM.yyyy"},        {"xx_XX", "", "dd.MM.yyyy"}, // a locale without a date pattern
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocaleFormats::shortDateFormatOf(c.locale, c.dFmt), c.format) << c.locale << " " << c.dFmt;
}

TEST(DateTime, UnderTheCLocaleTheSystemFormatIsTheGermanShortDate)
{
    // The C library's locale is process-wide and would otherwise carry over into later tests.
    const ScopeExit resetLocale([] { std::setlocale(LC_TIME, "C"); });
    // "xx_XX.UTF-8" names a locale no system has: the C library stays in C.
    for (const char* locale : {"C", "POSIX", "C.UTF-8", "xx_XX.UTF-8"}) {
        // LC_ALL takes precedence over LC_TIME and LANG, so overriding it alone is enough.
        const qdtest::EnvironmentOverride lcAll("LC_ALL", locale);
        const LocaleFormats formats = LocaleFormats::fromSystem();
        EXPECT_EQ(formats.shortDateFormat(), "dd.MM.yyyy") << locale;
        EXPECT_EQ(formats.formatDate(46357.0), "01.12.2026") << locale;
    }
}
