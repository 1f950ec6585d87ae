#pragma once
// Reading the server's answers: the downloaded header, inflated and followed
// through its structure, and the lines of an article-data answer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Exceptions.h"
#include "core/db/format/Records.h"
#include "core/update/Routines.h"

namespace qd {

// Signals an answer that contradicts itself or the header.
struct InconsistentAnswer {};

// Inflates a downloaded header into another file and returns the digest of
// the inflated bytes. The header is a database file without data blocks:
// its structure (frame, index, editorial, category tree) ends where its head
// says the data begin. Each inflated piece is followed through that
// structure before it is written, so no byte goes to the disk that the
// header cannot hold; a header that contradicts itself, ends before its
// structure does or goes on behind it is inconsistent (InconsistentAnswer).
// A stream cut short is corrupt.
std::string inflateHeader(const std::string& from, const std::string& to, int64_t maxTextBytes);

// The parsed lists of an article-data answer.
struct ArticleLists {
    std::vector<int32_t> refs;
    std::vector<TAutorInfo> authors;
    std::vector<TVerlaufInfo> history;
};

// The lines of an answer, taken one after the other: an article's answer
// is mostly its body, whose lines are counted but never used as lines.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : lines_(text) {}

    size_t lineCount() const { return lines_.Count(); }
    std::string_view next()
    {
        if (lines_.AtEnd()) throw InconsistentAnswer{};
        return lines_.Next();
    }
    int32_t integer()
    {
        const std::string_view line = next();
        const auto value = ParseInteger(line);
        if (!value) throw Exception(notAnIntegerMessage(line));
        return *value;
    }
    // A count of records of linesEach lines that must all follow.
    int32_t count(size_t linesEach)
    {
        const int32_t n = integer();
        if (n < 0 || static_cast<uint64_t>(n) * linesEach > lines_.Count() - lines_.Taken()) throw InconsistentAnswer{};
        return n;
    }

    // Lines read so far.
    size_t consumed() const { return lines_.Taken(); }

private:
    TLineReader lines_;
};

// The references, authors and history at the cursor, each list after its
// count; a count beyond the lines that follow is inconsistent.
ArticleLists parseLists(LineCursor& cursor);

} // namespace qd
