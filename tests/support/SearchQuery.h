// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A search in titles, descriptions and article texts, ignoring case.
#include <string>

#include "core/search/Search.h"
#include "core/text/Cp1252.h"

namespace qdtest {

inline qd::TSearchOptions searchQuery(const std::string& text, qd::TSearchLogic logic = qd::slNone,
                                      bool orderByHits = false)
{
    qd::TSearchOptions o;
    o.Range = {qd::srCaption, qd::srDescription, qd::srArticle};
    o.Logic = logic;
    o.IgnoreCase = true;
    o.OrderByHits = orderByHits;
    o.SearchText = qd::ansi(text);
    return o;
}

} // namespace qdtest
