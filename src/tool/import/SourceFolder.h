// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The documentation folder an import reads: its pages (.html, .htm, .md)
// and the files their links and images name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qdtool::import {

class SourceFolder {
public:
    // Every page below root whose path (relative, with "/") matches none of
    // the globs, in path order; a glob matches the whole path, the file
    // name or a folder on the way. Throws qd::Exception when root is no folder.
    SourceFolder(std::string root, const std::vector<std::string>& excludes);

    const std::vector<std::string>& pages() const { return pages_; }
    std::string fullPath(const std::string& relative) const { return root_ + "/" + relative; }

    // The path below the root that a reference (no fragment, no query,
    // percent-decoded) on page `from` names; nullopt when it leads out of the folder.
    static std::optional<std::string> resolve(std::string_view from, std::string_view reference);

    static bool isMarkdown(std::string_view path);

private:
    std::string root_;
    std::vector<std::string> pages_;
};

} // namespace qdtool::import
