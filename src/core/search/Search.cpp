// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/Search.h"

#include <algorithm>
#include <array>
#include <limits>

#include "core/Exceptions.h"
#include "core/search/Snippet.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

constexpr const char* kUnit = "uQDSearch";
constexpr std::string_view kSpanOpen = "<span class=\"highlight\">";
constexpr std::string_view kSpanClose = "</span>";

constexpr std::array<bool, 256> makeWordChars()
{
    std::array<bool, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[c] = true;
    for (int c = '@'; c <= 'Z'; ++c) table[c] = true;                       // @ and A..Z
    for (int c = '_'; c <= 'z'; ++c) table[c] = true;                       // _ ` and a..z
    for (int c : {180, 196, 214, 220, 223, 228, 246, 252}) table[c] = true; // ´ Ä Ö Ü ß ä ö ü
    return table;
}

constexpr std::array<bool, 256> kWordChars = makeWordChars();

// InsideTag for rising positions in one text in linear time overall: the
// first angle bracket at or after the last position asked about is kept and
// serves every later position up to it.
class TagScanner {
public:
    explicit TagScanner(std::string_view text) : text_(text) {}

    bool insideTag(size_t pos)
    {
        if (!valid_ || pos > next_) {
            next_ = findEither(text_, pos, '<', '>');
            valid_ = true;
        }
        return next_ < text_.size() && text_[next_] == '>';
    }

private:
    std::string_view text_;
    size_t next_ = 0;
    bool valid_ = false;
};

} // namespace

bool IsWordChar(char c) { return kWordChars[static_cast<unsigned char>(c)]; }

void SplitTerms(std::string_view text, std::vector<std::string>& terms)
{
    terms.clear();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ') continue;
        terms.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    if (start < text.size()) terms.emplace_back(text.substr(start));
}

bool IsWholeWord(std::string_view text, size_t pos, size_t length)
{
    const bool startsWord = pos == 0 || !IsWordChar(text[pos - 1]);
    const size_t after = pos + length;
    const bool endsWord = after >= text.size() || !IsWordChar(text[after]);
    return startsWord && endsWord;
}

bool InsideTag(std::string_view text, size_t pos) { return TagScanner(text).insideTag(pos); }

void TQDSearch::SetOptions(const TSearchOptions& options)
{
    options_ = options;
    if (options_.IgnoreCase) options_.SearchText = ansiUpperCase(options_.SearchText);
    phrase_ = TermFinder(options_.SearchText, options_.IgnoreCase);
    std::vector<std::string> split;
    SplitTerms(options_.SearchText, split);
    finders_.clear();
    for (std::string& term : split) finders_.emplace_back(std::move(term), options_.IgnoreCase);
    terms_.clear();
    termsSplit_ = false;
}

bool TQDSearch::SearchArticle(std::string_view title, std::string_view description, std::string_view body, int& hits)
{
    hits = 0;
    qdAssert(!options_.SearchText.empty(), "Kein Suchbegriff angegeben", kUnit);
    fields_[srCaption] = title;
    fields_[srDescription] = description;
    fields_[srArticle] = body;
    hits_ = 0;

    if (options_.Logic != slNone && !termsSplit_) {
        SplitTerms(options_.SearchText, terms_);
        termsSplit_ = true;
    }
    bool result = false;
    switch (options_.Logic) {
    case slOr:
        for (const TermFinder& term : finders_) {
            if (!searchTerm(term)) continue;
            result = true;
            if (!options_.OrderByHits) break; // with hit counting every term is counted
        }
        break;
    case slAnd:
        result = true;
        for (const TermFinder& term : finders_) {
            if (searchTerm(term)) continue;
            result = false;
            break;
        }
        break;
    case slNone: result = searchTerm(phrase_); break;
    }
    hits = static_cast<int>(std::min<int64_t>(hits_, std::numeric_limits<int>::max()));
    return result;
}

