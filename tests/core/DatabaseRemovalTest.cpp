// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/DatabaseRemoval.h"
#include "core/db/install/Paths.h"
#include "core/db/store/ArticleNotice.h"
#include "core/db/store/Favorites.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::TempDir;

namespace {

// Removes and reinstalls a database while a second one stays installed, and follows what happens
// to its notes and favourites. SetUp stores one note and one favourite for Demo; RemoveDatabase
// then either sets them aside in a directory of their own or deletes them as well. After each
// reinstall the tests list the installed databases before they read the stores, and this order
// should be kept.
class DatabaseRemovalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(dir.path());
        for (const char* name : {"Demo", "Zweite"})
            qdtest::installDatabase(dir.path(), name, qdtest::demoManifest(name));
        TQDArticleNotice("Demo").SaveNotice(7, "Merken");
        TQDFavorites("Demo").Add(9);
    }

    static std::vector<std::string> installed()
    {
        std::vector<std::string> names;
        GetInstalledDatabases(names, nullptr);
        // Sorted so that the comparisons do not depend on the order in which the databases are
        // found.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
};

} // namespace

TEST_F(DatabaseRemovalTest, KeepsNotesAndFavouritesForAReinstall)
{
    // Read before the removal, because the file's directory is gone afterwards; the kept copy must
    // match it byte for byte.
    const std::string notes = qdtest::readFile(NoticesFile("Demo"));
    RemoveDatabase("Demo", false);
    EXPECT_FALSE(DirectoryExists(dir.path() + "Demo"));
    EXPECT_EQ(installed(), std::vector<std::string>{"Zweite"});
    EXPECT_EQ(qdtest::readFile(KeptStoresOf("Demo") + "Notices.db"), notes);
    EXPECT_TRUE(fileExists(KeptStoresOf("Demo") + "Favorites.db"));

    qdtest::installDatabase(dir.path(), "Demo", qdtest::demoManifest("Demo"));
    EXPECT_EQ(installed(), (std::vector<std::string>{"Demo", "Zweite"}));
    EXPECT_EQ(TQDArticleNotice("Demo").GetNotice(7), "Merken");
    EXPECT_EQ(TQDFavorites("Demo").Items(), std::vector<std::string>{"9"});
    // Once the stores are back in place, the directory that kept them has to disappear.
    EXPECT_FALSE(DirectoryExists(KeptStoresOf("Demo")));
}

TEST_F(DatabaseRemovalTest, WithNotesTakesThemAlongAndAReinstallStartsEmpty)
{
    RemoveDatabase("Demo", true);
    EXPECT_FALSE(DirectoryExists(dir.path() + "Demo"));
    EXPECT_FALSE(DirectoryExists(KeptStoresOf("Demo")));
    qdtest::installDatabase(dir.path(), "Demo", qdtest::demoManifest("Demo"));
    EXPECT_EQ(installed(), (std::vector<std::string>{"Demo", "Zweite"}));
    EXPECT_EQ(TQDArticleNotice("Demo").GetNotice(7), "");
}

TEST_F(DatabaseRemovalTest, ReinstalledDatabaseWithNotesOfItsOwnKeepsThem)
{
    RemoveDatabase("Demo", false);
    qdtest::installDatabase(dir.path(), "Demo", qdtest::demoManifest("Demo"));
    TQDArticleNotice("Demo").SaveNotice(7, "Neu");
    EXPECT_EQ(installed(), (std::vector<std::string>{"Demo", "Zweite"}));
    EXPECT_EQ(TQDArticleNotice("Demo").GetNotice(7), "Neu");
    // Each store is decided on its own: the new note "Neu" wins over the kept "Merken", while
    // favourite 9 returns because the reinstalled database had no favourites yet.
    EXPECT_EQ(TQDFavorites("Demo").Items(), std::vector<std::string>{"9"}); // had none of its own
}

TEST_F(DatabaseRemovalTest, RefusesWhatIsNoInstalledDatabase)
{
    for (const char* name : {"Fehlt", "Aufbewahrt", "..", ""})
        EXPECT_THROW(RemoveDatabase(name, true), EQDDatabaseException) << name;
    // The reserved name is refused in lower case too.
    EXPECT_FALSE(IsSafeDatabaseName("aufbewahrt"));
    EXPECT_EQ(installed(), (std::vector<std::string>{"Demo", "Zweite"}));
}
