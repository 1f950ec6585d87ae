// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The category tree of an import: one category per folder, named by the
// title of its index page (or the folder's name), its articles first and
// then its sub-folders, both sorted by title.
#include <string>
#include <vector>

#include "core/db/DatabaseSource.h"
#include "import/ImportedPage.h"

namespace qdtool::import {

// The viewer stops filling its tree at a category of more articles or
// sub-categories than this; a larger folder is split into parts.
constexpr size_t kMaxCategoryItems = 2000;

struct CategoryTree {
    std::vector<qd::SourceItem> top;
    std::vector<size_t> order; // indices into the pages, in the order the data blocks lie in the file
    long categories = 0;
};

// rootName (Windows-1252) names the top category when the folder has no index page.
CategoryTree buildCategories(const std::vector<ImportedPage>& pages, const std::string& rootName,
                             const std::vector<qd::TAutorInfo>& authors);

// Sets every page's title: its <title> without the site's suffix that all
// titled pages share (" — Python 3.11 documentation"), else its first
// <h1>, else its file name. Counts characters Windows-1252 cannot hold.
void finishTitles(std::vector<ImportedPage>& pages, long& replaced);

} // namespace qdtool::import
