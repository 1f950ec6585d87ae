#pragma once
// Databases made of real content for the benchmarks: the manual pages
// installed on this machine (/usr/share/man, every language), converted to
// HTML by mandoc. Their markup is dense (tags and attributes are close to
// half of the bytes), their cross references give keywords of a natural,
// very uneven frequency, and language, section and initial letter give a
// category tree three levels deep. Synthetic texts are far kinder to a
// search or a tree than such content.
//
// The converted pages and the databases are cached in the system's temporary
// directory; the first run takes a minute or two.
#include <string>
#include <vector>

#include "core/db/write/DatabaseSource.h"

namespace qdbench {

// One converted manual page; texts in Windows-1252.
struct ManPage {
    std::string language; // "en" for the pages directly under /usr/share/man
    std::string section;  // the directory: "man1", "man3", ...
    std::string title;    // the name before " - " in the NAME section, or the page title
    std::string description;
    std::vector<std::string> references; // "open(2)": every cross reference in the page
    std::string body;                    // the HTML inside <body>
};

// Every manual page mandoc could convert, in directory and file-name order.
// Throws std::runtime_error when mandoc is missing or nothing was converted.
const std::vector<ManPage>& manPages();

struct ManPageShape {
    int articles = 50000;        // pages are used again from the start when there are fewer
    int distinctKeyWords = 4450; // the most cited references
    bool headerOnly = false;     // the header a publisher's server sends (no data blocks)
    unsigned seed = 15;
};

// The database as a source for the writer: categories language > section >
// initial letter (split where one would pass 1,900 articles); keywords
// drawn with Zipf frequencies (s = 1) from the most cited references, one to
// eight per article; references to the pages a page cites.
qd::DatabaseSource makeManPageSource(const ManPageShape& shape);

// The database file, written once into the temporary directory.
std::string manPageDatabaseFile(const ManPageShape& shape);

// Title, description and stripped body of every article in search order,
// one line each: what grep is given to compare a search with.
std::string strippedTextFile(const std::string& databaseFile);

} // namespace qdbench
