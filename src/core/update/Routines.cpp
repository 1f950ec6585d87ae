/*
 * Converts between day-number dates and Unix seconds, computes MD5 digests, and cuts text into
 * lines and integers. The digest functions for a file, for bytes in memory and for bytes in pieces
 * all run through DigestContext, so equal bytes give equal hex text whichever way they arrive.
 * SplitLines, TLineReader and LinesEnd each carry their own copy of the same line-break rule;
 * changing it in one means changing it in the others, or line counts and offsets stop agreeing.
 */
#include "core/update/Routines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <openssl/evp.h>

#include "core/Exceptions.h"
#include "core/db/format/ByteStream.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

constexpr double kUnixEpochDays = 25569.0;
constexpr double kSecondsPerDay = 86400.0;

// Holds one MD5 run: update as often as needed, then hex once, because EVP_DigestFinal_ex ends the
// run and nothing here starts it again.
struct DigestContext {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};

    DigestContext()
    {
        // A throw here still frees an allocated context, since the ctx member is already
        // constructed.
        if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
            throw Exception(ansi("MD5 steht nicht zur Verfügung"));
    }
    void update(const char* data, size_t size) { EVP_DigestUpdate(ctx.get(), data, size); }
    std::string hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx.get(), digest, &length);
        static const char kDigits[] = "0123456789abcdef";
        std::string text;
        text.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            text += kDigits[digest[i] >> 4];
            text += kDigits[digest[i] & 0x0f];
        }
        return text;
    }
};

} // namespace

int32_t DateToUnixSeconds(TDateTime value)
{
    // nearbyint rounds half to even in the default rounding mode.
    const double seconds = std::nearbyint((value - kUnixEpochDays) * kSecondsPerDay);
    // Negated so that a NaN, for which the comparison is false, throws too. The bound also keeps
    // the cast to int64_t defined. Example: 25570.5 is 1.5 days after the epoch and gives 129600.
    if (!(std::fabs(seconds) < 0x1p62))
        throw Exception(ansi("Das Datum liegt außerhalb des übertragbaren Bereichs."));
    // The wire carries 32 bits: dates outside 1901-2038 wrap around, on the
    // server's side as on ours, so both still compare equal.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(seconds)));
}

TDateTime UnixSecondsToDate(int64_t seconds)
{
    return static_cast<double>(seconds) / kSecondsPerDay + kUnixEpochDays;
}

std::string FileMD5Hex(const std::string& fileName)
{
    DigestContext digest;
    try {
        FileByteStream file(fileName, omReadShared);
        // Reading in pieces of 1 MiB keeps memory use independent of the file's size.
        std::string buffer(1 << 20, '\0');
        size_t got;
        while ((got = file.read(buffer.data(), buffer.size())) > 0) digest.update(buffer.data(), got);
    } catch (const EFOpenError&) {
        // A file that cannot be opened counts as no data.
    }
    return digest.hex();
}

std::string MD5Hex(std::string_view bytes)
{
    DigestContext digest;
    digest.update(bytes.data(), bytes.size());
    return digest.hex();
}

struct MD5Accumulator::Context : DigestContext {};

MD5Accumulator::MD5Accumulator() : context_(std::make_unique<Context>()) {}

// Defined here because unique_ptr needs the complete Context to delete it, and the header only
// declares that type.
MD5Accumulator::~MD5Accumulator() = default;

void MD5Accumulator::Add(std::string_view bytes) { context_->update(bytes.data(), bytes.size()); }

std::string MD5Accumulator::Hex() { return context_->hex(); }

std::vector<std::string> SplitLines(std::string_view text)
{
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // Steps over the LF of a CR LF, which would otherwise yield an extra empty line:
        // "a\r\n\r\nb" gives "a", "" and "b".
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

TLineReader::TLineReader(std::string_view text)
{
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    text_ = text;
    // One break is a CR, an LF or a CR LF; a last line without a break
    // counts too. (Counted in whole runs: the text is mostly an HTML body.)
    size_t breaks = static_cast<size_t>(std::count(text.begin(), text.end(), '\r'));
    // For "a\r\nb\nc" the CR counts one, the first LF is skipped, the second LF makes two, and the
    // unterminated "c" brings count_ to 3.
    for (const char* p = text.data(), *end = p + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr; ++p)
        if (p == text.data() || p[-1] != '\r') ++breaks; // an LF after a CR ends the same line
    const bool unterminated = !text.empty() && text.back() != '\r' && text.back() != '\n';
    count_ = breaks + (unterminated ? 1 : 0);
}

std::string_view TLineReader::Next()
{
    // The end is decided by the count, not by an empty view, because an empty line in the text is
    // returned as an empty view as well.
    if (taken_ >= count_) return {};
    ++taken_;
    const size_t end = text_.find_first_of("\r\n", at_);
    if (end == std::string_view::npos) {
        const std::string_view line = text_.substr(at_);
        at_ = text_.size();
        return line;
    }
    const std::string_view line = text_.substr(at_, end - at_);
    at_ = end + 1;
    if (text_[end] == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
    return line;
}

size_t LinesEnd(std::string_view text, size_t count)
{
    size_t start = 0;
    // With "a\r\nb\nc" and a count of 2, start moves to 3 and then to 5, the offset of "c".
    for (size_t line = 0; line < count && start < text.size(); ++line) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) return text.size();
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return start;
}

std::optional<int32_t> ParseInteger(std::string_view text)
{
    std::string_view digits = text;
    // from_chars accepts a minus but no plus, so the plus is removed here. The digit check after
    // it keeps "+-5" from passing as -5.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    // Rejects an empty text, a value beyond 32 bits and anything left behind the digits, such as
    // "12 ".
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::string notAnIntegerMessage(std::string_view text)
{
    return ansi("'") + std::string(text) + ansi("' ist kein gültiger Integerwert");
}

} // namespace qd
