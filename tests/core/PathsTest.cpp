// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Exceptions.h"
#include "core/db/install/Installation.h"
#include "core/db/install/Paths.h"
#include "core/db/store/ArticleNotice.h"
#include "core/db/store/Favorites.h"
#include "core/settings/Options.h"
#include "core/text/Cp1252.h"
#include "support/TestSupport.h"
#include "support/UnwritableFolder.h"

using namespace qd;
using qdtest::TempDir;

namespace {

// Builds the smallest manifest these tests need: one category with one loaded article. The name
// goes into the JSON as it stands, so it has to be UTF-8 and free of quotes and backslashes.
// Version 101 is the one the program accepts; another value gives a database that is reported as
// incompatible.
std::string namedManifest(const std::string& name, int version = 101)
{
    return R"({"format_version": )" + std::to_string(version) + R"(, "info": {"DBName": ")" + name +
           R"("}, "categories": [{"category": {"name": "K", "items": [{"article": {"id": 1, "loaded": true}}]}}]})";
}

// Takes a copy, so the caller's list keeps its order. For comparisons in which the order of the
// listing is not the point.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Paths, RoutinesConcatenateOntoTheProgramDirectory)
{
    SetProgramDir("/opt/qd"); // the trailing separator is added
    EXPECT_EQ(ProgramDir(), "/opt/qd/");
    // The paths are computed while this array is built, so they all belong to the directory set
    // above. The changelog is expected there too, which holds only while no data directory is set.
    const std::pair<std::string, std::string> cases[] = {
        {OptionsFile(), "/opt/qd/Optionen.ini"},
        {ChangelogFile(), "/opt/qd/Changelog.txt"},
        {StyleFile(""), "/opt/qd/Style.css"},
        {StyleFile("Demo"), "/opt/qd/Demo/Style.css"},
        {ArticlesFile("Demo"), "/opt/qd/Demo/Articles.db"},
        {HeaderFile("Demo"), "/opt/qd/Demo/Header.db"},
        {HeaderTmpFile("Demo"), "/opt/qd/Demo/Header.tmp"},
        {ArticlesTmpFile("Demo"), "/opt/qd/Demo/Articles.tmp"},
        {NoticesFile("Demo"), "/opt/qd/Demo/Notices.db"},
        {NoticesTmpFile("Demo"), "/opt/qd/Demo/Notices.tmp"},
        {FavoritesFile("Meine Datenbank"), "/opt/qd/Meine Datenbank/Favorites.db"},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
    // A separator that is already there must not be doubled: "/opt/qd/" gives the same paths as
    // "/opt/qd".
    SetProgramDir("/opt/qd/");
    EXPECT_EQ(ArticlesFile("Demo"), "/opt/qd/Demo/Articles.db");
}

TEST(Paths, OnlySinglePathComponentsAreSafeNames)
{
    // The names are single-byte text. "B\xFC" and "cher" are separate literals because a hex
    // escape swallows every hex digit after it, and "c" is one. The string with the zero byte
    // needs its explicit length, otherwise it would end after "a" and test nothing. The names of
    // the program's own files are refused whatever their letter case, but only as whole names, so
    // "Style.css.bak" passes.
    const std::pair<std::string, bool> cases[] = {
        {"Demo", true},
        {"Meine Datenbank", true},
        {"B\xFC"
         "cher",
         true},
        {".hidden", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"C:", false},
        {"../Demo", false},
        {std::string("a\0b", 3), false},
        {"a\x1b[2Jb", false},
        {"Demo\r", false},
        {"a\nb", false},
        {"a\x7f", false},
        {"a\tb", false},
        {"Optionen.ini", false},
        {"optionen.INI", false},
        {"Changelog.txt", false},
        {"STYLE.CSS", false},
        {"Style.css.bak", true},
        {"Stil", true},
        {"\xe4rzte", true},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(IsSafeDatabaseName(name), safe) << name;
}

TEST(Paths, DirectoryExistsOnlyForDirectories)
{
    TempDir dir;
    qdtest::writeFile(dir.file("plain"), "x");
    EXPECT_TRUE(DirectoryExists(dir.path()));
    EXPECT_TRUE(DirectoryExists(dir.file("")));
    // The file exists, so a check for mere existence would wrongly answer true here.
    EXPECT_FALSE(DirectoryExists(dir.file("plain")));
    EXPECT_FALSE(DirectoryExists(dir.file("missing")));
    // An empty path is no directory, rather than a way to name the current one.
    EXPECT_FALSE(DirectoryExists(""));
}

TEST(Paths, ChangelogLiesInTheDataDirectoryOnceOneIsSet)
{
    SetProgramDir("/home/u/.local/share/quilldex");
    // Empty means that no data directory is set, so the changelog falls back to the program
    // directory.
    SetDataDir("");
    EXPECT_EQ(ChangelogFile(), "/home/u/.local/share/quilldex/Changelog.txt");
    SetDataDir("/usr/share/quilldex");
    EXPECT_EQ(ChangelogFile(), "/usr/share/quilldex/Changelog.txt");
    EXPECT_EQ(OptionsFile(), "/home/u/.local/share/quilldex/Optionen.ini"); // settings stay writable
    EXPECT_EQ(StyleFile(""), "/home/u/.local/share/quilldex/Style.css");
    // The setting outlives this test. Left in place, it would move the changelog path that the
    // first test expects in the program directory.
    SetDataDir("");
}

TEST(Paths, LocateProgramTellsAnInstallationFromABuildTree)
{
    TempDir dir;
    // Of the program folders below, only usr/bin has a share/quilldex beside it; the cases expect
    // Installed to be true for that one alone.
    qdtest::writeFile(dir.file("usr/share/quilldex/Changelog.txt"), "x");
    qdtest::writeFile(dir.file("usr/bin/quilldex"), "");
    qdtest::writeFile(dir.file("build/bin/quilldex"), "");
    qdtest::writeFile(dir.file("cd/quilldex"), "");
    // Readable and enterable but not writable: the program can be found there, while an ordinary
    // user cannot create files beside it.
    std::filesystem::permissions(dir.file("cd"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string root = dir.path();
    // The two directories that usually come from the environment are passed as plain strings, so
    // the results do not depend on the account running the tests.
    struct Case {
        const char* what;
        std::string executable, xdg, home;
        ProgramLocations expected;
    };
    // For an installed program an absolute XDG_DATA_HOME wins, then .local/share below an absolute
    // HOME. With neither, ProgramDir stays empty while DataDir is still filled in. The HOME with a
    // trailing slash must not lead to a doubled separator.
    const Case cases[] = {
        {"installed: settings in XDG_DATA_HOME",
         root + "usr/bin/quilldex",
         "/xdg",
         "/home/u",
         {"/xdg/quilldex/", root + "usr/share/quilldex/", true}},
        {"installed without XDG_DATA_HOME",
         root + "usr/bin/quilldex",
         "",
         "/home/u",
         {"/home/u/.local/share/quilldex/", root + "usr/share/quilldex/", true}},
        {"a relative XDG_DATA_HOME is ignored",
         root + "usr/bin/quilldex",
         "rel",
         "/home/u/",
         {"/home/u/.local/share/quilldex/", root + "usr/share/quilldex/", true}},
        {"build tree: everything beside the program",
         root + "build/bin/quilldex",
         "/xdg",
         "/home/u",
         {root + "build/bin/", root + "build/bin/", false}},
        // Its databases and settings are there: no silent switch to an empty directory.
        {"a copy in a read-only folder is used as it is",
         root + "cd/quilldex",
         "/xdg",
         "/home/u",
         {root + "cd/", root + "cd/", false}},
        // No shared fallback such as /tmp: the caller stops instead.
        {"installed without HOME", root + "usr/bin/quilldex", "", "", {"", root + "usr/share/quilldex/", true}},
        {"installed with a relative HOME",
         root + "usr/bin/quilldex",
         "rel",
         "home",
         {"", root + "usr/share/quilldex/", true}},
    };
    // These checks do not end the test when they fail, so the permissions below are restored in
    // that case too.
    for (const Case& c : cases) {
        const ProgramLocations at = LocateProgram(c.executable, c.xdg, c.home);
        EXPECT_EQ(at.ProgramDir, c.expected.ProgramDir) << c.what;
        EXPECT_EQ(at.DataDir, c.expected.DataDir) << c.what;
        EXPECT_EQ(at.Installed, c.expected.Installed) << c.what;
    }
    std::filesystem::permissions(dir.file("cd"), std::filesystem::perms::owner_all); // for the clean-up
}

// A program folder nobody may write into, root included (a copy of the
// program on a read-only medium): what lies there is read, and every save
// fails with its message and leaves the files as they were.
TEST(InstalledDatabases, AReadOnlyProgramFolderIsReadAndRefusesEverySave)
{
    TempDir dir;
    qdtest::installDatabase(dir.path(), "Demo", namedManifest("Demo"));
    qdtest::writeFile(dir.file("Optionen.ini"), "[Allgemein]\r\nRatioLeftRight=1\r\n");
    SetProgramDir(dir.path());
    // Saved while the folder is still writable, so that there is a note to read back later.
    TQDArticleNotice("Demo").SaveNotice(1, "Hallo");
    // A snapshot of every path with its content, folders having an empty one. Comparing two of
    // them shows changed files as well as added or missing ones, such as a leftover temporary
    // file. Sorting is needed because the iterator promises no order.
    const auto contents = [&] {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            files.push_back(entry.path().string() + "=" +
                            (entry.is_regular_file() ? qdtest::readFile(entry.path()) : ""));
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto before = contents();
    // Both folders are needed: the options lie in the program folder, notes and favorites in the
    // database's own. The object has to live until the last check, and being declared after dir it
    // is destroyed before it.
    const qdtest::UnwritableFolders readOnly({dir.path(), dir.file("Demo")});
    if (!readOnly.Available())
        GTEST_SKIP() << "No way to make a folder unwritable here (immutable attribute or permissions)";

    std::vector<std::string> list;
    // A database that is merely read-only must not be reported, so each message counts as a
    // failure.
    GetInstalledDatabases(list, [](const std::string& m) { ADD_FAILURE() << m; });
    EXPECT_EQ(list, std::vector<std::string>{"Demo"});
    TQDOptionen options;
    options.Load();
    EXPECT_TRUE(options.RatioLeftRight());
    // Options tell of a failed save by their return value; notes and favorites throw.
    EXPECT_FALSE(options.Save());

    TQDArticleNotice notes("Demo");
    EXPECT_EQ(notes.GetNotice(1), "Hallo");
    try {
        notes.SaveNotice(1, "Neu");
        ADD_FAILURE() << "no exception";
    } catch (const EQDDatabaseException& e) {
        // rfind with position 0 tests for a prefix: the message has to begin with this sentence,
        // and whatever follows it is left open.
        EXPECT_EQ(std::string(e.what()).rfind(ansi("Die Notiz konnte nicht gespeichert werden."), 0), 0u) << e.what();
    }
    TQDFavorites favorites("Demo");
    // Add has to fail by itself, as no separate save follows that could report the problem.
    EXPECT_THROW(favorites.Add(1), Exception);
    EXPECT_EQ(contents(), before);
}

TEST(InstalledDatabases, ListsMatchingCompatibleDatabasesAndReportsVersionMismatches)
{
    TempDir dir;
    qdtest::installDatabase(dir.path(), "Demo", namedManifest("Demo"));
    // The folder name holds the umlaut as the single byte FC, the manifest as UTF-8 C3 BC. The two
    // must still count as the same name.
    qdtest::installDatabase(dir.path(),
                            "B\xFC"
                            "cher",
                            namedManifest("B\xC3\xBC"
                                          "cher"));
    qdtest::installDatabase(dir.path(), "Other", namedManifest("other")); // case differs: skipped silently
    // The name matches its folder, so unlike "Other" this one is reported instead of skipped.
    qdtest::installDatabase(dir.path(), "Alt", namedManifest("Alt", 100));
    qdtest::writeFile(dir.file("Leer/readme.txt"), "kein Articles.db");
    // Valid database content, but as a file directly in the program directory, where a folder is
    // expected.
    qdtest::writeFile(dir.file("Plain"), qdtest::buildFromJson(namedManifest("Plain")));
    qdtest::writeFile(dir.file("Dir/Articles.db/x"), ""); // Articles.db is a directory
    SetProgramDir(dir.path());

    // An entry from before the call shows that the listing appends and does not clear the list.
    std::vector<std::string> list{"schon da"};
    std::vector<std::string> reports;
    GetInstalledDatabases(list, [&](const std::string& m) { reports.push_back(m); });

    EXPECT_EQ(sorted(list), sorted({"schon da", "Demo",
                                    "B\xFC"
                                    "cher"}));
    // Ends the test on a mismatch, because the next line would read past an empty vector.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Die Datenbank 'Alt' (Version: 100) ist inkompatibel zum Anzeige-Programm (Version: 101).");
}

TEST(InstalledDatabases, EmptyOrMissingProgramDirectoryAddsNothing)
{
    TempDir dir;
    qdtest::writeFile(dir.file("Optionen.ini"), "[Allgemein]\n");
    // First a folder that exists but holds no database, then one that does not exist; both must
    // pass without a report.
    for (const std::string& programDir : {dir.path(), dir.file("fehlt/")}) {
        SetProgramDir(programDir);
        std::vector<std::string> list{"X"};
        int reports = 0;
        GetInstalledDatabases(list, [&](const std::string&) { ++reports; });
        EXPECT_EQ(list, std::vector<std::string>{"X"}) << programDir;
        EXPECT_EQ(reports, 0);
    }
}

TEST(InstalledDatabases, DamagedFilesAreNamedAndTheRestIsListedByName)
{
    TempDir dir;
    // Compared by byte value the intact names would come out as Demo, apfel, zebra, \xC4rzte, so
    // the order expected below cannot arise from a plain string sort.
    for (const char* name : {"zebra", "Demo", "\xC4rzte", "apfel", "Mitte"})
        qdtest::installDatabase(dir.path(), name, namedManifest(qd::cp1252ToUtf8(name)));
    const std::string whole = qdtest::readFile(dir.file("Mitte/Articles.db"));
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;
    };
    // All three contents are shorter than the 49-byte file head: 40, 10 and 0 bytes. Each has to
    // be reported with the same reason.
    const Case cases[] = {
        {"cut inside the head", whole.substr(0, 40), "die Datei ist unvollst\xE4ndig"},
        {"ten bytes", std::string(10, '\x01'), "die Datei ist unvollst\xE4ndig"},
        {"empty", "", "die Datei ist unvollst\xE4ndig"},
    };
    SetProgramDir(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only Mitte is overwritten in each round. It has to vanish from the list and appear in
        // the report, while the four others stay listed.
        qdtest::writeFile(dir.file("Mitte/Articles.db"), c.bytes);
        std::vector<std::string> list;
        std::vector<std::string> reports;
        GetInstalledDatabases(list, [&](const std::string& m) { reports.push_back(m); });
        // Without letter case, an umlaut sorted as its vowel.
        EXPECT_EQ(list, (std::vector<std::string>{"apfel", "\xC4rzte", "Demo", "zebra"}));
        EXPECT_EQ(reports, std::vector<std::string>{"Die Datenbank 'Mitte' ist besch\xE4"
                                                    "digt (" +
                                                    c.reason + "). Bitte installieren Sie sie neu."});
    }
}
