// SPDX-License-Identifier: GPL-3.0-or-later
// The search engine on any query and article: the options from the first
// byte, then query, title and description (each ended by the byte 01) and
// the body. Every term search goes through the candidate scan the processor
// chose (AVX2 where present), checked against a plain search; the body is
// stripped by every block lane the processor has (AVX2, AVX-512), each
// checked against the byte-wise stripper.
#include <algorithm>

#include "FuzzSupport.h"
#include "core/search/Search.h"
#include "core/search/Snippet.h"
#include "core/search/StripBlocks.h"
#include "core/search/StripHTMLTags.h"
#include "core/search/TextScan.h"
#include "core/text/Cp1252.h"

namespace {

// The first occurrence of term in text at or after from, found the plain way.
size_t plainFind(std::string_view text, std::string_view term, size_t from)
{
    if (term.empty() || from > text.size()) return std::string_view::npos;
    return text.find(term, from);
}

} // namespace

QD_FUZZ_TARGET("search")
{
    using namespace qdfuzz;
    InputReader input(data, size);
    const uint8_t flags = input.byte();
    qd::TSearchOptions options;
    options.Range = qd::TSearchRangeSet::FromBits(flags & 7);
    options.Logic = static_cast<qd::TSearchLogic>((flags >> 3) % 3);
    options.IgnoreCase = flags & 0x20;
    options.WholeWord = flags & 0x40;
    options.OrderByHits = flags & 0x80;
    options.SearchText = std::string(input.until('\1'));
    const std::string title(input.until('\1'));
    const std::string description(input.until('\1'));
    const std::string_view html = input.rest();
    std::string body;
    qd::TStripHTMLTags::StripInto(html, body);
    {
        using qd::strip::Lane;
        std::string byteWise, lane;
        qd::strip::stripWith(nullptr, html, byteWise);
        check(body == byteWise, "the stripper's chosen lane and the byte-wise one disagree");
        for (Lane each : {Lane::Avx2, Lane::Avx512}) {
            if (const qd::strip::BlockRun kernel = qd::strip::blockRun(each)) {
                qd::strip::stripWith(kernel, html, lane);
                check(lane == byteWise, "a block lane of the stripper and the byte-wise one disagree");
            }
        }
    }

    // The term finder against a plain search, from every start the term occurs at.
    const qd::TermFinder finder(options.SearchText, options.IgnoreCase);
    const std::string folded = options.IgnoreCase ? qd::ansiUpperCase(body) : body;
    for (size_t from = 0, rounds = 0; rounds < 64; ++rounds) {
        const size_t found = finder.find(body, from);
        check(found == plainFind(folded, finder.term(), from), "term finder and plain search disagree");
        if (found == std::string_view::npos) break;
        from = found + 1;
    }

    if (options.SearchText.empty()) return;
    qd::TQDSearch search;
    search.SetOptions(options);
    int hits = 0;
    const bool matched = search.SearchArticle(title, description, body, hits);
    check(hits >= 0, "negative hit count");
    check(matched || !options.OrderByHits || hits == 0 || options.Logic != qd::slOr || options.WholeWord,
          "hits counted for an article that does not match");

    // Hits in context stay short whatever the body, and their marks pair
    // up where the body itself holds none of the mark bytes.
    const std::string snippet = search.Snippet(body);
    const std::string plain = qd::SnippetPlainText(snippet);
    check(plain.size() <= 2 * (qd::kSnippetWidth + options.SearchText.size()) + 8, "a snippet grew beyond its places");
    if (body.find_first_of("\x02\x03") == std::string::npos) {
        int open = 0;
        for (const char c : snippet) {
            if (c == qd::kSnippetMarkOpen) check(++open == 1, "a snippet mark opens twice");
            if (c == qd::kSnippetMarkClose) check(--open == 0, "a snippet mark closes unopened");
        }
        check(open == 0, "a snippet mark stays open");
    }
}
