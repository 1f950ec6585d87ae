// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/SourceFolder.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>

#include "core/Exceptions.h"
#include "core/text/Cp1252.h"

namespace qdtool::import {
namespace {

namespace fs = std::filesystem;

// Walks a documentation tree once, in the constructor, and keeps the sorted relative paths of the
// pages that no exclude glob catches. An entry must be a regular file, have a page extension and
// pass the exclude test, in that order. Resolving a reference is separate: it works on the text
// alone and does not look at the disk, so the path it returns may name a file that does not exist.
std::string lowerExtension(std::string_view path)
{
    // Searching for both characters keeps a dot in a folder name from counting: "v1.2/readme"
    // stops at the slash and has no extension.
    const auto dot = path.find_last_of("./");
    if (dot == std::string_view::npos || path[dot] != '.') return {};
    std::string extension(path.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool isPage(std::string_view path)
{
    const std::string extension = lowerExtension(path);
    return extension == "html" || extension == "htm" || extension == "md";
}

bool matches(const std::string& glob, const std::string& text) { return ::fnmatch(glob.c_str(), text.c_str(), 0) == 0; }

// Besides the whole path and the file name, the folder prefixes are tried: "a/b/c.html" gives "a"
// and "a/b". fnmatch runs without FNM_PATHNAME, so * also crosses slashes.
bool isExcluded(const std::string& path, const std::vector<std::string>& excludes)
{
    for (const std::string& glob : excludes) {
        if (matches(glob, path) || matches(glob, path.substr(path.find_last_of('/') + 1))) return true;
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            if (matches(glob, path.substr(0, slash))) return true;
    }
    return false;
}

} // namespace

SourceFolder::SourceFolder(std::string root, const std::vector<std::string>& excludes) : root_(std::move(root))
{
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    std::error_code error;
    if (!fs::is_directory(root_, error))
        throw qd::Exception(qd::ansi("Der Ordner '") + root_ + qd::ansi("' ist nicht vorhanden"));
    fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        std::string path = fs::relative(it->path(), root_, error).generic_string();
        // The id file holds one page per line.
        if (error || path.find_first_of("\t\n\r") != std::string::npos) continue;
        if (isPage(path) && !isExcluded(path, excludes)) pages_.push_back(std::move(path));
    }
    // An error on a single entry only skips that entry, because increment() resets the code; what
    // is left here comes from opening or advancing the walk.
    if (error)
        throw qd::Exception(qd::ansi("Der Ordner '") + root_ + qd::ansi("' kann nicht gelesen werden: ") +
                            error.message());
    // Directory iteration has no defined order; sorting makes the list repeatable.
    std::sort(pages_.begin(), pages_.end());
}

// Treats the path parts as a stack: "../img/x.png" on page "a/b/page.html" starts with a and b,
// drops b and yields "a/img/x.png".
std::optional<std::string> SourceFolder::resolve(std::string_view from, std::string_view reference)
{
    std::vector<std::string_view> parts;
    auto add = [&parts](std::string_view path) {
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string_view::npos) end = path.size();
            const std::string_view part = path.substr(start, end - start);
            if (part == "..") {
                // With nothing left to drop, the reference climbs above the root.
                if (parts.empty()) return false;
                parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            start = end + 1;
        }
        return true;
    };
    // A leading slash counts from the root, so the page's own folder is left out.
    if (reference.empty() || reference.front() != '/') {
        const auto slash = from.find_last_of('/');
        if (slash != std::string_view::npos && !add(from.substr(0, slash))) return std::nullopt;
    }
    if (!add(reference)) return std::nullopt;
    std::string path;
    for (const std::string_view part : parts) {
        if (!path.empty()) path += '/';
        path += part;
    }
    // "dir/" and "" name the folder, whose page is its index.
    if (reference.empty() || reference.back() == '/') path += path.empty() ? "index.html" : "/index.html";
    return path;
}

bool SourceFolder::isMarkdown(std::string_view path) { return lowerExtension(path) == "md"; }

} // namespace qdtool::import
