// Installing a database from a file, replacing one with a newer file, the
// whole-or-nothing copy beneath both, and tidying up after a failed run.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "core/Exceptions.h"
#include "core/SystemError.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/Paths.h"
#include "core/text/Cp1252.h"
#include "core/update/DatabaseFile.h"
#include "core/update/Routines.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::readFile;
using qdtest::TempDir;
using qdtest::writeFile;

namespace {

namespace fs = std::filesystem;

// Feeds the install, update and tidying routines with databases built from an edited demo manifest
// and checks what they leave on disk. The JSON goes through databaseBytes into a file, the routine
// under test runs, and its exception text is compared with the exact German message. A map of
// paths to digests, taken before and after, shows any stray or altered file in one comparison. The
// program directory is global state that the path helpers resolve against, so the fixture has to
// set it before a test asks for a path.
std::string manifestOf(const std::string& name, const std::string& stand = "2004-03-01T00:00:00", int version = 101)
{
    std::string json = qdtest::demoManifest(name);
    const std::string from = R"("stand": "2004-03-01T00:00:00")";
    // The searched text must occur in the demo manifest character for character: otherwise find
    // returns npos and replace throws std::out_of_range. The version is written as a further key
    // right behind the date, so one edit sets both.
    json.replace(json.find(from), from.size(),
                 R"("stand": ")" + stand + R"(", "format_version": )" + std::to_string(version));
    return json;
}

// Name, date and version all end up inside the file, so a case can differ from the installed
// database in just one of them.
std::string databaseBytes(const std::string& name, const std::string& stand = "2004-03-01T00:00:00", int version = 101)
{
    return qdtest::buildFromJson(manifestOf(name, stand, version));
}

// Every file below dir with its digest: what "as it was" means.
std::map<std::string, std::string> tree(const std::string& dir)
{
    std::map<std::string, std::string> files;
    // A directory is entered as "/", which no hex digest can equal, so an empty directory left
    // behind shows up in a comparison too.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        files[fs::relative(entry.path(), dir).string()] = entry.is_regular_file() ? FileMD5Hex(entry.path()) : "/";
    return files;
}

// The expected text is in the ANSI code page: the literal with the umlaut goes through ansi(),
// while the paths are inserted as they are. The reason comes from systemErrorText, so its wording
// follows the system the test runs on.
std::string overwriteMessage(const std::string& target, const std::string& source, const std::string& reason)
{
    return "Die Datei '" + target + "' konnte nicht mit der Datei '" + source +
           ansi("' überschrieben werden.\r\n\r\nFehlercode: ") + reason;
}

// Turns the outcome into a string. The fixed text for a call that did not throw matches no
// expected message, so a missing exception appears as a readable mismatch. Exceptions not derived
// from Exception pass through and fail the test.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(keine Ausnahme)";
}

// GoogleTest builds a new fixture for each test, and the members exist before SetUp passes on the
// path. Source files go into elsewhere, so that a listing of programDir holds only installed data.
class DatabaseFile : public ::testing::Test {
protected:
    void SetUp() override { SetProgramDir(programDir.path()); }
    TempDir programDir;
    TempDir elsewhere;
};

} // namespace

