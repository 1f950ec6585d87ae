// SPDX-License-Identifier: GPL-3.0-or-later
#include "panes/ArticleTab.h"

#include <QVBoxLayout>
#include <QWebEngineProfile>

#include "panes/ArticleFindBar.h"

#include "browser/ChatBrowser.h"
#include "browser/DarkPages.h"
#include "common/Named.h"
#include "common/QtText.h"
#include "core/Exceptions.h"
#include "core/db/format/ByteStream.h"
#include "core/db/install/Paths.h"
#include "core/db/read/ArticlePart.h"
#include "core/page/ArticlePage.h"
#include "core/settings/Options.h"
#include "core/text/Cp1252.h"

namespace {

// Whether the page's style sheet link names a file that is there. The
// browser takes an absolute path as it is and a relative one from the
// program directory.
bool styleSheetInEffect(const qd::TPageSettings& settings)
{
    if (!settings.UseCSS || settings.CSSFilename.empty()) return false;
    const std::string& name = settings.CSSFilename;
    return qd::fileExists(name.front() == '/' ? name : qd::ProgramDir() + name);
}

qd::TPageSettings pageSettings()
{
    qd::TPageSettings settings;
    settings.UseCSS = qd::Optionen().UseCSS();
    settings.CSSFilename = qd::Optionen().CSSFilename();
    settings.OpenNewWindow = qd::Optionen().OpenNewWindow();
    // Without any style sheet the marked search hits would look like the
    // text around them.
    settings.BuiltInHighlightRule = !styleSheetInEffect(settings);
    return settings;
}

// The id of a qd:// link as written: from its sixth character up to, but
// not including, its last one, in decimal.
int32_t qdLinkId(const QString& url)
{
    const QString digits = url.mid(5, url.size() - 6);
    bool ok = false;
    const int32_t id = digits.toInt(&ok, 10);
    if (!ok || digits.isEmpty() || !digits.front().isDigit())
        throw qd::EQDArticleException(qd::ansi("Der Verweis '") + fromQt(url) +
                                      qd::ansi("' nennt keine gültige Artikelnummer."));
    return id;
}

} // namespace

ArticleTab::ArticleTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsArticle"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    wbArticle = named(new TBrowserView(this), "wbArticle");
    // The browser host calls back from the event loop, not from inside the
    // browser's navigation, so the article can be shown from here.
    wbArticle->qdLinkClicked = [this](const QString& url) {
        emit linkFollowed();
        emit articleLinkClicked(qdLinkId(url));
    };
    pnFindInPage = new ArticleFindBar(wbArticle->page(), this);
    layout->addWidget(pnFindInPage);
    layout->addWidget(wbArticle);
    // The engine may take a new document for a new start of the zoom.
    connect(wbArticle, &TBrowserView::documentLoaded, this, [this] { wbArticle->setZoomFactor(zoom_ / 100.0); });
}

void ArticleTab::SetZoom(int percent)
{
    zoom_ = percent;
    wbArticle->setZoomFactor(zoom_ / 100.0);
}

void ArticleTab::SetDark(bool dark)
{
    setDarkPages(wbArticle->page()->profile(), dark);
    restyleDarkPage(wbArticle->page(), dark);
}

void ArticleTab::OpenFindBar() { pnFindInPage->Open(); }

void ArticleTab::FindNext() { pnFindInPage->FindNext(); }

void ArticleTab::FindPrevious() { pnFindInPage->FindPrevious(); }

void ArticleTab::ShowPage(qd::TQDArticlePart& reader, const qd::TSearchOptions& options, bool highlight)
{
    qd::TPageHighlight marking;
    marking.Options = &options;
    marking.Highlight = highlight;
    TChatBrowser host(wbArticle);
    host.LoadHTML(qd::ArticlePage(reader, pageSettings(), qd::Optionen().Formats(), marking));
}

void ArticleTab::ShowComposedPage(const std::string& content)
{
    TChatBrowser host(wbArticle);
    host.LoadHTML(qd::PageFrame(content, pageSettings()));
}

void ArticleTab::Print() { PrintBrowser(wbArticle); }

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_ArticleTab.cpp"
