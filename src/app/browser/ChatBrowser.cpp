// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/ChatBrowser.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <memory>

#include "browser/PageSchemes.h"
#include "common/Application.h"
#include "common/OpenLink.h"
#include "common/QtText.h"
#include "common/SlotGuard.h"
#include "core/Exceptions.h"

// The page of every TBrowserView: hands navigations to its view.
class TBrowserPage : public QWebEnginePage {
public:
    TBrowserPage(QWebEngineProfile* profile, TBrowserView* view) : QWebEnginePage(profile, view), view_(view)
    {
        // Pages come from databases and their servers: none of them runs script.
        settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        // Clicked addresses of other programs (mailto:, smb:, ...) reach
        // acceptNavigationRequest, which refuses them and hands them to
        // OpenLink; the engine opens none itself, and none without a click.
        settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
        // A link meant for a new window is followed like any other click;
        // no window opens (the request is left unanswered).
        connect(this, &QWebEnginePage::newWindowRequested, view, guarded([view](QWebEngineNewWindowRequest& request) {
                    if (request.isUserInitiated()) view->followLink(request.requestedUrl());
                }));
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        return view_->navigationRequested(url, type, isMainFrame);
    }

private:
    TBrowserView* view_;
};

void registerQdScheme() { pageschemes::registerSchemes(); }

TBrowserView::TBrowserView(QWidget* parent) : QWebEngineView(parent)
{
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    pageschemes::prepareProfile(profile);
    auto* page = new TBrowserPage(profile, this);
    setPage(page);
    connect(page, &QWebEnginePage::loadingChanged, this, guarded(this, &TBrowserView::onLoadingChanged));
}

TBrowserView::~TBrowserView()
{
    if (serial_) pageschemes::forgetPage(serial_);
}

void TBrowserView::showDocument(const QByteArray& cp1252Html)
{
    if (serial_) pageschemes::forgetPage(serial_);
    serial_ = pageschemes::nextSerial();
    pageUrl_ = pageschemes::storePage(serial_, cp1252Html);
    awaited_ = pageUrl_;
    finished_ = false;
    lastOk_ = false;
    awaitedStarted_ = false;
    reloads_ = 0;
    // Loading is started from the event loop: the caller may sit inside a
    // navigation callback of this very page.
    const quint64 serial = serial_;
    QMetaObject::invokeMethod(
        this, [this, serial] { startPendingLoad(serial); }, Qt::QueuedConnection);
}

void TBrowserView::startPendingLoad(quint64 serial)
{
    if (serial != serial_) return; // a newer document came in the meantime
    // A refused navigation still winds down in the engine; a load started
    // before it has ended can be reported as failed with it.
    if (rejectionPending_) {
        loadDeferred_ = true;
        return;
    }
    load(pageUrl_);
}

void TBrowserView::markRejected(const QUrl& url)
{
    rejected_ = url;
    rejectionPending_ = true;
    const quint64 token = ++rejectionToken_;
    // Should the engine never report its end, documents must not wait forever.
    QTimer::singleShot(1000, this, [this, token] {
        if (rejectionPending_ && token == rejectionToken_) endRejection();
    });
}

void TBrowserView::endRejection()
{
    rejectionPending_ = false;
    if (loadDeferred_) {
        loadDeferred_ = false;
        startPendingLoad(serial_);
    }
}

