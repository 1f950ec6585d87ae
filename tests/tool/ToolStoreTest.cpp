// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "support/TestSupport.h"
#include "tool/ToolRunner.h"

using qdtest::runTool;
using qdtest::TempDir;

namespace {

// Runs the list, notes, favorites and remove commands on databases installed in a temporary
// program directory, and checks the printed text as well as the bytes of the stored files. The
// manifests hold the articles 7 and 12; name and version vary, so that a test can install a
// misnamed or incompatible database. The fixture installs Demo for each test and adds the
// directory to the command lines. Later commands read what earlier ones stored, so the order of
// calls within a test matters.
std::string manifest(const std::string& utf8Name, int version = 101)
{
    return R"({"format_version": )" + std::to_string(version) + R"(, "info": {"DBName": ")" + utf8Name +
           R"("}, "categories": [{"category": {"name": "K", "items": [
             {"article": {"id": 7, "title": "Router", "loaded": true}},
             {"article": {"id": 12, "title": "Bits für Bytes", "loaded": true}}]}}]})";
}

class ToolStoreTest : public ::testing::Test {
protected:
    void SetUp() override { qdtest::installDatabase(dir.path(), "Demo", manifest("Demo")); }
    qdtest::ToolResult tool(std::vector<std::string> args) const
    {
        // The option goes behind the command name: notes Demo get 7 becomes notes --dir DIR Demo
        // get 7. The list must therefore hold at least the command.
        args.insert(args.begin() + 1, {"--dir", dir.path()});
        return runTool(args);
    }

    TempDir dir;
};

} // namespace

TEST_F(ToolStoreTest, ListNamesInstalledDatabasesAndReportsIncompatibleOnes)
{
    // The name is split because a hex escape takes in all hex digits that follow, and the c of
    // "cher" is one.
    qdtest::installDatabase(dir.path(),
                            "B\xFC"
                            "cher",
                            manifest("Bücher"));
    qdtest::installDatabase(dir.path(), "Alt", manifest("Alt", 100));
    qdtest::installDatabase(dir.path(), "Anders", manifest("anders")); // another name: left out silently
    qdtest::installDatabase(dir.path(), "zebra", manifest("zebra"));
    qdtest::installDatabase(dir.path(), "apfel", manifest("apfel"));
    qdtest::installDatabase(dir.path(), "Kaputt", manifest("Kaputt"));
    // Installed whole first, then cut to its first 40 bytes, so the file begins correctly and
    // breaks off.
    qdtest::writeFile(dir.file("Kaputt/Articles.db"), qdtest::readFile(dir.file("Kaputt/Articles.db")).substr(0, 40));
    const auto r = tool({"list"});
    // Every readable one, by name without letter case, past the damaged one.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // In plain byte order apfel would come after Demo, since capitals sort before small letters.
    EXPECT_EQ(r.out, "apfel\nBücher\nDemo\nzebra\n");
    EXPECT_EQ(r.err, "Die Datenbank 'Alt' (Version: 100) ist inkompatibel zum Anzeige-Programm (Version: 101).\n"
                     "Die Datenbank 'Kaputt' ist beschädigt (die Datei ist unvollständig). Bitte installieren Sie "
                     "sie neu.\n");
    std::filesystem::remove_all(dir.file("Alt"));
    std::filesystem::remove_all(dir.file("Kaputt"));
    // Anders is still there, so this also shows that a misnamed database does not count as an
    // error.
    EXPECT_EQ(tool({"list"}).exitCode, 0);

    // This directory was never created and counts as empty. It calls runTool directly, because the
    // helper would add its own --dir.
    const auto empty = runTool({"list", "--dir", dir.file("fehlt")});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, "");
}

