// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/TextScan.h"

#include <array>
#include <cstring>

#include "core/text/Cp1252.h"

namespace qd {
namespace {

constexpr size_t npos = std::string_view::npos;

// The code page's upper case (ansiUpper) as a table, and for every byte the
// other byte of the same letter (ä for Ä, ÿ for Ÿ; itself when there is
// none). No byte is the upper case of two others.
struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> partner{};
    CaseTables()
    {
        for (int c = 0; c < 256; ++c) {
            upper[c] = static_cast<unsigned char>(ansiUpper(static_cast<char>(c)));
            partner[c] = static_cast<unsigned char>(c);
        }
        for (int c = 0; c < 256; ++c)
            if (upper[c] != c) partner[upper[c]] = static_cast<unsigned char>(c);
    }
};

const CaseTables& caseTables()
{
    static const CaseTables tables;
    return tables;
}

// A text made to defeat the first/last-byte filter (long runs of one letter
// against a term of that letter) would make the comparisons quadratic; past
// this budget the rest of the text goes to a linear search.
bool overBudget(size_t compared, size_t scanned) { return compared > 4 * scanned + 4096; }

} // namespace

TermFinder::TermFinder(std::string term, bool ignoreCase)
    : term_(ignoreCase ? ansiUpperCase(term) : std::move(term)), ignoreCase_(ignoreCase)
{
    if (term_.empty()) return;
    const auto& partner = caseTables().partner;
    auto other = [&](char c) { return ignoreCase_ ? static_cast<char>(partner[static_cast<unsigned char>(c)]) : c; };
    first_[0] = term_.front();
    first_[1] = other(term_.front());
    last_[0] = term_.back();
    last_[1] = other(term_.back());
}

bool TermFinder::matchesAt(const char* at) const
{
    const size_t m = term_.size();
    if (!ignoreCase_) return m <= 2 || std::memcmp(at + 1, term_.data() + 1, m - 2) == 0;
    const auto& upper = caseTables().upper;
    for (size_t k = 1; k + 1 < m; ++k)
        if (upper[static_cast<unsigned char>(at[k])] != static_cast<unsigned char>(term_[k])) return false;
    return true;
}

size_t TermFinder::findRestLinearly(std::string_view text, size_t from) const
{
    const std::string folded = ignoreCase_ ? ansiUpperCase(text.substr(from)) : std::string();
    const std::string_view rest = ignoreCase_ ? std::string_view(folded) : text.substr(from);
    const void* hit = memmem(rest.data(), rest.size(), term_.data(), term_.size());
    return hit ? from + static_cast<size_t>(static_cast<const char*>(hit) - rest.data()) : npos;
}

size_t TermFinder::find(std::string_view text, size_t from) const
{
    const size_t m = term_.size();
    if (m == 0 || from > text.size() || text.size() - from < m) return npos;
    if (m == 1) {
        const size_t at = findEither(text, from, first_[0], first_[1]);
        return at < text.size() ? at : npos;
    }
    // Candidates show the term's first byte at their start and its last byte
    // at their end (in either letter case when ignoring it); only those are
    // compared in full.
    const size_t lastStart = text.size() - m;
    size_t compared = 0;
    for (size_t i = from;;) {
        const size_t at = scan::nextCandidate(text.data(), i, lastStart, m, first_[0], first_[1], last_[0], last_[1]);
        if (at == scan::kNone) return npos;
        if (matchesAt(text.data() + at)) return at;
        compared += m;
        i = at + 1;
        if (overBudget(compared, i - from)) return findRestLinearly(text, i);
    }
}

} // namespace qd
