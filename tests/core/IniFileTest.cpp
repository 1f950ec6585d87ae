// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/settings/IniFile.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtest::TempDir;

TEST(IniFile, ReadsValuesLikeAProfileFile)
{
    // The text repeats a key and a section in other case, pads a section name with blanks and
    // leaves one bracket open, so that each rule for such lines is met once. The value
    // /a=b/Style.css shows that a line is split at its first equals sign.
    const std::string text = "Vorspann=ohne Abschnitt\n"
                             "[Allgemein]\n"
                             "  MaxHistoryCount = 12  \n"
                             "; Kommentar=1\n"
                             "Leer=\n"
                             "ohne Gleichheitszeichen\n"
                             "Zitat=\"  mit Rand  \"\n"
                             "Halb=\"offen\n"
                             "maxhistorycount=99\n"
                             "[ Artikel ]\n"
                             "CSSFilename=/a=b/Style.css\n"
                             "[ALLGEMEIN]\n"
                             "Zweiter=1\n"
                             "[Offen\n"
                             "Wert=3\n"
                             "[\xC4nderung]\n"
                             "Schl\xFC"
                             "ssel=\xE4\n";
    const IniFile ini = IniFile::fromText(text);
    struct Case {
        const char* section;
        const char* key;
        // An empty optional means that no such key was found, which differs from an empty value:
        // "Leer=" gives "", while a line without an equals sign gives no key at all.
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"allgemein", "MAXHISTORYCOUNT", "12"}, // names without case, value trimmed, first key wins
        {"Allgemein", "Leer", ""},
        {"Allgemein", "; Kommentar", "1"}, // no comment syntax of its own
        {"Allgemein", "ohne Gleichheitszeichen", std::nullopt},
        {"Allgemein", "Zitat", "  mit Rand  "}, // one pair of enclosing quotes goes
        {"Allgemein", "Halb", "\"offen"},
        {"Allgemein", "Zweiter", std::nullopt}, // the first section of a name counts
        {"Artikel", "CSSFilename", "/a=b/Style.css"},
        {"Offen", "Wert", "3"},
        {"\xE4nderung",
         "SCHL\xDC"
         "SSEL",
         "\xE4"}, // Windows-1252 letters ignore case too
        {"", "Vorspann", std::nullopt},
        {"Fehlt", "Wert", std::nullopt},
        {"Artikel", "Fehlt", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ini.Value(c.section, c.key), c.value) << c.section << "/" << c.key;
    // With CR LF line ends the CR must not become part of the value.
    EXPECT_EQ(IniFile::fromText("[A]\r\nK=v\r\n").Value("A", "K"), "v");
}

