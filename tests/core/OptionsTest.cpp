// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <sys/stat.h>

#include "core/db/install/Paths.h"
#include "core/settings/HttpSettingsFromOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Options.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::TempDir;

namespace {

// Checks the settings object against its INI file: what loading makes of missing, odd or foreign
// content, and which bytes saving leaves behind. Most tests write a file, load it into a new
// object, change and save it, then compare either the raw text or a second freshly loaded object.
// General settings, window position and search history are saved by separate calls, so a test has
// to make the right one before it reads back. Floating-point values follow the locale formats
// given to the object, with kGerman as the usual choice.
const LocaleFormats kGerman("dd.MM.yyyy", ',');
const LocaleFormats kEnglish("MM/dd/yyyy", '.');

// The text Save produces for default settings once LastUpdate is set to 38047.5; the comma comes
// from kGerman. It has bare line feeds, so a newly created file is compared through crlf(), while
// a file that already used line feeds is compared directly.
const std::string kGeneralSections = "[Allgemein]\n"
                                     "RatioLeftRight=0\n"
                                     "LeftRatio=0\n"
                                     "ShowSchnelleinstieg=1\n"
                                     "SortFavs=1\n"
                                     "Symbolleiste=0\n"
                                     "HighlightNewArticles=1\n"
                                     "MaxHistoryCount=10\n"
                                     "[Artikel]\n"
                                     "UseCSS=1\n"
                                     "CSSFilename=\n"
                                     "UseCSSInDBDir=1\n"
                                     "JumpToArticle=1\n"
                                     "OpenNewWindow=0\n"
                                     "ExterneInhalteLaden=0\n"
                                     "[Update]\n"
                                     "UseProxy=0\n"
                                     "ProxyServer=\n"
                                     "ProxyPort=1010\n"
                                     "LoadArticlesDirectly=1\n"
                                     "LastUpdate=38047,5\n"
                                     "UpdateFrequenz=0\n"
                                     "MaxVerbindungen=6\n"
                                     "[Datenbanken]\n"
                                     "StartDB=Demo\n"
                                     "LoadLastDB=1\n"
                                     "InAllenDatenbankenSuchen=0\n"
                                     "SucheWaehrendEingabe=0\n";

// A new settings file is written with CR LF, like the shipped one.
std::string crlf(const std::string& text)
{
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Every property by name, as text, so whole settings objects can be compared.
std::map<std::string, std::string> properties(const TQDOptionen& o)
{
    // The map makes comparison independent of order and lets a failure show the differing name.
    // Dark display, zoom and search history are not in it and have tests of their own. A getter
    // added here needs its entry in kDefaults too.
    auto b = [](bool v) { return std::string(v ? "1" : "0"); };
    auto i = [](int32_t v) { return std::to_string(v); };
    return {{"Symbolleiste", b(o.Symbolleiste())},
            {"Maximized", b(o.Maximized())},
            {"UseCSS", b(o.UseCSS())},
            {"LoadArticlesDirectly", b(o.LoadArticlesDirectly())},
            {"OpenNewWindow", b(o.OpenNewWindow())},
            {"RatioLeftRight", b(o.RatioLeftRight())},
            {"SortFavs", b(o.SortFavs())},
            {"ShowSchnelleinstieg", b(o.ShowSchnelleinstieg())},
            {"UseProxy", b(o.UseProxy())},
            {"LoadLastDB", b(o.LoadLastDB())},
            {"JumpToArticle", b(o.JumpToArticle())},
            {"UseCSSInDBDir", b(o.UseCSSInDBDir())},
            {"HighlightNewArticles", b(o.HighlightNewArticles())},
            {"InAllenDatenbankenSuchen", b(o.InAllenDatenbankenSuchen())},
            {"SucheWaehrendEingabe", b(o.SucheWaehrendEingabe())},
            {"ExterneInhalteLaden", b(o.ExterneInhalteLaden())},
            {"MaxHistoryCount", i(o.MaxHistoryCount())},
            {"Left", i(o.Left())},
            {"Top", i(o.Top())},
            {"UpdateFrequenz", i(o.UpdateFrequenz())},
            {"Height", i(o.Height())},
            {"LeftRatio", i(o.LeftRatio())},
            {"ProxyPort", i(o.ProxyPort())},
            {"MaxVerbindungen", i(o.MaxVerbindungen())},
            {"Width", i(o.Width())},
            {"StartDB", o.StartDB()},
            {"ProxyServer", o.ProxyServer()},
            {"CSSFilename", o.CSSFilename()},
            {"LastUpdate", formatIniFloat(o.LastUpdate(), '.')}};
}

// What loading yields without a file. A position or size of -1 means that none has been saved, and
// LastUpdate 35065 is 1 January 1996, written with a point because properties() formats it so
// whatever the locale.
const std::map<std::string, std::string> kDefaults = {{"Symbolleiste", "0"},
                                                      {"Maximized", "0"},
                                                      {"UseCSS", "1"},
                                                      {"LoadArticlesDirectly", "1"},
                                                      {"OpenNewWindow", "0"},
                                                      {"RatioLeftRight", "0"},
                                                      {"SortFavs", "1"},
                                                      {"ShowSchnelleinstieg", "1"},
                                                      {"UseProxy", "0"},
                                                      {"LoadLastDB", "1"},
                                                      {"JumpToArticle", "1"},
                                                      {"UseCSSInDBDir", "1"},
                                                      {"HighlightNewArticles", "1"},
                                                      {"MaxHistoryCount", "10"},
                                                      {"Left", "-1"},
                                                      {"Top", "-1"},
                                                      {"UpdateFrequenz", "0"},
                                                      {"Height", "-1"},
                                                      {"LeftRatio", "0"},
                                                      {"ProxyPort", "1010"},
                                                      {"Width", "-1"},
                                                      {"StartDB", "Demo"},
                                                      {"ProxyServer", ""},
                                                      {"CSSFilename", ""},
                                                      {"LastUpdate", "35065"},
                                                      {"MaxVerbindungen", "6"},
                                                      {"InAllenDatenbankenSuchen", "0"},
                                                      {"SucheWaehrendEingabe", "0"},
                                                      {"ExterneInhalteLaden", "0"}};

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { SetProgramDir(dir.path()); }
    void writeOptions(const std::string& text) const { qdtest::writeFile(OptionsFile(), text); }
    std::string optionsText() const { return qdtest::readFile(OptionsFile()); }
    // Builds a new object on each call, so a value can only come from the file or the defaults, as
    // after a restart of the program.
    static TQDOptionen loaded(const LocaleFormats& formats = kGerman)
    {
        TQDOptionen o(formats);
        o.Load();
        return o;
    }

    TempDir dir;
};

} // namespace

