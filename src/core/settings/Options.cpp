// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/Options.h"

#include <cctype>
#include <sys/stat.h>

#include "core/db/format/ByteStream.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/Paths.h"
#include "core/settings/IniFile.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

// Moves the program's settings between an INI file and a TQDOptionen object, and saves them in
// three separate parts: the general settings, the search history and the window position. Each
// saver hands a lambda to updateOptionsFile, which reads the file afresh, so keys belonging to the
// other parts survive. Load and the savers have to agree on section names, key names and the
// decimal separator in formats_, or a value comes back as its default. Optionen returns one shared
// object, which holds its member defaults until Load runs.
constexpr const char* kAllgemein = "Allgemein";
constexpr const char* kArtikel = "Artikel";
constexpr const char* kUpdate = "Update";
constexpr const char* kDatenbanken = "Datenbanken";
constexpr const char* kSuchverlauf = "Suchverlauf";

// Counts from 1 in the file: index 0 is "Eintrag1". Load and SaveSuchverlauf both use it, so the
// order of the history survives.
std::string historyKey(size_t i) { return "Eintrag" + std::to_string(i + 1); }
constexpr const char* kPosition = "Position";
constexpr const char* kZoom = "Zoom";
// Given for a database without an entry, and also for a stored zoom that is not a number.
constexpr int32_t kNoZoom = 100;

// A database name as a key: the characters that end or open a key, and the
// escape itself, become %XX (a name may hold "=" or start with "[").
std::string zoomKey(const std::string& dbName)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string key;
    for (const char c : dbName) {
        // Where char is signed, bytes from 0x80 up are negative; uncast they would pass the test
        // against ' ' and index kHex below zero.
        const auto byte = static_cast<unsigned char>(c);
        // "A=B" becomes "A%3DB" and "50%" becomes "50%25". Blanks are escaped as well, because the
        // INI reader trims names, and so are line breaks, which would split the entry.
        if (c == '=' || c == '%' || c == '[' || c == ';' || byte <= ' ') {
            key += '%';
            key += kHex[byte >> 4];
            key += kHex[byte & 0xF];
        } else {
            key += c;
        }
    }
    return key;
}

