#pragma once
// The scan loop, written once over a vector policy Vec (load, splat,
// compare, or, and, mask). Included by one file per instruction set; it must
// not include library headers, so that nothing compiled for a wider
// instruction set leaks into shared inline code.
#include "core/search/ScanKernels.h"

// Vector code for AVX2 is built where the compiler can target it per file.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(__clang__)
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
    for (; i + Vec::kWidth - 1 <= lastStart; i += Vec::kWidth) {
        const auto head = Vec::load(p + i);
        const auto tail = Vec::load(p + i + length - 1);
        const unsigned mask = Vec::mask(Vec::bitAnd(Vec::bitOr(Vec::equal(head, f1), Vec::equal(head, f2)),
                                                    Vec::bitOr(Vec::equal(tail, l1), Vec::equal(tail, l2))));
        if (mask) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
    for (; i <= lastStart; ++i) {
        const char h = p[i], t = p[i + length - 1];
        if ((h == first1 || h == first2) && (t == last1 || t == last2)) return i;
    }
    return kNone;
}

} // namespace
} // namespace qd::scan