TEST_F(OptionsTest, WithoutAFileEverySettingHasItsDefault)
{
    EXPECT_EQ(properties(loaded()), kDefaults); // no shared style sheet: UseCSS off
    // A missing file does not count as read-only, so the first Save can create it.
    EXPECT_FALSE(OptionsFileReadOnly());
}

TEST_F(OptionsTest, StyleSheetFallback)
{
    struct Case {
        const char* file;
        bool sharedSheet;
        bool useCss;
        std::string cssFilename;
    };
    const std::string shared = dir.path() + "Style.css";
    // With UseCSS on and UseCSSInDBDir off, the shared sheet is used if it exists; if not, loading
    // turns UseCSS off. With UseCSSInDBDir on, UseCSS stays on and no file name is filled in,
    // whether the shared sheet exists or not. A file name given in the settings is kept as
    // written, and UseCSS=0 stays off even beside a shared sheet.
    const Case cases[] = {
        // Without a file: the database's sheet, as the shipped settings have it.
        {"", true, true, ""},
        {"", false, true, ""},
        {"[Artikel]\nUseCSS=1\nUseCSSInDBDir=0\n", true, true, shared},
        {"[Artikel]\nUseCSS=1\nUseCSSInDBDir=0\n", false, false, ""},
        {"[Artikel]\nUseCSS=1\nUseCSSInDBDir=1\n", true, true, ""}, // the database's sheet comes later
        {"[Artikel]\nUseCSS=1\nUseCSSInDBDir=1\n", false, true, ""},
        {"[Artikel]\nUseCSS=1\nCSSFilename=/eigen.css\n", false, true, "/eigen.css"},
        {"[Artikel]\nUseCSS=0\n", true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.sharedSheet ? " with Style.css" : " without Style.css"));
        // The cases share one directory, so files of the previous case have to go first. Removing
        // a file that does not exist is no error here.
        std::filesystem::remove(OptionsFile());
        std::filesystem::remove(StyleFile(""));
        // An empty text means no settings file at all, not an empty one.
        if (*c.file) writeOptions(c.file);
        if (c.sharedSheet) qdtest::writeFile(StyleFile(""), "body {}");
        const TQDOptionen o = loaded();
        EXPECT_EQ(o.UseCSS(), c.useCss);
        EXPECT_EQ(o.CSSFilename(), c.cssFilename);
    }
}

