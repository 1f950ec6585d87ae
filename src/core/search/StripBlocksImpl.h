// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The block loop of the stripper's fast lane, written once over a vector
// policy Vec: masks(p) gives the bit masks of '<', '>', blank, and of '&' or
// NUL for the 64 bytes at p; pack(p, keep, out) stores the bytes whose bit
// is set in keep, in order, at out, and may store up to 64 bytes there.
// Included by one file per instruction set; it includes no library headers,
// so nothing compiled for a wider instruction set leaks into shared code.
#include "core/search/StripBlocks.h"

// Vector code for AVX2 and AVX-512 is built where the compiler can target it
// per file (GCC and clang alike: the fuzz build is clang's, and must reach the
// kernels a release build dispatches to).
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define QD_STRIP_BLOCKS 1
#endif

namespace qd::strip {

#ifdef QD_STRIP_BLOCKS
// In StripBlocksAvx2.cpp and StripBlocksAvx512.cpp; called only when the
// processor has the instructions.
size_t blockRunAvx2(const char* src, size_t pos, size_t end, bool& inTag, char* out, size_t& written, size_t& special);
size_t blockRunAvx512(const char* src, size_t pos, size_t end, bool& inTag, char* out, size_t& written,
                      size_t& special);
#endif

namespace {

struct Masks {
    unsigned long long lt, gt, blank, special;
};

// The text bytes of one block: everything outside tags. A tag starts at a
// '<' that is not followed by a blank and takes everything up to and with
// the next '>'; blankAfterBlock tells whether the byte after the block is a
// blank (for a '<' in the last place). inTag enters and leaves the block.
//
// Worked out without a loop over the tags, by one addition: a byte lies in
// a tag when the last tag start or '>' before it was a start (or it is a
// start itself). That is the carry of x + y where a start generates a carry
// (both bits set), a '>' kills it (neither set) and every other byte passes
// it on (one set): x is every byte but the '>', y the starts, and inTag is
// the carry coming in and going out.
inline unsigned long long textMask(const Masks& m, bool blankAfterBlock, bool& inTag)
{
    using u64 = unsigned long long;
    const u64 blankAfter = (m.blank >> 1) | (static_cast<u64>(blankAfterBlock) << 63);
    const u64 starts = m.lt & ~blankAfter;
    const u64 x = ~m.gt;
    u64 sum = 0;
    const bool carryA = __builtin_uaddll_overflow(x, starts, &sum);
    const bool carryB = __builtin_uaddll_overflow(sum, static_cast<u64>(inTag), &sum);
    const u64 carries = sum ^ x ^ starts; // the carry into each byte
    inTag = carryA || carryB;
    return ~(starts | carries);
}

// How far ahead the loop asks for the bytes it will need: the processor's
// own prefetching stops at the end of each 4 KB page of the file.
constexpr size_t kPrefetchAhead = 1024;

template <class Vec>
size_t blockRunWith(const char* src, size_t pos, size_t end, bool& inTagRef, char* out, size_t& writtenRef,
                    size_t& special)
{
    bool inTag = inTagRef;
    size_t written = writtenRef;
    special = end;
    while (end - pos >= kBlock) {
        if (end - pos > kPrefetchAhead) __builtin_prefetch(src + pos + kPrefetchAhead);
        const Masks m = Vec::masks(src + pos);
        if (m.special) {
            special = pos + static_cast<size_t>(__builtin_ctzll(m.special));
            break;
        }
        const bool blankAfterBlock = end - pos > kBlock && src[pos + kBlock] == ' ';
        const unsigned long long keep = textMask(m, blankAfterBlock, inTag);
        Vec::pack(src + pos, keep, out + written);
        written += static_cast<size_t>(__builtin_popcountll(keep));
        pos += kBlock;
    }
    if (special == end) special = pos;
    inTagRef = inTag;
    writtenRef = written;
    return pos;
}

} // namespace
} // namespace qd::strip
