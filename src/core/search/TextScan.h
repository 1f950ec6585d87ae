#pragma once
// Byte-level building blocks of the search: finding a term, finding the next
// special character, and Windows-1252 upper-casing into a buffer. A search
// run pushes some hundred megabytes of article text through these, so they
// work on whole blocks of bytes and never allocate.
#include <cstddef>
#include <string>
#include <string_view>

namespace qd {

// Finds one fixed byte sequence. Fast on long texts, and never worse than
// linear in the length of the text.
class TermFinder {
public:
    explicit TermFinder(std::string term = {}) : term_(std::move(term)) {}

    const std::string& term() const { return term_; }
    size_t size() const { return term_.size(); }

    // Position of the first occurrence at or after from, npos when there is
    // none. An empty term never occurs.
    size_t find(std::string_view text, size_t from = 0) const;

private:
    std::string term_;
};

// Position of the first of the two bytes in [from, text.size()), or
// text.size() when neither occurs.
size_t findEither(std::string_view text, size_t from, char a, char b);

// Writes the Windows-1252 upper case of text to out (text.size() bytes); the
// same mapping as ansiUpperCase, without its allocation.
void upperCaseInto(std::string_view text, char* out);

} // namespace qd
