#include "core/search/TextScan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qd {
namespace {

size_t offsetOf(const void* hit, const char* base)
{
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - base) : std::string_view::npos;
}

#if defined(__SSE2__)
__m128i load16(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

unsigned maskOf(__m128i bytes)
{
    return static_cast<unsigned>(_mm_movemask_epi8(bytes));
}
#endif

} // namespace

size_t TermFinder::find(std::string_view text, size_t from) const
{
    const size_t m = term_.size();
    const size_t n = text.size();
    if (m == 0 || from > n || n - from < m) return std::string_view::npos;
    const char* hay = text.data();
    const char* needle = term_.data();
    if (m == 1) return offsetOf(std::memchr(hay + from, needle[0], n - from), hay);

    size_t i = from;
#if defined(__SSE2__)
    // Sixteen start positions at a time: a candidate must show the term's
    // first byte at its start and its last byte at its end; only those are
    // compared in full.
    const size_t lastStart = n - m;
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[m - 1]);
    size_t compared = 0;
    while (i + 15 <= lastStart) {
        unsigned mask = maskOf(_mm_and_si128(_mm_cmpeq_epi8(load16(hay + i), first),
                                             _mm_cmpeq_epi8(load16(hay + i + m - 1), last)));
        while (mask) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            if (std::memcmp(hay + at + 1, needle + 1, m - 2) == 0) return at;
            compared += m;
            mask &= mask - 1;
        }
        i += 16;
        // A text made to defeat the filter (long runs of one letter against
        // a term of that letter) would make the comparisons quadratic; the
        // C library's search is linear, so the rest goes there.
        if (compared > 4 * (i - from) + 4096) break;
    }
#endif
    return offsetOf(memmem(hay + i, n - i, needle, m), hay);
}

size_t findEither(std::string_view text, size_t from, char a, char b)
{
    const char* p = text.data();
    const size_t n = text.size();
    size_t i = from;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = load16(p + i);
        const unsigned mask = maskOf(_mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_cmpeq_epi8(bytes, vb)));
        if (mask) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == a || p[i] == b) return i;
    return n;
}

void upperCaseInto(std::string_view text, char* out)
{
    // Branch-free so that the compiler turns it into vector code; the
    // mapping equals the code page's case table (tested byte for byte).
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    auto* d = reinterpret_cast<unsigned char*>(out);
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = s[i];
        unsigned char delta = static_cast<unsigned char>(c - 'a') < 26 ? 32 : 0;               // a..z
        delta |= (static_cast<unsigned char>(c - 0xE0) < 31 && c != 0xF7) ? 32 : 0;            // à..þ but ÷
        delta |= (c == 0x9A || c == 0x9C || c == 0x9E) ? 16 : 0;                               // š œ ž
        delta |= c == 0xFF ? 0x60 : 0;                                                         // ÿ -> Ÿ
        d[i] = static_cast<unsigned char>(c - delta);
    }
}

} // namespace qd
