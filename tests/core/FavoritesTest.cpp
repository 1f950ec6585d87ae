// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "core/db/format/QDStream.h"
#include "core/db/install/Paths.h"
#include "core/db/store/Favorites.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::int32;
using qdtest::TempDir;

namespace {

// Tests the favourites store against files built byte by byte: tag length, tag, count and ids,
// with each number taking four bytes. A test writes such a file, opens a TQDFavorites on it and
// compares the list it offers with the bytes that Add or Rewrite leaves behind. The two may
// differ, since ids without an article stay in the file but are not offered. A count given
// explicitly overrides the real number of ids, which produces the inconsistent files.
std::string favoritesFile(const std::vector<int32_t>& ids, const std::string& tag = "Demo",
                          std::optional<int32_t> count = std::nullopt)
{
    std::string bytes =
        int32(static_cast<int32_t>(tag.size())) + tag + int32(count.value_or(static_cast<int32_t>(ids.size())));
    for (int32_t id : ids) bytes += int32(id);
    return bytes;
}

using Items = std::vector<std::string>;

// The demo database is installed first because the store offers stored ids only if their articles
// exist in it.
class FavoritesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(dir.path());
        // Articles 3, 7, 9, 12 and 15 exist in the demo database.
        qdtest::installDatabase(dir.path(), "Demo", qdtest::demoManifest());
    }
    std::string stored() const { return qdtest::readFile(FavoritesFile("Demo")); }
    void store(const std::string& bytes) const { qdtest::writeFile(FavoritesFile("Demo"), bytes); }
    // The copies kept beside the favourites file.
    std::vector<std::string> keptCopies() const
    {
        std::vector<std::string> names;
        // Finding the prefix at position 0 is a starts-with test. Its trailing dot leaves out the
        // favourites file itself, while a leftover ".part" file would be counted and break the
        // size checks.
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("Demo")))
            if (entry.path().filename().string().rfind("Favorites.db.", 0) == 0) names.push_back(entry.path());
        return names;
    }

    TempDir dir;
};

} // namespace

TEST_F(FavoritesTest, AddsGiveTheWorkedExampleBytes)
{
    {
        TQDFavorites favorites("Demo");
        // No file exists yet: the store is not valid and offers nothing, but it can be added to.
        EXPECT_FALSE(favorites.Valid());
        EXPECT_TRUE(favorites.Items().empty());
        favorites.Add(7);
        // Four bytes of tag, plus four each for the tag length, the count and the first id: 16.
        EXPECT_EQ(stored().size(), 4u + 12u); // L + 12
        EXPECT_TRUE(favorites.Valid());
        favorites.Add(12);
        favorites.Add(7); // already a favourite: nothing changes
        EXPECT_EQ(favorites.Items(), (Items{"7", "12"}));
    }
    // The explicit length is needed because the data contains zero bytes, at the first of which a
    // plain C string would end.
    EXPECT_EQ(stored(), std::string("\x04\x00\x00\x00"
                                    "Demo"
                                    "\x02\x00\x00\x00"
                                    "\x07\x00\x00\x00"
                                    "\x0C\x00\x00\x00",
                                    20));
    const TQDFavorites reopened("Demo");
    EXPECT_TRUE(reopened.Valid());
    EXPECT_EQ(reopened.Items(), (Items{"7", "12"}));
    EXPECT_TRUE(reopened.IsFavorite(12));
    EXPECT_FALSE(reopened.IsFavorite(9));
}

TEST_F(FavoritesTest, IdsOfVanishedArticlesStayInTheFileButAreNotOffered)
{
    store(favoritesFile({7, 99, 12}));
    TQDFavorites favorites("Demo");
    EXPECT_EQ(favorites.Items(), (Items{"7", "12"}));
    favorites.Add(99); // not offered, so it is appended again
    favorites.Add(15);
    // The check for duplicates looks at the offered list, not at the file, so 99 is now stored
    // twice.
    EXPECT_EQ(stored(), favoritesFile({7, 99, 12, 99, 15}));
    EXPECT_EQ(favorites.Items(), (Items{"7", "12", "99", "15"}));
}