void TBrowserView::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    const QUrl url = info.url();
    const bool started = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    const bool ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    // A navigation we refused still reports a start and a failure; the
    // document shown stays, so neither counts.
    if (!rejected_.isEmpty() && url == rejected_) {
        if (!started) {
            rejected_.clear();
            endRejection();
        }
        return;
    }
    const bool awaitingOwnPage = !finished_ && pageschemes::isPageUrl(awaited_);
    if (started) {
        // A navigation of the page itself becomes the awaited load, unless
        // one of our documents is on its way (it replaces whatever starts now).
        if (!awaitingOwnPage) {
            awaited_ = url;
            finished_ = false;
        }
        if (url == awaited_) awaitedStarted_ = true;
        return;
    }
    if (finished_) return;
    if (awaitingOwnPage && url != awaited_) {
        // The end of a load that ours replaced. A load asked for while the
        // one before was about to end is now and then dropped by the engine
        // without a word: ours has not even started then, so it is asked for
        // once more.
        if (!awaitedStarted_ && reloads_ < 2) {
            ++reloads_;
            const quint64 serial = serial_;
            QMetaObject::invokeMethod(
                this, [this, serial] { startPendingLoad(serial); }, Qt::QueuedConnection);
        }
        return;
    }
    // Right after a refused link the engine now and then reports our load as
    // failed without any error, and then shows the page without a word:
    // loading it once more gives a load whose end is reported.
    if (awaitingOwnPage && info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() == 0 &&
        !info.isErrorPage() && reloads_ < 2) {
        ++reloads_;
        const quint64 serial = serial_;
        QMetaObject::invokeMethod(
            this, [this, serial] { startPendingLoad(serial); }, Qt::QueuedConnection);
        return;
    }
    finished_ = true;
    lastOk_ = ok;
    if (ok) hasDocument_ = true;
    emit documentLoaded(ok);
}

bool TBrowserView::navigationRequested(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    // Only our own load of the latest document: no link to it, no refresh
    // or history step (earlier documents are no longer in memory), and
    // nothing a page or frame would go to by itself.
    if (isMainFrame && type == QWebEnginePage::NavigationTypeTyped && url == pageUrl_) return true;
    if (type == QWebEnginePage::NavigationTypeLinkClicked) followLink(url);
    if (isMainFrame) markRejected(url);
    return false;
}

void TBrowserView::followLink(const QUrl& url)
{
    // There is nothing to load behind a qd:// link; its callback and the
    // desktop run outside the browser's call stack, where pages may be
    // shown and questions asked.
    const QString written = pageschemes::writtenForm(url);
    if (!written.startsWith(QLatin1String("qd:"), Qt::CaseInsensitive)) {
        const QUrl address = pageschemes::isLinkUrl(url) ? QUrl(written) : url;
        QTimer::singleShot(0, qApp, [address] { OpenLink(address); });
        return;
    }
    QPointer<TBrowserView> self(this);
    QTimer::singleShot(0, qApp, [self, written] {
        if (!self || !self->qdLinkClicked) return;
        const QdLinkClicked callback = self->qdLinkClicked; // it may replace itself
        try {
            callback(written);
        } catch (...) {
            showCurrentException();
        }
    });
}

void TBrowserView::contextMenuEvent(QContextMenuEvent* event)
{
    // Our documents live in memory: history, reload, source and saving make
    // no sense for them, and developer tools none for the user.
    QMenu* menu = createStandardContextMenu();
    const QWebEnginePage::WebAction hidden[] = {
        QWebEnginePage::Back,
        QWebEnginePage::Forward,
        QWebEnginePage::Reload,
        QWebEnginePage::ViewSource,
        QWebEnginePage::SavePage,
        QWebEnginePage::InspectElement,
        QWebEnginePage::OpenLinkInThisWindow,
        QWebEnginePage::OpenLinkInNewWindow,
        QWebEnginePage::OpenLinkInNewTab,
        QWebEnginePage::OpenLinkInNewBackgroundTab,
        QWebEnginePage::DownloadLinkToDisk,
        QWebEnginePage::DownloadImageToDisk,
        QWebEnginePage::DownloadMediaToDisk,
    };
    for (QWebEnginePage::WebAction action : hidden) menu->removeAction(pageAction(action));
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QString linkAsWritten(const QString& reportedUrl) { return pageschemes::writtenForm(QUrl(reportedUrl)); }

TChatBrowser::TChatBrowser(TBrowserView* browser) : browser_(browser)
{
    qd::qdAssert(browser != nullptr, "Kein Browser angegeben", "ChatBrowser");
}

void TChatBrowser::LoadHTML(const std::string& cp1252Html) { browser_->showDocument(cp1252Bytes(cp1252Html)); }

// The meta-object code stays with its class, so that programs linking only
// this unit from the library do not pull in every other class of it.
#include "moc_ChatBrowser.cpp"