TEST_F(DatabaseFile, CopyIsWholeOrNothing)
{
    const std::string from = elsewhere.file("neu.db");
    const std::string to = elsewhere.file("Articles.db");
    writeFile(from, "neu");
    struct Case {
        const char* name;
        std::string source;
        std::string target;
        bool replace;
        const char* before;     // target content before, nullptr: absent
        std::optional<std::string> reasonPart; // expected in the reason, nullopt: success
    };
    // The two cases with replace set to false and the same source differ only in whether the
    // target exists: absent it is created, present it must be refused with EEXIST.
    const Case cases[] = {
        {"replace", from, to, true, "alt", std::nullopt},
        {"new file", from, to, false, nullptr, std::nullopt},
        {"target exists", from, to, false, "alt", systemErrorText(EEXIST)},
        {"source missing", elsewhere.file("fehlt.db"), to, true, "alt", systemErrorText(ENOENT)},
        {"target directory missing", from, elsewhere.file("nicht/da.db"), true, nullptr, systemErrorText(ENOENT)},
    };
    for (const Case& c : cases) {
        // The "new file" case depends on this: the target written by the case before it would
        // otherwise still be there and turn the success into EEXIST.
        fs::remove(to);
        if (c.before) writeFile(c.target, c.before);
        // Taken after the old target is written, so a failed copy must leave the digest of "alt"
        // as well as the list of files unchanged.
        const auto listing = tree(elsewhere.path());
        // Failure is reported by the return value, not by an exception: an empty string means
        // success.
        const std::string reason = copyFileAtomically(c.source, c.target, c.replace);
        if (!c.reasonPart) {
            EXPECT_EQ(reason, "") << c.name;
            EXPECT_EQ(readFile(c.target), "neu") << c.name;
            // Starting from the earlier listing covers both successes: the assignment below
            // overwrites the digest of a replaced target or adds the entry of a new one, and the
            // source must still be there.
            auto expected = listing;
            expected[fs::path(c.target).filename().string()] = MD5Hex("neu");
            EXPECT_EQ(tree(elsewhere.path()), expected) << c.name << ": nothing but the target";
        } else {
            EXPECT_NE(reason.find(*c.reasonPart), std::string::npos) << c.name << ": " << reason;
            EXPECT_EQ(tree(elsewhere.path()), listing) << c.name << ": nothing changed, no temporary left";
        }
    }
}

TEST_F(DatabaseFile, CompletenessFindsEveryCut)
{
    const std::string whole = databaseBytes("Demo");
    const std::string headerOnly = qdtest::buildFromJson(manifestOf("Demo"), true);
    const std::string file = elsewhere.file("x.db");
    writeFile(file, whole); // its article 3 is listed but not loaded, and needs no data
    ASSERT_TRUE(isCompleteDatabaseFile(file));
    writeFile(file, headerOnly); // loaded articles without their data blocks
    EXPECT_FALSE(isCompleteDatabaseFile(file));
    // Each number is the count of leading bytes kept, from a file that lacks just its last byte
    // down to an empty one. The fixed numbers must stay below the whole size: substr would
    // otherwise return the complete file, which passes the check.
    const size_t cuts[] = {whole.size() - 1, whole.size() - 40, whole.size() / 2, 600, 560, 100, 10, 0};
    for (const size_t size : cuts) {
        writeFile(file, whole.substr(0, size));
        EXPECT_FALSE(isCompleteDatabaseFile(file)) << size << " of " << whole.size() << " bytes";
    }
    // A missing file gives false, not an exception.
    EXPECT_FALSE(isCompleteDatabaseFile(elsewhere.file("fehlt.db")));
}

TEST_F(DatabaseFile, InstallCopiesTheFileIntoANewDirectory)
{
    const std::string source = elsewhere.file("Neu.db");
    writeFile(source, databaseBytes("Netz"));
    // The name is taken from the database's contents, not from the file name: Neu.db is installed
    // as Netz.
    EXPECT_EQ(InstallDatabaseFile(source), "Netz");
    EXPECT_EQ(readFile(ArticlesFile("Netz")), readFile(source));
    EXPECT_EQ(tree(programDir.path()).size(), 2u) << "the directory and its Articles.db";
}

