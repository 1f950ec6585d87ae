// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every note of a set of databases at a glance: the notes as the notes store
// reads them, with the article titles from the database files, sorted by
// title; and the listed notes as a text or HTML file. Nothing here writes a
// notes file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/DateTime.h"

namespace qd {

struct TNoticeEntry {
    std::string DBName;
    int32_t ArticleID = 0;
    std::string Title; // Windows-1252
    std::string Text;  // Windows-1252, CR LF as stored
    // The note's first line that holds more than blanks, trimmed.
    std::string FirstLine() const;
};

struct TNoticeDatabase {
    std::string DBName;
    TDateTime Stand = 0; // the edition of the database file; 0 when unreadable
};

// A database whose notes could not be read, with the reason.
struct TNoticeFailure {
    std::string DBName;
    std::string Message; // Windows-1252
};

struct TNoticeOverview {
    std::vector<TNoticeEntry> Entries; // by title, then database, then id
    std::vector<TNoticeDatabase> Databases;
    std::vector<TNoticeFailure> Failures;
};

// Reads the notes of every database in dbNames. A damaged or locked notes
// file of one database is named in Failures; the others are all listed.
TNoticeOverview CollectNotices(const std::vector<std::string>& dbNames);

// The entries whose note contains filter, letter case aside (Windows-1252);
// an empty filter keeps all.
std::vector<TNoticeEntry> FilterNotices(const std::vector<TNoticeEntry>& entries, std::string_view filter);

// The entries as a UTF-8 file: grouped by database (its name and edition,
// the date in formats), each article's title and its whole note.
std::string NoticesAsText(const TNoticeOverview& overview, const std::vector<TNoticeEntry>& entries,
                          const LocaleFormats& formats);
std::string NoticesAsHtml(const TNoticeOverview& overview, const std::vector<TNoticeEntry>& entries,
                          const LocaleFormats& formats);

} // namespace qd
