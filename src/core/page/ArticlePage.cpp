// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/page/ArticlePage.h"

namespace qd {
namespace {

std::string heading(std::string_view title, std::string_view description)
{
    std::string s = "<h1>";
    s.append(title).append("</h1>\r\n<p><i>").append(description).append("</i></p>\r\n<hr />");
    return s;
}

// The id is appended as a query: for id 42 the address is followed by ?id=42.
std::string onlineLink(std::string_view url, int32_t id, bool newWindow)
{
    std::string s = newWindow ? R"(<br /><a target="_blank" href=")" : R"(<br /><a href=")";
    s.append(url).append("?id=").append(std::to_string(id)).append("\">Online-Version</a>");
    return s;
}

} // namespace

std::string PageFrame(std::string_view content, const TPageSettings& settings)
{
    std::string page = "<html>\r\n<head>\r\n";
    // The two settings are independent. If both are set, the built-in rule comes after the link
    // and so wins over an equally specific rule of the style sheet.
    if (settings.UseCSS)
        page.append(R"(  <link rel="stylesheet" type="text/css" href=")")
            .append(settings.CSSFilename)
            .append("\" />\r\n");
    if (settings.BuiltInHighlightRule) page.append(kBuiltInHighlightRule);
    page.append("</head>\r\n<body>\r\n").append(content).append("\r\n</body>\r\n</html>");
    return page;
}

std::string ArticleContent(const TArticleHeader& header, std::string_view body, std::string_view onlineURL,
                           const TPageSettings& settings, const LocaleFormats& formats, const TPageHighlight& highlight)
{
    std::string title = header.Title;
    std::string description = header.Description;
    // Declared outside the block because body is only a view and may be pointed at this string; it
    // has to live until the content has been assembled.
    std::string markedBody;
    if (highlight.active()) {
        TQDSearch search;
        // active() has already made sure that Options is not null.
        search.SetOptions(*highlight.Options);
        const TSearchRangeSet range = highlight.Options->Range;
        if (range.Contains(srArticle)) {
            markedBody = search.Highlight(body);
            body = markedBody;
        }
        // Title and description are marked as copies, before heading() wraps them, so the header
        // record stays unchanged and the search never sees the tags added here. The footer is not
        // marked at all.
        if (range.Contains(srCaption)) title = search.Highlight(title);
        if (range.Contains(srDescription)) description = search.Highlight(description);
    }
    std::string content = heading(title, description);
    content.append(body);
    content.append("<p>");
    content.append("\r\n<hr />Letzte Aktualisierung: ").append(formats.formatDate(header.Date)).append("\r\n");
    if (!onlineURL.empty()) content += onlineLink(onlineURL, header.ID, settings.OpenNewWindow);
    content.append("</p>");
    return content;
}

std::string ArticlePage(const TArticleHeader& header, std::string_view body, std::string_view onlineURL,
                        const TPageSettings& settings, const LocaleFormats& formats, const TPageHighlight& highlight)
{
    // The content is marked before it is framed, which keeps the highlighting out of the head with
    // its style rules.
    return PageFrame(ArticleContent(header, body, onlineURL, settings, formats, highlight), settings);
}

std::string ReadOnlineURL(TQDArticlePart& reader) { return reader.Container().ReadInfo().OnlineURL; }

std::string ArticlePage(TQDArticlePart& reader, const TPageSettings& settings, const LocaleFormats& formats,
                        const TPageHighlight& highlight)
{
    // Kept in a local because the overload called next takes the address as a view.
    const std::string onlineURL = ReadOnlineURL(reader);
    return ArticlePage(reader.Header, reader.Body, onlineURL, settings, formats, highlight);
}

} // namespace qd
