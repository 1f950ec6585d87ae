// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hits in context: the first one or two places of an article's plain text
// where the search terms occur, each about kSnippetWidth characters around
// its hit, blanks folded and the common entities decoded, every term in
// them marked. Cut from the text the search has just stripped, so it costs
// only the few finds after the hit.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/search/TextScan.h"

namespace qd {

class TNodeObj;

// Characters of text shown around one hit.
constexpr size_t kSnippetWidth = 80;
// Around a marked term in a snippet (the text itself has no control bytes).
constexpr char kSnippetMarkOpen = '\x02';
constexpr char kSnippetMarkClose = '\x03';

// The snippets of one result list, by the result's article object; an
// article without one has no entry.
using TSnippetTable = std::unordered_map<const TNodeObj*, std::string>;

// The snippet of text (Windows-1252) for terms, or empty when none of them
// occurs (with wholeWord: as a whole word). Places are joined by an
// ellipsis; text left out at either end is shown as one.
std::string MakeSnippet(std::string_view text, const std::vector<const TermFinder*>& terms, bool wholeWord);

// The snippet without its marks.
std::string SnippetPlainText(std::string_view snippet);

} // namespace qd
