#include "core/search/StripHTMLTags.h"

#include <cstring>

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

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The single pass. Plain text is not copied character by character: it goes
// to the output sixteen bytes at a time while the same bytes are searched
// for the next '<' or '&'. The output never runs ahead of the input (no
// character becomes more than one), so a block stored past the end of the
// plain text only lands on output that comes later anyway.
class Stripper {
public:
    Stripper(std::string_view source, char* out) : src_(source.data()), end_(source.size()), out_(out) {}

    size_t run()
    {
        while (pos_ < end_) {
            const char c = src_[pos_];
            if (c == '<') {
                if (pos_ + 1 < end_ && src_[pos_ + 1] == ' ') plain(pos_ + 1); // "< " is text, not a tag
                else skipTag();
            } else if (c == '&') {
                entityOrText();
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

    // Ordinary text up to the next '<' or '&', or the end.
    void text()
    {
        dropAfterEntity();
#if defined(__SSE2__)
        const __m128i lt = _mm_set1_epi8('<');
        const __m128i amp = _mm_set1_epi8('&');
        while (pos_ + 16 <= end_) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src_ + pos_));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out_ + written_), bytes);
            const unsigned mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, amp))));
            if (mask) {
                const auto length = static_cast<size_t>(__builtin_ctz(mask));
                pos_ += length;
                written_ += length;
                return;
            }
            pos_ += 16;
            written_ += 16;
        }
#endif
        while (pos_ < end_ && src_[pos_] != '<' && src_[pos_] != '&') out_[written_++] = src_[pos_++];
    }

    // A tag reaches up to and including the next '>', or to the end.
    void skipTag()
    {
        const size_t close = findEither(std::string_view(src_, end_), pos_ + 1, '>', '>');
        pos_ = close < end_ ? close + 1 : end_;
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
    size_t pos_ = 0;
    size_t written_ = 0;
    bool skipNext_ = false;
};

} // namespace

void TStripHTMLTags::StripInto(std::string_view source, std::string& out)
{
    // A NUL ends the text.
    const void* nul = source.empty() ? nullptr : std::memchr(source.data(), '\0', source.size());
    if (nul)
        source = source.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - source.data()));
    // The result is never longer than the source: one buffer of that size,
    // cut to what was produced.
    out.resize(source.size());
    const size_t length = Stripper(source, out.data()).run();
    out.resize(length);
}

std::string TStripHTMLTags::Strip() const
{
    std::string out;
    StripInto(source_, out);
    return out;
}

} // namespace qd
