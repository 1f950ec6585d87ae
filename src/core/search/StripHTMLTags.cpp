#include "core/search/StripHTMLTags.h"

#include <cstring>

#include "core/search/TextScan.h"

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

// The single pass. Plain characters are not copied one by one: the pending
// run [runStart, pos) grows while plain text is read and goes to the output
// as one block when a tag or an entity interrupts it, and at the end.
class Stripper {
public:
    Stripper(std::string_view source, char* out) : src_(source), out_(out) {}

    size_t run()
    {
        const size_t end = src_.size();
        while (pos_ < end) {
            const char c = src_[pos_];
            if (c == '<') {
                if (pos_ + 1 < end && src_[pos_ + 1] == ' ') {
                    plain(pos_ + 1); // "< " is text, not a tag
                } else {
                    skipTag();
                }
            } else if (c == '&') {
                entityOrText();
            } else {
                plain(findEither(src_, pos_ + 1, '<', '&'));
            }
        }
        flush(end);
        return written_;
    }

private:
    // Plain characters from pos_ up to to; the first is dropped when it
    // directly follows a decoded entity.
    void plain(size_t to)
    {
        if (skipNext_) {
            flush(pos_);
            runStart_ = pos_ + 1;
            skipNext_ = false;
        }
        pos_ = to;
    }

    // A tag reaches up to and including the next '>', or to the end.
    void skipTag()
    {
        flush(pos_);
        const size_t close = findEither(src_, pos_ + 1, '>', '>'); // tags are short: no library call
        pos_ = close < src_.size() ? close + 1 : src_.size();
        runStart_ = pos_;
        skipNext_ = false;
    }

    void entityOrText()
    {
        size_t nameEnd = pos_ + 1;
        while (nameEnd < src_.size() && isAsciiLetter(src_[nameEnd])) ++nameEnd;
        const std::string_view name = src_.substr(pos_ + 1, nameEnd - pos_ - 1);
        for (const Entity& entity : kEntities) {
            if (name != entity.name) continue;
            flush(pos_);
            out_[written_++] = entity.character;
            pos_ = runStart_ = nameEnd;
            skipNext_ = true;
            return;
        }
        plain(nameEnd); // the ampersand and the letters stay as text
    }

    void flush(size_t to)
    {
        if (to <= runStart_) return;
        std::memcpy(out_ + written_, src_.data() + runStart_, to - runStart_);
        written_ += to - runStart_;
        runStart_ = to;
    }

    std::string_view src_;
    char* out_;
    size_t pos_ = 0;
    size_t runStart_ = 0;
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
