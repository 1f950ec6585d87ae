// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every user setting of the viewer, held in memory and stored in
// "Optionen.ini" in the program directory. Setters only store the value;
// saving is always explicit.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/settings/SearchHistory.h"
#include "core/text/DateTime.h"

namespace qd {

class TQDOptionen {
public:
    // All fields zero, false or empty until Load runs. The formats give the
    // decimal separator LastUpdate is written and read with.
    explicit TQDOptionen(LocaleFormats formats = LocaleFormats());

    // Reads every setting of OptionsFile(); a missing key, a missing file or
    // a value of the wrong type gives the default. Never fails.
    void Load();
    // Writes "Allgemein", "Artikel", "Update" and "Datenbanken" ("Position"
    // stays as it is). False when the file is read-only or cannot be written.
    bool Save();
    // Writes only "Position"; false like Save.
    bool SavePosition();
    // Writes only "Suchverlauf"; false like Save.
    bool SaveSuchverlauf();

    void SetFormats(const LocaleFormats& formats) { formats_ = formats; }
    const LocaleFormats& Formats() const { return formats_; }

    bool Symbolleiste() const { return Symbolleiste_; }
    bool Maximized() const { return Maximized_; }
    bool UseCSS() const { return UseCSS_; }
    bool LoadArticlesDirectly() const { return LoadArticlesDirectly_; }
    bool OpenNewWindow() const { return OpenNewWindow_; }
    bool RatioLeftRight() const { return RatioLeftRight_; }
    bool SortFavs() const { return SortFavs_; }
    bool ShowSchnelleinstieg() const { return ShowSchnelleinstieg_; }
    bool UseProxy() const { return UseProxy_; }
    bool LoadLastDB() const { return LoadLastDB_; }
    bool JumpToArticle() const { return JumpToArticle_; }
    bool UseCSSInDBDir() const { return UseCSSInDBDir_; }
    bool HighlightNewArticles() const { return HighlightNewArticles_; }
    // The search tab searches every installed database (key
    // "InAllenDatenbankenSuchen" in "Datenbanken"; off by default).
    bool InAllenDatenbankenSuchen() const { return InAllenDatenbankenSuchen_; }
    // The search tab searches 200 ms after the last keystroke (key
    // "SucheWaehrendEingabe" in "Datenbanken"; off by default).
    bool SucheWaehrendEingabe() const { return SucheWaehrendEingabe_; }
    // The last queries (section "Suchverlauf", keys "Eintrag1" to "Eintrag20").
    TSearchHistory& Suchverlauf() { return Suchverlauf_; }
    // Article pages may load images and style sheets from other hosts (key
    // "ExterneInhalteLaden" in "Artikel"; off by default: such requests tell
    // the host who reads which article when).
    bool ExterneInhalteLaden() const { return ExterneInhalteLaden_; }
    // Pages and window dark (key "DunkleDarstellung" in "Allgemein"); empty
    // until the reader chooses, and then the desktop's colour scheme counts.
    std::optional<bool> DunkleDarstellung() const { return DunkleDarstellung_; }
    // The page zoom of a database in percent (section "Zoom", one key per
    // database, its name matched without regard to case; 100 when none).
    int32_t Zoom(const std::string& dbName) const;
    int32_t MaxHistoryCount() const { return MaxHistoryCount_; }
    int32_t Left() const { return Left_; }
    int32_t Top() const { return Top_; }
    int32_t UpdateFrequenz() const { return UpdateFrequenz_; }
    int32_t Height() const { return Height_; }
    int32_t LeftRatio() const { return LeftRatio_; }
    int32_t ProxyPort() const { return ProxyPort_; }
    // Connections an update fetches article data over at once (key
    // "MaxVerbindungen"; 1 fetches one article after the other).
    int32_t MaxVerbindungen() const { return MaxVerbindungen_; }
    int32_t Width() const { return Width_; }
    const std::string& StartDB() const { return StartDB_; }
    const std::string& ProxyServer() const { return ProxyServer_; }
    const std::string& CSSFilename() const { return CSSFilename_; }
    TDateTime LastUpdate() const { return LastUpdate_; }