TEST(IniFile, ParsesDecimalAndHexIntegersOnly)
{
    // Hex covers the full 32 bits and is taken as a bit pattern, so 0xFFFFFFFF becomes -1, while
    // decimal 2147483648 is out of range and refused. As an example of the digits, 0x1F90 is 4096
    // + 3840 + 144 = 8080.
    const std::pair<std::string, std::optional<int32_t>> cases[] = {
        {"10", 10},
        {"-1", -1},
        {"+7", 7},
        {"0x1F90", 8080},
        {"0X1f90", 8080},
        {"0xFFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"0x100000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"true", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"0x", std::nullopt},
        {"$1F", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parseIniInteger(text), value) << text;
    const IniFile ini = IniFile::fromText("[S]\nPort=abc\nHex=0x1F90\nBool=true\nAn=2\n");
    // The default serves for a value that does not parse, not just for a missing key.
    EXPECT_EQ(ini.ReadInteger("S", "Port", 1010), 1010);
    EXPECT_EQ(ini.ReadInteger("S", "Hex", 1010), 8080);
    // "true" is no integer, so the default comes back. In the next check 2 counts as true, and the
    // default false there proves that the value was used.
    EXPECT_FALSE(ini.ReadBool("S", "Bool", false));
    EXPECT_TRUE(ini.ReadBool("S", "An", false));
    EXPECT_TRUE(ini.ReadBool("S", "Fehlt", true));
}

// The closing loop may allow as little as 1e-9: five digits before the separator leave ten behind
// it, so rounding costs about 5e-11 at most.
TEST(IniFile, FloatsUseFifteenDigitsAndTheGivenSeparator)
{
    // The 15 digits count from the first significant one. 38047.123456789012 has five before the
    // separator and keeps ten behind it, 1234567890, whose last zero is then dropped.
    const std::tuple<double, char, std::string> formats[] = {
        {35065.0, ',', "35065"},
        {35065.5, ',', "35065,5"},
        {35065.5, '.', "35065.5"},
        {38047.123456789012345, ',', "38047,123456789"}, // 15 digits, trailing zero dropped
        {1.0 / 3, ',', "0,333333333333333"},
        {-2.25, ',', "-2,25"},
        {0.1, ',', "0,1"},
        {1e20, ',', "1E20"},
        {1.5e-7, ',', "1,5E-7"},
        {0.0, ',', "0"},
    };
    for (const auto& [value, separator, text] : formats) EXPECT_EQ(formatIniFloat(value, separator), text) << value;

    // Only the given separator is accepted, and the whole text must be a number. A value too large
    // for a double, such as 1e999, gives no result instead of infinity.
    const std::tuple<std::string, char, std::optional<double>> parses[] = {
        {"35065,5", ',', 35065.5},      {"35065.5", '.', 35065.5},
        {"35065,5", '.', std::nullopt}, {"35065.5", ',', std::nullopt},
        {"-2,25", ',', -2.25},          {"1E20", ',', 1e20},
        {"1,5E-7", ',', 1.5e-7},        {",5", ',', 0.5},
        {"1E", ',', std::nullopt},      {"", ',', std::nullopt},
        {"abc", ',', std::nullopt},     {"1e999", ',', std::nullopt},
        {"nan", ',', std::nullopt},     {"1 000", ',', std::nullopt},
    };
    for (const auto& [text, separator, value] : parses) EXPECT_EQ(parseIniFloat(text, separator), value) << text;

    // Values of the viewer's kind survive the round trip within 15 digits.
    for (const double v : {35065.0, 38047.999988426, 45123.4567890123, 41000.000011574})
        EXPECT_NEAR(*parseIniFloat(formatIniFloat(v, ','), ','), v, 1e-9);
}

TEST(IniFile, WritesInPlaceAndLeavesEverythingElseAsItWas)
{
    const std::string original = "; von Hand\n"
                                 "[allgemein]\n"
                                 "maxhistorycount = 5\n"
                                 "Eigenes=bleibt\n"
                                 "\n"
                                 "[Position]\n"
                                 "Left=10\n"
                                 "M\xFCll \x01\x02 ohne Sinn\n";
    IniFile ini = IniFile::fromText(original);
    // The key is found without regard to case, but the line is rewritten in the caller's spelling
    // and without the blanks around the equals sign.
    ini.WriteInteger("Allgemein", "MaxHistoryCount", 20); // replaces the line, in place
    // The last entry counts, not the end of the section: the new line goes in front of the blank
    // line that precedes [Position].
    ini.WriteBool("Allgemein", "SortFavs", true);         // new key behind the section's last entry
    ini.WriteString("Update", "ProxyServer", "proxy");    // new section at the end
    // Finds the section just added as "Update", so no second heading appears.
    ini.WriteString("update", "PROXYPORT", "8080");
    // The whole text is compared, so the comment, the blank line and the line of odd bytes must
    // come through unchanged.
    EXPECT_EQ(ini.Text(), "; von Hand\n"
                          "[allgemein]\n"
                          "MaxHistoryCount=20\n"
                          "Eigenes=bleibt\n"
                          "SortFavs=1\n"
                          "\n"
                          "[Position]\n"
                          "Left=10\n"
                          "M\xFCll \x01\x02 ohne Sinn\n"
                          "[Update]\n"
                          "ProxyServer=proxy\n"
                          "PROXYPORT=8080\n");
}

TEST(IniFile, KeepsLineBreaksAndAMissingFinalBreak)
{
    // The last line has no break. Replacing K must not add one, but appending M has to end the
    // line L=2 first, or both entries would run together.
    IniFile crlf = IniFile::fromText("[A]\r\nK=1\r\n[B]\r\nL=2");
    crlf.WriteString("A", "K", "3");
    EXPECT_EQ(crlf.Text(), "[A]\r\nK=3\r\n[B]\r\nL=2");
    crlf.WriteString("B", "M", "4");
    EXPECT_EQ(crlf.Text(), "[A]\r\nK=3\r\n[B]\r\nL=2\r\nM=4\r\n");

    IniFile empty;
    empty.WriteString("A", "K", "v");
    EXPECT_EQ(empty.Text(), "[A]\r\nK=v\r\n"); // a new file: CR LF, like the shipped settings
    // A file that already has line breaks sets the style for new lines, so LF stays LF.
    IniFile lf = IniFile::fromText("[A]\nK=1\n");
    lf.WriteString("A", "L", "2");
    EXPECT_EQ(lf.Text(), "[A]\nK=1\nL=2\n");
}

TEST(IniFile, ALineBreakInAValueCannotForgeOtherKeys)
{
    IniFile ini = IniFile::fromText("[Position]\nLeft=1\n");
    // Written as given, this value would put a section heading and a key line of its own into the
    // text. Only the part before the first line break may come back as the value.
    ini.WriteString("Datenbanken", "StartDB", "Demo\n[Position]\nLeft=999");
    const IniFile reread = IniFile::fromText(ini.Text());
    EXPECT_EQ(reread.Value("Datenbanken", "StartDB"), "Demo");
    EXPECT_EQ(reread.Value("Position", "Left"), "1");
}

TEST(IniFile, SurvivesHugeLinesAndBinaryGarbage)
{
    std::string garbage(3 << 20, 'x');
    // Steps of 7 share no factor with 256, so over 3 MB each byte value turns up, including zero
    // bytes, equals signs and line breaks.
    for (size_t i = 0; i < garbage.size(); i += 7) garbage[i] = static_cast<char>(i % 256);
    const std::string text = "[S]\nLang=" + std::string(1 << 20, 'a') + "\n" + garbage + "\nK=1\n";
    IniFile ini = IniFile::fromText(text);
    // The line holds 1048576 letters, but the value is cut to kMaxValueLength.
    EXPECT_EQ(ini.Value("S", "Lang")->size(), IniFile::kMaxValueLength);
    ini.WriteString("S", "Neu", "2");
    // Reading the written text again shows that the new key can be found in spite of the garbage
    // in the same section.
    const IniFile reread = IniFile::fromText(ini.Text());
    EXPECT_EQ(reread.Value("S", "Neu"), "2");
    EXPECT_EQ(reread.Value("S", "Lang"), ini.Value("S", "Lang"));
}

TEST(IniFile, WriteToReplacesTheFileKeepingItsPermissions)
{
    TempDir dir;
    const std::string file = dir.file("Optionen.ini");
    qdtest::writeFile(file, "[A]\nK=1\n");
    // Permissions for the owner alone make the check meaningful: a replacement created with wider
    // default rights would show up in the mode below.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    IniFile ini(file);
    ini.WriteString("A", "K", "2");
    ASSERT_TRUE(ini.WriteTo(file));
    EXPECT_EQ(qdtest::readFile(file), "[A]\nK=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask removes the file type bits, which st_mode holds as well.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No file with the added ending .part may remain beside the target after a successful write.
    EXPECT_FALSE(std::filesystem::exists(file + ".part"));

    // A missing parent folder is reported by the return value and not by an exception, and so is a
    // folder standing in the target's place.
    EXPECT_FALSE(ini.WriteTo(dir.file("fehlt/Optionen.ini")));
    std::filesystem::create_directories(dir.file("Verzeichnis.ini"));
    EXPECT_FALSE(ini.WriteTo(dir.file("Verzeichnis.ini")));
    // Opening a missing file gives empty settings, not an error.
    EXPECT_TRUE(IniFile(dir.file("fehlt.ini")).Text().empty());
}