TEST_F(OptionsTest, GarbageValuesAndMissingSectionsGiveDefaults)
{
    // Text that is no number, such as "abc" or "gestern", and the number of 100000 digits, far
    // beyond 32 bits, fall back to the defaults. Hexadecimal is accepted, spaces around a value
    // are ignored, and section and key names match without letter case. SortFavs=2 comes out as 1,
    // which is also the default.
    writeOptions("\x01\x02\xFF garbage line without anything\n"
                 "[Update]\n"
                 "ProxyPort=abc\n"
                 "UseProxy=true\n"
                 "UpdateFrequenz=0x10\n"
                 "LastUpdate=gestern\n"
                 "[allgemein]\n"
                 "maxhistorycount= 0x1F90 \n"
                 "LeftRatio=" +
                 std::string(100000, '7') +
                 "\n"
                 "SortFavs=2\n"
                 "[Position\n"
                 "Left=5\n");
    const TQDOptionen o = loaded();
    auto expected = kDefaults;
    // 0x10 is 16, and 0x1F90 is 4096 + 3840 + 144 = 8080.
    expected["UpdateFrequenz"] = "16";
    expected["MaxHistoryCount"] = "8080";
    expected["Left"] = "5"; // a section line without its bracket still opens the section
    EXPECT_EQ(properties(o), expected);
}

TEST_F(OptionsTest, SaveWritesTheFourSectionsInOrderAndSavePositionTheFifth)
{
    TQDOptionen o = loaded();
    // The default date would not match the "38047,5" in kGeneralSections.
    o.SetLastUpdate(38047.5);
    ASSERT_TRUE(o.Save());
    EXPECT_EQ(optionsText(), crlf(kGeneralSections));
    ASSERT_TRUE(o.SavePosition());
    EXPECT_EQ(optionsText(),
              crlf(kGeneralSections + "[Position]\nLeft=-1\nTop=-1\nHeight=-1\nWidth=-1\nMaximized=0\n"));
    o.SetMaxHistoryCount(3);
    ASSERT_TRUE(o.Save());
    std::string expected = kGeneralSections + "[Position]\nLeft=-1\nTop=-1\nHeight=-1\nWidth=-1\nMaximized=0\n";
    // 18 is the length of "MaxHistoryCount=10"; the new value is one character shorter, so the
    // rest of the file has to move up.
    expected.replace(expected.find("MaxHistoryCount=10"), 18, "MaxHistoryCount=3");
    EXPECT_EQ(optionsText(), crlf(expected)); // updated in place, nothing appended
}

TEST_F(OptionsTest, EverySettingRoundTripsThroughTheFile)
{
    // A value equal to its default would pass even if it were not written, so apart from UseCSS
    // and UseCSSInDBDir the values set here differ from kDefaults.
    TQDOptionen o(kGerman);
    o.SetSymbolleiste(true);
    o.SetMaximized(true);
    o.SetUseCSS(true);
    o.SetLoadArticlesDirectly(false);
    o.SetOpenNewWindow(true);
    o.SetRatioLeftRight(true);
    o.SetSortFavs(false);
    o.SetShowSchnelleinstieg(false);
    o.SetUseProxy(true);
    o.SetLoadLastDB(false);
    o.SetJumpToArticle(false);
    o.SetUseCSSInDBDir(true);
    o.SetHighlightNewArticles(false);
    o.SetInAllenDatenbankenSuchen(true);
    o.SetExterneInhalteLaden(true);
    o.SetMaxHistoryCount(25);
    // A negative coordinate other than -1 is a real position and has to survive.
    o.SetLeft(-3000);
    o.SetTop(40);
    o.SetUpdateFrequenz(7);
    o.SetHeight(600);
    o.SetLeftRatio(35);
    o.SetProxyPort(8080);
    o.SetMaxVerbindungen(1);
    o.SetWidth(800);
    // The literal is split because "c" is a hexadecimal digit and would otherwise be read as part
    // of the escape. Byte FC is "ü" in Windows-1252.
    o.SetStartDB("B\xFC"
                 "cher");
    o.SetProxyServer("proxy.example.org");
    o.SetCSSFilename(dir.path() + "Eigene Datenbank/Style.css");
    o.SetLastUpdate(45123.456789012);
    ASSERT_TRUE(o.Save());
    // Save does not write the position, size and Maximized, so the comparison needs both calls.
    ASSERT_TRUE(o.SavePosition());
    EXPECT_EQ(properties(loaded()), properties(o));
}

