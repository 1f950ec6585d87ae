/*
 * Pins down the byte layout of the database records, namely their total sizes, the field offsets,
 * and what happens to text that is too long when it is encoded or decoded.
 */
#include <gtest/gtest.h>

#include "core/db/format/Records.h"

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
    // Integers are stored with the low byte first.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
    // A text field is a length byte followed by a fixed area. The title has its length at 4 and
    // its 60 characters at 5 to 64, so the description's length follows at 65 and its text at 66.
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
    // Trusting 200 would read far past the 40 characters of the field, so the decoder has to limit
    // it.
    bytes[0] = static_cast<char>(200); // a length byte beyond the field
    EXPECT_EQ(decodeKeyWord(bytes).Text.size(), 40u);
}
