// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/HtmlPage.h"

#include <gumbo.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace qdtool::import {
namespace {

bool isElement(const GumboNode* node) { return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE; }

const GumboVector& childrenOf(const GumboNode* node)
{
    return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

std::string_view attribute(const GumboNode* node, const char* name)
{
    const GumboAttribute* a = gumbo_get_attribute(&node->v.element.attributes, name);
    return a ? std::string_view(a->value) : std::string_view();
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// What the reader does not see in the article: scripts, embedded frames and
// the site's own navigation, which links the pages of the set around.
bool isLeftOut(const GumboNode* node)
{
    switch (node->v.element.tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NAV: return true;
    default: return equalsIgnoringCase(attribute(node, "role"), "navigation");
    }
}

std::string collapseWhitespace(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

void appendText(const GumboNode* node, std::string& out)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
        out += node->v.text.text;
        return;
    }
    if (!isElement(node) || isLeftOut(node) || node->v.element.tag == GUMBO_TAG_STYLE) return;
    // Sphinx and others put a pilcrow link beside every heading.
    if (attribute(node, "class") == "headerlink") return;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) appendText(static_cast<const GumboNode*>(children.data[i]), out);
}

std::string textOf(const GumboNode* node)
{
    std::string raw;
    appendText(node, raw);
    return collapseWhitespace(raw);
}

void splitKeywords(std::string_view list, std::vector<std::string>& out)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find_first_of(",;", start);
        if (end == std::string_view::npos) end = list.size();
        std::string word = collapseWhitespace(list.substr(start, end - start));
        if (!word.empty()) out.push_back(std::move(word));
        start = end + 1;
    }
}

class MetaCollector {
public:
    PageMeta meta;

    void visit(const GumboNode* node, bool inBody)
    {
        if (!isElement(node)) return;
        if (isLeftOut(node)) return;
        const GumboTag tag = node->v.element.tag;
        switch (tag) {
        case GUMBO_TAG_TITLE:
            if (meta.title.empty()) meta.title = textOf(node);
            return;
        case GUMBO_TAG_META: readMeta(node); return;
        case GUMBO_TAG_BODY: inBody = true; break;
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
            if (inBody) heading(tag, textOf(node));
            return;
        case GUMBO_TAG_P:
            if (inBody && firstParagraph_.empty()) firstParagraph_ = textOf(node);
            return;
        default: break;
        }
        const GumboVector& children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i) visit(static_cast<const GumboNode*>(children.data[i]), inBody);
    }

    PageMeta finish()
    {
        if (meta.description.empty()) meta.description = firstParagraph_;
        meta.keywords.insert(meta.keywords.end(), headings_.begin(), headings_.end());
        return std::move(meta);
    }

private:
    void readMeta(const GumboNode* node)
    {
        const std::string_view name = attribute(node, "name");
        const std::string_view content = attribute(node, "content");
        if (equalsIgnoringCase(name, "description") && meta.description.empty())
            meta.description = collapseWhitespace(content);
        else if (equalsIgnoringCase(name, "keywords")) splitKeywords(content, meta.keywords);
        else if (equalsIgnoringCase(name, "date") && meta.metaDate.empty()) meta.metaDate = collapseWhitespace(content);
    }

    void heading(GumboTag tag, std::string text)
    {
        if (text.empty()) return;
        if (tag == GUMBO_TAG_H1 && meta.firstHeading.empty()) meta.firstHeading = text;
        headings_.push_back(std::move(text));
    }

    std::string firstParagraph_;
    std::vector<std::string> headings_;
};

bool isVoid(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR: return true;
    default: return false;
    }
}

// Elements whose text the parser keeps undecoded; it goes out as it came.
bool holdsRawText(GumboTag tag)
{
    return tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_XMP || tag == GUMBO_TAG_NOEMBED || tag == GUMBO_TAG_NOFRAMES ||
           tag == GUMBO_TAG_PLAINTEXT;
}

void appendEscaped(std::string& out, std::string_view text, bool inAttribute)
{
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = inAttribute ? nullptr : "&lt;"; break;
        case '>': entity = inAttribute ? nullptr : "&gt;"; break;
        case '"': entity = inAttribute ? "&quot;" : nullptr; break;
        default: continue;
        }
        if (!entity) continue;
        out.append(text.substr(start, i - start));
        out += entity;
        start = i + 1;
    }
    out.append(text.substr(start));
}

class BodyWriter {
public:
    BodyWriter(PageReferences& references, std::string& out) : references_(references), out_(out) {}

