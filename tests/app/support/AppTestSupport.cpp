// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppTestSupport.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWidget>
#include <memory>

#include "common/OpenLink.h"

namespace apptest {

void initEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
    registerQdScheme();
    // No test starts a browser, mail program or anything else of the desktop.
    setDesktopOpener([](const QUrl& url) { qInfo("Nicht geöffnet: %s", qPrintable(url.toString())); });
}

bool waitForPage(TBrowserView* view, int timeoutMs)
{
    if (!view) return false;
    if (view->loadFinishedState()) return view->lastLoadOk();
    QPointer<TBrowserView> guard(view);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(view, &TBrowserView::documentLoaded, &loop, &QEventLoop::quit);
    QObject::connect(view, &QObject::destroyed, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    loop.exec();
    return guard && guard->loadFinishedState() && guard->lastLoadOk();
}

namespace {

// Hands start a callback and waits, at most timeoutMs, until the engine
// calls it; what it passed, or a default value after the timeout.
template <class T, class Start>
T awaitCallback(Start start, int timeoutMs)
{
    struct Result {
        T value{};
        bool done = false;
        QPointer<QEventLoop> loop;
    };
    auto result = std::make_shared<Result>();
    QEventLoop loop;
    result->loop = &loop;
    start([result](const T& value) {
        result->value = value;
        result->done = true;
        if (result->loop) result->loop->quit();
    });
    if (!result->done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return result->value;
}

} // namespace

QString text(TBrowserView* view, int timeoutMs)
{
    // The wait processes events, in which the view may go.
    QPointer<TBrowserView> guard(view);
    waitForPage(view, timeoutMs);
    if (!guard || !guard->loadFinishedState()) return {};
    return awaitCallback<QString>([&](auto done) { guard->page()->toPlainText(done); }, timeoutMs);
}

QVariant runScript(TBrowserView* view, const QString& script, int timeoutMs)
{
    return awaitCallback<QVariant>(
        [&](auto done) { view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, done); }, timeoutMs);
}

QPoint elementCentre(TBrowserView* view, const QString& elementId)
{
    // Only a centre where the element itself is hit: while the page is
    // still being laid out, another element may lie there for a moment.
    const QString script =
        QStringLiteral("(function(){var e=document.getElementById('%1');"
                       "if(!e)return null;e.scrollIntoView();var r=e.getBoundingClientRect();"
                       "var x=r.left+r.width/2,y=r.top+r.height/2;var hit=document.elementFromPoint(x,y);"
                       "return hit&&e.contains(hit)?[x,y]:[];})()")
            .arg(elementId);
    QVariantList xy;
    waitUntil(
        [&] {
            const QVariant box = runScript(view, script);
            // The script returns null for a missing element but an empty list for a covered one,
            // which is tried again. A script that timed out also ends the wait here.
            if (box.isNull()) return true; // no such element: no use waiting
            xy = box.toList();
            return xy.size() == 2;
        },
        2000);
    if (xy.size() != 2) return {-1, -1};
    return {qRound(xy[0].toDouble()), qRound(xy[1].toDouble())};
}

bool clickElement(TBrowserView* view, const QString& elementId)
{
    const QPoint centre = elementCentre(view, elementId);
    if (centre.x() < 0) return false;
    // The web view passes its input to an inner widget, its focus proxy; a click sent to the view
    // itself would not reach the page.
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, centre);
    return true;
}

bool clickUntil(TBrowserView* view, const QString& elementId, const std::function<bool()>& effect, int attempts,
                int attemptMs)
{
    for (int i = 0; i < attempts; ++i) {
        if (!clickElement(view, elementId)) return false;
        if (waitUntil(effect, attemptMs)) return true;
    }
    return false;
}

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!predicate()) {
        // The limit is checked only between calls, so a slow predicate can overrun it. A predicate
        // that holds at once returns true without any events being processed.
        if (clock.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
        // Nested loops leave deleteLater() alone; closed windows must go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace apptest

void apptest::saveShot(QWidget& widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUILLDEX_SHOT_DIR");
    if (dir.isEmpty()) return;
    QTest::qWait(50); // paints what the test just changed
    widget.window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
