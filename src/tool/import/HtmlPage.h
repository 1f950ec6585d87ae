// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One page of a documentation folder, read in a single pass of libxml2's
// streaming HTML parser: the texts the header of its article takes, and its
// body as the article stores it, written out while the parser reads, so no
// tree of the page is ever built.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qdtool::import {

// Texts of the page in UTF-8, whitespace collapsed.
struct PageMeta {
    std::string title;                 // <title>
    std::string firstHeading;          // the first <h1>
    std::string description;           // <meta name="description">, else the first paragraph
    std::vector<std::string> keywords; // <meta name="keywords">, then the h1 to h3 headings
    std::string metaDate;              // <meta name="date">
};

// Decides what becomes of the page's links and images while its body is composed.
class PageReferences {
public:
    virtual ~PageReferences() = default;
    // The href an <a> or <area> keeps.
    virtual std::string link(std::string_view href) = 0;
    // The src an <img> keeps; nullopt drops the image.
    virtual std::optional<std::string> image(std::string_view src) = 0;
};

struct HtmlPage {
    PageMeta meta;
    // The inner HTML of <body> (UTF-8) without scripts, frames and the
    // page's own navigation.
    std::string body;
};

HtmlPage parseHtmlPage(std::string_view html, PageReferences& references);

} // namespace qdtool::import
