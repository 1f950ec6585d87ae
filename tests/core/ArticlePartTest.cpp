// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>

#include "core/Exceptions.h"
#include "core/db/install/Paths.h"
#include "core/db/read/ArticlePart.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::TempDir;

namespace {

// Article 12 is the only loaded one: its data block (no references,
// authors or history, empty body) is the last 12 bytes of the file.
const char* kLastBlockManifest = R"({"info": {"DBName": "Rand"}, "categories": [{"category": {"name": "K", "items": [
  {"article": {"id": 12, "title": "Leer", "loaded": true, "body": ""}},
  {"article": {"id": 30, "title": "Fehlt", "loaded": false, "body_length": 500, "data_offset": 100000}}
]}}]})";

// Rewrites one article's header inside the installed file, so that a test can damage a single
// field and leave the rest valid. The stream closes on return, before a test opens the file with a
// reader. The function returns void because the ASSERT macros need that; a failed one leaves only
// this function, not the test.
void patchHeader(const std::string& file, int32_t id, const std::function<void(TArticleHeader&)>& change)
{
    TQDStream s(file, true, omWriteDenyWrite);
    std::optional<TArticleHeader> h = s.ReadArticleByID(id, false);
    ASSERT_TRUE(h);
    change(*h);
    ASSERT_TRUE(s.WriteArticleByID(id, *h, false));
}

// Both databases are installed afresh for each test, so tests may damage them freely.
class ArticlePartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(dir.path());
        qdtest::installDatabase(dir.path(), "Demo", qdtest::demoManifest());
        qdtest::installDatabase(dir.path(), "Rand", kLastBlockManifest);
    }
    TempDir dir;
};

} // namespace

TEST_F(ArticlePartTest, MissingDatabaseFileIsReported)
{
    // Caught by hand because the text is checked as well as the type; FAIL covers the case that
    // nothing is thrown.
    try {
        TQDArticlePart article("Fehlt");
        FAIL() << "no exception";
    } catch (const EQDDatabaseException& e) {
        EXPECT_STREQ(e.what(), "Die Datenbank 'Fehlt' ist nicht vorhanden. Bitte installieren Sie sie neu.");
    }
}

TEST_F(ArticlePartTest, LoadsReferencesAuthorsHistoryAndBody)
{
    TQDArticlePart article("Demo");
    article.Load(7);
    EXPECT_TRUE(article.Found);
    EXPECT_TRUE(article.IsLoaded());
    EXPECT_EQ(article.ID, 7);
    EXPECT_EQ(article.Header.Title, "Router");
    // Stored order with repeats; 42 is not in the index and keeps empty texts.
    ASSERT_EQ(article.Verweise.Count(), 3);
    // Titles and descriptions come from the index, not from the reference itself. The article may
    // refer to itself, as 7 does here.
    const std::tuple<int32_t, std::string, std::string> refs[] = {
        {9, "TCP", "Verbindungen"}, {7, "Router", "Wege finden"}, {42, "", ""}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(article.Verweise.Items(i).ID, std::get<0>(refs[i]));
        EXPECT_EQ(article.Verweise.Items(i).Title, std::get<1>(refs[i]));
        EXPECT_EQ(article.Verweise.Items(i).Description, std::get<2>(refs[i]));
    }
    ASSERT_EQ(article.Autoren.Count(), 1);
    EXPECT_EQ(article.Autoren.Items(0).Name, "Anna Muster");
    EXPECT_EQ(article.Autoren.Items(0).Homepage, "http://anna.example.org/");
    ASSERT_EQ(article.Verlauf.Count(), 1);
    EXPECT_EQ(article.Verlauf.Items(0).Kommentar, "Erstfassung");
    EXPECT_EQ(article.Verlauf.Items(0).Date, *parseIsoDateTime("2004-01-15"));
    EXPECT_EQ(article.Body, "<p>Ein Router verbindet Netze.</p>");
}

TEST_F(ArticlePartTest, EachLoadReplacesEverythingLoadedBefore)
{
    TQDArticlePart article("Demo");
    article.Load(7);
    // Article 7 filled all three lists and article 9 has none of them, so anything left over from
    // the first load would show.
    article.Load(9);
    EXPECT_EQ(article.Verweise.Count(), 0);
    EXPECT_EQ(article.Autoren.Count(), 0);
    EXPECT_EQ(article.Verlauf.Count(), 0);
    EXPECT_EQ(article.Body, ansi("<b>TCP</b> ist zuverlässig."));
    article.Load(7);
    // An empty body must still clear the old one, even though there are no bytes to read.
    article.Load(12); // BodyLength 0
    EXPECT_EQ(article.Body, "");
    EXPECT_EQ(article.Verweise.Count(), 0);
    EXPECT_EQ(article.Header.Title, "Bits");
}

