#pragma once
// Helpers of the GUI tests: the test environment, waiting for the browser
// without QTest::qWaitFor (it slows the engine down a hundredfold), reading
// the page back, clicking into it.
#include <QPoint>
#include <QString>
#include <QVariant>
#include <QtTest>
#include <source_location>

#include "browser/ChatBrowser.h"
#include "common/Application.h"
#include "support/TestSupport.h" // qdtest::TempDir, database fixtures

class QWidget;

namespace apptest {

// Offscreen platform, no sandbox (tests run as root), quiet start-up, the
// qd:// scheme registered. Runs before the QApplication is created.
void initEnvironment();

// Waits for the awaited load of the view; fails the test on timeout.
bool waitForPage(TBrowserView* view, int timeoutMs = 20000);
// The page's text (toPlainText).
QString text(TBrowserView* view);
// Runs a script in the application world (page JavaScript may be off) and
// returns its result.
QVariant runScript(TBrowserView* view, const QString& script, int timeoutMs = 10000);
// The centre of the element with the id, in view coordinates, once the element
// is what lies there; (-1,-1) if it is absent or not hit there within 2 s.
QPoint elementCentre(TBrowserView* view, const QString& elementId);
// A real mouse click on the element, through the render widget.
bool clickElement(TBrowserView* view, const QString& elementId);
// Clicks the element until the predicate holds: right after a navigation the
// engine drops input until the new page has drawn its first frame, so a
// single early click may go nowhere. Each click gets attemptMs to show its
// effect before the next one.
bool clickUntil(TBrowserView* view, const QString& elementId, const std::function<bool()>& effect,
                int attempts = 5, int attemptMs = 1500);

// Processes events until the predicate holds (QEventLoop based, 10 ms steps).
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 10000);

// With QUILLDEX_SHOT_DIR set: saves what widget's window shows as NAME.png
// there (screenshots of dialogs in a given state); otherwise nothing.
void saveShot(QWidget& widget, const QString& name);

// The control, action, menu or dialog named name below root, of type T: the
// way tests reach what a window keeps private. A missing one fails the
// running test at the caller's line (and the caller gets nullptr).
template <class T>
T* child(QObject* root, const char* name, std::source_location where = std::source_location::current())
{
    T* found = root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    QTest::qVerify(found != nullptr, name, "no object of that name and type", where.file_name(),
                   static_cast<int>(where.line()));
    return found;
}
template <class T>
T* child(QObject& root, const char* name, std::source_location where = std::source_location::current())
{
    return child<T>(&root, name, where);
}

} // namespace apptest

// QTEST_MAIN with our application object and environment.
#define QUILLDEX_TEST_MAIN(TestClass)                          \
    int main(int argc, char** argv)                            \
    {                                                          \
        apptest::initEnvironment();                            \
        QuilldexApplication app(argc, argv);                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);               \
        TestClass test;                                        \
        return QTest::qExec(&test, argc, argv);                \
    }
