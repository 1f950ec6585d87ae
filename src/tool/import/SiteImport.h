// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A documentation folder (HTML or Markdown pages) as a database file: one
// article per page, one category per folder. Reads one page at a time and
// keeps only the header's texts, so a large site needs little memory.
#include <functional>
#include <string>
#include <vector>

#include "core/db/format/Records.h"

namespace qdtool::import {

struct ImportOptions {
    std::string sourceDir;
    std::string outFile;
    std::string previousFile; // the edition before, empty for the first one
    qd::TDatenbankInfo info;  // Windows-1252; Herausgeber, Mail, Homepage also name the articles' author
    std::vector<std::string> excludes;
    std::function<void(size_t done, size_t total)> progress;
};

struct ImportReport {
    long pages = 0;
    long categories = 0;
    long linksRewritten = 0;
    long linksExternal = 0;
    long linksBroken = 0;
    long imagesInlined = 0;
    long imagesDropped = 0;
    long charactersReplaced = 0;
    // Against the edition before (all pages are new without one).
    long changed = 0;
    long added = 0;
    long removed = 0;
    bool newEdition = true; // false: nothing changed, the edition keeps its date
    double seconds = 0;
};

// Writes outFile (through a temporary renamed into place) and outFile.ids.
// Throws qd::Exception (German) on unreadable input or a failed write.
ImportReport importSite(const ImportOptions& options);

} // namespace qdtool::import