// Reverses zoomKey: "A%3DB" gives "A=B".
std::string zoomName(const std::string& key)
{
    std::string name;
    for (size_t i = 0; i < key.size(); ++i) {
        // Both digits are checked before std::stoi sees them, so it cannot throw here. A '%'
        // without two hexadecimal digits behind it, as a hand-edited file may have, is kept as it
        // is.
        if (key[i] == '%' && i + 2 < key.size() && std::isxdigit(static_cast<unsigned char>(key[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(key[i + 2]))) {
            name += static_cast<char>(std::stoi(key.substr(i + 1, 2), nullptr, 16));
            // Together with the loop's own step this passes the three characters of the escape.
            i += 2;
        } else {
            name += key[i];
        }
    }
    return name;
}

// Load's fallback when "LastUpdate" is missing or does not parse; before Load the member is 0.0.
constexpr TDateTime kDefaultLastUpdate = 35065.0; // 1 January 1996

// Reads the settings file, lets fill change its keys and writes it back.
// Lines the caller does not write stay as they were, so an existing file that
// cannot be read is not written either.
template <class Fill>
bool updateOptionsFile(Fill fill)
{
    // Tested ahead of WriteTo, whose own trial open succeeds for root even when the file has no
    // write bit.
    if (OptionsFileReadOnly()) return false;
    const std::string fileName = OptionsFile();
    IniFile ini;
    // A missing file is no error: ini stays empty and WriteTo creates the file.
    if (fileExists(fileName)) {
        const auto content = readWholeFile(fileName);
        // IniFile's file name constructor would turn a failed read into an empty document, and
        // writing that back would lose the lines of the other parts.
        if (!content) return false;
        ini = IniFile::fromText(*content);
    }
    fill(ini);
    return ini.WriteTo(fileName);
}

} // namespace

TQDOptionen::TQDOptionen(LocaleFormats formats) : formats_(std::move(formats)) {}

void TQDOptionen::Load()
{
    // One read serves the whole method. Loading again overwrites setter changes that were not
    // saved; formats_ is left alone.
    const IniFile ini(OptionsFile());

    RatioLeftRight_ = ini.ReadBool(kAllgemein, "RatioLeftRight", false);
    LeftRatio_ = ini.ReadInteger(kAllgemein, "LeftRatio", 0);
    ShowSchnelleinstieg_ = ini.ReadBool(kAllgemein, "ShowSchnelleinstieg", true);
    SortFavs_ = ini.ReadBool(kAllgemein, "SortFavs", true);
    Symbolleiste_ = ini.ReadBool(kAllgemein, "Symbolleiste", false);
    HighlightNewArticles_ = ini.ReadBool(kAllgemein, "HighlightNewArticles", true);
    MaxHistoryCount_ = ini.ReadInteger(kAllgemein, "MaxHistoryCount", 10);
    // Reset first, so that a reload from a file without the key returns to "not chosen". The key's
    // presence is what counts: a value that does not parse becomes false, not empty.
    DunkleDarstellung_.reset();
    if (ini.Value(kAllgemein, "DunkleDarstellung"))
        DunkleDarstellung_ = ini.ReadBool(kAllgemein, "DunkleDarstellung", false);

    UseCSS_ = ini.ReadBool(kArtikel, "UseCSS", true);
    CSSFilename_ = ini.ReadString(kArtikel, "CSSFilename", "");
    UseCSSInDBDir_ = ini.ReadBool(kArtikel, "UseCSSInDBDir", true);
    // Without a style sheet of its own, a page uses the program's shared
    // one when it is installed, and none otherwise.
    if (CSSFilename_.empty() && UseCSS_ && !UseCSSInDBDir_) {
        // The result goes into the members themselves, so the getters and a later Save see the
        // resolved path or the switched-off style sheet.
        const std::string shared = StyleFile("");
        if (fileExists(shared)) CSSFilename_ = shared;
        else UseCSS_ = false;
    }
    JumpToArticle_ = ini.ReadBool(kArtikel, "JumpToArticle", true);
    OpenNewWindow_ = ini.ReadBool(kArtikel, "OpenNewWindow", false);
    ExterneInhalteLaden_ = ini.ReadBool(kArtikel, "ExterneInhalteLaden", false);

    UseProxy_ = ini.ReadBool(kUpdate, "UseProxy", false);
    ProxyServer_ = ini.ReadString(kUpdate, "ProxyServer", "");
    ProxyPort_ = ini.ReadInteger(kUpdate, "ProxyPort", 1010);
    LoadArticlesDirectly_ = ini.ReadBool(kUpdate, "LoadArticlesDirectly", true);
    UpdateFrequenz_ = ini.ReadInteger(kUpdate, "UpdateFrequenz", 0);
    // Six connections per server, as browsers keep: an install over a slow
    // line waits for answers, not for the disk.
    MaxVerbindungen_ = ini.ReadInteger(kUpdate, "MaxVerbindungen", 6);
    // Uses the separator in formats_ at this moment, so SetFormats has to come before Load. With
    // ',' the text "35065,5" gives 35065.5, while "35065.5" gives the default.
    LastUpdate_ = ini.ReadFloat(kUpdate, "LastUpdate", kDefaultLastUpdate, formats_.decimalSeparator());

    StartDB_ = ini.ReadString(kDatenbanken, "StartDB", "Demo");
    LoadLastDB_ = ini.ReadBool(kDatenbanken, "LoadLastDB", true);
    InAllenDatenbankenSuchen_ = ini.ReadBool(kDatenbanken, "InAllenDatenbankenSuchen", false);
    SucheWaehrendEingabe_ = ini.ReadBool(kDatenbanken, "SucheWaehrendEingabe", false);
    // Every slot is read, a missing one as an empty string, so Assign receives kMaxEntries
    // elements in file order.
    std::vector<std::string> history;
    for (size_t i = 0; i < TSearchHistory::kMaxEntries; ++i)
        history.push_back(ini.ReadString(kSuchverlauf, historyKey(i), ""));
    Suchverlauf_.Assign(std::move(history));

    Left_ = ini.ReadInteger(kPosition, "Left", -1);
    Top_ = ini.ReadInteger(kPosition, "Top", -1);
    Height_ = ini.ReadInteger(kPosition, "Height", -1);
    Width_ = ini.ReadInteger(kPosition, "Width", -1);
    Maximized_ = ini.ReadBool(kPosition, "Maximized", false);
    // Cleared so that entries gone from the file do not outlive a reload. The loop then reads each
    // value by the key as the file spells it and stores it under the decoded name.
    Zoom_.clear();
    for (const std::string& key : ini.Keys(kZoom)) SetZoom(zoomName(key), ini.ReadInteger(kZoom, key, kNoZoom));
}

int32_t TQDOptionen::Zoom(const std::string& dbName) const
{
    // Upper-cased just as in SetZoom, or the entry would be missed. find leaves the map unchanged
    // for an unknown database.
    const auto found = Zoom_.find(ansiUpperCase(dbName));
    return found == Zoom_.end() ? kNoZoom : found->second;
}

// "Demo" and "DEMO" share one entry, and the later call wins. The percentage is stored without a
// range check.
void TQDOptionen::SetZoom(const std::string& dbName, int32_t percent) { Zoom_[ansiUpperCase(dbName)] = percent; }

bool TQDOptionen::Save()
{
    return updateOptionsFile([this](IniFile& ini) {
        ini.WriteBool(kAllgemein, "RatioLeftRight", RatioLeftRight_);
        ini.WriteInteger(kAllgemein, "LeftRatio", LeftRatio_);
        ini.WriteBool(kAllgemein, "ShowSchnelleinstieg", ShowSchnelleinstieg_);
        ini.WriteBool(kAllgemein, "SortFavs", SortFavs_);
        ini.WriteBool(kAllgemein, "Symbolleiste", Symbolleiste_);
        ini.WriteBool(kAllgemein, "HighlightNewArticles", HighlightNewArticles_);
        ini.WriteInteger(kAllgemein, "MaxHistoryCount", MaxHistoryCount_);
        // Written only after a choice, because Load takes the mere presence of the key as one.
        if (DunkleDarstellung_) ini.WriteBool(kAllgemein, "DunkleDarstellung", *DunkleDarstellung_);

        ini.WriteBool(kArtikel, "UseCSS", UseCSS_);
        ini.WriteString(kArtikel, "CSSFilename", CSSFilename_);
        ini.WriteBool(kArtikel, "UseCSSInDBDir", UseCSSInDBDir_);
        ini.WriteBool(kArtikel, "JumpToArticle", JumpToArticle_);
        ini.WriteBool(kArtikel, "OpenNewWindow", OpenNewWindow_);
        ini.WriteBool(kArtikel, "ExterneInhalteLaden", ExterneInhalteLaden_);

        ini.WriteBool(kUpdate, "UseProxy", UseProxy_);
        ini.WriteString(kUpdate, "ProxyServer", ProxyServer_);
        ini.WriteInteger(kUpdate, "ProxyPort", ProxyPort_);
        ini.WriteBool(kUpdate, "LoadArticlesDirectly", LoadArticlesDirectly_);
        // Must be the separator Load will use, otherwise the date is read back as the default.
        ini.WriteFloat(kUpdate, "LastUpdate", LastUpdate_, formats_.decimalSeparator());
        ini.WriteInteger(kUpdate, "UpdateFrequenz", UpdateFrequenz_);
        ini.WriteInteger(kUpdate, "MaxVerbindungen", MaxVerbindungen_);

        ini.WriteString(kDatenbanken, "StartDB", StartDB_);
        ini.WriteBool(kDatenbanken, "LoadLastDB", LoadLastDB_);
        ini.WriteBool(kDatenbanken, "InAllenDatenbankenSuchen", InAllenDatenbankenSuchen_);
        // Without zoomKey a database "A=B" at 120 would be written as "A=B=120" and read back as
        // key "A". The names come from the map, hence in upper case.
        for (const auto& [name, percent] : Zoom_) ini.WriteInteger(kZoom, zoomKey(name), percent);
        ini.WriteBool(kDatenbanken, "SucheWaehrendEingabe", SucheWaehrendEingabe_);
    });
}

bool TQDOptionen::SaveSuchverlauf()
{
    return updateOptionsFile([this](IniFile& ini) {
        const std::vector<std::string>& entries = Suchverlauf_.Entries();
        // Writes all slots, not just the used ones: with three entries, "Eintrag4" onwards are
        // emptied, so older queries do not reappear at the next Load.
        for (size_t i = 0; i < TSearchHistory::kMaxEntries; ++i)
            ini.WriteString(kSuchverlauf, historyKey(i), i < entries.size() ? entries[i] : std::string());
    });
}

bool TQDOptionen::SavePosition()
{
    // Only these five keys change, so other settings altered in memory but not yet saved stay out
    // of the file.
    return updateOptionsFile([this](IniFile& ini) {
        ini.WriteInteger(kPosition, "Left", Left_);
        ini.WriteInteger(kPosition, "Top", Top_);
        ini.WriteInteger(kPosition, "Height", Height_);
        ini.WriteInteger(kPosition, "Width", Width_);
        ini.WriteBool(kPosition, "Maximized", Maximized_);
    });
}

bool OptionsFileReadOnly()
{
    // The permission bits, not access(): for root every file is writable,
    // yet a file without any write bit is what the user marked read-only.
    struct stat st {};
    // A file that does not exist is not read-only, which lets the first save create it.
    if (::stat(OptionsFile().c_str(), &st) != 0) return false;
    // One write bit for anybody is enough to count as writable: mode 0444 gives true, 0644 false.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

TQDOptionen& Optionen()
{
    // Built at the first call, which is also when the locale is read; a locale changed afterwards
    // needs SetFormats. Construction does not load the file.
    static TQDOptionen instance(LocaleFormats::fromSystem());
    return instance;
}

std::string optionsNotSavedMessage()
{
    return ansi("Die Einstellungen konnten nicht gespeichert werden. Möglicherweise ist die Optionen.ini "
                "schreibgeschützt.");
}

} // namespace qd