TEST_F(OptionsTest, SaveLeavesThePositionSectionAndForeignLinesAlone)
{
    const std::string position = "[Position]\nLeft=5\nTop=6\nHeight=7\nWidth=8\nMaximized=1\n";
    writeOptions("; eigene Notiz\n" + position + "[Fremd]\nSchluessel=Wert\n");
    TQDOptionen o = loaded();
    // Changed only in memory: Save has to leave Left=5 in the file, and 99 arrives there with
    // SavePosition.
    o.SetLeft(99);
    o.SetLastUpdate(38047.5);
    ASSERT_TRUE(o.Save());
    // Missing sections are appended after the foreign ones, with the bare line feeds this file
    // already uses, hence no crlf() here.
    EXPECT_EQ(optionsText(), "; eigene Notiz\n" + position + "[Fremd]\nSchluessel=Wert\n" + kGeneralSections);
    EXPECT_EQ(loaded().Left(), 5);
    ASSERT_TRUE(o.SavePosition());
    EXPECT_EQ(loaded().Left(), 99);
}

TEST_F(OptionsTest, ReadOnlyOrUnwritableFileIsNotSaved)
{
    writeOptions("[Allgemein]\nMaxHistoryCount=4\n");
    // The check goes by the permission bits, and both kinds of save have to respect it.
    ASSERT_EQ(::chmod(OptionsFile().c_str(), 0444), 0);
    EXPECT_TRUE(OptionsFileReadOnly()); // also for root, who could write it anyway
    TQDOptionen o = loaded();
    o.SetMaxHistoryCount(9);
    EXPECT_FALSE(o.Save());
    EXPECT_FALSE(o.SavePosition());
    EXPECT_EQ(optionsText(), "[Allgemein]\nMaxHistoryCount=4\n");
    ASSERT_EQ(::chmod(OptionsFile().c_str(), 0644), 0);
    EXPECT_FALSE(OptionsFileReadOnly());

    // With no directory to write into, both calls report failure through their result instead of
    // throwing.
    SetProgramDir(dir.file("fehlt"));
    EXPECT_FALSE(o.Save());
    EXPECT_FALSE(o.SavePosition());

    // A settings file that cannot be read is not overwritten either.
    SetProgramDir(dir.path());
    // A directory in place of the file makes reading fail even for root. The regular file has to
    // be removed first, since it occupies the name.
    std::filesystem::remove(OptionsFile());
    std::filesystem::create_directories(OptionsFile());
    EXPECT_EQ(properties(loaded()), kDefaults);
    EXPECT_FALSE(o.Save());
}

TEST_F(OptionsTest, LastUpdateFollowsTheUsersDecimalSeparator)
{
    TQDOptionen german(kGerman);
    german.Load();
    german.SetLastUpdate(38047.75);
    ASSERT_TRUE(german.Save());
    EXPECT_NE(optionsText().find("LastUpdate=38047,75\r\n"), std::string::npos);
    EXPECT_EQ(loaded(kGerman).LastUpdate(), 38047.75);
    // The file holds "38047,75", which is no number with a decimal point, so the default is used
    // rather than the part before the comma.
    EXPECT_EQ(loaded(kEnglish).LastUpdate(), 35065.0); // unreadable there: 1 January 1996

    // Loads the same file, so its date starts as the default and has to be set again before
    // saving.
    TQDOptionen english(kEnglish);
    english.Load();
    english.SetLastUpdate(38047.75);
    ASSERT_TRUE(english.Save());
    EXPECT_NE(optionsText().find("LastUpdate=38047.75\r\n"), std::string::npos);
    EXPECT_EQ(loaded(kEnglish).LastUpdate(), 38047.75);
}

TEST_F(OptionsTest, TheConnectionCountIsBroughtIntoRangeForTheUpdate)
{
    // Zero and negative counts become 1, and counts that are too large become kMaxConnections.
    // Text that is no number is not clamped but gives the default of 6.
    const std::pair<const char*, int32_t> cases[] = {{"", 6},
                                                     {"[Update]\nMaxVerbindungen=1\n", 1},
                                                     {"[Update]\nMaxVerbindungen=0\n", 1},
                                                     {"[Update]\nMaxVerbindungen=-3\n", 1},
                                                     {"[Update]\nMaxVerbindungen=6\n", 6},
                                                     {"[Update]\nMaxVerbindungen=99\n", kMaxConnections},
                                                     {"[Update]\nMaxVerbindungen=viele\n", 6}};
    for (const auto& [file, connections] : cases) {
        writeOptions(file);
        EXPECT_EQ(HttpSettingsFromOptions(loaded()).Connections, connections) << file;
    }
}