    void SetSymbolleiste(bool value) { Symbolleiste_ = value; }
    void SetMaximized(bool value) { Maximized_ = value; }
    void SetUseCSS(bool value) { UseCSS_ = value; }
    void SetLoadArticlesDirectly(bool value) { LoadArticlesDirectly_ = value; }
    void SetOpenNewWindow(bool value) { OpenNewWindow_ = value; }
    void SetRatioLeftRight(bool value) { RatioLeftRight_ = value; }
    void SetSortFavs(bool value) { SortFavs_ = value; }
    void SetShowSchnelleinstieg(bool value) { ShowSchnelleinstieg_ = value; }
    void SetUseProxy(bool value) { UseProxy_ = value; }
    void SetLoadLastDB(bool value) { LoadLastDB_ = value; }
    void SetJumpToArticle(bool value) { JumpToArticle_ = value; }
    void SetUseCSSInDBDir(bool value) { UseCSSInDBDir_ = value; }
    void SetHighlightNewArticles(bool value) { HighlightNewArticles_ = value; }
    void SetInAllenDatenbankenSuchen(bool value) { InAllenDatenbankenSuchen_ = value; }
    void SetSucheWaehrendEingabe(bool value) { SucheWaehrendEingabe_ = value; }
    void SetExterneInhalteLaden(bool value) { ExterneInhalteLaden_ = value; }
    void SetDunkleDarstellung(std::optional<bool> value) { DunkleDarstellung_ = value; }
    void SetZoom(const std::string& dbName, int32_t percent);
    void SetMaxHistoryCount(int32_t value) { MaxHistoryCount_ = value; }
    void SetLeft(int32_t value) { Left_ = value; }
    void SetTop(int32_t value) { Top_ = value; }
    void SetUpdateFrequenz(int32_t value) { UpdateFrequenz_ = value; }
    void SetHeight(int32_t value) { Height_ = value; }
    void SetLeftRatio(int32_t value) { LeftRatio_ = value; }
    void SetProxyPort(int32_t value) { ProxyPort_ = value; }
    void SetMaxVerbindungen(int32_t value) { MaxVerbindungen_ = value; }
    void SetWidth(int32_t value) { Width_ = value; }
    void SetStartDB(const std::string& value) { StartDB_ = value; }
    void SetProxyServer(const std::string& value) { ProxyServer_ = value; }
    void SetCSSFilename(const std::string& value) { CSSFilename_ = value; }
    void SetLastUpdate(TDateTime value) { LastUpdate_ = value; }

private:
    LocaleFormats formats_;

    bool Symbolleiste_ = false;
    bool Maximized_ = false;
    bool UseCSS_ = false;
    bool LoadArticlesDirectly_ = false;
    bool OpenNewWindow_ = false;
    bool RatioLeftRight_ = false;
    bool SortFavs_ = false;
    bool ShowSchnelleinstieg_ = false;
    bool UseProxy_ = false;
    bool LoadLastDB_ = false;
    bool JumpToArticle_ = false;
    bool UseCSSInDBDir_ = true;
    bool HighlightNewArticles_ = false;
    bool InAllenDatenbankenSuchen_ = false;
    bool SucheWaehrendEingabe_ = false;
    bool ExterneInhalteLaden_ = false;
    std::optional<bool> DunkleDarstellung_;
    std::map<std::string, int32_t> Zoom_; // by the database's sort key
    int32_t MaxHistoryCount_ = 0;
    int32_t Left_ = 0;
    int32_t Top_ = 0;
    int32_t UpdateFrequenz_ = 0;
    int32_t Height_ = 0;
    int32_t LeftRatio_ = 0;
    int32_t ProxyPort_ = 0;
    int32_t MaxVerbindungen_ = 0;
    int32_t Width_ = 0;
    std::string StartDB_ = "Demo";
    std::string ProxyServer_;
    std::string CSSFilename_;
    TDateTime LastUpdate_ = 0.0;
    TSearchHistory Suchverlauf_;
};

// True when the settings file exists and nobody may write it (no write
// permission bit set): the read-only attribute of the file.
bool OptionsFileReadOnly();

// The one settings object of the program. Its formats come from the user's
// locale; the viewer calls Load at start.
TQDOptionen& Optionen();

// The message shown when Save or SavePosition returned false.
std::string optionsNotSavedMessage();

} // namespace qd
