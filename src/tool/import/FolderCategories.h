// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The category tree of an import: one category per folder, named by the
// title of its index page (or the folder's name), its articles first and
// then its sub-folders, both sorted by title.
#include <string>
#include <vector>

#include "import/ImportedPage.h"

namespace qdtool::import {

// The viewer stops filling its tree at a category of more articles or
// sub-categories than this; a larger folder is split into parts.
constexpr size_t kMaxCategoryItems = 2000;

struct Category {
    std::string name;             // Windows-1252
    std::vector<size_t> articles; // indices into the pages, sorted by title
    std::vector<Category> subcategories;
};

// The top category (the source folder). rootName (Windows-1252) names it
// when the folder has no index page.
Category buildCategories(const std::vector<ImportedPage>& pages, const std::string& rootName);

// Sets every page's title: its <title> without the site's suffix that all
// titled pages share (" — Python 3.11 documentation"), else its first
// <h1>, else its file name. Counts characters Windows-1252 cannot hold.
void finishTitles(std::vector<ImportedPage>& pages, long& replaced);

} // namespace qdtool::import
