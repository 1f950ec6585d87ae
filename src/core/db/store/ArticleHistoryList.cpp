/*
 * Keeps the visited articles in one vector with ItemIndex as cursor; Visit cuts off what lies
 * beyond it before appending, while the menu functions only compute indexes.
 */
#include "core/db/store/ArticleHistoryList.h"

#include <algorithm>

#include "core/Exceptions.h"

namespace qd {

std::string TArticleHistoryEntry::Text() const
{
    return "[" + DBName + "] " + Title;
}

const TArticleHistoryEntry& TQDArticleHistoryList::Items(int index) const
{
    // The literal is split because \xDF would otherwise take the following e as another hex digit.
    qdAssert(index >= 0 && index < Count(), "Listenindex au\xDF" "erhalb des g\xFCltigen Bereichs", "uQDListen");
    return entries_[static_cast<size_t>(index)];
}

void TQDArticleHistoryList::Add(TArticleHistoryEntry entry)
{
    entries_.push_back(std::move(entry));
}

void TQDArticleHistoryList::DeleteAfter(int index)
{
    const size_t keep = index < 0 ? 0 : static_cast<size_t>(index) + 1;
    // Without the test, resize would add a blank entry when Visit meets an empty list (keep 1,
    // size 0).
    if (keep < entries_.size()) entries_.resize(keep);
}

void TQDArticleHistoryList::Clear()
{
    entries_.clear();
    ItemIndex = 0;
}

void TQDArticleHistoryList::Visit(TArticleHistoryEntry entry)
{
    DeleteAfter(ItemIndex);
    Add(std::move(entry));
    ItemIndex = Count() - 1;
}

std::vector<int> TQDArticleHistoryList::BackMenuIndexes(int index, int max) const
{
    std::vector<int> result;
    // Index 3 with max 2 gives 2, 1; an index past the end starts at the last entry.
    for (int k = std::min(index, Count()) - 1; k >= 0 && static_cast<int>(result.size()) < max; --k)
        result.push_back(k);
    return result;
}

std::vector<int> TQDArticleHistoryList::ForwardMenuIndexes(int index, int max) const
{
    std::vector<int> result;
    // Any negative index starts at entry 0.
    for (int k = std::max(index, -1) + 1; k < Count() && static_cast<int>(result.size()) < max; ++k)
        result.push_back(k);
    return result;
}

} // namespace qd