TEST_F(OptionsTest, DefaultsAreTheShippedSettingsAndASaveKeepsTheirLineBreaks)
{
    const std::string shipped = qdtest::readFile(std::string(QUILLDEX_SOURCE_DIR) + "/data/Optionen.ini");
    ASSERT_NE(shipped.find("\r\n"), std::string::npos);
    // "Standardeinstellungen laden" removes the file and loads the defaults.
    const auto defaults = properties(loaded());
    // The defaults were read while no settings file existed; writing the shipped one earlier would
    // compare it with itself.
    writeOptions(shipped);
    TQDOptionen o = loaded();
    EXPECT_EQ(properties(o), defaults);
    o.SetMaxHistoryCount(5);
    ASSERT_TRUE(o.Save());
    const std::string saved = optionsText();
    // Visits each line feed and requires a carriage return before it, so both the changed line and
    // the untouched ones are covered. The test for at > 0 prevents reading before the start of the
    // text.
    for (size_t at = saved.find('\n'); at != std::string::npos; at = saved.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && saved[at - 1] == '\r') << saved;
}

TEST_F(OptionsTest, DarkChoiceAndZoomPerDatabaseRoundTrip)
{
    TQDOptionen o = loaded();
    EXPECT_EQ(o.DunkleDarstellung(), std::nullopt); // the desktop decides
    EXPECT_EQ(o.Zoom("Demo"), 100);
    ASSERT_TRUE(o.Save());
    // Choices that were not made leave no trace in the file, so an unset display choice remains
    // distinct from an explicit false.
    EXPECT_EQ(optionsText().find("DunkleDarstellung"), std::string::npos);
    EXPECT_EQ(optionsText().find("[Zoom]"), std::string::npos);

    // Names that would end or open a key stay whole.
    const std::string names[] = {"Demo", "a=b", "[x]", "50%", " Leer"};
    // The names get 50, 60, 70, 80 and 90. None is 100, so a name lost in the file would show up
    // as the default.
    for (int i = 0; i < 5; ++i) o.SetZoom(names[i], 50 + i * 10);
    o.SetDunkleDarstellung(true);
    ASSERT_TRUE(o.Save());
    const TQDOptionen back = loaded();
    EXPECT_EQ(back.DunkleDarstellung(), std::optional<bool>(true));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(back.Zoom(names[i]), 50 + i * 10) << names[i];
    EXPECT_EQ(back.Zoom("DEMO"), 50); // database names match without letter case
    EXPECT_EQ(back.Zoom("Andere"), 100);
}

TEST_F(OptionsTest, SearchHistoryKeepsTwentyQueriesNewestFirstAcrossARestart)
{
    TQDOptionen o = loaded();
    // A reference, so the changes below reach the object that SaveSuchverlauf later writes.
    TSearchHistory& history = o.Suchverlauf();
    EXPECT_TRUE(history.Entries().empty());
    for (int i = 1; i <= 22; ++i) history.Add("Anfrage " + std::to_string(i));
    // After 22 additions the list holds 22 down to 3. Adding 15 again moves it instead of
    // inserting it, so the size stays at 20, 22 becomes second and 3 is still the last.
    history.Add("Anfrage 15"); // folded: moves to the front
    history.Add("");           // nothing
    ASSERT_EQ(history.Entries().size(), TSearchHistory::kMaxEntries);
    EXPECT_EQ(history.Entries()[0], "Anfrage 15");
    EXPECT_EQ(history.Entries()[1], "Anfrage 22");
    EXPECT_EQ(history.Entries().back(), "Anfrage 3");
    EXPECT_EQ(std::count(history.Entries().begin(), history.Entries().end(), "Anfrage 15"), 1);

    // Typing a word letter by letter leaves one entry; a search with the
    // button after it stays beside it.
    for (const char* typed : {"Ha", "Haf", "Hafen", "Hafe"}) history.AddTyped(typed);
    history.Add("Hafenstadt");
    history.AddTyped("Hafenstadt Kiel"); // the newest was not typed: a new entry
    // The four typed words left only "Hafe", since each replaced the one before, even when the
    // text became shorter. "Hafenstadt" came through Add, so the longer typed text did not replace
    // it.
    EXPECT_EQ(std::vector<std::string>(history.Entries().begin(), history.Entries().begin() + 4),
              (std::vector<std::string>{"Hafenstadt Kiel", "Hafenstadt", "Hafe", "Anfrage 15"}));

    ASSERT_TRUE(o.SaveSuchverlauf());
    const std::vector<std::string> saved = history.Entries();
    EXPECT_EQ(loaded().Suchverlauf().Entries(), saved);

    // Clearing changes only the list in memory; the save after it has to remove the stored entries
    // as well, or they would return on the next load.
    history.Clear();
    ASSERT_TRUE(o.SaveSuchverlauf());
    EXPECT_TRUE(loaded().Suchverlauf().Entries().empty());
}
