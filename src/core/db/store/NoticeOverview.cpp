// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/db/store/NoticeOverview.h"

#include <algorithm>
#include <exception>
#include <tuple>

#include "core/Exceptions.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/Paths.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/store/ArticleNotice.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

// Strips only blanks and tabs. A text of nothing else returns early, since first would be npos and
// substr would throw.
std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string damagedMessage(const std::string& dbName)
{
    return ansi("Die Anmerkungen der Datenbank \"") + dbName +
           ansi("\" sind beschädigt und können nicht gelesen werden.");
}

std::string missingTitle(int32_t id)
{
    return ansi("(Artikel ") + std::to_string(id) + ansi(" fehlt in der Datenbank)");
}

// Adds one database to the overview: its edition first, then either its notes or a failure.
// Exceptions pass to CollectNotices; whatever was added before one stays in the overview.
void collectDatabase(const std::string& dbName, TNoticeOverview& overview)
{
    const TQDHeaderPart header(ArticlesFile(dbName), true);
    overview.Databases.push_back({dbName, header.Exists ? header.Statistik.Stand : 0});
    // Asked before the store is opened, because a null table alone cannot tell a damaged file from
    // a database that has no notes yet.
    const bool hadFile = fileExists(NoticesFile(dbName));
    const TQDArticleNotice notes(dbName);
    const TQDIndexList* table = notes.IndexList();
    if (!table) {
        // The store shows a damaged file as no notes; the overview says so.
        if (hadFile) overview.Failures.push_back({dbName, damagedMessage(dbName)});
        return;
    }
    for (const TIndexListEntry& entry : table->entries()) {
        std::string text = notes.GetNotice(entry.ID);
        // GetNotice gives "" for an unreadable note as well, so such an entry is left out of the
        // list without a failure.
        if (text.empty()) continue;
        const auto article = header.GetArticleHeader(entry.ID);
        // A note whose article is gone from the database is still listed, under a title that
        // carries its id, so the user's text does not drop out of sight.
        overview.Entries.push_back(
            {dbName, entry.ID, article ? article->Title : missingTitle(entry.ID), std::move(text)});
    }
}

// Works character by character, so the ampersand of an inserted "&lt;" is not escaped again. CR is
// dropped and LF kept: "a<b" CR LF becomes "a&lt;b" LF, which the pre-wrap style of the page shows
// as one line break.
std::string htmlEscaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': break;
        default: out += c;
        }
    }
    return out;
}

std::string withoutCr(std::string_view text)
{
    std::string out;
    for (const char c : text)
        if (c != '\r') out += c;
    return out;
}

// A Stand of 0 means the edition is unknown, and the date is then left out.
std::string editionLine(const TNoticeDatabase& database, const LocaleFormats& formats)
{
    std::string line = ansi("Datenbank: ") + database.DBName;
    if (database.Stand != 0) line += ansi(", Stand: ") + formats.formatDate(database.Stand);
    return line;
}

// Calls each(database, entries of it) for every database that has listed entries.
template <typename Each>
void forEachDatabase(const TNoticeOverview& overview, const std::vector<TNoticeEntry>& entries, Each each)
{
    // Groups follow the order of overview.Databases, while the entries inside a group keep the
    // order of the list passed in. That list may be a filtered one, which is why a database can
    // end up with nothing to show. The pointers refer into entries and hold only while it is
    // unchanged.
    for (const TNoticeDatabase& database : overview.Databases) {
        std::vector<const TNoticeEntry*> own;
        for (const TNoticeEntry& entry : entries)
            if (entry.DBName == database.DBName) own.push_back(&entry);
        if (!own.empty()) each(database, own);
    }
}

} // namespace

std::string TNoticeEntry::FirstLine() const
{
    size_t start = 0;
    // A break of CR LF counts as two ends with an empty line between, which is skipped like a
    // blank one. For CR LF "  Milk " CR LF the passes start at 0, 1 and 2, and the third returns
    // "Milk". Without a further break end is the text's size, so start goes one past it and the
    // loop stops.
    while (start <= Text.size()) {
        const size_t end = std::min(Text.find_first_of("\r\n", start), Text.size());
        std::string line = trimmed(std::string_view(Text).substr(start, end - start));
        if (!line.empty()) return line;
        start = end + 1;
    }
    return {};
}

TNoticeOverview CollectNotices(const std::vector<std::string>& dbNames)
{
    TNoticeOverview overview;
    for (const std::string& dbName : dbNames) {
        // Caught per database, so that one failing file does not end the run for the rest.
        try {
            collectDatabase(dbName, overview);
        } catch (const Exception& e) {
            overview.Failures.push_back({dbName, e.what()});
        }
    }
    // Lower-cased copies serve as keys, so case does not split the order; equal titles fall back
    // to the database name and then the article id.
    std::stable_sort(overview.Entries.begin(), overview.Entries.end(), [](const auto& a, const auto& b) {
        return std::make_tuple(ansiLowerCase(a.Title), ansiLowerCase(a.DBName), a.ArticleID) <
               std::make_tuple(ansiLowerCase(b.Title), ansiLowerCase(b.DBName), b.ArticleID);
    });
    return overview;
}

std::vector<TNoticeEntry> FilterNotices(const std::vector<TNoticeEntry>& entries, std::string_view filter)
{
    // Both sides are lower-cased for the comparison. Only the note's text is searched, not its
    // title; an empty filter is found at position 0 of any text.
    const std::string wanted = ansiLowerCase(filter);
    std::vector<TNoticeEntry> kept;
    for (const TNoticeEntry& entry : entries)
        if (ansiLowerCase(entry.Text).find(wanted) != std::string::npos) kept.push_back(entry);
    return kept;
}

// Names, titles and notes are joined in Windows-1252 and converted once at the end; converting a
// piece earlier would encode it twice. Lines end in LF alone, as withoutCr removes the CR of the
// stored notes.
std::string NoticesAsText(const TNoticeOverview& overview, const std::vector<TNoticeEntry>& entries,
                          const LocaleFormats& formats)
{
    std::string out = ansi("Anmerkungen\n");
    forEachDatabase(overview, entries, [&](const TNoticeDatabase& database, const auto& own) {
        out += "\n" + editionLine(database, formats) + "\n";
        for (const TNoticeEntry* entry : own) out += "\n" + entry->Title + "\n" + withoutCr(entry->Text) + "\n";
    });
    return cp1252ToUtf8(out);
}

std::string NoticesAsHtml(const TNoticeOverview& overview, const std::vector<TNoticeEntry>& entries,
                          const LocaleFormats& formats)
{
    // The declared charset must match the conversion to UTF-8 in the return statement.
    std::string out = "<!DOCTYPE html>\n<html lang=\"de\">\n<head><meta charset=\"utf-8\"><title>Anmerkungen</title>"
                      "</head>\n<body>\n<h1>Anmerkungen</h1>\n";
    forEachDatabase(overview, entries, [&](const TNoticeDatabase& database, const auto& own) {
        // The edition line is escaped as well, since it contains the database's name.
        out += "<h2>" + htmlEscaped(editionLine(database, formats)) + "</h2>\n";
        for (const TNoticeEntry* entry : own) {
            out += "<h3>" + htmlEscaped(entry->Title) + "</h3>\n<p style=\"white-space: pre-wrap\">" +
                   htmlEscaped(entry->Text) + "</p>\n";
        }
    });
    out += "</body>\n</html>\n";
    return cp1252ToUtf8(out);
}

} // namespace qd