bool TQDSearch::searchTerm(const TermFinder& term)
{
    bool found = false;
    for (TSearchRange range : {srCaption, srDescription, srArticle}) {
        if (!options_.Range.Contains(range)) continue;
        if (found && !options_.OrderByHits) continue;
        const std::string_view text = fields_[range];
        const size_t pos = countHits(term, text);
        // Only the first occurrence is tested for being a whole word.
        const bool matches =
            pos != std::string_view::npos && (!options_.WholeWord || IsWholeWord(text, pos, term.size()));
        found = found || matches;
    }
    return found;
}

size_t TQDSearch::countHits(const TermFinder& term, std::string_view text)
{
    const size_t first = term.find(text);
    if (first == std::string_view::npos || !options_.OrderByHits) return first;
    int64_t count = 0;
    for (size_t at = first; at != std::string_view::npos; at = term.find(text, at + term.size())) ++count;
    hits_ += count;
    return first;
}

std::string TQDSearch::Highlight(std::string_view html)
{
    qdAssert(!options_.SearchText.empty(), "Kein Suchbegriff", kUnit);
    if (options_.Logic == slNone) {
        terms_.assign(1, options_.SearchText);
        termsSplit_ = false;
    } else {
        SplitTerms(options_.SearchText, terms_);
        termsSplit_ = true;
    }
    // Every term is looked for in the text as given, and the spans go in
    // once at the end: the highlighter's own markup is never searched (a
    // term "<" would otherwise wrap the "<" of every span before it, and the
    // page would triple per term), and text an earlier term marked is not
    // marked again. Time and size stay linear in the page per term.
    std::vector<Mark> marks, found, merged;
    for (const std::string& term : terms_) {
        found.clear();
        findMarks(term, html, found);
        if (found.empty()) continue;
        merged.clear();
        mergeMarks(marks, found, merged);
        marks.swap(merged);
    }
    if (marks.empty()) return std::string(html);
    std::string result;
    result.reserve(html.size() + marks.size() * (kSpanOpen.size() + kSpanClose.size()));
    size_t at = 0;
    for (const Mark& m : marks) {
        result.append(html, at, m.start - at);
        result += kSpanOpen;
        result.append(html, m.start, m.length); // in the text's own letter case
        result += kSpanClose;
        at = m.start + m.length;
    }
    result.append(html, at);
    return result;
}

std::string TQDSearch::Snippet(std::string_view body) const
{
    std::vector<const TermFinder*> terms;
    if (options_.Logic == slNone) terms.push_back(&phrase_);
    else
        for (const TermFinder& finder : finders_) terms.push_back(&finder);
    return MakeSnippet(body, terms, options_.WholeWord);
}

// The occurrences of one term that qualify, front to back; "rest" is the
// text after the previous occurrence, qualifying or not.
void TQDSearch::findMarks(const std::string& term, std::string_view html, std::vector<Mark>& found) const
{
    const TermFinder finder(term, options_.IgnoreCase);
    const size_t length = term.size();
    TagScanner tags(html);
    size_t restStart = 0;
    for (size_t at = finder.find(html); at != std::string_view::npos; at = finder.find(html, restStart)) {
        // The whole-word test sees only the rest: an occurrence right after
        // the previous one counts as starting the text.
        const std::string_view rest = html.substr(restStart);
        const bool skip = tags.insideTag(at) || (options_.WholeWord && !IsWholeWord(rest, at - restStart, length));
        if (!skip) found.push_back({at, length});
        restStart = at + length;
    }
}

// Adds the new marks that touch none of the earlier ones; both lists are
// ordered and free of overlaps, and so is the result.
void TQDSearch::mergeMarks(const std::vector<Mark>& earlier, const std::vector<Mark>& added, std::vector<Mark>& out)
{
    size_t e = 0;
    for (const Mark& m : added) {
        while (e < earlier.size() && earlier[e].start + earlier[e].length <= m.start) out.push_back(earlier[e++]);
        const bool overlaps = e < earlier.size() && earlier[e].start < m.start + m.length;
        if (!overlaps) out.push_back(m);
    }
    while (e < earlier.size()) out.push_back(earlier[e++]);
}

} // namespace qd