    void children(const GumboNode* node, bool raw)
    {
        const GumboVector& list = childrenOf(node);
        for (unsigned i = 0; i < list.length; ++i) write(static_cast<const GumboNode*>(list.data[i]), node, raw);
    }

private:
    void write(const GumboNode* node, const GumboNode* parent, bool raw)
    {
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            if (raw) out_ += node->v.text.text;
            else appendEscaped(out_, node->v.text.text, false);
            return;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: element(node, parent); return;
        default: return; // comments
        }
    }

    void element(const GumboNode* node, const GumboNode* parent)
    {
        if (isLeftOut(node)) return;
        const GumboElement& e = node->v.element;
        // A <source> of a <picture> names a file the viewer cannot load,
        // and the browser would prefer it to the inlined <img>.
        if (e.tag == GUMBO_TAG_SOURCE && isElement(parent) && tagName(parent) == "picture") return;
        std::optional<std::string> imageSource;
        if (e.tag == GUMBO_TAG_IMG) {
            imageSource = references_.image(attribute(node, "src"));
            if (!imageSource) return;
        }
        const std::string name = tagName(node);
        if (name.empty()) {
            children(node, false);
            return;
        }
        out_ += '<';
        out_ += name;
        for (unsigned i = 0; i < e.attributes.length; ++i) {
            const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
            std::string_view value = a->value;
            std::string replaced;
            if (e.tag == GUMBO_TAG_IMG && std::strcmp(a->name, "srcset") == 0) continue;
            if (e.tag == GUMBO_TAG_IMG && std::strcmp(a->name, "src") == 0) value = *imageSource;
            if ((e.tag == GUMBO_TAG_A || e.tag == GUMBO_TAG_AREA) && std::strcmp(a->name, "href") == 0) {
                replaced = references_.link(value);
                value = replaced;
            }
            out_ += ' ';
            out_ += a->name;
            out_ += "=\"";
            appendEscaped(out_, value, true);
            out_ += '"';
        }
        out_ += '>';
        if (e.tag_namespace == GUMBO_NAMESPACE_HTML && isVoid(e.tag)) return;
        children(node, holdsRawText(e.tag));
        out_ += "</";
        out_ += name;
        out_ += '>';
    }

    // Empty for an element of unknown name whose source text the parser
    // does not hold (it made the element itself).
    static std::string tagName(const GumboNode* node)
    {
        const GumboElement& e = node->v.element;
        GumboStringPiece original = e.original_tag;
        const bool hasOriginal = original.length > 1 && original.data[0] == '<';
        if (hasOriginal) gumbo_tag_from_original_text(&original);
        if (e.tag_namespace == GUMBO_NAMESPACE_SVG && hasOriginal)
            if (const char* svg = gumbo_normalize_svg_tagname(&original)) return svg;
        if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
        if (!hasOriginal) return {};
        std::string name(original.data, original.length);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }

    PageReferences& references_;
    std::string& out_;
};

const GumboNode* findBody(const GumboNode* root)
{
    const GumboVector& children = root->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY) return child;
    }
    return nullptr;
}

} // namespace

void* ParseArena::allocate(size_t size)
{
    constexpr size_t kAlignment = alignof(std::max_align_t);
    constexpr size_t kChunkSize = size_t{1} << 20;
    size = (size + kAlignment - 1) / kAlignment * kAlignment;
    while (current_ < chunks_.size() && used_ + size > chunks_[current_].size) {
        ++current_;
        used_ = 0;
    }
    if (current_ == chunks_.size()) {
        const size_t chunkSize = std::max(size, kChunkSize);
        chunks_.push_back({std::make_unique<char[]>(chunkSize), chunkSize});
    }
    void* piece = chunks_[current_].bytes.get() + used_;
    used_ += size;
    return piece;
}

void ParseArena::reset()
{
    current_ = 0;
    used_ = 0;
}

namespace {

GumboOptions arenaOptions(ParseArena& arena)
{
    GumboOptions options = kGumboDefaultOptions;
    options.userdata = &arena;
    options.allocator = [](void* userdata, size_t size) { return static_cast<ParseArena*>(userdata)->allocate(size); };
    options.deallocator = [](void*, void*) {}; // all at once, with the next page
    return options;
}

} // namespace

HtmlPage::HtmlPage(std::string_view html, ParseArena& arena) : source_(html)
{
    arena.reset();
    const GumboOptions options = arenaOptions(arena);
    output_ = gumbo_parse_with_options(&options, html.data(), html.size());
}

// The tree's memory belongs to the arena; nothing to give back one by one.
PageMeta HtmlPage::meta() const
{
    MetaCollector collector;
    collector.visit(output_->root, false);
    return collector.finish();
}

std::string HtmlPage::body(PageReferences& references) const
{
    std::string out;
    out.reserve(source_.size());
    if (const GumboNode* body = findBody(output_->root)) BodyWriter(references, out).children(body, false);
    return out;
}

} // namespace qdtool::import