TEST_F(ToolStoreTest, NotesRoundTripAsUtf8AndAreStoredAsWindows1252WithCrLf)
{
    ASSERT_EQ(tool({"notes", "Demo", "set", "7", "Grüße\nZeile 2"}).exitCode, 0);
    ASSERT_EQ(tool({"notes", "Demo", "set", "12", "Bits"}).exitCode, 0);
    // Numbers are four bytes, lowest first: name length, name, note count, then ID and offset for
    // each note, then length and text. Offsets count from the end of this index: the first text
    // takes 4 + 14 bytes, so the second starts at 18 (0x12). The explicit length 54 is needed
    // because the literal contains zero bytes.
    EXPECT_EQ(qdtest::readFile(dir.file("Demo/Notices.db")), std::string("\x04\x00\x00\x00"
                                                                         "Demo"
                                                                         "\x02\x00\x00\x00"
                                                                         "\x07\x00\x00\x00"
                                                                         "\x00\x00\x00\x00"
                                                                         "\x0C\x00\x00\x00"
                                                                         "\x12\x00\x00\x00"
                                                                         "\x0E\x00\x00\x00"
                                                                         "Gr\xFC\xDF"
                                                                         "e\r\nZeile 2"
                                                                         "\x04\x00\x00\x00"
                                                                         "Bits",
                                                                         54));

    const auto get = tool({"notes", "Demo", "get", "7"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    // The stored CR LF comes back as a bare line feed, and no line break is added at the end.
    EXPECT_EQ(get.out, "Grüße\nZeile 2");
    EXPECT_EQ(tool({"notes", "Demo", "get", "99"}).out, "");

    const auto exported = tool({"notes", "Demo", "export"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const auto j = nlohmann::json::parse(exported.out);
    EXPECT_EQ(j["database"], "Demo");
    // Unlike get, export passes on the line breaks as they are stored.
    EXPECT_EQ(j["notes"],
              nlohmann::json::parse(R"([{"id": 7, "text": "Grüße\r\nZeile 2"}, {"id": 12, "text": "Bits"}])"));
}

TEST_F(ToolStoreTest, BadNotesArgumentsChangeNothing)
{
    ASSERT_EQ(tool({"notes", "Demo", "set", "7", "alt"}).exitCode, 0);
    const std::string before = qdtest::readFile(dir.file("Demo/Notices.db"));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string errorPart;
    };
    // Each case fails for one reason: the check mark does not exist in Windows-1252, 99999999999
    // does not fit the four bytes of a stored ID, and "../Demo" is a path instead of a name. Only
    // the missing database gives 1; wrong arguments give 2.
    const Case cases[] = {
        {{"notes", "Demo", "set", "7", "Haken \u2713"}, 2, "Windows-1252"},
        {{"notes", "Demo", "set", "x7", "neu"}, 2, "keine Artikel-ID"},
        {{"notes", "Demo", "set", "99999999999", "neu"}, 2, "keine Artikel-ID"},
        {{"notes", "Demo", "set", "7"}, 2, "Aufruf"},
        {{"notes", "Demo", "loeschen", "7"}, 2, "Unbekannter Unterbefehl"},
        {{"notes", "Fehlt", "set", "7", "neu"}, 1, "Die Datenbank 'Fehlt' ist nicht vorhanden."},
        {{"notes", "../Demo", "set", "7", "neu"}, 2, "kein Datenbankname"},
    };
    for (const Case& c : cases) {
        const auto r = tool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[3];
        EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << r.err;
    }
    // Compared once after all cases, so a single byte changed by one of them is enough to fail.
    EXPECT_EQ(qdtest::readFile(dir.file("Demo/Notices.db")), before);
}

TEST_F(ToolStoreTest, FavouritesAddAndListWithTitles)
{
    ASSERT_EQ(tool({"favorites", "Demo", "add", "7"}).exitCode, 0);
    ASSERT_EQ(tool({"favorites", "Demo", "add", "12"}).exitCode, 0);
    ASSERT_EQ(tool({"favorites", "Demo", "add", "7"}).exitCode, 0); // already there
    const auto missing = tool({"favorites", "Demo", "add", "99"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Die Datenbank 'Demo' enthält keinen Artikel mit der ID 99.\n");
    // Name length, name, count and the IDs in the order they were added: 4 + 4 + 4 + 8 = 20 bytes.
    // Neither the repeated 7 nor the refused 99 leaves an entry.
    EXPECT_EQ(qdtest::readFile(dir.file("Demo/Favorites.db")), std::string("\x04\x00\x00\x00"
                                                                           "Demo"
                                                                           "\x02\x00\x00\x00"
                                                                           "\x07\x00\x00\x00"
                                                                           "\x0C\x00\x00\x00",
                                                                           20));

    const auto list = tool({"favorites", "Demo", "list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // The favourites file holds IDs alone, so the titles have to come from the database.
    EXPECT_EQ(list.out, "7\tRouter\n12\tBits für Bytes\n");
}

TEST_F(ToolStoreTest, RemoveKeepsTheNotesUnlessToldAndRefusesWhatIsNotInstalled)
{
    qdtest::installDatabase(dir.path(), "Zweite", manifest("Zweite"));
    ASSERT_EQ(tool({"notes", "Demo", "set", "7", "Merken"}).exitCode, 0);
    ASSERT_EQ(tool({"notes", "Zweite", "set", "7", "Weg"}).exitCode, 0);

    const auto kept = tool({"remove", "Demo"});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(kept.out, "Datenbank \"Demo\" entfernt; Anmerkungen und Favoriten bleiben aufbewahrt.\n");
    const auto gone = tool({"remove", "Zweite", "--with-notes"});
    EXPECT_EQ(gone.exitCode, 0) << gone.err;
    EXPECT_EQ(gone.out, "Datenbank \"Zweite\" entfernt.\n");
    EXPECT_EQ(tool({"list"}).out, "");
    // The notes of Demo are still kept, yet they do not make it count as installed.
    EXPECT_NE(tool({"remove", "Demo"}).exitCode, 0);

    // Installing both again under their old names shows whose notes outlived the removal: those of
    // Demo return, those of Zweite are gone.
    for (const char* name : {"Demo", "Zweite"}) qdtest::installDatabase(dir.path(), name, manifest(name));
    EXPECT_EQ(tool({"list"}).out, "Demo\nZweite\n");
    EXPECT_EQ(tool({"notes", "Demo", "get", "7"}).out, "Merken");
    EXPECT_EQ(tool({"notes", "Zweite", "get", "7"}).out, "");
}
