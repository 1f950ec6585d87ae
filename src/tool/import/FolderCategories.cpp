// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/FolderCategories.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/db/format/Records.h"
#include "core/text/Cp1252.h"
#include "import/PageText.h"

namespace qdtool::import {
namespace {

// A path without a slash gives the empty string, which is the key of the top folder. Repeated
// calls therefore climb from "a/b/c.html" through "a/b" and "a" to "" and stop there.
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Without a slash, npos + 1 wraps to 0 and the whole path is returned.
std::string lastPart(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool isIndexPage(const std::string& path)
{
    const std::string name = lastPart(path);
    return name == "index.html" || name == "index.htm" || name == "index.md";
}

// The constructor files the pages by folder, then category() walks down from a folder and builds
// its tree. Pages and root name are held by reference, so both must outlive the builder.
class TreeBuilder {
public:
    TreeBuilder(const std::vector<ImportedPage>& pages, const std::string& rootName)
        : pages_(pages), rootName_(rootName)
    {
        for (size_t i = 0; i < pages.size(); ++i) {
            std::string folder = folderOf(pages[i].path);
            folders_[folder].pages.push_back(i);
            // If a folder has several index pages, the last one in page order names it.
            if (isIndexPage(pages[i].path)) folders_[folder].index = static_cast<long>(i);
            // Links each ancestor to its child up to the top, so a folder that holds only
            // sub-folders gets an entry too and the at() lookups below find it. The set absorbs
            // repeats from sibling pages.
            while (!folder.empty()) {
                std::string parent = folderOf(folder);
                folders_[parent].subfolders.insert(folder);
                folder = std::move(parent);
            }
        }
    }

    Category category(const std::string& folder) const
    {
        Category c{nameOf(folder), folders_.at(folder).pages, {}};
        // The path breaks ties, so pages with equal titles keep a fixed order whatever the input
        // order.
        std::sort(c.articles.begin(), c.articles.end(), [this](size_t a, size_t b) {
            return std::pair(qd::ansiUpperCase(pages_[a].title), pages_[a].path) <
                   std::pair(qd::ansiUpperCase(pages_[b].title), pages_[b].path);
        });
        // 4500 articles become "Name (1)" and "Name (2)" with 2000 each and "Name (3)" with 500;
        // exactly 2000 stay unsplit.
        if (c.articles.size() > kMaxCategoryItems) {
            for (size_t start = 0, part = 1; start < c.articles.size(); start += kMaxCategoryItems, ++part) {
                const auto from = c.articles.begin() + static_cast<long>(start);
                const auto to =
                    c.articles.begin() + static_cast<long>(std::min(c.articles.size(), start + kMaxCategoryItems));
                c.subcategories.push_back({c.name + " (" + std::to_string(part) + ")", {from, to}, {}});
            }
            c.articles.clear();
        }
        std::vector<std::pair<std::string, std::string>> subfolders; // sort key, folder
        for (const std::string& sub : folders_.at(folder).subfolders)
            subfolders.emplace_back(qd::ansiUpperCase(nameOf(sub)), sub);
        std::sort(subfolders.begin(), subfolders.end());
        for (const auto& [key, sub] : subfolders) c.subcategories.push_back(category(sub));
        return c;
    }

private:
    struct Folder {
        std::vector<size_t> pages;
        std::set<std::string> subfolders;
        // -1 while no index page has been seen.
        long index = -1;
    };

    std::string nameOf(const std::string& folder) const
    {
        const Folder& f = folders_.at(folder);
        if (f.index >= 0 && !pages_[static_cast<size_t>(f.index)].title.empty())
            return pages_[static_cast<size_t>(f.index)].title;
        if (folder.empty()) return rootName_;
        // Characters lost from a folder's name stay out of the count that finishTitles reports.
        long ignored = 0;
        return textToCp1252(lastPart(folder), ignored);
    }

    const std::vector<ImportedPage>& pages_;
    const std::string& rootName_;
    std::map<std::string, Folder> folders_;
};

constexpr size_t kTitleOffset = 4; // in TArticleHeader
constexpr size_t kTitleField = 60;

// Separators between a page's own title and the site's name.
constexpr std::string_view kSeparators[] = {" \u2014 ", " \u2013 ", " - ", " | ", " \u00b7 ", " :: "};

bool hasSeparator(std::string_view title)
{
    return std::any_of(std::begin(kSeparators), std::end(kSeparators),
                       [title](std::string_view separator) { return title.find(separator) != std::string_view::npos; });
}

// The longest ending that every title with a separator shares, from its
// first separator on; empty when fewer than two pages share one. A title
// without any separator (often the start page, which is the site's name
// alone) does not count against it.
std::string commonSuffix(const std::vector<ImportedPage>& pages)
{
    std::string_view suffix;
    long sharing = 0;
    for (const ImportedPage& page : pages) {
        const std::string_view title = page.pageTitle;
        if (!hasSeparator(title)) continue;
        // The first title with a separator is the whole candidate; each later one can only shorten
        // it from the front.
        if (sharing++ == 0) suffix = title;
        size_t common = 0;
        while (common < suffix.size() && common < title.size() &&
               suffix[suffix.size() - 1 - common] == title[title.size() - 1 - common])
            ++common;
        suffix = suffix.substr(suffix.size() - common);
    }
    // Drops shared letters before the separator: "Lists - Python" and "Artists - Python" share
    // "ists - Python", which is cut to " - Python".
    size_t cut = std::string_view::npos;
    for (std::string_view separator : kSeparators) cut = std::min(cut, suffix.find(separator));
    if (sharing < 2 || cut == std::string_view::npos) return {};
    // Must be a copy, because the view points into a pageTitle that finishTitles releases.
    return std::string(suffix.substr(cut));
}

} // namespace

// Sorting and naming read each page's title, so finishTitles has to run first.
Category buildCategories(const std::vector<ImportedPage>& pages, const std::string& rootName)
{
    return TreeBuilder(pages, rootName).category("");
}

void finishTitles(std::vector<ImportedPage>& pages, long& replaced)
{
    // Needs all the page titles at once, so it comes before the loop that empties them.
    const std::string suffix = commonSuffix(pages);
    for (ImportedPage& page : pages) {
        std::string title = page.pageTitle;
        // Strictly longer, so a title that is nothing but the suffix is kept whole.
        if (!suffix.empty() && title.size() > suffix.size() &&
            title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0)
            title.resize(title.size() - suffix.size());
        if (title.empty()) title = page.firstHeading;
        if (title.empty()) {
            title = lastPart(page.path);
            // "guide/setup.html" gives "setup"; a name without a dot is kept whole.
            title = title.substr(0, title.find_last_of('.'));
        }
        page.title = textToCp1252(title, replaced);
        qd::RecordWriter field;
        field.shortString(page.title, kTitleField);
        // Takes out as many bytes as it puts in, so what follows the title in the record keeps its
        // offset.
        page.record.replace(kTitleOffset, field.bytes().size(), field.bytes());
        // Swapping with a temporary releases the memory, which clear() need not do.
        std::string().swap(page.pageTitle);
        std::string().swap(page.firstHeading);
    }
}

} // namespace qdtool::import
