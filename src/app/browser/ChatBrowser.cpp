#include "browser/ChatBrowser.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <exception>
#include <memory>

#include "common/Application.h"
#include "browser/PageSchemes.h"
#include "common/QtText.h"
#include "core/Exceptions.h"

namespace {

// Shows a failure of a navigation callback once the browser's own call
// stack is left: exceptions must not unwind through the browser engine.
void showLater(std::exception_ptr failure)
{
    QTimer::singleShot(0, qApp, [failure] {
        try {
            std::rethrow_exception(failure);
        } catch (...) {
            showCurrentException();
        }
    });
}

} // namespace

// The page of every TBrowserView: hands navigations and new windows to its view.
class TBrowserPage : public QWebEnginePage {
public:
    TBrowserPage(QWebEngineProfile* profile, TBrowserView* view) : QWebEnginePage(profile, view), view_(view)
    {
        settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        return view_->navigationRequested(url, isMainFrame, type == NavigationTypeLinkClicked);
    }

    QWebEnginePage* createWindow(WebWindowType) override { return view_->openWindow()->page(); }

private:
    TBrowserView* view_;
};

void registerQdScheme()
{
    pageschemes::registerSchemes();
}

TBrowserView::TBrowserView(QWidget* parent) : QWebEngineView(parent)
{
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    pageschemes::prepareProfile(profile);
    auto* page = new TBrowserPage(profile, this);
    setPage(page);
    connect(page, &QWebEnginePage::loadingChanged, this, &TBrowserView::onLoadingChanged);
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
    reloads_ = 0;
    // Composed pages never run scripts of their own.
    page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    // Loading is started from the event loop: the caller may sit inside a
    // navigation callback of this very page.
    const quint64 serial = serial_;
    QMetaObject::invokeMethod(this, [this, serial] { startPendingLoad(serial); }, Qt::QueuedConnection);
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
        return;
    }
    if (finished_) return;
    if (awaitingOwnPage && url != awaited_) return; // the end of a load that ours replaced
    // Right after a refused link the engine now and then reports our load as
    // failed without any error, and then shows the page without a word:
    // loading it once more gives a load whose end is reported.
    if (awaitingOwnPage && info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() == 0 &&
        !info.isErrorPage() && reloads_ < 2) {
        ++reloads_;
        const quint64 serial = serial_;
        QMetaObject::invokeMethod(this, [this, serial] { startPendingLoad(serial); }, Qt::QueuedConnection);
        return;
    }
    finished_ = true;
    lastOk_ = ok;
    if (ok) hasDocument_ = true;
    emit documentLoaded(ok);
}

bool TBrowserView::navigationRequested(const QUrl& url, bool isMainFrame, bool isLinkClick)
{
    // Our own documents, never a link target; only the latest one is still
    // in memory, so history steps to earlier ones stay where they are.
    if (pageschemes::isPageUrl(url)) return !isLinkClick && url == pageUrl_;
    const bool link = pageschemes::isLinkUrl(url);
    if (!isMainFrame) return !link;

    const QString written = pageschemes::writtenForm(url);
    if (link) {
        // There is nothing to load behind a qd:// link: refuse at once and
        // let the callback run outside the browser's call stack, where it
        // may show pages and ask questions.
        QPointer<TBrowserView> self(this);
        const bool closeAfter = popup_ && !hasDocument_;
        QTimer::singleShot(0, qApp, [self, written, closeAfter] {
            if (!self) return;
            BeforeNavigate callback = self->beforeNavigate;
            if (closeAfter) self->close(); // a window opened only for this link stays empty
            if (!callback) return;
            bool cancel = false;
            try {
                callback(written, cancel);
            } catch (...) {
                showCurrentException();
            }
        });
        markRejected(url);
        return false;
    }

    bool cancel = false;
    if (beforeNavigate) {
        try {
            beforeNavigate(written, cancel);
        } catch (...) {
            showLater(std::current_exception());
            cancel = true;
        }
    }
    if (cancel) {
        markRejected(url);
        if (popup_ && !hasDocument_) QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    // Pages from elsewhere behave as in any browser.
    page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    return true;
}

TBrowserView* TBrowserView::openWindow()
{
    auto* window = new TBrowserView(nullptr);
    window->popup_ = true;
    window->beforeNavigate = beforeNavigate;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Such windows do not keep the program running once the main window is closed.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->resize(size().expandedTo(QSize(640, 480)));
    connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { delete window; });
    window->show();
    emit windowOpened(window);
    return window;
}

void TBrowserView::contextMenuEvent(QContextMenuEvent* event)
{
    // Our documents live in memory: history, reload, source and saving make
    // no sense for them, and developer tools none for the user.
    QMenu* menu = createStandardContextMenu();
    const QWebEnginePage::WebAction hidden[] = {
        QWebEnginePage::Back,         QWebEnginePage::Forward,          QWebEnginePage::Reload,
        QWebEnginePage::ViewSource,   QWebEnginePage::SavePage,         QWebEnginePage::InspectElement,
        QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::OpenLinkInNewBackgroundTab,
        QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::DownloadImageToDisk, QWebEnginePage::DownloadMediaToDisk,
    };
    for (QWebEnginePage::WebAction action : hidden) menu->removeAction(pageAction(action));
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QString linkAsWritten(const QString& reportedUrl)
{
    return pageschemes::writtenForm(QUrl(reportedUrl));
}

TChatBrowser::TChatBrowser(TBrowserView* browser) : browser_(browser)
{
    qd::qdAssert(browser != nullptr, "Kein Browser angegeben", "ChatBrowser");
}

void TChatBrowser::LoadHTML(const std::string& cp1252Html)
{
    browser_->showDocument(cp1252Bytes(cp1252Html));
}

bool waitForLoad(TBrowserView* browser, int timeoutMs)
{
    if (!browser) return false;
    if (browser->loadFinishedState()) return browser->lastLoadOk();
    QPointer<TBrowserView> guard(browser);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(browser, &TBrowserView::documentLoaded, &loop, &QEventLoop::quit);
    QObject::connect(browser, &QObject::destroyed, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    loop.exec();
    return guard && guard->loadFinishedState() && guard->lastLoadOk();
}

QString pageText(TBrowserView* browser, int timeoutMs)
{
    if (!browser) return {};
    waitForLoad(browser, timeoutMs);
    if (!browser->loadFinishedState()) return {};
    struct Result {
        QString text;
        bool done = false;
        QPointer<QEventLoop> loop;
    };
    auto result = std::make_shared<Result>();
    QEventLoop loop;
    result->loop = &loop;
    browser->page()->toPlainText([result](const QString& text) {
        result->text = text;
        result->done = true;
        if (result->loop) result->loop->quit();
    });
    if (!result->done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return result->text;
}

// The meta-object code stays with its class, so that programs linking only
// this unit from the library do not pull in every other class of it.
#include "moc_ChatBrowser.cpp"
