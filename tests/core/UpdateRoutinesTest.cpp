// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "core/text/Cp1252.h"
#include "core/update/FormPost.h"
#include "core/update/QDUpdate.h"
#include "core/update/Routines.h"
#include "core/update/UpdateLog.h"
#include "support/TestSupport.h"

using namespace qd;

// Dates count days from 30.12.1899, and day 25569 is 1.1.1970, so 35065.0 gives (35065 - 25569) *
// 86400 = 820454400. Day 0 is -2209161600 seconds, too low for 32 bits, and wraps to 2085805696.
TEST(UpdateRoutines, DateToUnixSecondsRoundsToTheSecondAndWrapsToThirtyTwoBits)
{
    EXPECT_EQ(DateToUnixSeconds(35065.0), 820454400);
    EXPECT_EQ(DateToUnixSeconds(25569.0), 0);
    EXPECT_EQ(DateToUnixSeconds(encodeDateTime({2004, 1, 1, 0, 0, 0})), 1072915200);
    // To the nearest second, on both sides of the epoch.
    EXPECT_EQ(DateToUnixSeconds(25569.0 + 0.4 / 86400), 0);
    EXPECT_EQ(DateToUnixSeconds(25569.0 + 0.6 / 86400), 1);
    // Rounding goes to the nearest second, not towards zero; cutting off the fraction would give 0
    // here.
    EXPECT_EQ(DateToUnixSeconds(25569.0 - 0.6 / 86400), -1);
    EXPECT_EQ(DateToUnixSeconds(35065.5), 820497600);
    // The empty date (30.12.1899) lies before 1901: it wraps like a 32-bit integer.
    EXPECT_EQ(DateToUnixSeconds(0.0), static_cast<int32_t>(static_cast<uint32_t>(int64_t{-2209161600})));
    // Far too large for a 64-bit count of seconds, so it throws instead of wrapping.
    EXPECT_THROW(DateToUnixSeconds(1e300), Exception);
    EXPECT_DOUBLE_EQ(UnixSecondsToDate(820454400), 35065.0);
    EXPECT_DOUBLE_EQ(UnixSecondsToDate(43200), 25569.5);
}