TEST_F(DatabaseFile, FailedInstallsSayWhyAndLeaveNothingBehind)
{
    writeFile(ArticlesFile("Demo"), databaseBytes("Demo"));
    // A directory without Articles.db does not count as installed. That case therefore expects the
    // copy error with EEXIST, not the message about an installed database.
    fs::create_directories(programDir.path() + "Leer");
    const std::string whole = databaseBytes("Netz");
    struct Case {
        const char* name;
        std::string bytes; // empty: no file at all
        std::string expected;
    };
    // All cases share this one path because the expected messages contain it.
    const std::string path = elsewhere.file("Kandidat.db");
    const std::string invalid =
        "Bei der Datei '" + path + ansi("' handelt es sich um keine gültige Quilldex Datenbankdatei.");
    // A complete database whose name would lead out of the program directory gets the same text as
    // a damaged file. A wrong version has its own message, which names the database and both
    // versions.
    const Case cases[] = {
        {"missing", "", "Die Datei '" + path + "' existiert nicht."},
        {"short text", "Hallo, ich bin keine Datenbank.", invalid},
        {"truncated", whole.substr(0, whole.size() - 10), invalid},
        {"other version", databaseBytes("Netz", "2004-03-01T00:00:00", 100),
         "Die Datenbank 'Netz' (Version: 100) ist inkompatibel zum Anzeige-Programm (Version: 101)."},
        {"unsafe name", databaseBytes("../Netz"), invalid},
        {"installed already", databaseBytes("Demo"), "Die Datenbank 'Demo' ist bereits installiert."},
        {"directory without database", databaseBytes("Leer"),
         overwriteMessage(ArticlesFile("Leer"), path, systemErrorText(EEXIST))},
    };
    for (const Case& c : cases) {
        // Without this the "missing" case, which writes nothing, would depend on its place in the
        // list.
        fs::remove(path);
        if (!c.bytes.empty()) writeFile(path, c.bytes);
        const auto before = tree(programDir.path());
        EXPECT_EQ(messageOf([&] { InstallDatabaseFile(path); }), c.expected) << c.name;
        EXPECT_EQ(tree(programDir.path()), before) << c.name;
    }
    // The installed database's own file is refused by its name.
    EXPECT_EQ(messageOf([] { InstallDatabaseFile(ArticlesFile("Demo")); }),
              "Die Datenbank 'Demo' ist bereits installiert.");
}

TEST_F(DatabaseFile, UpdateFromAFileChecksDatabaseAndEdition)
{
    writeFile(ArticlesFile("Demo"), databaseBytes("Demo", "2004-03-01T00:00:00"));
    const LocaleFormats german("dd.MM.yyyy", ',');
    const std::string path = elsewhere.file("Articles.db");
    const std::string notThis =
        "Bei der Datei '" + path + ansi("' handelt es sich um keine gültige Datenbankdatei für die Datenbank 'Demo'.");
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;         // empty: accepted
        // Must be set wherever expected is empty, because the loop parses it and dereferences the
        // result.
        const char* chosen = nullptr; // the chosen file's date when accepted
    };
    const std::string newer = databaseBytes("Demo", "2004-04-01T00:00:00");
    // The installed edition is 1 March 2004. As 2004 is a leap year, 29 February is just one day
    // older and is refused, while the same date is accepted: only a strictly older file is turned
    // down. Another database, a cut file and a foreign format share one message.
    const Case cases[] = {
        {"one day older", databaseBytes("Demo", "2004-02-29T00:00:00"),
         ansi("Stand der installierten Datenbank: 01.03.2004\r\nStand der gewählten Datenbankdatei: 29.02.2004\r\n\r\n"
              "Die gewählte Datenbankdatei ist älter als die bereits installierte Version. Ein Update ist nicht "
              "möglich.")},
        {"same date", databaseBytes("Demo", "2004-03-01T00:00:00"), "", "2004-03-01"},
        {"newer", newer, "", "2004-04-01"},
        {"other database", databaseBytes("Andere", "2004-04-01T00:00:00"), notThis},
        {"truncated", newer.substr(0, newer.size() - 1), notThis},
        {"not a database", "GIF89a", notThis},
        {"other version", databaseBytes("Demo", "2004-04-01T00:00:00", 102),
         "Die Datenbank 'Demo' (Version: 102) ist inkompatibel zum Anzeige-Programm (Version: 101)."},
    };
    for (const Case& c : cases) {
        writeFile(path, c.bytes);
        if (c.expected.empty()) {
            const TDatabaseFileEditions editions = CheckDatabaseFileUpdate("Demo", path, german);
            EXPECT_EQ(german.formatDate(editions.Installed), "01.03.2004") << c.name;
            // Comparing the doubles exactly works because both are whole days: "2004-04-01"
            // without a time means the same midnight as "2004-04-01T00:00:00" in the manifest.
            EXPECT_EQ(editions.Chosen, *parseIsoDateTime(c.chosen)) << c.name;
        } else {
            EXPECT_EQ(messageOf([&] { CheckDatabaseFileUpdate("Demo", path, german); }), c.expected) << c.name;
        }
    }
}

