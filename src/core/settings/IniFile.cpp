// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/IniFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/db/format/FileOps.h"
#include "core/text/Cp1252.h"

namespace qd {
namespace {

// Holds an INI file as a list of classified lines, answers lookups by scanning that list, and
// joins it back into text for saving. fromText splits the text and classify tags each line;
// findSection then yields a range of line indexes and findKey searches inside it, so reads and
// writes settle on the same first match. The typed readers go through Value and the number parsers
// and use the fallback when either yields nothing, while the typed writers end in WriteString.
// Changes stay in memory until WriteTo puts them on disk.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Returns a view into the caller's characters, so it must not outlive them. Text made up of blanks
// gives an empty view.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c)
{
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes all bytes to fd; false on any failure.
bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    // write may take only part of the bytes, so each round continues at done. An interrupted call
    // is repeated, and a result of 0 counts as failure, which keeps the loop from spinning without
    // progress.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// ---- number forms -----------------------------------------------------------

std::optional<int32_t> parseIniInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Reached with empty text and also with a lone "+" or "-", whose sign was just removed.
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    // The size test sends a bare "0x" to the decimal loop below, which refuses it at the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (char c : text.substr(2)) {
            const int digit = hexDigit(c);
            if (digit < 0) return std::nullopt;
            value = value * 16 + digit;
            // Tested after each digit, so value stays far inside 64 bits however long the text is;
            // leading zeros do no harm.
            if (value > 0xFFFFFFFFLL) return std::nullopt;
        }
        // Hexadecimal spells the 32 bits: 0xFFFFFFFF is -1.
        const auto bits = static_cast<int32_t>(static_cast<uint32_t>(value));
        // Negated as unsigned because the lowest int32_t has no positive counterpart:
        // "-0x80000000" gives -2147483648 again, and "-0x1" gives -1.
        return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
    }
    for (char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
        // The limit is one above INT32_MAX so that "-2147483648" gets through; without a minus
        // sign the same digits fail the range test after the loop.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<int32_t>(value);
}

// Rebuilds the number in plain with '.' as separator, the form std::from_chars reads whatever the
// locale. With ',' as separator, "+1,5e3" becomes "1.5e3" and gives 1500. A leading '+' is dropped
// because from_chars does not accept one.
std::optional<double> parseIniFloat(std::string_view text, char decimalSeparator)
{
    std::string plain;
    size_t i = 0;
    auto take = [&](char c) {
        plain += c;
        ++i;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') plain += '-';
        ++i;
    }
    // Counts digits on both sides of the separator together, so ",5" and "5," are numbers but ","
    // alone is not.
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) take(text[i]), ++digits;
    if (i < text.size() && text[i] == decimalSeparator) {
        plain += '.';
        ++i;
        while (i < text.size() && isDigit(text[i])) take(text[i]), ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        take('e');
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) take(text[i]);
        size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) take(text[i]), ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    // Anything left over makes the text malformed, for instance "1.5" when the separator is ',':
    // scanning stops at the '.'.
    if (i != text.size()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // An exponent that is well formed but too large, as in "1e999", is caught here by the error
    // code.
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string formatIniFloat(double value, char decimalSeparator)
{
    // Fifteen digits with sign, point, leading zeros and exponent stay well below 64 characters,
    // so result.ptr marks the end of a complete number.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string raw(buffer, result.ptr);
    // "1.5e+20" -> "1,5E20", "1e-05" -> "1E-5": the exponent without '+' and leading zeros.
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '.') {
            out += decimalSeparator;
        } else if (c == 'e') {
            out += 'E';
            // j steps over the sign and the zeros but stops at the last digit, so an exponent
            // keeps at least one. For "1e-05" it starts at '-', copies it, skips '0' and leaves
            // "5" to append.
            size_t j = i + 1;
            if (j < raw.size() && raw[j] == '-') out += raw[j];
            if (j < raw.size() && (raw[j] == '+' || raw[j] == '-')) ++j;
            while (j + 1 < raw.size() && raw[j] == '0') ++j;
            out.append(raw, j, std::string::npos);
            break;
        } else {
            out += c;
        }
    }
    return out;
}