TEST_F(ArticlePartTest, ListedArticleWithoutDataLoadsAsPresentWhereverItsBlockPoints)
{
    // The offsets point to the start of the data, about a megabyte further on, and before the
    // start. None may matter, since an article without data must not have its block read.
    for (const int32_t offset : {0, 1 << 20, -5}) {
        patchHeader(ArticlesFile("Demo"), 3, [&](TArticleHeader& h) { h.DataOffset = offset; });
        TQDArticlePart article("Demo");
        // Loading a full article first makes sure that the empty lists below were cleared and not
        // merely never filled.
        article.Load(7);
        ASSERT_NO_THROW(article.Load(3)) << offset;
        // Found says that the index lists the article, IsLoaded that its data is there; callers
        // need both.
        EXPECT_TRUE(article.Found);
        EXPECT_FALSE(article.IsLoaded());
        EXPECT_EQ(article.Header.Title, "UDP");
        // Counts cannot be negative, so a sum of zero means that each list is empty.
        EXPECT_EQ(article.Verweise.Count() + article.Autoren.Count() + article.Verlauf.Count(), 0);
        EXPECT_EQ(article.Body, "");
    }
}

TEST_F(ArticlePartTest, LoadedArticleMustHaveItsCountsInsideTheFile)
{
    TQDArticlePart atEnd("Rand");
    // The boundary case: three counts of 4 bytes fill the block and end exactly with the file.
    ASSERT_NO_THROW(atEnd.Load(12)); // DataStart + DataOffset + 12 == file size
    EXPECT_TRUE(atEnd.Found);
    EXPECT_EQ(atEnd.Body, "");
    ASSERT_NO_THROW(atEnd.Load(30)); // listed, never downloaded: its block lies past the end
    EXPECT_FALSE(atEnd.IsLoaded());

    // One byte further on, the last count runs past the end by a single byte, the smallest damage
    // that has to be noticed.
    patchHeader(ArticlesFile("Rand"), 12, [](TArticleHeader& h) { ++h.DataOffset; });
    TQDArticlePart article("Rand");
    try {
        article.Load(12);
        FAIL() << "no exception";
    } catch (const EQDArticleDamaged& e) {
        // The message can name the title because the header was still readable; only the data
        // block failed.
        EXPECT_EQ(e.what(), articleDamagedMessage("Rand", "Leer", 12));
    }
    // A failed load must not leave the article marked as found, although its index entry exists.
    EXPECT_FALSE(article.Found);
    ASSERT_NO_THROW(article.Load(30)); // the reader stays usable
}

TEST_F(ArticlePartTest, UnknownIdIsTheDamagedDatabaseMessage)
{
    TQDArticlePart article("Demo");
    try {
        // Unlike the cases above, this ID has no index entry at all, so there is no title to
        // report.
        article.Load(99);
        FAIL() << "no exception";
    } catch (const EQDArticleException& e) {
        EXPECT_EQ(std::string(e.what()),
                  ansi("Der Artikel mit der ID 99 konnte nicht gefunden werden. Wahrscheinlich ist die Datenbank "
                       "beschädigt.\r\n\r\nVersuchen Sie die Datenbank neu zu installieren. Sollte der Fehler danach "
                       "immer noch bestehen, wenden Sie sich an den Herausgeber der Datenbank."));
    }
    EXPECT_FALSE(article.Found);
}

TEST_F(ArticlePartTest, CountsRunningPastTheEndAreDamage)
{
    // Huge body lengths and reference counts must fail cleanly, not allocate.
    const std::function<void(TArticleHeader&)> patches[] = {
        [](TArticleHeader& h) { h.BodyLength = 0x7FFFFFFF; },
        [](TArticleHeader& h) { h.BodyLength += 1; },
    };
    for (const auto& patch : patches) {
        // Installed again for each patch, or the second would add 1 to the length that the first
        // has already spoiled.
        qdtest::installDatabase(dir.path(), "Demo", qdtest::demoManifest());
        patchHeader(ArticlesFile("Demo"), 15, patch);
        TQDArticlePart article("Demo");
        EXPECT_THROW(article.Load(15), EQDArticleDamaged);
        // The same reader must still load an intact article after the failure.
        ASSERT_NO_THROW(article.Load(9));
        EXPECT_EQ(article.Header.Title, "TCP");
    }
    // A reference count far beyond the file: the block of article 12 is
    // rewritten to claim 2^30 references.
    qdtest::installDatabase(dir.path(), "Rand", kLastBlockManifest);
    std::string bytes = qdtest::readFile(ArticlesFile("Rand"));
    // The reference count is the first of the three in the last 12 bytes. Stored low byte first,
    // these bytes are 0x40000000, or 2^30. The length 4 is given because the literal starts with
    // zero bytes and would otherwise be empty.
    bytes.replace(bytes.size() - 12, 4, std::string("\x00\x00\x00\x40", 4));
    qdtest::writeFile(ArticlesFile("Rand"), bytes);
    TQDArticlePart article("Rand");
    EXPECT_THROW(article.Load(12), EQDArticleDamaged);
}
