// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small INI file reader and writer with the semantics of Windows profile
// files: section and key names are matched without regard to case, the first
// section and the first key of a name count, values are read trimmed (and
// without one pair of enclosing quotes), a write replaces the key's line in
// place, appends a new key behind the last entry of its section and a new
// section at the end, and leaves every other line exactly as it was.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

class IniFile {
public:
    // At most this many characters of a value are read back.
    static constexpr size_t kMaxValueLength = 2047;

    IniFile() = default;
    // Reads the file; a missing or unreadable file gives an empty document.
    explicit IniFile(const std::string& fileName);
    static IniFile fromText(std::string_view text);

    // The value of the key, or nullopt when the section or key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // The key names of the section in file order (each name once).
    std::vector<std::string> Keys(std::string_view section) const;

    std::string ReadString(std::string_view section, std::string_view key, const std::string& fallback) const;
    // Decimal, or hexadecimal with a leading 0x; anything else gives fallback.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
    // An integer, true when non-zero.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
    double ReadFloat(std::string_view section, std::string_view key, double fallback, char decimalSeparator) const;

    // A value is written on one line: it ends at its first line break.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteFloat(std::string_view section, std::string_view key, double value, char decimalSeparator);

    // The document as it would be written.
    std::string Text() const;
    // Writes the document to fileName through a temporary beside it, so a
    // failed write leaves the previous file whole; keeps the file's
    // permission bits. False when the file or its directory cannot be written.
    bool WriteTo(const std::string& fileName) const;

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::string text;
        Kind kind = Kind::Other;
        std::string name; // section or key name, trimmed
    };
    struct Range {
        size_t header; // index of the section line
        size_t end;    // one past the section's last line
    };

    static Line classify(std::string text);
    std::optional<Range> findSection(std::string_view section) const;
    std::optional<size_t> findKey(const Range& range, std::string_view key) const;

    std::vector<Line> lines_;
    std::string lineBreak_ = "\r\n"; // a new file is written like the shipped one; a read one keeps its own
    bool finalLineBreak_ = true;
};

// The integer forms of a profile value: optional sign, then decimal digits
// or 0x with hexadecimal digits (up to 32 bits, wrapping like a cast).
std::optional<int32_t> parseIniInteger(std::string_view text);
// A floating-point number with the given decimal separator (sign, digits,
// fraction, exponent); nullopt when malformed or not finite.
std::optional<double> parseIniFloat(std::string_view text, char decimalSeparator);
// Up to 15 significant digits in the shortest form, e.g. "35065,5".
std::string formatIniFloat(double value, char decimalSeparator);

} // namespace qd