TEST_F(DatabaseFile, ReplacingPutsTheWholeFileInPlaceButNotTheFileItself)
{
    writeFile(ArticlesFile("Demo"), databaseBytes("Demo"));
    // The notes must survive the replacement, which concerns Articles.db alone.
    writeFile(NoticesFile("Demo"), "Anmerkungen");
    const std::string path = elsewhere.file("Articles.db");
    writeFile(path, databaseBytes("Demo", "2004-04-01T00:00:00"));
    ReplaceDatabaseFile("Demo", path);
    EXPECT_EQ(readFile(ArticlesFile("Demo")), readFile(path));
    EXPECT_EQ(readFile(NoticesFile("Demo")), "Anmerkungen");

    const auto before = tree(programDir.path());
    // Source and target are the same file here, which is reported as EBUSY and leaves the database
    // intact.
    EXPECT_EQ(messageOf([] { ReplaceDatabaseFile("Demo", ArticlesFile("Demo")); }),
              overwriteMessage(ArticlesFile("Demo"), ArticlesFile("Demo"), systemErrorText(EBUSY)));
    EXPECT_EQ(messageOf([&] { ReplaceDatabaseFile("Demo", elsewhere.file("fehlt.db")); }),
              overwriteMessage(ArticlesFile("Demo"), elsewhere.file("fehlt.db"), systemErrorText(ENOENT)));
    EXPECT_EQ(tree(programDir.path()), before);
}

TEST_F(DatabaseFile, LeftoversOfAFailedRunAreRemoved)
{
    writeFile(ArticlesFile("Alt"), "db");
    writeFile(HeaderFile("Alt"), "vom letzten Mal");
    // Has to be built before the simulated run writes anything, since it records what was there
    // already. That is why the old header of Alt survives while the temporary header written later
    // is removed.
    const TProgramDirSnapshot snapshot;
    const auto before = tree(programDir.path());

    writeFile(HeaderTmpFile("Alt"), "neu");           // created by the run
    writeFile(ArticlesFile("Alt"), "db, ersetzt");    // never touched by the tidying
    writeFile(HeaderFile("Neu"), "nur ein Header");   // a new directory without database
    writeFile(ArticlesFile("Fertig"), "installiert"); // a new directory with its database
    writeFile(HeaderTmpFile("Fertig"), "Rest");
    // The last two names are no valid database names; the comparison below shows that tidying up
    // for them changes nothing, in particular not the files of Alt.
    for (const char* name : {"Alt", "Neu", "Fertig", "../Alt", ""}) snapshot.RemoveLeftovers(name);

    // Alt keeps its old header and the replaced database. Neu is gone together with its directory,
    // as it never got an Articles.db. Fertig keeps directory and database and loses only the
    // temporary header.
    auto expected = before;
    expected["Alt/Articles.db"] = MD5Hex("db, ersetzt");
    expected["Fertig"] = "/";
    expected["Fertig/Articles.db"] = MD5Hex("installiert");
    EXPECT_EQ(tree(programDir.path()), expected);
}
