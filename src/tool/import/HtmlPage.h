// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One page of a documentation folder, parsed with an HTML5 parser: the texts
// the header of its article takes, and its body as the article stores it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct GumboInternalOutput;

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

// The parser's memory for one page at a time: blocks handed out one after
// the other and all taken back at once when the next page starts. The
// parser asks for many small pieces; this spares it the general allocator
// (a fifth of its time) and leaves no fragments between the pages.
class ParseArena {
public:
    void* allocate(size_t size);
    void reset();

private:
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
    };
    std::vector<Chunk> chunks_;
    size_t current_ = 0; // chunk being filled
    size_t used_ = 0;    // bytes used in it
};

class HtmlPage {
public:
    // The page lives in arena, which must not serve another page meanwhile.
    HtmlPage(std::string_view html, ParseArena& arena);
    ~HtmlPage() = default;
    HtmlPage(const HtmlPage&) = delete;
    HtmlPage& operator=(const HtmlPage&) = delete;

    PageMeta meta() const;
    // The inner HTML of <body> (UTF-8) without scripts, frames and the
    // page's own navigation.
    std::string body(PageReferences& references) const;

private:
    std::string_view source_; // gumbo points into it
    GumboInternalOutput* output_;
};

} // namespace qdtool::import
