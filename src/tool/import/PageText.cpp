// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/PageText.h"

#include "core/text/Cp1252.h"

namespace qdtool::import {
namespace {

// Length of the UTF-8 sequence starting at text[i], 0 when malformed.
size_t sequenceLength(std::string_view text, size_t i, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    // The mask strips the length bits of the lead byte, and each following byte adds six bits. For
    // E2 82 AC the value goes 0x2, 0x82, 0x20AC, the euro sign.
    codePoint = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

// Shared loop of both converters: ASCII runs are copied unchanged, other characters go through
// utf8ToCp1252, and replace writes the substitute for those that fail.
template <class Replace>
std::string convert(std::string_view utf8, long& replaced, Replace replace)
{
    std::string out;
    out.reserve(utf8.size());
    size_t start = 0; // a run of ASCII is copied in one piece
    for (size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        out.append(utf8.substr(start, i - start));
        char32_t codePoint = 0xFFFD;
        // After a malformed sequence only one byte is skipped, so a valid character right behind
        // it is still recognised.
        size_t length = sequenceLength(utf8, i, codePoint);
        std::optional<std::string> byte;
        if (length > 0) byte = qd::utf8ToCp1252(utf8.substr(i, length));
        else length = 1;
        if (byte) {
            out += *byte;
        } else {
            replace(out, codePoint);
            ++replaced;
        }
        i += length;
        start = i;
    }
    // When the text ends in a non-ASCII character, start equals the size and this appends nothing.
    out.append(utf8.substr(start));
    return out;
}

} // namespace

std::string htmlToCp1252(std::string_view utf8, long& replaced)
{
    // The reference is decimal: a Greek capital omega, U+03A9, becomes "&#937;".
    return convert(utf8, replaced, [](std::string& out, char32_t cp) {
        out += "&#" + std::to_string(static_cast<uint32_t>(cp)) + ';';
    });
}

std::string textToCp1252(std::string_view utf8, long& replaced)
{
    return convert(utf8, replaced, [](std::string& out, char32_t) { out += '?'; });
}

} // namespace qdtool::import
