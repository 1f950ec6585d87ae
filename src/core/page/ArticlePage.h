#pragma once
// The HTML pages the viewer builds in memory: an article (heading, body,
// footer with the date and the online link) and the frame that turns any
// content - article, editorial, quick start - into a complete document,
// optionally linking a style sheet. All text is Windows-1252; nothing is
// escaped, stored texts go into the page as they are.
#include <string>
#include <string_view>

#include "core/db/read/ArticlePart.h"
#include "core/search/Search.h"
#include "core/text/DateTime.h"

namespace qd {

// The settings a page depends on.
struct TPageSettings {
    bool UseCSS = false;
    std::string CSSFilename;
    bool OpenNewWindow = false; // the online version opens in a new window
    // Set by the viewer when no style sheet is in effect at all, so that
    // marked search hits stay visible without one.
    bool BuiltInHighlightRule = false;
};

// The rule the frame carries when BuiltInHighlightRule is set.
inline constexpr std::string_view kBuiltInHighlightRule =
    "  <style type=\"text/css\">.highlight { background-color: #ffff66; color: #000000; }</style>\r\n";

// Marking of search terms: the options of the last search and whether to mark.
struct TPageHighlight {
    const TSearchOptions* Options = nullptr;
    bool Highlight = false;
    bool active() const { return Highlight && Options != nullptr; }
};

// The frame with or without style-sheet link, as UseCSS says.
std::string PageFrame(std::string_view content, const TPageSettings& settings);

// Heading, body and footer of an article, without the frame.
std::string ArticleContent(const TArticleHeader& header, std::string_view body, std::string_view onlineURL,
                           const TPageSettings& settings, const LocaleFormats& formats,
                           const TPageHighlight& highlight = {});

// The complete page of an article: its header record and body (empty when
// its data are not present), the database's online address (empty: no link).
std::string ArticlePage(const TArticleHeader& header, std::string_view body, std::string_view onlineURL,
                        const TPageSettings& settings, const LocaleFormats& formats,
                        const TPageHighlight& highlight = {});

// The page of the reader's current article (after a successful Load); the
// online address is read afresh from the reader's open database file.
std::string ArticlePage(TQDArticlePart& reader, const TPageSettings& settings, const LocaleFormats& formats,
                        const TPageHighlight& highlight = {});

// OnlineURL of the database file the reader has open.
std::string ReadOnlineURL(TQDArticlePart& reader);

} // namespace qd
