// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversions between the file format's dates and the wire's Unix seconds,
// the MD5 digest of a file, and the splitting and number parsing of the
// update server's text answers.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/DateTime.h"

namespace qd {

// (d - 25569) * 86400 to the nearest whole second (a half goes to the even
// one), without time-zone conversion, as a signed 32-bit number (values
// outside its range wrap around). Throws qd::Exception for a value that is
// not a number or lies beyond any date.
int32_t DateToUnixSeconds(TDateTime value);
// s / 86400 + 25569.
TDateTime UnixSecondsToDate(int64_t seconds);

// MD5 of the whole file as 32 lowercase hex digits; a file that cannot be
// opened or is empty gives the digest of no data.
std::string FileMD5Hex(const std::string& fileName);
// The same for bytes in memory.
std::string MD5Hex(std::string_view bytes);

// The same for bytes that arrive in pieces.
class MD5Accumulator {
public:
    MD5Accumulator();
    ~MD5Accumulator();
    MD5Accumulator(const MD5Accumulator&) = delete;
    MD5Accumulator& operator=(const MD5Accumulator&) = delete;
    void Add(std::string_view bytes);
    // The digest of everything added; ends the accumulation.
    std::string Hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// Splits a text answer into lines at CR, LF and CR LF (one break each). A
// final break does not start an empty line; a NUL character ends the text.
std::vector<std::string> SplitLines(std::string_view text);
// Byte offset in text just behind the first count lines of SplitLines, their
// line breaks included (text.size() when there are fewer).
size_t LinesEnd(std::string_view text, size_t count);

// The lines SplitLines gives, one after the other, as views into the text
// (which must outlive the reader), without a string per line.
class TLineReader {
public:
    explicit TLineReader(std::string_view text);
    // The number of lines, known from the start.
    size_t Count() const { return count_; }
    // Lines taken so far.
    size_t Taken() const { return taken_; }
    bool AtEnd() const { return taken_ >= count_; }
    // The next line; at the end an empty view.
    std::string_view Next();

private:
    std::string_view text_;
    size_t count_ = 0;
    size_t taken_ = 0;
    size_t at_ = 0;
};

// A decimal integer as the server sends it (optional sign, digits only,
// 32-bit range); nullopt otherwise.
std::optional<int32_t> ParseInteger(std::string_view text);
// The conversion's message for a text that is not an integer.
std::string notAnIntegerMessage(std::string_view text);

} // namespace qd
