// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/ScanKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/search/ScanKernelsImpl.h"

namespace qd::scan {
namespace {

#if defined(__SSE2__)
// Routes each candidate scan to one instance of the shared loop in nextCandidateWith. A policy
// struct, SSE2 or scalar as the build allows, supplies the baseline instance. nextCandidate passes
// its arguments on unchanged through a function pointer that is picked on first use and then kept
// for the life of the process.
struct Sse2 {
    static constexpr size_t kWidth = 16;
    static __m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static __m128i splat(char c) { return _mm_set1_epi8(c); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
    static __m128i bitOr(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
    static __m128i bitAnd(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
    // Bit n stands for byte n of the block, so the lowest set bit is the earliest candidate: a
    // mask of 0x0048 at i = 32 gives 32 + 3 = 35.
    static unsigned mask(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
};
using Base = Sse2;
#else
// One byte at a time where there is no vector unit.
struct Scalar {
    static constexpr size_t kWidth = 1;
    static unsigned char load(const char* p) { return static_cast<unsigned char>(*p); }
    static unsigned char splat(char c) { return static_cast<unsigned char>(c); }
    // Yields 1 or 0, not a full byte of ones, so the mask has bit 0 at most and its trailing zero
    // count is 0, the block's one position.
    static unsigned char equal(unsigned char a, unsigned char b) { return a == b; }
    static unsigned char bitOr(unsigned char a, unsigned char b) { return a | b; }
    static unsigned char bitAnd(unsigned char a, unsigned char b) { return a & b; }
    static unsigned mask(unsigned char v) { return v; }
};
using Base = Scalar;
#endif

size_t nextCandidateBase(const char* p, size_t from, size_t lastStart, size_t length, char first1, char first2,
                         char last1, char last2)
{
    return nextCandidateWith<Base>(p, from, lastStart, length, first1, first2, last1, last2);
}

using NextCandidate = decltype(&nextCandidateBase);

NextCandidate chosenNextCandidate()
{
    // The language runs this initialiser once, even when several threads make the first call
    // together.
    static const NextCandidate chosen = [] {
#ifdef QD_SCAN_AVX2
        if (__builtin_cpu_supports("avx2")) return &nextCandidateAvx2;
#endif
        return &nextCandidateBase;
    }();
    return chosen;
}

} // namespace

size_t nextCandidate(const char* p, size_t from, size_t lastStart, size_t length, char first1, char first2, char last1,
                     char last2)
{
    return chosenNextCandidate()(p, from, lastStart, length, first1, first2, last1, last2);
}

} // namespace qd::scan
