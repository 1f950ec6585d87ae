#include <gtest/gtest.h>

#include "core/db/Records.h"
#include "core/text/Cp1252.h"
#include "core/text/DateTime.h"

using namespace qd;

TEST(Records, EncodedSizesMatchTheFileFormat)
{
    EXPECT_EQ(encode(TFileHead{}).size(), 49u);
    EXPECT_EQ(encode(TDatenbankInfo{}).size(), 487u);
    EXPECT_EQ(encode(TStatistik{}).size(), 16u);
    EXPECT_EQ(encode(TKategorie{}).size(), 77u);
    EXPECT_EQ(encode(TArticleHeader{}).size(), 196u);
    EXPECT_EQ(encode(TKeyWord{}).size(), 41u);
    EXPECT_EQ(encode(TAutorInfo{}).size(), 183u);
    EXPECT_EQ(encode(TVerlaufInfo{}).size(), 109u);
}

TEST(Records, ArticleHeaderFieldsSitAtTheirOffsets)
{
    TArticleHeader h;
    h.ID = 0x01020304;
    h.Title = std::string(70, 'T'); // cut to 60
    h.Description = "D";
    h.Date = 38000.5;
    h.DataOffset = 7;
    h.BodyLength = -1;
    h.KeyWordCount = 3;
    h.Loaded = 1;
    h.Reserved = 0x5A;
    const std::string bytes = encode(h);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 60);
    EXPECT_EQ(static_cast<unsigned char>(bytes[65]), 1);
    EXPECT_EQ(bytes[66], 'D');
    EXPECT_EQ(bytes.substr(182, 4), std::string("\x07\x00\x00\x00", 4));
    EXPECT_EQ(bytes.substr(186, 4), std::string("\xff\xff\xff\xff", 4));
    EXPECT_EQ(static_cast<unsigned char>(bytes[194]), 1);
    EXPECT_EQ(static_cast<unsigned char>(bytes[195]), 0x5A);

    const TArticleHeader back = decodeArticleHeader(bytes);
    EXPECT_EQ(back.Title, std::string(60, 'T'));
    EXPECT_DOUBLE_EQ(back.Date, 38000.5);
    EXPECT_EQ(back.BodyLength, -1);
    EXPECT_EQ(back.Reserved, 0x5A);
}

TEST(Records, ReadersTakeAtMostTheFieldLength)
{
    std::string bytes = encode(TKeyWord{"Netz"});
    bytes[0] = static_cast<char>(200); // a length byte beyond the field
    EXPECT_EQ(decodeKeyWord(bytes).Text.size(), 40u);
}

TEST(Cp1252, ConvertsBothWaysAndRefusesWhatItCannotHold)
{
    EXPECT_EQ(cp1252ToUtf8("\xe4\xf6\xfc\xdf\x80\x85"), "äöüß€…");
    EXPECT_EQ(utf8ToCp1252("äöüß€…"), std::optional<std::string>("\xe4\xf6\xfc\xdf\x80\x85"));
    EXPECT_EQ(utf8ToCp1252("Ω"), std::nullopt);
    EXPECT_EQ(utf8ToCp1252("\xc3"), std::nullopt);
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(one)), one) << b;
    }
}

TEST(Cp1252, UpperCaseKeepsTheLength)
{
    EXPECT_EQ(ansiUpperCase(ansi("straße äöü šžÿœ µ")), ansi("STRAßE ÄÖÜ ŠŽŸŒ µ"));
    EXPECT_EQ(ansiLowerCase(ansi("ÄÖÜ ABC")), ansi("äöü abc"));
    EXPECT_TRUE(ansiSameText(ansi("Größe"), ansi("GRÖßE")));
}

TEST(DateTime, EncodesDaysSince1899AndFormatsShortDates)
{
    struct Case {
        DateParts parts;
        double value;
        const char* date;
        const char* dateTime;
    };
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