TEST_F(FavoritesTest, StoredCountSmallerThanTheIdsIsRepairedByTheNextAdd)
{
    store(favoritesFile({7, 12}, "Demo", 1));
    TQDFavorites favorites("Demo");
    // The stored count limits the reading: with 1, only the 7 is offered. The 12 is not lost, as
    // the next Add appends behind it and writes the count 3.
    EXPECT_EQ(favorites.Items(), (Items{"7"}));
    favorites.Add(15);
    EXPECT_EQ(stored(), favoritesFile({7, 12, 15}));
}

TEST_F(FavoritesTest, InvalidFilesOfferWhatIsReadableAndAreKeptBeforeTheNextAddReplacesThem)
{
    struct Case {
        const char* what;
        std::string bytes;
        Items offered;            // what the store shows
        std::vector<int32_t> ids; // the file after Add(9)
        // False for the two files that hold no id and no damaged remains, where a copy would
        // preserve nothing.
        bool kept = true;         // a copy of the old file lies beside it then
    };
    // In the last case the whole file has 24 bytes; 22 leave the ids 20 and 12 and half of the
    // third. No article 20 exists, so only 12 is offered, and Add(9) overwrites the torn id: 20,
    // 12, 9. The tag comparison is case-sensitive: under "demo" the 7 is neither offered nor
    // carried over.
    const Case cases[] = {
        {"empty file", "", {}, {9}, false},
        {"tag and count 0 without an id", favoritesFile({}), {}, {9}, false},
        {"cut inside the tag",
         std::string("\x04\x00\x00\x00"
                     "De",
                     6),
         {},
         {9}},
        {"absurd tag length", int32(0x7FFFFFF0) + "Demo", {}, {9}},
        {"negative tag length", int32(-1) + favoritesFile({7}), {}, {9}},
        {"tag of another database", favoritesFile({7}, "demo"), {}, {9}},
        {"cut inside the count", favoritesFile({}).substr(0, 10), {}, {9}},
        {"size not a multiple of four", favoritesFile({7}) + "xy", {"7"}, {7, 9}},
        // The id of a vanished article stays in the file, as in a whole one.
        {"cut inside the third id", favoritesFile({20, 12, 7}).substr(0, 22), {"12"}, {20, 12, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copies from the case before would spoil the count of copies below.
        for (const std::string& copy : keptCopies()) std::filesystem::remove(copy);
        store(c.bytes);
        TQDFavorites favorites("Demo");
        EXPECT_FALSE(favorites.Valid());
        EXPECT_EQ(favorites.Items(), c.offered);
        favorites.Add(9);
        EXPECT_EQ(stored(), favoritesFile(c.ids));
        Items afterAdd = c.offered;
        afterAdd.push_back("9");
        EXPECT_EQ(favorites.Items(), afterAdd);
        const std::vector<std::string> copies = keptCopies();
        ASSERT_EQ(copies.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(favorites.KeptDamagedMessage().empty(), !c.kept);
        // Also keeps the lines below from indexing an empty list.
        if (!c.kept) continue;
        EXPECT_EQ(qdtest::readFile(copies[0]), c.bytes);
        EXPECT_NE(favorites.KeptDamagedMessage().find(copies[0]), std::string::npos);
        favorites.Add(12); // once: the file is whole now
        EXPECT_TRUE(favorites.KeptDamagedMessage().empty());
    }
}

TEST_F(FavoritesTest, RewriteOfADamagedFileKeepsItFirst)
{
    const std::string damaged = favoritesFile({7}, "demo");
    store(damaged);
    TQDFavorites favorites("Demo");
    // Rewrite would discard the old contents for good, so it has to make the copy just as Add
    // does.
    favorites.Rewrite({12});
    EXPECT_EQ(stored(), favoritesFile({12}));
    EXPECT_FALSE(favorites.KeptDamagedMessage().empty());
    const std::vector<std::string> copies = keptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(qdtest::readFile(copies[0]), damaged);
}

TEST_F(FavoritesTest, CountBeyondTheStoredIdsKeepsTheIdsAndTheNextAddRepairsIt)
{
    // Listing and adding must not be blocked for good by a count the ids do
    // not reach (a write cut short): the stored ids are offered, and the next
    // Add writes the count the size gives.
    for (const int32_t count : {3, 0x7FFFFFFF}) {
        SCOPED_TRACE(count);
        // 3 is one more than the ids present; 0x7FFFFFFF is the largest int32_t, and at four bytes
        // per id its size would not fit into 32 bits.
        store(favoritesFile({7, 12}, "Demo", count));
        TQDFavorites favorites("Demo");
        // A wrong count alone does not make the file invalid.
        EXPECT_TRUE(favorites.Valid());
        EXPECT_EQ(favorites.Items(), (Items{"7", "12"}));
        favorites.Add(15);
        EXPECT_EQ(stored(), favoritesFile({7, 12, 15}));
        EXPECT_EQ(TQDFavorites("Demo").Items(), (Items{"7", "12", "15"}));
    }
}

TEST_F(FavoritesTest, MissingDatabaseFileOffersNoFavourites)
{
    // Without the database no id can be matched to an article, so nothing is offered although the
    // favourites file itself is valid.
    std::filesystem::remove(ArticlesFile("Demo"));
    store(favoritesFile({7, 12}));
    TQDFavorites favorites("Demo");
    EXPECT_TRUE(favorites.Valid());
    EXPECT_TRUE(favorites.Items().empty());
}

TEST_F(FavoritesTest, NegativeCountReadsNoIdsAndAddRepairsIt)
{
    store(favoritesFile({7}, "Demo", -5));
    TQDFavorites favorites("Demo");
    EXPECT_TRUE(favorites.Valid());
    EXPECT_TRUE(favorites.Items().empty());
    favorites.Add(12);
    // The new count follows from the ids stored, not from -5: the 7 that was not offered stays,
    // and 12 makes two.
    EXPECT_EQ(stored(), favoritesFile({7, 12}));
}

TEST_F(FavoritesTest, RewriteStoresExactlyTheListEachIdOnce)
{
    store(favoritesFile({7, 99, 12}));
    TQDFavorites favorites("Demo");
    // A repeated id keeps its first position, so the second 12 is dropped and the order is 12, 7,
    // 15.
    favorites.Rewrite({12, 7, 12, 15});
    EXPECT_EQ(favorites.Items(), (Items{"12", "7", "15"}));
    EXPECT_TRUE(favorites.Valid());
    // The vanished 99 and the second 12 are gone from the file as well.
    EXPECT_EQ(stored(), favoritesFile({12, 7, 15}));
    favorites.Rewrite({12, 7, 15}); // the same list again: the same file
    EXPECT_EQ(stored(), favoritesFile({12, 7, 15}));
    EXPECT_FALSE(std::filesystem::exists(FavoritesFile("Demo") + ".part"));
    EXPECT_EQ(TQDFavorites("Demo").Items(), (Items{"12", "7", "15"}));
}

TEST_F(FavoritesTest, RewriteStartsAFileAndAnEmptyListRemovesIt)
{
    TQDFavorites favorites("Demo");
    favorites.Rewrite({9});
    EXPECT_EQ(stored(), favoritesFile({9}));
    // An empty list deletes the file instead of writing a count of 0, which leaves the store in
    // the same state as before its first favourite.
    favorites.Rewrite({});
    EXPECT_FALSE(std::filesystem::exists(FavoritesFile("Demo")));
    EXPECT_FALSE(favorites.Valid());
    EXPECT_TRUE(favorites.Items().empty());
    favorites.Rewrite({}); // nothing to remove is no error
    favorites.Add(3);
    EXPECT_EQ(stored(), favoritesFile({3}));
}

TEST_F(FavoritesTest, RewriteThatCannotCompleteLeavesTheOldList)
{
    store(favoritesFile({7, 12}));
    TQDFavorites favorites("Demo");
    {
        // The new list cannot be written beside the old one.
        std::filesystem::create_directory(FavoritesFile("Demo") + ".part");
        // A directory of that name stands where the temporary file has to be created.
        EXPECT_THROW(favorites.Rewrite({15}), Exception);
        // Removed so that the next block fails because of the open writer and not because of this
        // obstacle.
        std::filesystem::remove(FavoritesFile("Demo") + ".part");
    }
    {
        // Another user is appending to the file.
        TQDAdditionalStream writer(FavoritesFile("Demo"), omWriteDenyWrite);
        // The writer denies others write access until the block ends. Replacing the file and
        // deleting it are separate outcomes of Rewrite, and both must respect that.
        EXPECT_THROW(favorites.Rewrite({15}), EFOpenError);
        EXPECT_THROW(favorites.Rewrite({}), EFOpenError);
    }
    EXPECT_EQ(stored(), favoritesFile({7, 12}));
    // The list held in memory must not have changed either, or it would no longer match the file.
    EXPECT_EQ(favorites.Items(), (Items{"7", "12"}));
}
