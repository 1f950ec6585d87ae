#pragma once
// The tab "Artikel" (tsArticle): the embedded browser wbArticle with the
// article page, the built-in pages and whatever a link led to.
#include <QWidget>
#include <string>

#include "core/search/Search.h"

class TBrowserView;

namespace qd {
class TQDArticlePart;
}

class ArticleTab : public QWidget {
    Q_OBJECT
public:
    explicit ArticleTab(QWidget* parent);

    // Composes the page of the article the reader has loaded, its search
    // terms marked when highlight is set, and shows it.
    void ShowPage(qd::TQDArticlePart& reader, const qd::TSearchOptions& options, bool highlight);
    // Shows content (Windows-1252 HTML) in the page frame.
    void ShowComposedPage(const std::string& content);
    // Prints the page shown, after the print dialog.
    void Print();

signals:
    // A link to another address is followed: the page is no article any more.
    void linkFollowed();
    // A qd:// link to the article id was clicked (it navigates nowhere).
    void articleLinkClicked(int32_t id);

private:
    void wbArticleBeforeNavigate2(const QString& url, bool& cancel);

    TBrowserView* wbArticle;
};
