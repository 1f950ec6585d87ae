// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The full-text search engine: whether one article matches a query (and with
// how many hits), and marking the query's terms in HTML. It knows nothing of
// databases or files; the caller hands in the texts of one article at a time.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/TextScan.h"

namespace qd {

enum TSearchRange : uint8_t {
    srCaption = 0,     // the title
    srDescription = 1, // the description
    srArticle = 2,     // the body
};

// A set of TSearchRange held in one byte, bit n standing for member n.
class TSearchRangeSet {
public:
    constexpr TSearchRangeSet() = default;
    constexpr TSearchRangeSet(std::initializer_list<TSearchRange> members)
    {
        for (TSearchRange m : members) Include(m);
    }
    static constexpr TSearchRangeSet FromBits(uint8_t bits)
    {
        TSearchRangeSet s;
        s.bits_ = bits;
        return s;
    }

    constexpr bool Contains(TSearchRange r) const { return (bits_ >> r) & 1u; }
    constexpr void Include(TSearchRange r) { bits_ = static_cast<uint8_t>(bits_ | (1u << r)); }
    constexpr void Exclude(TSearchRange r) { bits_ = static_cast<uint8_t>(bits_ & ~(1u << r)); }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr uint8_t Bits() const { return bits_; }
    friend constexpr bool operator==(TSearchRangeSet, TSearchRangeSet) = default;

private:
    uint8_t bits_ = 0;
};

enum TSearchLogic : uint8_t {
    slOr = 0,   // split at blanks, any term matches
    slAnd = 1,  // split at blanks, every term matches
    slNone = 2, // the whole query is one phrase
};

// The options of one search, copied by value (the main window keeps the last
// one for highlighting).
struct TSearchOptions {
    TSearchRangeSet Range;
    TSearchLogic Logic = slOr;
    bool IgnoreCase = false;
    bool WholeWord = false;
    bool OrderByHits = false;
    std::string SearchText; // as typed, not trimmed
    // Not part of the query: a run also cuts each match's hits in context
    // from its body (see Snippet.h).
    bool Snippets = false;
};

// Characters that belong to a word for the whole-word test: digits, @, the
// ASCII letters, _ and `, the acute accent and the German umlauts and ß.
bool IsWordChar(char c);

// Splits at every blank: a leading blank and two blanks in a row give an
// empty term, a trailing blank gives nothing; no other character separates.
void SplitTerms(std::string_view text, std::vector<std::string>& terms);

// Whether the match of length characters at pos (0-based) is a whole word:
// no word character directly before it and none directly after it.
bool IsWholeWord(std::string_view text, size_t pos, size_t length);

// Whether pos lies inside a tag: scanning from pos towards the end, a '>'
// comes before any '<'.
bool InsideTag(std::string_view text, size_t pos);

class TQDSearch {
public:
    // Must come before the other operations; a run sets the options once.
    void SetOptions(const TSearchOptions& options);
    // The options as stored: SearchText upper-cased when IgnoreCase is set.
    const TSearchOptions& Options() const { return options_; }

    // Whether the article matches. hits is set to 0 and, with OrderByHits,
    // receives the number of occurrences of the searched terms in the
    // selected fields. body is the plain text of the body, or empty when the
    // body is not searched or not available.
    bool SearchArticle(std::string_view title, std::string_view description, std::string_view body, int& hits);

    // Wraps every qualifying occurrence of every term in
    // <span class="highlight"> and </span>; a text without one comes back
    // unchanged. Terms are found in the given text only, never in spans
    // inserted for other terms; an occurrence that overlaps text an earlier
    // term marked stays unmarked.
    std::string Highlight(std::string_view html);

    // The hits in context of the terms in the plain text of a body (after
    // SetOptions): the phrase, or every term of the query.
    std::string Snippet(std::string_view body) const;

    // The terms of the last SearchArticle or Highlight.
    const std::vector<std::string>& Terms() const { return terms_; }

private:
    bool searchTerm(const TermFinder& term);
    size_t countHits(const TermFinder& term, std::string_view text);
    // A stretch of the page to wrap in a highlight span.
    struct Mark {
        size_t start, length;
    };
    void findMarks(const std::string& term, std::string_view html, std::vector<Mark>& found) const;
    static void mergeMarks(const std::vector<Mark>& earlier, const std::vector<Mark>& added, std::vector<Mark>& out);

    // Texts are never upper-cased here: the finders compare without regard
    // to case when IgnoreCase is set, which finds the same positions, and
    // the word characters are the same in either case.
    TSearchOptions options_;
    std::vector<std::string> terms_;
    bool termsSplit_ = false;         // terms_ holds the split SearchText
    std::vector<TermFinder> finders_; // one per split term
    TermFinder phrase_;               // the whole SearchText
    std::string_view fields_[3];      // title, description, body of the current article
    int64_t hits_ = 0;
};

} // namespace qd
