// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/SiteReferences.h"

#include <sys/stat.h>

#include "core/db/format/FileOps.h"

namespace qdtool::import {
namespace {

std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\n\r\f");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n\r\f") - first + 1);
}

// "http:", "mailto:", "data:" and the like, or "//host/".
bool leavesTheSet(std::string_view reference)
{
    if (reference.rfind("//", 0) == 0) return true;
    for (size_t i = 0; i < reference.size(); ++i) {
        const char c = reference[i];
        // A colon counts only after at least one scheme character. "mailto:x" leaves the set,
        // while "a/b:c" does not, because the slash ends the search first.
        if (c == ':') return i > 0;
        if (!(std::isalpha(static_cast<unsigned char>(c)) ||
              (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))))
            return false;
    }
    return false;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path part of a relative reference, percent-decoded.
std::string pathOf(std::string_view reference)
{
    // Query and fragment are cut before decoding, so an encoded "%23" stays a "#" in the file
    // name. "a%20b.html?x#y" becomes "a b.html".
    reference = reference.substr(0, reference.find_first_of("?#"));
    std::string path;
    path.reserve(reference.size());
    for (size_t i = 0; i < reference.size(); ++i) {
        // A "%" without two hex digits behind it is kept as it stands.
        if (reference[i] == '%' && i + 2 < reference.size() && hexValue(reference[i + 1]) >= 0 &&
            hexValue(reference[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(reference[i + 1]) * 16 + hexValue(reference[i + 2]));
            i += 2;
        } else {
            path += reference[i];
        }
    }
    return path;
}

std::string mimeTypeOf(std::string_view path)
{
    const auto dot = path.find_last_of('.');
    std::string extension(dot == std::string_view::npos ? "" : path.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png") return "image/png";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "gif") return "image/gif";
    if (extension == "svg") return "image/svg+xml";
    if (extension == "webp") return "image/webp";
    if (extension == "bmp") return "image/bmp";
    if (extension == "ico") return "image/x-icon";
    // An empty type makes image drop the file, so a new image format has to be added to this list.
    return {};
}

std::string base64(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes form 24 bits that are read as four groups of six: "Man" becomes "TWFu".
        const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // One or two bytes are left over. The missing ones count as zero bits and "=" fills the group:
    // "M" gives "TQ==", "Ma" gives "TWE=".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | (two ? static_cast<uint8_t>(bytes[i + 1]) << 8 : 0);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += two ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

} // namespace

int32_t SiteReferences::pageId(const std::string& path) const
{
    if (const auto it = ids_.find(path); it != ids_.end()) return it->second; // most links name the page
    // A link to a folder means its index page: "guide" finds "guide/index.html" first, then the
    // other two names in this order.
    for (const char* index : {"/index.html", "/index.htm", "/index.md"}) {
        const auto it = ids_.find(path + index);
        if (it != ids_.end()) return it->second;
    }
    return 0;
}

std::string SiteReferences::link(std::string_view href)
{
    const std::string_view reference = trim(href);
    if (reference.empty() || reference.front() == '#') return std::string(href); // within the page
    if (leavesTheSet(reference)) {
        ++counts_.linksExternal;
        return std::string(href);
    }
    const std::string path = pathOf(reference);
    // An empty path, as in "?x=1", refers to the current page itself.
    const auto target = path.empty() ? std::optional(page_) : SourceFolder::resolve(page_, path);
    const int32_t id = target ? pageId(*target) : 0;
    if (id == 0) {
        ++counts_.linksBroken;
        return std::string(href);
    }
    ++counts_.linksRewritten;
    return "qd://" + std::to_string(id) + "/";
}

std::optional<std::string> SiteReferences::image(std::string_view src)
{
    const std::string_view reference = trim(src);
    if (leavesTheSet(reference)) return std::string(src);
    const auto target = SourceFolder::resolve(page_, pathOf(reference));
    const std::string mimeType = target ? mimeTypeOf(*target) : std::string();
    struct stat st {};
    const std::string file = target ? folder_.fullPath(*target) : std::string();
    // The size and type are tested before reading, so a directory or a huge file is never loaded.
    if (mimeType.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxInlineImage) {
        ++counts_.imagesDropped;
        return std::nullopt;
    }
    const auto bytes = qd::readWholeFile(file);
    // Tested again on the bytes read, because the file may have grown since the stat.
    if (!bytes || static_cast<int64_t>(bytes->size()) > kMaxInlineImage) {
        ++counts_.imagesDropped;
        return std::nullopt;
    }
    ++counts_.imagesInlined;
    return "data:" + mimeType + ";base64," + base64(*bytes);
}

} // namespace qdtool::import
