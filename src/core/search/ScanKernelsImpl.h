// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scan loop, written once over a vector policy Vec (load, splat,
// compare, or, and, mask). Included by one file per instruction set; it must
// not include library headers, so that nothing compiled for a wider
// instruction set leaks into shared inline code.
#include "core/search/ScanKernels.h"

// Vector code for AVX2 is built where the compiler can target it per file.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define QD_SCAN_AVX2 1
#endif

namespace qd::scan {

#ifdef QD_SCAN_AVX2
// In ScanKernelsAvx2.cpp; called only when the processor has AVX2.
size_t nextCandidateAvx2(const char* p, size_t from, size_t lastStart, size_t length, char first1, char first2,
                         char last1, char last2);
#endif

namespace {

template <class Vec>
size_t nextCandidateWith(const char* p, size_t from, size_t lastStart, size_t length, char first1, char first2,
                         char last1, char last2)
{
    size_t i = from;
    const auto f1 = Vec::splat(first1), f2 = Vec::splat(first2);
    const auto l1 = Vec::splat(last1), l2 = Vec::splat(last2);
    // Candidates among the kWidth start positions from at.
    auto candidates = [&](size_t at) {
        const auto head = Vec::load(p + at);
        const auto tail = Vec::load(p + at + length - 1);
        return Vec::mask(Vec::bitAnd(Vec::bitOr(Vec::equal(head, f1), Vec::equal(head, f2)),
                                     Vec::bitOr(Vec::equal(tail, l1), Vec::equal(tail, l2))));
    };
    for (; i + Vec::kWidth - 1 <= lastStart; i += Vec::kWidth)
        if (const unsigned mask = candidates(i)) return i + static_cast<size_t>(__builtin_ctz(mask));
    if (i > lastStart) return kNone;
    if (lastStart + 1 >= Vec::kWidth) {
        // The last start positions: one block ending at lastStart, without
        // the positions already looked at.
        const size_t at = lastStart + 1 - Vec::kWidth;
        const unsigned mask = candidates(at) & ~((1u << (i - at)) - 1);
        return mask ? at + static_cast<size_t>(__builtin_ctz(mask)) : kNone;
    }
    for (; i <= lastStart; ++i) { // a text shorter than one block
        const char h = p[i], t = p[i + length - 1];
        if ((h == first1 || h == first2) && (t == last1 || t == last2)) return i;
    }
    return kNone;
}

} // namespace
} // namespace qd::scan
