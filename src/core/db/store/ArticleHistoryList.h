#pragma once
// The navigation history of the viewer: the articles shown, in the order they
// were visited, with the position of the page shown last through it.
#include <cstdint>
#include <string>
#include <vector>

namespace qd {

struct TArticleHistoryEntry {
    std::string Title;
    std::string DBName;
    int32_t ArticleID = 0;

    // "[DB] Title": the text of the entry in hints and menus.
    std::string Text() const;
};

class TQDArticleHistoryList {
public:
    int Count() const { return static_cast<int>(entries_.size()); }
    // Throws EAssertionFailed for an index outside the list.
    const TArticleHistoryEntry& Items(int index) const;
    void Add(TArticleHistoryEntry entry);
    // Removes every entry behind index (all of them for a negative index).
    void DeleteAfter(int index);
    void Clear();

    // Drops the entries ahead of ItemIndex, appends entry and makes it the
    // current one, as a web browser does when a new page follows going back.
    void Visit(TArticleHistoryEntry entry);

    bool CanGoBack() const { return ItemIndex > 0; }
    bool CanGoForward() const { return ItemIndex < Count() - 1; }

    // Indexes listed by the drop-down menus of the back and forward buttons
    // for the page at index: the nearest entries first, at most max of them.
    std::vector<int> BackMenuIndexes(int index, int max) const;
    std::vector<int> ForwardMenuIndexes(int index, int max) const;

    // Index of the page shown last through the history; 0 while empty.
    int32_t ItemIndex = 0;

private:
    std::vector<TArticleHistoryEntry> entries_;
};

} // namespace qd
