// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/FolderCategories.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/text/Cp1252.h"
#include "import/PageText.h"

namespace qdtool::import {
namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string lastPart(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool isIndexPage(const std::string& path)
{
    const std::string name = lastPart(path);
    return name == "index.html" || name == "index.htm" || name == "index.md";
}

class TreeBuilder {
public:
    TreeBuilder(const std::vector<ImportedPage>& pages, const std::string& rootName,
                const std::vector<qd::TAutorInfo>& authors)
        : pages_(pages), rootName_(rootName), authors_(authors)
    {
        for (size_t i = 0; i < pages.size(); ++i) {
            std::string folder = folderOf(pages[i].path);
            folders_[folder].pages.push_back(i);
            if (isIndexPage(pages[i].path)) folders_[folder].index = static_cast<long>(i);
            while (!folder.empty()) {
                std::string parent = folderOf(folder);
                folders_[parent].subfolders.insert(folder);
                folder = std::move(parent);
            }
        }
    }

    CategoryTree build()
    {
        tree_.top.emplace_back(category(""));
        return std::move(tree_);
    }

private:
    struct Folder {
        std::vector<size_t> pages;
        std::set<std::string> subfolders;
        long index = -1;
    };

    std::string nameOf(const std::string& folder) const
    {
        const Folder& f = folders_.at(folder);
        if (f.index >= 0 && !pages_[static_cast<size_t>(f.index)].title.empty())
            return pages_[static_cast<size_t>(f.index)].title;
        if (folder.empty()) return rootName_;
        long ignored = 0;
        return textToCp1252(lastPart(folder), ignored);
    }

    std::unique_ptr<qd::SourceCategory> category(const std::string& folder)
    {
        auto c = newCategory(nameOf(folder));
        std::vector<size_t> pages = folders_.at(folder).pages;
        std::sort(pages.begin(), pages.end(), [this](size_t a, size_t b) {
            return std::pair(qd::ansiUpperCase(pages_[a].title), pages_[a].path) <
                   std::pair(qd::ansiUpperCase(pages_[b].title), pages_[b].path);
        });
        if (pages.size() <= kMaxCategoryItems) {
            addArticles(*c, pages.begin(), pages.end());
        } else {
            for (size_t start = 0, part = 1; start < pages.size(); start += kMaxCategoryItems, ++part) {
                auto piece = newCategory(c->Name + " (" + std::to_string(part) + ")");
                addArticles(*piece, pages.begin() + static_cast<long>(start),
                            pages.begin() + static_cast<long>(std::min(pages.size(), start + kMaxCategoryItems)));
                c->Items.emplace_back(std::move(piece));
            }
        }
        std::vector<std::pair<std::string, std::string>> subfolders; // sort key, folder
        for (const std::string& sub : folders_.at(folder).subfolders)
            subfolders.emplace_back(qd::ansiUpperCase(nameOf(sub)), sub);
        std::sort(subfolders.begin(), subfolders.end());
        for (const auto& [key, sub] : subfolders) c->Items.emplace_back(category(sub));
        return c;
    }

    std::unique_ptr<qd::SourceCategory> newCategory(std::string name)
    {
        auto c = std::make_unique<qd::SourceCategory>();
        c->Number = static_cast<int32_t>(++tree_.categories);
        c->Name = std::move(name);
        return c;
    }

    void addArticles(qd::SourceCategory& c, std::vector<size_t>::const_iterator begin,
                     std::vector<size_t>::const_iterator end)
    {
        for (auto it = begin; it != end; ++it) {
            const ImportedPage& page = pages_[*it];
            qd::SourceArticle a;
            a.ID = page.id;
            a.Title = page.title;
            a.Description = page.description;
            a.Date = page.date;
            a.Loaded = true;
            a.BodyLength = page.bodyLength;
            a.KeyWords = page.keywords;
            a.Authors = authors_;
            c.Items.emplace_back(std::move(a));
            tree_.order.push_back(*it);
        }
    }

    const std::vector<ImportedPage>& pages_;
    const std::string& rootName_;
    const std::vector<qd::TAutorInfo>& authors_;
    std::map<std::string, Folder> folders_;
    CategoryTree tree_;
};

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
        if (sharing++ == 0) suffix = title;
        size_t common = 0;
        while (common < suffix.size() && common < title.size() &&
               suffix[suffix.size() - 1 - common] == title[title.size() - 1 - common])
            ++common;
        suffix = suffix.substr(suffix.size() - common);
    }
    size_t cut = std::string_view::npos;
    for (std::string_view separator : kSeparators) cut = std::min(cut, suffix.find(separator));
    if (sharing < 2 || cut == std::string_view::npos) return {};
    return std::string(suffix.substr(cut));
}

} // namespace

CategoryTree buildCategories(const std::vector<ImportedPage>& pages, const std::string& rootName,
                             const std::vector<qd::TAutorInfo>& authors)
{
    return TreeBuilder(pages, rootName, authors).build();
}

void finishTitles(std::vector<ImportedPage>& pages, long& replaced)
{
    const std::string suffix = commonSuffix(pages);
    for (ImportedPage& page : pages) {
        std::string title = page.pageTitle;
        if (!suffix.empty() && title.size() > suffix.size() &&
            title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0)
            title.resize(title.size() - suffix.size());
        if (title.empty()) title = page.firstHeading;
        if (title.empty()) {
            title = lastPart(page.path);
            title = title.substr(0, title.find_last_of('.'));
        }
        page.title = textToCp1252(title, replaced);
    }
}

} // namespace qdtool::import
