// SPDX-License-Identifier: GPL-3.0-or-later
// The candidate scan for processors with AVX2, 32 bytes at a time. Only this file is
// compiled for AVX2; ScanKernels.cpp calls it when the processor has it.
#include <cstddef>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#include "core/search/ScanKernelsImpl.h"

namespace qd::scan {
namespace {

struct Avx2 {
    static constexpr size_t kWidth = 32;
    static __m256i load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static __m256i splat(char c) { return _mm256_set1_epi8(c); }
    static __m256i equal(__m256i a, __m256i b) { return _mm256_cmpeq_epi8(a, b); }
    static __m256i bitOr(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
    static __m256i bitAnd(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
    static unsigned mask(__m256i v) { return static_cast<unsigned>(_mm256_movemask_epi8(v)); }
};

} // namespace

size_t nextCandidateAvx2(const char* p, size_t from, size_t lastStart, size_t length, char first1, char first2,
                         char last1, char last2)
{
    return nextCandidateWith<Avx2>(p, from, lastStart, length, first1, first2, last1, last2);
}

} // namespace qd::scan
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
