// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an import keeps of a page once its data block is written: its article
// header record as stored (with its keywords) and where its block lies, so a
// large site costs about its header in memory.
#include <cstdint>
#include <string>

#include "import/StagedOutput.h"

namespace qdtool::import {

struct ImportedPage {
    std::string path; // below the source folder
    int32_t id = 0;
    std::string pageTitle;    // <title>, UTF-8, until the titles are final
    std::string firstHeading; // UTF-8, likewise
    std::string title;        // the article's title, Windows-1252
    std::string record;       // TArticleHeader and TKeyWord records; title and DataOffset set when written
    BlockLocation block;
};

} // namespace qdtool::import
