// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/Cp1252.h"

#include <array>
#include <cstdint>

namespace qd {
namespace {

// Code points of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t codePointOf(unsigned char byte)
{
    // The table covers just these 32 bytes, so byte 0x80 reads index 0 and yields U+20AC.
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

std::optional<unsigned char> byteOf(char32_t cp)
{
    // U+0080 to U+009F are left out here, because those bytes stand for other characters. U+0081
    // is still found in the table at index 1, while U+0080 is not in it and gives nullopt.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    for (unsigned i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == cp) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

// Three bytes are the longest form needed, since codePointOf yields nothing above U+2122. U+00E4
// becomes C3 A4 and U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    CaseTables()
    {
        // Starts from the identity, so a byte that gets no pair below maps to itself in both
        // tables.
        for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<unsigned char>(i);
        auto pair = [this](int lo, int up) {
            upper[lo] = static_cast<unsigned char>(up);
            lower[up] = static_cast<unsigned char>(lo);
        };
        for (int c = 'a'; c <= 'z'; ++c) pair(c, c - 32);
        // 0xF7 is the division sign and 0xD7 the multiplication sign, which are no case pair. The
        // range stops at 0xFE because 0xFF - 32 is 0xDF, the ß; ÿ gets its own pair below.
        for (int c = 0xE0; c <= 0xFE; ++c)
            if (c != 0xF7) pair(c, c - 32);
        pair(0x9A, 0x8A); // š Š
        pair(0x9C, 0x8C); // œ Œ
        pair(0x9E, 0x8E); // ž Ž
        pair(0xFF, 0x9F); // ÿ Ÿ
    }
};

const CaseTables& caseTables()
{
    // Built on the first call and shared from then on; C++ guarantees that this happens once even
    // when several threads call at the same time.
    static const CaseTables tables;
    return tables;
}

} // namespace

std::string cp1252ToUtf8(std::string_view text)
{
    std::string out;
    // The extra eighth is only a guess at the growth; a text with more non-ASCII characters makes
    // the string grow as usual.
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) appendUtf8(out, codePointOf(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> utf8ToCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        size_t extra = 0;
        // The high bits of the lead byte tell how many continuation bytes follow, and its
        // remaining bits start the code point. A continuation byte in lead position matches no
        // branch and ends the conversion.
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else return std::nullopt;
        // The last continuation byte, at i + extra, must lie inside the text, or the loop below
        // would read past its end. A three-byte lead at index 0 of a two-byte text gives 0 + 2 >=
        // 2 and is rejected.
        if (extra > 0 && i + extra >= text.size()) return std::nullopt;
        for (size_t k = 1; k <= extra; ++k) {
            auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (cont & 0x3F);
        }
        i += extra + 1;
        auto byte = byteOf(cp);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

std::string ansi(std::string_view utf8Literal)
{
    // A literal that cannot be converted comes back with its bytes unchanged, so the caller gets
    // no sign of the failure.
    auto converted = utf8ToCp1252(utf8Literal);
    return converted ? *converted : std::string(utf8Literal);
}

char ansiUpper(char c) { return static_cast<char>(caseTables().upper[static_cast<unsigned char>(c)]); }

char ansiLower(char c) { return static_cast<char>(caseTables().lower[static_cast<unsigned char>(c)]); }

std::string ansiUpperCase(std::string_view text)
{
    std::string out(text);
    const auto& table = caseTables().upper;
    // The cast matters where char is signed: byte 0xE4 would otherwise be a negative index.
    for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
}

std::string ansiLowerCase(std::string_view text)
{
    std::string out(text);
    const auto& table = caseTables().lower;
    for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
}

bool ansiSameText(std::string_view a, std::string_view b)
{
    // One byte is one character and case mapping keeps the length, so texts of different length
    // cannot match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ansiUpper(a[i]) != ansiUpper(b[i])) return false;
    return true;
}

} // namespace qd
