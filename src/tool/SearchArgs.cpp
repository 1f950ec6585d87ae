// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchArgs.h"

#include <algorithm>

namespace qdtool {
namespace {

qd::TSearchRangeSet parseRange(const std::string& list)
{
    qd::TSearchRangeSet range;
    size_t start = 0;
    // The comparison includes size() so that the text after the last comma is read too. For
    // "caption," the second pass starts at 8, the size; find fails, min makes comma 8, the item is
    // empty, and start becomes 9, which ends the loop.
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, comma - start);
        // Empty items are skipped, so an empty list adds nothing to the range and is no error.
        if (item == "caption") range.Include(qd::srCaption);
        else if (item == "description") range.Include(qd::srDescription);
        else if (item == "article") range.Include(qd::srArticle);
        else if (!item.empty()) throw UsageError{"Unbekannter Suchbereich '" + item + "'"};
        start = comma + 1;
    }
    return range;
}

qd::TSearchLogic parseLogic(const std::string& name)
{
    if (name == "or") return qd::slOr;
    if (name == "and") return qd::slAnd;
    if (name == "none") return qd::slNone;
    throw UsageError{"Unbekannte Suchlogik '" + name + "'"};
}

} // namespace

qd::TSearchOptions readSearchOptions(ArgReader& reader)
{
    qd::TSearchOptions options;
    // Each read removes its option from reader, so the caller must ask for positional() only
    // afterwards.
    options.Range = parseRange(reader.option("--range", "caption,description,article"));
    options.Logic = parseLogic(reader.option("--logic", "none"));
    options.IgnoreCase = reader.flag("--ignore-case");
    options.WholeWord = reader.flag("--whole-word");
    options.OrderByHits = reader.flag("--order-by-hits");
    return options;
}

} // namespace qdtool
