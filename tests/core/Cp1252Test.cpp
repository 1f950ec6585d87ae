// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/text/Cp1252.h"

using namespace qd;

// Converts between Windows-1252 and UTF-8 in both directions and checks case mapping on the
// single-byte text.
TEST(Cp1252, ConvertsBothWaysAndRefusesWhatItCannotHold)
{
    EXPECT_EQ(cp1252ToUtf8("\xe4\xf6\xfc\xdf\x80\x85"), "äöüß€…");
    EXPECT_EQ(utf8ToCp1252("äöüß€…"), std::optional<std::string>("\xe4\xf6\xfc\xdf\x80\x85"));
    EXPECT_EQ(utf8ToCp1252("Ω"), std::nullopt);
    // A lead byte without its continuation byte is malformed UTF-8.
    EXPECT_EQ(utf8ToCp1252("\xc3"), std::nullopt);
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(one)), one) << b;
    }
}

TEST(Cp1252, UpperCaseKeepsTheLength)
{
    // The code page has no capital for ß or µ, so both stay.
    EXPECT_EQ(ansiUpperCase(ansi("straße äöü šžÿœ µ")), ansi("STRAßE ÄÖÜ ŠŽŸŒ µ"));
    EXPECT_EQ(ansiLowerCase(ansi("ÄÖÜ ABC")), ansi("äöü abc"));
    EXPECT_TRUE(ansiSameText(ansi("Größe"), ansi("GRÖßE")));
}
