// SPDX-License-Identifier: GPL-3.0-or-later
// The stripper's fast lane for processors with AVX2: masks from two 32-byte
// halves, text packed eight bytes at a time through a shuffle table. Only
// this file is compiled for AVX2; StripBlocks.cpp calls it when the
// processor has it.
#include <cstddef>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC target("avx2,bmi,bmi2,popcnt")
#endif

#include "core/search/StripBlocksImpl.h"

namespace qd::strip {
namespace {

// For every byte of a keep mask: the positions of its set bits, in order,
// as a shuffle of eight bytes (0x80 stores zero).
struct PackTable {
    alignas(64) unsigned char shuffle[256][8]{};
    unsigned char count[256]{};
    constexpr PackTable()
    {
        for (int m = 0; m < 256; ++m) {
            int n = 0;
            for (int b = 0; b < 8; ++b)
                if (m & (1 << b)) shuffle[m][n++] = static_cast<unsigned char>(b);
            count[m] = static_cast<unsigned char>(n);
            for (int k = n; k < 8; ++k) shuffle[m][k] = 0x80;
        }
    }
};
constexpr PackTable kPack;

struct Avx2 {
    static unsigned long long eq(__m256i lo, __m256i hi, char c)
    {
        const __m256i v = _mm256_set1_epi8(c);
        const auto l = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, v)));
        const auto h = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, v)));
        return static_cast<unsigned long long>(h) << 32 | l;
    }
    static Masks masks(const char* p)
    {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        return Masks{eq(lo, hi, '<'), eq(lo, hi, '>'), eq(lo, hi, ' '), eq(lo, hi, '&') | eq(lo, hi, '\0')};
    }
    static void pack(const char* p, unsigned long long keep, char* out)
    {
        for (int group = 0; group < 8; ++group, keep >>= 8, p += 8) {
            const auto bits = static_cast<unsigned>(keep & 0xFF);
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.shuffle[bits]));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, order));
            out += kPack.count[bits];
        }
    }
};

} // namespace

size_t blockRunAvx2(const char* src, size_t pos, size_t end, bool& inTag, char* out, size_t& written, size_t& special)
{
    return blockRunWith<Avx2>(src, pos, end, inTag, out, written, special);
}

} // namespace qd::strip
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
