// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/StripHTMLTags.h"

#include "core/search/StripBlocks.h"
#include "core/search/TextScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qd {
namespace {

struct Entity {
    std::string_view name;
    char character;
};

// Names compared exactly, with letter case.
constexpr Entity kEntities[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}};

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The single pass. Where the processor allows, blocks of 64 bytes without
// '&' and NUL go through the fast lane (StripBlocks.h); the rest is taken
// token by token: plain text is not copied character by character but
// sixteen bytes at a time while the same bytes are searched for the next
// '<', '&' or NUL. The output never runs ahead of the input (no character
// becomes more than one), so a block stored past the end of the plain text
// only lands on output that comes later anyway.
class Stripper {
public:
    Stripper(std::string_view source, char* out, strip::BlockRun blocks)
        : src_(source.data()), end_(source.size()), out_(out), blocks_(blocks)
    {
    }

    size_t run()
    {
        size_t byteWiseUntil = 0; // past the '&' or NUL that sent the fast lane back
        while (pos_ < end_) {
            if (blocks_ && !skipNext_ && pos_ >= byteWiseUntil && end_ - pos_ >= strip::kBlock) {
                size_t special = 0;
                pos_ = blocks_(src_, pos_, end_, inTag_, out_, written_, special);
                byteWiseUntil = special + 1;
                continue;
            }
            if (inTag_) { // a tag the fast lane left open
                closeTag(pos_);
                continue;
            }
            const char c = src_[pos_];
            if (c == '<') {
                if (pos_ + 1 < end_ && src_[pos_ + 1] == ' ') plain(pos_ + 1); // "< " is text, not a tag
                else skipTag();
            } else if (c == '&') {
                entityOrText();
            } else if (c == '\0') {
                break; // a NUL ends the text
            } else {
                text();
            }
        }
        return written_;
    }

private:
    // The character after a decoded entity is dropped if it is plain text.
    void dropAfterEntity()
    {
        if (!skipNext_) return;
        ++pos_;
        skipNext_ = false;
    }

    // A few plain characters, up to to.
    void plain(size_t to)
    {
        dropAfterEntity();
        while (pos_ < to) out_[written_++] = src_[pos_++];
    }

    // Ordinary text up to the next '<', '&' or NUL, or the end.
    void text()
    {
        dropAfterEntity();
#if defined(__SSE2__)
        const __m128i lt = _mm_set1_epi8('<');
        const __m128i amp = _mm_set1_epi8('&');
        const __m128i nul = _mm_setzero_si128();
        // In locals: the members written word by word and read back as one
        // vector stall the load on every call.
        size_t pos = pos_, written = written_;
        while (pos + 16 <= end_) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src_ + pos));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out_ + written), bytes);
            const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, amp)),
                                               _mm_cmpeq_epi8(bytes, nul));
            if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops))) {
                const auto length = static_cast<size_t>(__builtin_ctz(mask));
                pos_ = pos + length;
                written_ = written + length;
                return;
            }
            pos += 16;
            written += 16;
        }
        pos_ = pos;
        written_ = written;
#endif
        while (pos_ < end_ && src_[pos_] != '<' && src_[pos_] != '&' && src_[pos_] != '\0')
            out_[written_++] = src_[pos_++];
    }

    // A tag reaches up to and including the next '>', or to the end (a NUL
    // ends the text, inside a tag as well).
    void skipTag() { closeTag(pos_ + 1); }

    void closeTag(size_t from)
    {
        const size_t close = findEither(std::string_view(src_, end_), from, '>', '\0');
        if (close < end_ && src_[close] == '>') {
            pos_ = close + 1;
        } else {
            pos_ = end_ = close;
        }
        inTag_ = false;
        skipNext_ = false;
    }

    void entityOrText()
    {
        size_t nameEnd = pos_ + 1;
        while (nameEnd < end_ && isAsciiLetter(src_[nameEnd])) ++nameEnd;
        const std::string_view name(src_ + pos_ + 1, nameEnd - pos_ - 1);
        for (const Entity& entity : kEntities) {
            if (name != entity.name) continue;
            out_[written_++] = entity.character;
            pos_ = nameEnd;
            skipNext_ = true;
            return;
        }
        plain(nameEnd); // the ampersand and the letters stay as text
    }

    const char* src_;
    size_t end_;
    char* out_;
    strip::BlockRun blocks_;
    size_t pos_ = 0;
    size_t written_ = 0;
    bool skipNext_ = false;
    bool inTag_ = false;
};

} // namespace

void strip::stripWith(BlockRun kernel, std::string_view source, std::string& out)
{
    // The result is never longer than the source: one buffer of that size,
    // cut to what was produced.
    out.resize(source.size());
    const size_t length = Stripper(source, out.data(), kernel).run();
    out.resize(length);
}

void TStripHTMLTags::StripInto(std::string_view source, std::string& out)
{
    strip::stripWith(strip::blockRun(), source, out);
}

std::string_view TStripHTMLTags::StripTo(std::string_view source, ScratchBuffer& buffer)
{
    char* out = buffer.Reserve(source.size());
    return std::string_view(out, Stripper(source, out, strip::blockRun()).run());
}

std::string TStripHTMLTags::Strip() const
{
    std::string out;
    StripInto(source_, out);
    return out;
}

} // namespace qd
