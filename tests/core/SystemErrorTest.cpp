// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>

#include "core/SystemError.h"

using qd::localeTextToCp1252;

TEST(SystemError, LibraryTextsAreDecodedFromTheLocalesEncoding)
{
    struct Case {
        const char* codeset;
        std::string text;
        std::string expected;
    };
    // Some literals are split after \x9F because the hex escape would swallow the following e. The
    // euro sign's three UTF-8 bytes become the single byte 0x80. Where decoding fails, each byte
    // beyond ASCII turns into one question mark, so \xC3\xA4 gives two.
    const Case cases[] = {
        {"UTF-8", "Das Ger\xC3\xA4t oder die Ressource ist belegt", "Das Ger\xE4t oder die Ressource ist belegt"},
        {"UTF-8",
         "Stra\xC3\x9F"
         "e \xE2\x82\xAC",
         "Stra\xDF"
         "e \x80"},
        {"ISO-8859-1", "Das Ger\xE4t", "Das Ger\xE4t"},
        {"ANSI_X3.4-1968", "Connection refused", "Connection refused"},
        // Not valid in the encoding, or an encoding nobody knows: the ASCII stays.
        {"UTF-8", "Ger\xE4t kaputt", "Ger?t kaputt"},
        {"KEIN-ZEICHENSATZ", "Ger\xC3\xA4t", "Ger??t"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localeTextToCp1252(c.text, c.codeset), c.expected) << c.codeset << " " << c.text;
    // No Windows-1252 byte: transliterated (as the locale knows how), never cut.
    const std::string omega = localeTextToCp1252("\xCE\xA9 Ende", "UTF-8");
    // One byte for the omega plus the five of " Ende". Which byte it is depends on the locale, so
    // only the rest is compared.
    EXPECT_EQ(omega.size(), 6u) << omega;
    EXPECT_EQ(omega.substr(1), " Ende");
}

TEST(SystemError, CommonCodesHaveGermanTexts)
{
    EXPECT_EQ(qd::systemErrorText(EBUSY), "Die Datei wird gerade verwendet.");
    EXPECT_EQ(qd::systemErrorText(ENOSPC), "Auf dem Datentr\xE4ger ist nicht genug Platz.");
    // The wording for this code is left open; there only has to be one.
    EXPECT_FALSE(qd::systemErrorText(ECONNREFUSED).empty());
}
