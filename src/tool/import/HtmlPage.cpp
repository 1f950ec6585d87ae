// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/HtmlPage.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace qdtool::import {
namespace {

using Name = std::string_view;

Name nameOf(const xmlChar* name) { return name ? Name(reinterpret_cast<const char*>(name)) : Name(); }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The attributes of a start tag as the parser hands them over: name, value,
// name, value... ending with a null name; a value is null when the tag gave
// none. The parser writes names in lower case.
class Attributes {
public:
    explicit Attributes(const xmlChar** list) : list_(list) {}

    std::string_view get(Name name) const
    {
        for (const xmlChar** a = list_; a && *a; a += 2)
            if (nameOf(a[0]) == name) return nameOf(a[1]);
        return {};
    }
    template <class Visit>
    void forEach(Visit visit) const
    {
        for (const xmlChar** a = list_; a && *a; a += 2) visit(nameOf(a[0]), nameOf(a[1]));
    }

private:
    const xmlChar** list_;
};

// What the reader does not see in the article: scripts, embedded frames and
// the site's own navigation, which links the pages of the set around.
bool isLeftOut(Name name, const Attributes& attributes)
{
    return name == "script" || name == "noscript" || name == "iframe" || name == "nav" ||
           equalsIgnoringCase(attributes.get("role"), "navigation");
}

bool isVoid(Name name)
{
    static constexpr Name kVoid[] = {"area",   "base", "br",   "col",   "embed",  "hr",    "img", "input",
                                     "keygen", "link", "meta", "param", "source", "track", "wbr"};
    return std::find(std::begin(kVoid), std::end(kVoid), name) != std::end(kVoid);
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

// The characters that need a reference: '&' always, '<' and '>' in text,
// '"' in an attribute value.
constexpr std::array<std::array<bool, 256>, 2> kEscaped = [] {
    std::array<std::array<bool, 256>, 2> table{};
    table[0]['&'] = table[0]['<'] = table[0]['>'] = true;
    table[1]['&'] = table[1]['"'] = true;
    return table;
}();

void appendEscaped(std::string& out, std::string_view text, bool inAttribute)
{
    const auto& escaped = kEscaped[inAttribute];
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!escaped[static_cast<unsigned char>(c)]) continue;
        out.append(text.substr(start, i - start));
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&quot;";
        start = i + 1;
    }
    out.append(text.substr(start));
}

// Follows the parser's events (balanced: it reports the end of every element
// it started, closing the ones the page left open) and composes the body and
// the texts on the way.
class PageReader {
public:
    PageReader(PageReferences& references, size_t sourceSize) : references_(references)
    {
        page_.body.reserve(sourceSize);
    }

    void start(Name name, const Attributes& attributes)
    {
        const size_t depth = open_.size();
        open_.push_back({name == "picture", false});
        if (skipFrom_ != kNone) return;
        if (isLeftOut(name, attributes)) {
            skipFrom_ = depth;
            return;
        }
        readTexts(name, attributes, depth);
        if (bodyFrom_ == kNone) {
            if (name == "body") bodyFrom_ = depth;
            return;
        }
        writeStart(name, attributes, depth);
    }

    void end(Name name)
    {
        if (open_.empty()) return;
        const size_t depth = open_.size() - 1;
        const bool written = open_.back().written;
        open_.pop_back();
        if (depth == skipFrom_) skipFrom_ = kNone;
        if (depth == mutedFrom_) mutedFrom_ = kNone;
        if (depth == captureFrom_) finishCapture();
        if (depth == bodyFrom_) bodyFrom_ = kDone;
        if (written && !isVoid(name)) {
            page_.body += "</";
            page_.body += name;
            page_.body += '>';
        }
    }

    // raw: text of <style> and the like, which the page holds unescaped.
    void text(std::string_view text, bool raw)
    {
        if (skipFrom_ != kNone) return;
        if (captureFrom_ != kNone && mutedFrom_ == kNone) capture_ += text;
        if (!inBody()) return;
        if (raw) page_.body += text;
        else appendEscaped(page_.body, text, false);
    }

    HtmlPage finish()
    {
        if (page_.meta.description.empty()) page_.meta.description = std::move(firstParagraph_);
        page_.meta.keywords.insert(page_.meta.keywords.end(), headings_.begin(), headings_.end());
        return std::move(page_);
    }

private:
    struct Open {
        bool picture; // a <picture>, whose <source> elements go
        bool written; // its tags go out into the body
    };
    enum class Capture { None, Title, Heading, FirstHeading, Paragraph };
    static constexpr size_t kNone = SIZE_MAX, kDone = SIZE_MAX - 1;

    bool inBody() const { return bodyFrom_ != kNone && bodyFrom_ != kDone; }

    void readTexts(Name name, const Attributes& attributes, size_t depth)
    {
        if (name == "meta") return readMeta(attributes);
        if (captureFrom_ != kNone) {
            // Sphinx and others put a pilcrow link beside every heading.
            if (mutedFrom_ == kNone && (name == "style" || attributes.get("class") == "headerlink")) mutedFrom_ = depth;
            return;
        }
        Capture what = Capture::None;
        if (name == "title" && page_.meta.title.empty()) what = Capture::Title;
        else if (inBody() && (name == "h2" || name == "h3")) what = Capture::Heading;
        else if (inBody() && name == "h1") what = Capture::FirstHeading;
        else if (inBody() && name == "p" && firstParagraph_.empty()) what = Capture::Paragraph;
        if (what == Capture::None) return;
        capturing_ = what;
        captureFrom_ = depth;
        capture_.clear();
    }

