// SPDX-License-Identifier: GPL-3.0-or-later
// Stripping and highlighting an article's HTML: the options from the first
// byte, the query (ended by the byte 01), then the HTML.
#include "FuzzSupport.h"
#include "core/search/Search.h"
#include "core/search/StripHTMLTags.h"

namespace {

constexpr size_t kSpanBytes = sizeof("<span class=\"highlight\"></span>") - 1;

} // namespace

QD_FUZZ_TARGET("highlight")
{
    using namespace qdfuzz;
    InputReader input(data, size);
    const uint8_t flags = input.byte();
    qd::TSearchOptions options;
    options.Range = qd::TSearchRangeSet::FromBits(flags & 7);
    options.Logic = static_cast<qd::TSearchLogic>((flags >> 3) % 3);
    options.IgnoreCase = flags & 0x20;
    options.WholeWord = flags & 0x40;
    options.SearchText = std::string(input.until('\1'));
    const std::string_view html = input.rest();

    std::string plain;
    qd::TStripHTMLTags::StripInto(html, plain);
    check(plain.size() <= html.size(), "stripping made the text longer");

    if (options.SearchText.empty()) return;
    qd::TQDSearch search;
    search.SetOptions(options);
    const std::string marked = search.Highlight(html);
    // Only whole spans are added, each around at least one byte of the page.
    check(marked.size() >= html.size() && (marked.size() - html.size()) % kSpanBytes == 0,
          "highlighting changed the page");
    check((marked.size() - html.size()) / kSpanBytes <= html.size(), "more spans than bytes");
}