// ---- document ---------------------------------------------------------------

IniFile::IniFile(const std::string& fileName)
{
    // When reading fails the member defaults stand: no lines, and CRLF for a later write. The
    // caller cannot tell this from an empty file, so code that writes back should read the content
    // itself and use fromText.
    if (auto content = readWholeFile(fileName)) *this = fromText(*content);
}

IniFile IniFile::fromText(std::string_view text)
{
    IniFile ini;
    // The first line break decides for the whole document: a '\n' without '\r' before it selects
    // "\n", and text without any break keeps the CRLF default.
    const size_t firstBreak = text.find('\n');
    if (firstBreak != std::string_view::npos && (firstBreak == 0 || text[firstBreak - 1] != '\r'))
        ini.lineBreak_ = "\n";
    // Empty text counts as ended, so a first line added later gets its line break.
    ini.finalLineBreak_ = text.empty() || text.back() == '\n';
    size_t start = 0;
    // A break at the very end adds no empty line: "a\nb\n" gives two lines, and finalLineBreak_
    // remembers the break for Text.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (ini.lineBreak_.size() == 2 && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        ini.lines_.push_back(classify(std::string(line)));
        start = end + 1;
    }
    return ini;
}

IniFile::Line IniFile::classify(std::string text)
{
    Line line;
    const std::string_view t = trim(text);
    if (!t.empty() && t.front() == '[') {
        // The last ']' closes the name, so "[a]b]" is section "a]b"; without any ']' the rest of
        // the line is the name.
        const size_t close = t.rfind(']');
        const std::string_view inner =
            close == std::string_view::npos || close == 0 ? t.substr(1) : t.substr(1, close - 1);
        line.kind = Kind::Section;
        line.name = std::string(trim(inner));
    } else if (const size_t eq = t.find('='); eq != std::string_view::npos && eq > 0) {
        // A semicolon has no special role: ";Left=5" becomes a key named ";Left", which a lookup
        // of "Left" does not match. A line that starts with '=' stays Other.
        line.kind = Kind::Key;
        line.name = std::string(trim(t.substr(0, eq)));
        if (line.name.empty()) line.kind = Kind::Other;
    }
    // Moved last because t and inner are views into text; the name has been copied out by now.
    line.text = std::move(text);
    return line;
}

