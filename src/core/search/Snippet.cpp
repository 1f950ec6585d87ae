// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/Snippet.h"

#include <algorithm>

#include "core/search/Search.h"

namespace qd {
namespace {

constexpr char kEllipsis = '\x85'; // "…" in Windows-1252
constexpr size_t kPlaces = 2;
// How far a cut moves to fall on a blank instead of inside a word.
constexpr size_t kWordSlack = 12;
constexpr size_t kNone = std::string_view::npos;

struct Span {
    size_t start = kNone;
    size_t length = 0;
    size_t end() const { return start + length; }
};

bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The next qualifying occurrence of each term, remembered: a term is looked
// for again only once the text before its remembered one is behind us, so
// the text is read at most once per term.
class Hits {
public:
    Hits(std::string_view text, const std::vector<const TermFinder*>& terms, bool wholeWord)
        : text_(text), terms_(terms), wholeWord_(wholeWord), next_(terms.size(), 0)
    {
        for (size_t i = 0; i < terms_.size(); ++i) next_[i] = find(i, 0);
    }

    // The first hit of any term that starts at or after from.
    Span next(size_t from)
    {
        Span best;
        for (size_t i = 0; i < terms_.size(); ++i) {
            if (next_[i] != kNone && next_[i] < from) next_[i] = find(i, from);
            if (next_[i] < best.start || (next_[i] == best.start && terms_[i]->size() > best.length))
                best = {next_[i], terms_[i]->size()};
        }
        return best;
    }

    // Every hit lying wholly in [start, end), ordered, without overlaps.
    std::vector<Span> within(size_t start, size_t end) const
    {
        std::vector<Span> found;
        for (size_t i = 0; i < terms_.size(); ++i)
            for (size_t at = find(i, start, end); at != kNone; at = find(i, at + terms_[i]->size(), end))
                found.push_back({at, terms_[i]->size()});
        std::sort(found.begin(), found.end(), [](const Span& a, const Span& b) {
            return a.start != b.start ? a.start < b.start : a.length > b.length;
        });
        std::vector<Span> marks;
        for (const Span& s : found)
            if (marks.empty() || s.start >= marks.back().end()) marks.push_back(s);
        return marks;
    }

private:
    // The first qualifying occurrence at or after from that ends by end;
    // the whole-word test sees the text beyond end.
    size_t find(size_t term, size_t from, size_t end = kNone) const
    {
        const TermFinder& finder = *terms_[term];
        const std::string_view scope = text_.substr(0, end);
        for (size_t at = finder.find(scope, from); at != kNone; at = finder.find(scope, at + 1))
            if (!wholeWord_ || IsWholeWord(text_, at, finder.size())) return at;
        return kNone;
    }

    std::string_view text_;
    const std::vector<const TermFinder*>& terms_;
    bool wholeWord_;
    std::vector<size_t> next_;
};

// The stretch of about kSnippetWidth characters around hit, not before
// from, its ends moved onto blanks where one is near.
Span window(std::string_view text, const Span& hit, size_t from)
{
    const size_t width = std::max(kSnippetWidth, hit.length);
    const size_t before = (width - hit.length) / 2;
    size_t start = std::max(from, hit.start > before ? hit.start - before : 0);
    size_t end = std::min(text.size(), start + width);
    if (end - start < width) start = std::max(from, end > width ? end - width : 0);
    if (start > from && !isBlank(text[start - 1])) {
        const size_t limit = std::min(start + kWordSlack, hit.start);
        for (size_t i = start; i < limit; ++i)
            if (isBlank(text[i])) {
                start = i + 1;
                break;
            }
    }
    if (end < text.size() && !isBlank(text[end])) {
        const size_t limit = std::max(end > kWordSlack ? end - kWordSlack : 0, hit.end());
        for (size_t i = end; i > limit; --i)
            if (isBlank(text[i - 1])) {
                end = i - 1;
                break;
            }
    }
    return {start, end - start};
}

// The length of the entity at text[at] (which is '&') before end and its
// character, or 0 when it is none the page text shows as one character.
size_t decodeEntity(std::string_view text, size_t at, size_t end, char& decoded)
{
    const size_t semicolon = text.find(';', at);
    if (semicolon == kNone || semicolon >= end || semicolon - at > 8) return 0;
    const std::string_view name = text.substr(at + 1, semicolon - at - 1);
    if (name == "nbsp") decoded = ' ';
    else if (name == "quot") decoded = '"';
    else if (name == "apos") decoded = '\'';
    else if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        unsigned value = 0;
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        for (char c : digits) {
            const int digit = c >= '0' && c <= '9'          ? c - '0'
                              : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                            : -1;
            if (digit < 0) return 0;
            value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
            if (value > 255) return 0;
        }
        if (value < 32) return 0;
        decoded = static_cast<char>(value);
    } else return 0;
    return semicolon - at + 1;
}

// Appends the stretch with its marks; blanks and control characters fold
// into one blank, none at either end.
void appendPlace(std::string& out, std::string_view text, const Span& place, const std::vector<Span>& marks)
{
    const size_t end = place.end();
    size_t mark = 0;
    bool open = false, pendingBlank = false, started = false;
    for (size_t i = place.start; i < end;) {
        if (open && i >= marks[mark].end()) {
            out += kSnippetMarkClose;
            open = false;
            ++mark;
        }
        char c = text[i];
        size_t length = 1;
        if (c == '&') {
            char decoded = 0;
            if (const size_t n = decodeEntity(text, i, end, decoded)) {
                c = decoded;
                length = n;
            }
        }
        if (isBlank(c)) {
            pendingBlank = started;
        } else {
            if (pendingBlank) out += ' ';
            pendingBlank = false;
            if (!open && mark < marks.size() && marks[mark].start <= i) {
                out += kSnippetMarkOpen;
                open = true;
            }
            out += c;
            started = true;
        }
        i += length;
    }
    if (open) out += kSnippetMarkClose;
}

} // namespace

std::string MakeSnippet(std::string_view text, const std::vector<const TermFinder*>& terms, bool wholeWord)
{
    Hits hits(text, terms, wholeWord);
    std::string out;
    out.reserve(kPlaces * (kSnippetWidth + 2 * kWordSlack) + 16);
    size_t shownTo = 0; // the end of the last place
    for (size_t place = 0; place < kPlaces; ++place) {
        const Span hit = hits.next(shownTo);
        if (hit.start == kNone) break;
        const Span stretch = window(text, hit, shownTo);
        if (stretch.start > shownTo)
            out += out.empty() ? std::string(1, kEllipsis) : std::string(" ") + kEllipsis + ' ';
        else if (!out.empty()) out += ' ';
        appendPlace(out, text, stretch, hits.within(stretch.start, stretch.end()));
        shownTo = stretch.end();
    }
    if (!out.empty() && shownTo < text.size()) out += kEllipsis;
    return out;
}

std::string SnippetPlainText(std::string_view snippet)
{
    std::string plain;
    plain.reserve(snippet.size());
    for (char c : snippet)
        if (c != kSnippetMarkOpen && c != kSnippetMarkClose) plain += c;
    return plain;
}

} // namespace qd
