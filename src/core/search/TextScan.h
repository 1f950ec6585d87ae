// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding a term in a text, with or without regard to letter case, and the
// next special character. A search run pushes some hundred megabytes of
// article text through these; they work on whole vectors of bytes and never
// allocate on ordinary input.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/search/ScanKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qd {

// Finds one fixed term. Fast on long texts, and never worse than linear in
// the length of the text.
class TermFinder {
public:
    TermFinder() = default;
    // With ignoreCase the term is found wherever the Windows-1252 upper case
    // of the text equals that of the term (the positions a search in the
    // upper-cased text would give), without upper-casing the text.
    explicit TermFinder(std::string term, bool ignoreCase = false);

    // The term as searched: upper-cased when ignoring case.
    const std::string& term() const { return term_; }
    size_t size() const { return term_.size(); }

    // Position of the first occurrence at or after from, npos when there is
    // none. An empty term never occurs.
    size_t find(std::string_view text, size_t from = 0) const;

private:
    bool matchesAt(const char* at) const;
    size_t findRestLinearly(std::string_view text, size_t from) const;

    std::string term_;
    bool ignoreCase_ = false;
    char first_[2] = {};
    char last_[2] = {};
};

// Position of the first of the two bytes in [from, text.size()), or
// text.size() when neither occurs. Inline and sixteen bytes at a time: the
// tag stripper calls it for every run of text between two tags, and those
// runs are short.
inline size_t findEither(std::string_view text, size_t from, char a, char b)
{
    const char* p = text.data();
    const size_t n = text.size();
    size_t i = from;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_cmpeq_epi8(bytes, vb))));
        if (mask) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == a || p[i] == b) return i;
    return n;
}

} // namespace qd