std::optional<IniFile::Range> IniFile::findSection(std::string_view section) const
{
    // Stops at the first matching header, so entries under a later section of the same name are
    // not found. A section without lines has end equal to header + 1.
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Section || !ansiSameText(lines_[i].name, section)) continue;
        size_t end = i + 1;
        while (end < lines_.size() && lines_[end].kind != Kind::Section) ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> IniFile::findKey(const Range& range, std::string_view key) const
{
    for (size_t i = range.header + 1; i < range.end; ++i)
        if (lines_[i].kind == Kind::Key && ansiSameText(lines_[i].name, key)) return i;
    return std::nullopt;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const
{
    const auto range = findSection(section);
    if (!range) return std::nullopt;
    const auto index = findKey(*range, key);
    if (!index) return std::nullopt;
    const std::string& text = lines_[*index].text;
    // Splits at the first '=' just as classify does, so "a=b=c" has the value "b=c". A line of
    // kind Key contains '=', hence find succeeds.
    std::string_view value = trim(std::string_view(text).substr(text.find('=') + 1));
    // The size test keeps a single quote character from counting as both ends. Blanks inside the
    // quotes survive, since trimming came before.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > kMaxValueLength) value = value.substr(0, kMaxValueLength);
    return std::string(value);
}

std::vector<std::string> IniFile::Keys(std::string_view section) const
{
    std::vector<std::string> keys;
    const auto range = findSection(section);
    if (!range) return keys;
    // findKey gives the first line of that name, so only this first one passes the comparison.
    // "Demo" followed by "DEMO" lists just "Demo".
    for (size_t i = range->header + 1; i < range->end; ++i)
        if (lines_[i].kind == Kind::Key && findKey(*range, lines_[i].name) == i) keys.push_back(lines_[i].name);
    return keys;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, const std::string& fallback) const
{
    auto value = Value(section, key);
    return value ? *value : fallback;
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const
{
    const auto value = Value(section, key);
    if (!value) return fallback;
    // An empty or malformed value such as "12abc" is treated like a missing key.
    return parseIniInteger(*value).value_or(fallback);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const
{
    // Only integers count: "-1" is true, while a word such as "true" does not parse and gives the
    // fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double fallback, char decimalSeparator) const
{
    const auto value = Value(section, key);
    if (!value) return fallback;
    return parseIniFloat(*value, decimalSeparator).value_or(fallback);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // A line break in a value would start a line of its own and could forge
    // other keys or sections.
    value = value.substr(0, value.find_first_of("\r\n"));
    std::string text = std::string(key) + "=" + std::string(value);
    const auto range = findSection(section);
    if (!range) {
        lines_.push_back(classify("[" + std::string(section) + "]"));
        lines_.push_back(classify(std::move(text)));
        // Text puts a break between the old last line and the new header in any case; the flag
        // ends the new last line with one too.
        finalLineBreak_ = true;
        return;
    }
    if (const auto index = findKey(*range, key)) {
        // The whole line is replaced, so former spacing, quotes and spelling of the key give way
        // to the caller's.
        lines_[*index] = classify(std::move(text));
        return;
    }
    // Behind the section's last non-blank line, so blank lines that separate
    // it from the next section stay in front of that section.
    size_t at = range->end;
    while (at > range->header + 1 && trim(lines_[at - 1].text).empty()) --at;
    // Here the new entry becomes the last line of the document.
    if (at == lines_.size()) finalLineBreak_ = true;
    // With a header at 0, keys at 1 and 2, a blank line at 3 and the next header at 4, at goes
    // from 4 to 3 and the blank line moves down.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), classify(std::move(text)));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    // Digits rather than words, because ReadBool parses an integer.
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value, char decimalSeparator)
{
    WriteString(section, key, formatIniFloat(value, decimalSeparator));
}

std::string IniFile::Text() const
{
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].text;
        // The last line gets its break only when the flag says so, which returns a text read
        // without a final break unchanged in that respect.
        if (i + 1 < lines_.size() || finalLineBreak_) out += lineBreak_;
    }
    return out;
}

bool IniFile::WriteTo(const std::string& fileName) const
{
    struct stat st {};
    const bool exists = ::stat(fileName.c_str(), &st) == 0;
    if (exists) {
        // A directory or device is refused, since the replacement below is meant for regular
        // files.
        if (!S_ISREG(st.st_mode)) return false;
        // The file itself must be writable for us, not only its directory.
        const int probe = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) return false;
        ::close(probe);
    }
    const std::string temporary = fileName + ".part";
    // O_TRUNC discards what an interrupted run may have left in the temporary. For a new file the
    // mode is 0666 less the umask.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, Text());
    // The temporary was created with default permissions, so the old file's are copied over before
    // it takes that file's place; the mask drops the file type bits.
    if (ok && exists) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    // The data must reach the disk before the rename, or a crash could leave the file name
    // pointing at incomplete content.
    if (ok) ok = ::fsync(fd) == 0;
    // Closed whether or not earlier steps succeeded, so the descriptor does not leak; an error
    // reported only at close also counts as a failed write.
    if (::close(fd) != 0) ok = false;
    if (ok) {
        try {
            replaceFileAtomically(temporary, fileName);
            return true;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    // Each failure after the temporary was opened ends here, so no stray ".part" file is left on
    // purpose.
    std::remove(temporary.c_str());
    return false;
}

} // namespace qd
