// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an import keeps of a page once its data block is written: the texts
// of its header record and where the block lies.
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/DateTime.h"
#include "import/StagedOutput.h"

namespace qdtool::import {

struct ImportedPage {
    std::string path; // below the source folder
    int32_t id = 0;
    std::string pageTitle;    // <title>, UTF-8
    std::string firstHeading; // UTF-8
    std::string title;        // the article's title, Windows-1252
    std::string description;  // Windows-1252
    std::vector<std::string> keywords; // Windows-1252
    qd::TDateTime date = 0;
    int32_t bodyLength = 0;
    BlockLocation block;
};

} // namespace qdtool::import