TEST(UpdateRoutines, FileMD5HexIsLowercaseAndEmptyForMissingFiles)
{
    qdtest::TempDir dir;
    qdtest::writeFile(dir.file("abc"), "abc");
    qdtest::writeFile(dir.file("empty"), "");
    EXPECT_EQ(FileMD5Hex(dir.file("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(FileMD5Hex(dir.file("empty")), "d41d8cd98f00b204e9800998ecf8427e");
    // A missing file gives the MD5 of no bytes, the same as an empty file, so the hash alone can't
    // tell a caller which of the two it was.
    EXPECT_EQ(FileMD5Hex(dir.file("missing")), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string big(3 << 20, 'q'); // more than one read buffer
    qdtest::writeFile(dir.file("big"), big);
    EXPECT_EQ(FileMD5Hex(dir.file("big")), MD5Hex(big));
}

TEST(UpdateRoutines, SplitLinesBreaksAtCrLfAndCrLfOnceEach)
{
    using Lines = std::vector<std::string>;
    // A carriage return followed by a line feed is one break, but the reverse order is two, so
    // "a\n\rb" has an empty line in the middle. A break at the end closes the last line without
    // opening another: "\n" is one empty line. A NUL ends the text, so only a and b remain of the
    // seven characters in that case.
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"1\r\n2\r\n\r\n", {"1", "2", ""}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {std::string("a\nb\0c\nd", 7), {"a", "b"}},
        {"\n", {""}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(SplitLines(text), lines) << text;
}

// Takes SplitLines as the measure: the two must agree on breaks, on a last line without a break
// and on NUL.
TEST(UpdateRoutines, LineReaderGivesTheLinesOfSplitLines)
{
    // The fixed seed repeats the same texts on each run. With so few pieces, neighbouring breaks,
    // breaks at the end and NULs come up often in texts of at most 11 characters.
    std::mt19937 rng(7);
    const char pieces[] = {'a', 'b', '\r', '\n', '\0', ' '};
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (size_t n = rng() % 12; n > 0; --n) text += pieces[rng() % sizeof pieces];
        const std::vector<std::string> expected = SplitLines(text);
        TLineReader reader(text);
        ASSERT_EQ(reader.Count(), expected.size()) << testing::PrintToString(text);
        std::vector<std::string> lines;
        while (!reader.AtEnd()) lines.emplace_back(reader.Next());
        ASSERT_EQ(lines, expected) << testing::PrintToString(text);
        // Past the end, Next gives an empty text that looks just like an empty line, so loops must
        // ask AtEnd.
        EXPECT_EQ(reader.Next(), "");
    }
}

TEST(UpdateRoutines, ParseIntegerAcceptsOnlyDecimal32BitNumbers)
{
    EXPECT_EQ(ParseInteger("820454400"), 820454400);
    EXPECT_EQ(ParseInteger("-5"), -5);
    EXPECT_EQ(ParseInteger("+7"), 7);
    // The whole text has to be the number: blanks, a second sign, a sign alone and trailing
    // characters are refused. 2147483648 is one more than a signed 32-bit integer holds and is
    // refused, not wrapped.
    for (const char* bad : {"", " 1", "1 ", "0x10", "12a", "+-1", "+", "-", "2147483648", "1.5"})
        EXPECT_FALSE(ParseInteger(bad).has_value()) << bad;
}

TEST(FormPost, FeedbackFieldsGiveTheExampleBody)
{
    // The ampersand in the feedback has to go out as %26, since a plain one would start a new
    // field. The date is sent as Unix seconds, and an ampersand follows the last field too.
    const auto fields = FeedbackFormFields("17", "a&b", encodeDateTime({2004, 1, 1, 0, 0, 0}));
    EXPECT_EQ(FormBody(fields), "kat=feedback&id=17&feedback=a%26b&date=1072915200&");
    EXPECT_EQ(FormBody({"kat=feedback", "id=17"}), "kat=feedback&id=17&");
}

TEST(FormPost, EncodingKeepsUnreservedBytesAndEscapesTheRest)
{
    EXPECT_EQ(EncodeFormValue(" "), "+");
    EXPECT_EQ(EncodeFormValue("aZ09*-._"), "aZ09*-._");
    EXPECT_EQ(EncodeFormValue("a=b%c&d"), "a%3Db%25c%26d");
    EXPECT_EQ(EncodeFormValue("Zeile\r\nzwei"), "Zeile%0D%0Azwei");
    // One escape for each character beyond ASCII; UTF-8 input would give %C3%BC for the ü.
    EXPECT_EQ(EncodeFormValue(ansi("Grüße~")), "Gr%FC%DFe%7E"); // Windows-1252 bytes
    const std::string all = [] {
        std::string s;
        for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
        return s;
    }();
    // Each of the 256 byte values, NUL and the percent sign included, has to survive the round
    // trip.
    EXPECT_EQ(DecodeFormValue(EncodeFormValue(all)), all);
    // A percent sign without two hex digits after it stays as it is, while the plus still becomes
    // a blank.
    EXPECT_EQ(DecodeFormValue("100%+sicher%2"), "100% sicher%2");
}

TEST(FormPost, NullClientSendsNothing)
{
    std::string response = "alt";
    bool shown = false;
    // The old response is cleared even without a client, so stale text can't pass for an answer.
    PostForm(nullptr, "http://127.0.0.1:1/", {"kat=feedback"}, response, [&](const std::string&) { shown = true; });
    EXPECT_EQ(response, "");
    EXPECT_FALSE(shown);
}

TEST(DataRegionLayout, RoomEndsAtTheNextOffsetAndNeverAtAnotherBlock)
{
    // A new file: every record asking for room claims its own offset too.
    const TDataRegionLayout fresh({300, 0, 100, 100, 500}, {true, true, true, true, false}, true);
    EXPECT_EQ(fresh.RoomAt(0), 100);
    EXPECT_EQ(fresh.RoomAt(100), 0); // two blocks claim it: either would overwrite the other
    EXPECT_EQ(fresh.RoomAt(150), 150);
    EXPECT_EQ(fresh.RoomAt(300), 200); // up to an offset nobody holds yet
    // No offset lies behind 500, so the room has no limit, which is kept apart from a room of 0.
    EXPECT_EQ(fresh.RoomAt(500), std::nullopt);
    EXPECT_EQ(fresh.RoomAt(-1), 0);
    EXPECT_TRUE(fresh.Fits(0, 60)); // a gap behind a block is legal
    EXPECT_FALSE(fresh.Fits(0, 101));

    // Missing articles of an installed file: an offset a loaded one holds has no room.
    const TDataRegionLayout installed({0, 0, 200, 250, 400}, {true, false, false, false, false}, false);
    // The flag now marks a loaded article, and room is asked for a different, missing one, so a
    // single holder leaves none. In the new file above, a single holder was the asking record
    // itself.
    EXPECT_EQ(installed.RoomAt(0), 0);
    EXPECT_EQ(installed.RoomAt(200), 50);
    TDataRegionLayout batch = installed;
    batch.Take(200, 50);
    EXPECT_EQ(batch.RoomAt(200), 0); // the second fetch for the same offset finds it taken
    EXPECT_EQ(batch.RoomAt(250), 150);
}

namespace {

// The rows hold Windows-1252 text; as UTF-8 they can be compared with the literals in this test.
std::vector<std::string> texts(const std::vector<TUpdateLogRow>& rows)
{
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(cp1252ToUtf8(row.Text));
    return out;
}

} // namespace

TEST(UpdateLog, RowsOfEachNoticeFollowTheLogTable)
{
    const LocaleFormats german;
    const TDateTime now = encodeDateTime({2004, 3, 1, 14, 5, 9});
    HttpSettings noProxy;
    HttpSettings proxy;
    proxy.UseProxy = true;
    proxy.ProxyServer = "proxy.example.org";
    proxy.ProxyPort = 3128;
    // One notice with its arguments and the complete rows it must give. Colour and error log flag
    // apply to each of those rows.
    struct Case {
        TUpdateMessage notice;
        UpdateArgs args;
        std::vector<std::string> rows;
        TLogColour colour;
        bool errorLog;
    };
    const Case cases[] = {
        {umHeaderLoaded, {int64_t{1234}}, {"[Demo] Neuen Header geladen (1234 Bytes)"}, lcNormal, false},
        {umArticleLoaded, {std::string("Router")}, {"[Demo] Artikel geladen: Router"}, lcNormal, false},
        {umTransmissionError,
         {std::string("500")},
         {"[Demo] Es ist ein Übertragungsfehler (HTTP-Fehler) aufgetreten:", "[Demo] 500",
          "[Demo] Aktualisierung konnte nicht erfolgreich abgeschlossen werden"},
         lcError,
         true},
        {umIncompatibleVersion,
         {std::string("Demo"), int64_t{100}, int64_t{101}},
         {"[Demo] Die Datenbank 'Demo' (Version: 100) ist inkompatibel zum Anzeige-Programm (Version: 101)."},
         lcError,
         true},
        {umWrongDatabase,
         {std::string("Andere")},
         {"[Demo] Die Header-Datei ist für eine andere Datenbank (Andere) bestimmt."},
         lcError,
         true},
        {umError,
         {std::string("kaputt")},
         {"[Demo] Ein undefinierter Fehler ist aufgetreten:", "[Demo] kaputt"},
         lcError,
         true},
        {umUpdateStarted,
         {},
         {"-----", "[Demo] Beginn der Aktualisierung: 01.03.2004 14:05:09", "-----"},
         lcNormal,
         false},
        {umUpdateFinished,
         {int64_t{3}},
         {"-----", "[Demo] 3 neue Artikel hinzugefügt oder aktualisiert.",
          "[Demo] Ende der Aktualisierung: 01.03.2004 14:05:09", "-----"},
         lcNormal,
         false},
        {umHashInvalid,
         {std::string("ab12")},
         {"[Demo] Fehlerhafte Aktualisierung. Der Hash-Wert der neuen Header-Datei ist ungültig: ab12"},
         lcError,
         true},
        {umHashValid, {std::string("ab12")}, {"[Demo] Hash-Wert korrekt: ab12"}, lcNormal, false},
        {umNoUpdates, {std::string("Demo")}, {"[Demo] Keine Aktualisierungen gefunden"}, lcNormal, false},
        {umAlreadyInstalled, {std::string("Demo")}, {}, lcNormal, false},
        {umURLMissing, {}, {"[Demo] Die Internet-Adresse konnte nicht gefunden werden"}, lcWarning, true},
        {umDecompressionFailed,
         {std::string("incorrect header check")},
         {"[Demo] Header-Datei konnte nicht dekomprimiert werden:", "[Demo] incorrect header check"},
         lcError,
         true},
        {umInconsistentData,
         {std::string("Demo")},
         {"[Demo] Es wurden inkonsistente Daten zurückgeliefert. Informieren Sie dazu bitte den Herausgeber der "
          "Datenbank."},
         lcError,
         true},
    };
    for (const Case& c : cases) {
        const auto rows = UpdateMessageRows(c.notice, c.args, "Demo", now, german, noProxy);
        EXPECT_EQ(texts(rows), c.rows) << "notice " << c.notice;
        // umAlreadyInstalled gives no rows, so for it only the comparison above checks anything.
        for (const auto& row : rows) {
            EXPECT_EQ(row.Colour, c.colour) << "notice " << c.notice;
            EXPECT_EQ(row.ErrorLog, c.errorLog) << "notice " << c.notice;
        }
    }
    // These rows carry no "[Demo]" prefix, and server and port appear only when the proxy is in
    // use.
    EXPECT_EQ(texts(UpdateMessageRows(umProxyInfo, {}, "Demo", now, german, noProxy)),
              std::vector<std::string>{"Verwende Proxy: Nein"});
    EXPECT_EQ(texts(UpdateMessageRows(umProxyInfo, {}, "Demo", now, german, proxy)),
              (std::vector<std::string>{"Verwende Proxy: Ja", "Proxy-Server: proxy.example.org", "Proxy-Port: 3128"}));
    // Midnight leaves the time out.
    EXPECT_EQ(texts(UpdateMessageRows(umUpdateStarted, {}, "Demo", 38047.0, german, noProxy))[1],
              "[Demo] Beginn der Aktualisierung: 01.03.2004");
}