    void finishCapture()
    {
        std::string text = collapseWhitespace(capture_);
        captureFrom_ = kNone;
        switch (capturing_) {
        case Capture::Title: page_.meta.title = std::move(text); break;
        case Capture::Paragraph: firstParagraph_ = std::move(text); break;
        case Capture::FirstHeading:
            if (page_.meta.firstHeading.empty()) page_.meta.firstHeading = text;
            [[fallthrough]];
        case Capture::Heading:
            if (!text.empty()) headings_.push_back(std::move(text));
            break;
        case Capture::None: break;
        }
    }

    void readMeta(const Attributes& attributes)
    {
        const std::string_view name = attributes.get("name");
        const std::string_view content = attributes.get("content");
        PageMeta& meta = page_.meta;
        if (equalsIgnoringCase(name, "description") && meta.description.empty())
            meta.description = collapseWhitespace(content);
        else if (equalsIgnoringCase(name, "keywords")) splitKeywords(content, meta.keywords);
        else if (equalsIgnoringCase(name, "date") && meta.metaDate.empty()) meta.metaDate = collapseWhitespace(content);
    }

    void writeStart(Name name, const Attributes& attributes, size_t depth)
    {
        // A <source> of a <picture> names a file the viewer cannot load,
        // and the browser would prefer it to the inlined <img>.
        if (name == "source" && depth > 0 && open_[depth - 1].picture) return;
        std::optional<std::string> imageSource;
        const bool image = name == "img";
        if (image) {
            imageSource = references_.image(attributes.get("src"));
            if (!imageSource) return;
        }
        const bool link = name == "a" || name == "area";
        std::string& out = page_.body;
        out += '<';
        out += name;
        attributes.forEach([&](Name attribute, std::string_view value) {
            std::string replaced;
            if (image && attribute == "srcset") return;
            if (image && attribute == "src") value = *imageSource;
            if (link && attribute == "href") {
                replaced = references_.link(value);
                value = replaced;
            }
            out += ' ';
            out += attribute;
            out += "=\"";
            appendEscaped(out, value, true);
            out += '"';
        });
        out += '>';
        open_[depth].written = true;
    }

    PageReferences& references_;
    HtmlPage page_;
    std::vector<Open> open_;
    size_t bodyFrom_ = kNone;    // depth of <body>, kDone after it
    size_t skipFrom_ = kNone;    // depth of the left-out element being passed over
    size_t captureFrom_ = kNone; // depth of the element whose text is collected
    size_t mutedFrom_ = kNone;   // depth of an element inside it whose text does not count
    Capture capturing_ = Capture::None;
    std::string capture_;
    std::string firstParagraph_;
    std::vector<std::string> headings_;
};

struct ParserContextFree {
    void operator()(htmlParserCtxtPtr context) const
    {
        if (context->myDoc) xmlFreeDoc(context->myDoc);
        htmlFreeParserCtxt(context);
    }
};

PageReader& readerOf(void* context) { return *static_cast<PageReader*>(context); }

htmlSAXHandler handler()
{
    htmlSAXHandler h{};
    h.startElement = [](void* c, const xmlChar* name, const xmlChar** attributes) {
        readerOf(c).start(nameOf(name), Attributes(attributes));
    };
    h.endElement = [](void* c, const xmlChar* name) { readerOf(c).end(nameOf(name)); };
    h.characters = [](void* c, const xmlChar* text, int length) {
        readerOf(c).text({reinterpret_cast<const char*>(text), static_cast<size_t>(length)}, false);
    };
    h.ignorableWhitespace = h.characters;
    // The text of <script> and <style>, which the parser does not decode.
    h.cdataBlock = [](void* c, const xmlChar* text, int length) {
        readerOf(c).text({reinterpret_cast<const char*>(text), static_cast<size_t>(length)}, true);
    };
    return h;
}

// Nothing is ever loaded from outside the page; a script's text ends only at
// its own end tag, as in a browser.
constexpr int kOptions =
    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_COMPACT | HTML_PARSE_RECOVER;
constexpr size_t kChunk = size_t{1} << 20;

} // namespace

HtmlPage parseHtmlPage(std::string_view html, PageReferences& references)
{
    static std::once_flag initialised;
    std::call_once(initialised, xmlInitParser);
    static htmlSAXHandler sax = handler();
    PageReader reader(references, html.size());
    const std::unique_ptr<htmlParserCtxt, ParserContextFree> context(
        htmlCreatePushParserCtxt(&sax, &reader, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8));
    if (!context) throw std::bad_alloc();
    htmlCtxtUseOptions(context.get(), kOptions);
    do {
        const size_t size = std::min(html.size(), kChunk);
        htmlParseChunk(context.get(), html.data(), static_cast<int>(size), size == html.size());
        html.remove_prefix(size);
    } while (!html.empty());
    return reader.finish();
}

} // namespace qdtool::import
