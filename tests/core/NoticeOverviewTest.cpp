// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/db/install/Paths.h"
#include "core/db/store/ArticleNotice.h"
#include "core/db/store/NoticeOverview.h"
#include "core/text/Cp1252.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::TempDir;

namespace {

// Checks how notes from several databases are gathered into one overview, narrowed by a filter and
// exported as text and HTML. Each test starts with two installed databases holding four notes, one
// of them for an article that does not exist. CollectNotices reads them back by database name
// through the program directory, so that has to be set first. Its entries go through FilterNotices
// and on to the exports, which also take the overview itself.
class NoticeOverviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(dir.path());
        qdtest::installDatabase(dir.path(), "Demo", qdtest::demoManifest("Demo"));
        qdtest::installDatabase(dir.path(), "Zweite", qdtest::demoManifest("Zweite"));
        TQDArticleNotice demo("Demo");
        // The leading line break and the outer spaces matter: FirstLine has to skip and trim them,
        // while the text export has to keep them.
        demo.SaveNotice(9, ansi("\r\n  Handshake prüfen  \r\nzweite Zeile"));
        demo.SaveNotice(7, "Router <neu> & alt");
        // There is no article 99, so this note gets a substitute title instead of being dropped.
        demo.SaveNotice(99, "verwaist");
        TQDArticleNotice second("Zweite");
        second.SaveNotice(15, ansi("Bytes zählen"));
    }

    static std::vector<std::string> titles(const std::vector<TNoticeEntry>& entries)
    {
        std::vector<std::string> out;
        // Entries hold Windows-1252 text; converting to UTF-8 lets them be compared with the
        // literals in this source.
        for (const TNoticeEntry& entry : entries) out.push_back(cp1252ToUtf8(entry.DBName + ":" + entry.Title));
        return out;
    }

    TempDir dir;
};

} // namespace

TEST_F(NoticeOverviewTest, OneDatabaseByTitleWithFirstLines)
{
    const TNoticeOverview overview = CollectNotices({"Demo"});
    // Sorted by title, not by ID or order of saving: "(" comes before "R" and "T".
    EXPECT_EQ(titles(overview.Entries),
              (std::vector<std::string>{"Demo:(Artikel 99 fehlt in der Datenbank)", "Demo:Router", "Demo:TCP"}));
    EXPECT_EQ(overview.Entries[2].FirstLine(), ansi("Handshake prüfen"));
    EXPECT_EQ(overview.Entries[2].ArticleID, 9);
    EXPECT_TRUE(overview.Failures.empty());
}

TEST_F(NoticeOverviewTest, AllDatabasesNameTheDamagedNotesFileAndListTheOthers)
{
    qdtest::installDatabase(dir.path(), "Kaputt", qdtest::demoManifest("Kaputt"));
    // The length 7 is needed because the bytes contain zeros, at which a plain C string would end.
    qdtest::writeFile(NoticesFile("Kaputt"), std::string("\x05\x00\x00\x00Kap", 7));
    const std::string before = qdtest::readFile(NoticesFile("Kaputt"));

    const TNoticeOverview overview = CollectNotices({"Demo", "Kaputt", "Zweite"});
    // Titles are sorted across databases, so "Bytes" from Zweite stands between two entries of
    // Demo.
    EXPECT_EQ(titles(overview.Entries), (std::vector<std::string>{"Demo:(Artikel 99 fehlt in der Datenbank)",
                                                                  "Zweite:Bytes", "Demo:Router", "Demo:TCP"}));
    ASSERT_EQ(overview.Failures.size(), 1U);
    EXPECT_EQ(overview.Failures[0].DBName, "Kaputt");
    EXPECT_EQ(cp1252ToUtf8(overview.Failures[0].Message),
              "Die Anmerkungen der Datenbank \"Kaputt\" sind beschädigt und können nicht gelesen werden.");
    // The damaged database still counts among the databases, though it adds no entry.
    EXPECT_EQ(overview.Databases.size(), 3U);
}

TEST_F(NoticeOverviewTest, FilterSearchesTheNotesTextLetterCaseAside)
{
    const TNoticeOverview overview = CollectNotices({"Demo", "Zweite"});
    const struct {
        const char* filter;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {"Demo:(Artikel 99 fehlt in der Datenbank)", "Zweite:Bytes", "Demo:Router", "Demo:TCP"}},
        {"PRÜF", {"Demo:TCP"}},
        {"zweite zeile", {"Demo:TCP"}},
        {"z", {"Zweite:Bytes", "Demo:TCP"}},
        {"Router", {"Demo:Router"}}, // the note's text, not the title: "Router" is in both
        {"TCP", {}},
    };
    // The filter is converted to Windows-1252 like the notes, otherwise "PRÜF" could not match
    // "prüfen".
    for (const auto& c : cases)
        EXPECT_EQ(titles(FilterNotices(overview.Entries, ansi(c.filter))), c.expected) << c.filter;
}

TEST_F(NoticeOverviewTest, ExportsGiveTheseBytes)
{
    const TNoticeOverview overview = CollectNotices({"Demo", "Zweite"});
    const std::vector<TNoticeEntry> listed = FilterNotices(overview.Entries, "n"); // all but "verwaist"
    const LocaleFormats german;
    // Entries are regrouped by database: "Bytes" is first in the list but last here.
    EXPECT_EQ(NoticesAsText(overview, listed, german), "Anmerkungen\n"
                                                       "\nDatenbank: Demo, Stand: 01.03.2004\n"
                                                       "\nRouter\nRouter <neu> & alt\n"
                                                       "\nTCP\n\n  Handshake prüfen  \nzweite Zeile\n"
                                                       "\nDatenbank: Zweite, Stand: 01.03.2004\n"
                                                       "\nBytes\nBytes zählen\n");
    // Zweite has no entry in this list and so gets no heading, although the overview contains it.
    EXPECT_EQ(NoticesAsHtml(overview, FilterNotices(overview.Entries, "<neu>"), german),
              "<!DOCTYPE html>\n<html lang=\"de\">\n<head><meta charset=\"utf-8\"><title>Anmerkungen</title></head>\n"
              "<body>\n<h1>Anmerkungen</h1>\n<h2>Datenbank: Demo, Stand: 01.03.2004</h2>\n"
              "<h3>Router</h3>\n<p style=\"white-space: pre-wrap\">Router &lt;neu&gt; &amp; alt</p>\n"
              "</body>\n</html>\n");
}
