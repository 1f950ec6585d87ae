// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tab "Artikel" (tsArticle): the embedded browser wbArticle with the
// article page and the built-in pages. Links to other addresses open on the
// desktop; the page stays.
#include <QWidget>
#include <string>

#include "core/search/Search.h"

class ArticleFindBar;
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
    // The page zoom in percent; it stays for every page shown until changed.
    void SetZoom(int percent);
    int Zoom() const { return zoom_; }
    // The page shown now and every page after it dark, or light again.
    void SetDark(bool dark);
    // The find bar over the page: opened, and its next and previous hit
    // (which open it when it is closed).
    void OpenFindBar();
    void FindNext();
    void FindPrevious();

signals:
    // A qd:// link was clicked: what it shows is no longer the article chosen.
    void linkFollowed();
    // A qd:// link to the article id was clicked (it navigates nowhere).
    void articleLinkClicked(int32_t id);

private:
    TBrowserView* wbArticle;
    int zoom_ = 100;
    ArticleFindBar* pnFindInPage;
};
