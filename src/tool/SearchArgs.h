// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search options shared by "search" and "page": --range, --logic,
// --ignore-case, --whole-word, --order-by-hits.
#include <string>

#include "ToolCommand.h"
#include "core/search/Search.h"

namespace qdtool {

constexpr const char* kSearchOptionsUsage =
    "[--range caption,description,article] [--logic or|and|none] [--ignore-case] [--whole-word] [--order-by-hits]";

// Takes the search options out of reader; SearchText is left empty. The
// defaults are those of the search tab: every range, phrase logic.
qd::TSearchOptions readSearchOptions(ArgReader& reader);

} // namespace qdtool
