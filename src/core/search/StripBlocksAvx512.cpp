// SPDX-License-Identifier: GPL-3.0-or-later
// The stripper's fast lane for processors with AVX-512 and its byte
// compression (VBMI2): one compare per character for the masks, one
// instruction to pack the text. Only this file is compiled for AVX-512;
// StripBlocks.cpp calls it when the processor has it.
#include <cstddef>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt"))),                  \
                             apply_to = function)
#else
#pragma GCC target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt")
#endif

#include "core/search/StripBlocksImpl.h"

namespace qd::strip {
namespace {

struct Avx512 {
    static Masks masks(const char* p)
    {
        const __m512i bytes = _mm512_loadu_si512(p);
        auto eq = [&](char c) {
            return static_cast<unsigned long long>(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c)));
        };
        return Masks{eq('<'), eq('>'), eq(' '), eq('&') | eq('\0')};
    }
    static void pack(const char* p, unsigned long long keep, char* out)
    {
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, _mm512_loadu_si512(p)));
    }
};

} // namespace

size_t blockRunAvx512(const char* src, size_t pos, size_t end, bool& inTag, char* out, size_t& written, size_t& special)
{
    return blockRunWith<Avx512>(src, pos, end, inTag, out, written, special);
}

} // namespace qd::strip
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
