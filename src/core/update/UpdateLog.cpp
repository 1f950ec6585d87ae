// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/update/UpdateLog.h"

#include "core/text/Cp1252.h"

namespace qd {
namespace {

// Arguments are read by position and may be absent or of the other type: a missing one gives an
// empty text, an integer its decimal digits.
std::string textArg(const UpdateArgs& args, size_t i)
{
    if (i >= args.size()) return {};
    if (const auto* text = std::get_if<std::string>(&args[i])) return *text;
    return std::to_string(std::get<int64_t>(args[i]));
}

// Counterpart of textArg for numbers: a missing argument reads "0", so the sentence around it
// stays complete, and a text is passed through unchanged.
std::string intArg(const UpdateArgs& args, size_t i)
{
    if (i >= args.size()) return "0";
    if (const auto* value = std::get_if<int64_t>(&args[i])) return std::to_string(*value);
    return std::get<std::string>(args[i]);
}

// Collects the rows of one notice, which all get the colour and error flag given at construction.
// add returns the list itself so that calls can be chained.
class RowList {
public:
    RowList(TLogColour colour, bool errorLog) : colour_(colour), errorLog_(errorLog) {}
    RowList& add(const std::string& text)
    {
        rows_.push_back({text, colour_, errorLog_});
        return *this;
    }
    // Moves the rows out, so it is meant as the last call of a chain.
    std::vector<TUpdateLogRow> take() { return std::move(rows_); }

private:
    TLogColour colour_;
    bool errorLog_;
    std::vector<TUpdateLogRow> rows_;
};

} // namespace

// The one-line wording of a notice, without database name or time. UpdateMessageRows puts its
// prefix before this text for five of the notices, so a change of wording here shows in both
// places. Notices without a line of their own give an empty string.
std::string UpdateNoticeLine(TUpdateMessage notice, const UpdateArgs& args)
{
    switch (notice) {
    case umHeaderLoaded: return "Neuen Header geladen (" + intArg(args, 0) + " Bytes)";
    case umArticleLoaded: return "Artikel geladen: " + textArg(args, 0);
    case umUpdateFinished: return intArg(args, 0) + ansi(" neue Artikel hinzugefügt oder aktualisiert.");
    case umHashInvalid:
        return ansi("Fehlerhafte Aktualisierung. Der Hash-Wert der neuen Header-Datei ist ungültig: ") +
               textArg(args, 0);
    case umHashValid: return "Hash-Wert korrekt: " + textArg(args, 0);
    case umAlreadyInstalled: return "Die Datenbank '" + textArg(args, 0) + "' ist bereits installiert.";
    default: return {};
    }
}

// Builds the log rows for a notice; the order of the add calls is the order of the rows. now is
// used only by the start and finish notices, and proxy only by umProxyInfo.
std::vector<TUpdateLogRow> UpdateMessageRows(TUpdateMessage notice, const UpdateArgs& args,
                                             const std::string& currentDBName, TDateTime now,
                                             const LocaleFormats& formats, const HttpSettings& proxy)
{
    const std::string prefix = "[" + currentDBName + "] ";
    const std::string separator = "-----";
    // Both lists are prepared up front and each case fills at most one of them, which settles
    // colour and error flag together.
    RowList normal(lcNormal, false);
    RowList error(lcError, true);
    switch (notice) {
    case umHeaderLoaded:
    case umArticleLoaded:
    case umHashValid: return normal.add(prefix + UpdateNoticeLine(notice, args)).take();
    case umTransmissionError:
        return error.add(prefix + ansi("Es ist ein Übertragungsfehler (HTTP-Fehler) aufgetreten:"))
            .add(prefix + textArg(args, 0))
            .add(prefix + "Aktualisierung konnte nicht erfolgreich abgeschlossen werden")
            .take();
    // Expects three arguments in this order: database name, database version, program version.
    case umIncompatibleVersion:
        return error
            .add(prefix + "Die Datenbank '" + textArg(args, 0) + "' (Version: " + intArg(args, 1) +
                 ") ist inkompatibel zum Anzeige-Programm (Version: " + intArg(args, 2) + ").")
            .take();
    case umWrongDatabase:
        return error
            .add(prefix + ansi("Die Header-Datei ist für eine andere Datenbank (") + textArg(args, 0) + ") bestimmt.")
            .take();
    case umError:
        return error.add(prefix + "Ein undefinierter Fehler ist aufgetreten:").add(prefix + textArg(args, 0)).take();
    case umUpdateStarted:
        return normal.add(separator)
            .add(prefix + "Beginn der Aktualisierung: " + formats.formatDateTime(now))
            .add(separator)
            .take();
    // The separators frame the closing block as they do the opening one. With 3 as first argument
    // and "X" as database name, its second row reads "[X] 3 neue Artikel hinzugefügt oder
    // aktualisiert."
    case umUpdateFinished:
        return normal.add(separator)
            .add(prefix + UpdateNoticeLine(notice, args))
            .add(prefix + "Ende der Aktualisierung: " + formats.formatDateTime(now))
            .add(separator)
            .take();
    case umHashInvalid: return error.add(prefix + UpdateNoticeLine(notice, args)).take();
    case umNoUpdates: return normal.add(prefix + "Keine Aktualisierungen gefunden").take();
    // Gives no rows, although UpdateNoticeLine has a text for this notice; a caller must cope with
    // an empty result.
    case umAlreadyInstalled: return {};
    // The values come from the proxy settings, not from args, and the rows carry no database
    // prefix. Server and port are listed only when the proxy is in use.
    case umProxyInfo:
        if (!proxy.UseProxy) return normal.add("Verwende Proxy: Nein").take();
        return normal.add("Verwende Proxy: Ja")
            .add("Proxy-Server: " + proxy.ProxyServer)
            .add("Proxy-Port: " + std::to_string(proxy.ProxyPort))
            .take();
    // The one case with its own list: warning colour, yet with the error flag set.
    case umURLMissing:
        return RowList(lcWarning, true).add(prefix + "Die Internet-Adresse konnte nicht gefunden werden").take();
    case umDecompressionFailed:
        return error.add(prefix + "Header-Datei konnte nicht dekomprimiert werden:")
            .add(prefix + textArg(args, 0))
            .take();
    case umInconsistentData:
        return error
            .add(prefix + ansi("Es wurden inkonsistente Daten zurückgeliefert. Informieren Sie dazu bitte den "
                               "Herausgeber der Datenbank."))
            .take();
    }
    // Reached only by a value outside the enumeration, since every listed notice returns above.
    return {};
}

// Unlike the umURLMissing row, this warning leaves the error flag off. The parentheses around the
// conditional are needed, because + binds tighter than ?: and the test would otherwise take in the
// whole prefix.
TUpdateLogRow UpdateUnchangedRow(const std::string& dbName, bool cancelled)
{
    return {"[" + dbName + "] " + (cancelled ? "Aktualisierung abgebrochen. " : "") +
                ansi("Die installierte Datenbank bleibt unverändert."),
            lcWarning, false};
}

} // namespace qd
