// SPDX-License-Identifier: GPL-3.0-or-later
// The one place where exceptions from handlers end, and the hourglass.
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QtTest>
#include <functional>
#include <stdexcept>

#include "common/Application.h"
#include "common/HourglassGuard.h"
#include "common/SlotGuard.h"
#include "core/Exceptions.h"
#include "core/text/Cp1252.h"
#include "support/AppTestSupport.h"
#include "support/ScriptedPrompt.h"

namespace {

// Runs an action when it receives a user event, i.e. inside the dispatch.
class Handler : public QObject {
public:
    // Must be set before a user event arrives: calling an empty std::function throws
    // std::bad_function_call, which would pass for the exception under test.
    std::function<void()> action;
    // Raised before the action runs, so an event whose action throws is counted too.
    int handled = 0;

protected:
    bool event(QEvent* e) override
    {
        // Other event types keep QObject's handling and do not touch the counter.
        if (e->type() != QEvent::User) return QObject::event(e);
        ++handled;
        action();
        return true;
    }
};

using Thrower = std::function<void()>;

// Target for a guarded member function; the counter shows that the method was entered even though
// it ends in an exception.
class Receiver : public QObject {
public:
    int calls = 0;
    void countAndFail()
    {
        ++calls;
        throw qd::EQDArticleException("Der Artikel (ID 7) konnte nicht geladen werden.");
    }
};

} // namespace

// Lets the callable travel through the data table, whose columns hold registered meta types.
Q_DECLARE_METATYPE(Thrower)

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The title is shared by the whole program, so
    // cleanup() puts the default back for the next one.
    void init() { QuilldexApplication::setTitle(QStringLiteral("Quilldex Network - [Demo]")); }
    void cleanup() { QuilldexApplication::setTitle(QuilldexApplication::defaultTitle()); }

    void theTitleStartsAsTheProductName()
    {
        QCOMPARE(QuilldexApplication::defaultTitle(), QStringLiteral("Quilldex Network"));
        QuilldexApplication::setTitle(QStringLiteral("Quilldex Network - [X]"));
        QCOMPARE(QuilldexApplication::title(), QStringLiteral("Quilldex Network - [X]"));
    }

    void exceptionsFromHandlersEndInTheErrorBox_data()
    {
        QTest::addColumn<Thrower>("thrower");
        // The texts expected in error boxes for one throw; an empty list means that no box may
        // appear.
        QTest::addColumn<QStringList>("shown");
        // The message is thrown as Windows-1252 bytes and compared with Unicode text, so the row
        // fails if the box shows the umlaut undecoded.
        QTest::newRow("database, umlaut in Windows-1252") << Thrower([] {
            throw qd::EQDDatabaseException(
                qd::ansi("Die Datenbank 'Müll' ist nicht vorhanden. Bitte installieren Sie sie neu."));
        }) << QStringList{QStringLiteral("Die Datenbank 'Müll' ist nicht vorhanden. Bitte installieren Sie sie neu.")};
        // The expected text is taken from an exception built with the same arguments, so the row
        // does not depend on how the class words its message.
        QTest::newRow("assertion") << Thrower([] {
            qd::qdAssert(false, "Kein Stream erstellt!", "uQDStream");
        }) << QStringList{QString::fromUtf8(qd::EAssertionFailed("Kein Stream erstellt!", "uQDStream").what())};
        QTest::newRow("standard library")
            << Thrower([] { throw std::runtime_error("vector::at"); }) << QStringList{QStringLiteral("vector::at")};
        QTest::newRow("silent abort") << Thrower([] { throw qd::EAbort(); }) << QStringList{};
        // An int has no what(), so only a fixed text can be shown.
        QTest::newRow("foreign type") << Thrower([] { throw 42; }) << QStringList{QStringLiteral("Unbekannter Fehler")};
    }

    // Sends the same failing action down both delivery paths, directly with sendEvent() and
    // through the queue with postEvent(). Each exception has to end inside the dispatch, or the
    // test would not reach its checks.
    void exceptionsFromHandlersEndInTheErrorBox()
    {
        QFETCH(Thrower, thrower);
        QFETCH(QStringList, shown);
        ScopedScriptedPrompt prompt;
        Handler handler;
        handler.action = thrower;

        QEvent sent(QEvent::User);
        QCoreApplication::sendEvent(&handler, &sent);
        // The queue takes ownership of a posted event, so this one must be on the heap; the one
        // sent directly may live on the stack and be used again below.
        QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCOMPARE(handler.handled, 2);

        // One list per delivery: the "vector::at" row expects that text twice, the silent abort
        // still expects nothing.
        QStringList twice = shown + shown;
        QCOMPARE(prompt->texts(ScriptedPrompt::Kind::Error), twice);
        for (const auto& call : prompt->calls) QCOMPARE(call.caption, QStringLiteral("Quilldex Network - [Demo]"));

        // The application goes on as before.
        handler.action = [] {};
        QCoreApplication::sendEvent(&handler, &sent);
        QCOMPARE(handler.handled, 3);
        // The third event ran an action that does not throw, so the number of boxes must not have
        // grown.
        QCOMPARE(prompt->calls.size(), size_t(twice.size()));
    }

    void guardedSlotsEndTheirExceptions_data() { exceptionsFromHandlersEndInTheErrorBox_data(); }

    // The click emits its signal directly, outside any event dispatch: what
    // the slot throws would leave click() if the guard let it through.
    void guardedSlotsEndTheirExceptions()
    {
        QFETCH(Thrower, thrower);
        QFETCH(QStringList, shown);
        ScopedScriptedPrompt prompt;
        QPushButton button;
        button.setCheckable(true);
        bool checked = false;
        // The flag is set before the throw. In the silent row it is the only sign that the slot
        // ran, as no box appears there.
        QObject::connect(&button, &QPushButton::toggled, &button, guarded([&](bool on) {
            checked = on;
            thrower();
        }));

        button.click();
        QVERIFY(checked);
        QCOMPARE(prompt->texts(ScriptedPrompt::Kind::Error), shown);
        for (const auto& call : prompt->calls) QCOMPARE(call.caption, QStringLiteral("Quilldex Network - [Demo]"));
    }

    // toggled carries a bool, countAndFail() takes nothing: the guard has to drop the argument.
    // The second click shows that the connection still works after the first exception.
    void aGuardedMethodTakesFewerArgumentsThanItsSignal()
    {
        ScopedScriptedPrompt prompt;
        QPushButton button;
        button.setCheckable(true);
        Receiver receiver;
        QObject::connect(&button, &QPushButton::toggled, &receiver, guarded(&receiver, &Receiver::countAndFail));

        button.click();
        button.click();
        QCOMPARE(receiver.calls, 2);
        QCOMPARE(prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList(2, QStringLiteral("Der Artikel (ID 7) konnte nicht geladen werden.")));
    }

    void aThrowingTimerSlotIsCaughtToo()
    {
        ScopedScriptedPrompt prompt;
        // This lambda is not wrapped in guarded(), so its exception has to be caught in the event
        // dispatch. It runs only once waitUntil() lets events through.
        QTimer::singleShot(0, [] { throw qd::EQDArticleException("Der Artikel (ID 5) konnte nicht geladen werden."); });
        QVERIFY(apptest::waitUntil([&] { return !prompt->calls.empty(); }));
        QCOMPARE(prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList{QStringLiteral("Der Artikel (ID 5) konnte nicht geladen werden.")});
    }

    void showExceptionForCodeThatCatchesItself()
    {
        ScopedScriptedPrompt prompt;
        // A silent abort stays silent on this direct path as well.
        showException(qd::EAbort());
        QVERIFY(prompt->calls.empty());
        showException(qd::QDOptionsException(qd::ansi("Optionen können nicht gespeichert werden")));
        QCOMPARE(prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList{QStringLiteral("Optionen können nicht gespeichert werden")});
    }

    // Installs no scripted prompt. sendEvent() does not return while the box is open, so the box
    // must be read and closed from within its own modal event loop.
    void theRealErrorBoxIsCaptionedWithTheTitle()
    {
        // The default prompt: a real QMessageBox, closed by a timer.
        QString caption, text;
        QStringList buttons;
        QTimer poll;
        poll.setInterval(10);
        // Ticks every 10 ms until a message box is the active modal widget. It stops itself before
        // the click, and the values are copied out while the box still exists.
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            poll.stop();
            caption = box->windowTitle();
            text = box->text();
            for (QAbstractButton* button : box->buttons()) buttons << button->text();
            box->buttons().first()->click();
        });
        // Has to start before the event is sent, since the lines after sendEvent() run only when
        // the box is closed.
        poll.start();
        Handler handler;
        handler.action = [] { throw qd::EQDDatabaseException("kaputt"); };
        QEvent sent(QEvent::User);
        QCoreApplication::sendEvent(&handler, &sent);
        QCOMPARE(caption, QStringLiteral("Quilldex Network - [Demo]"));
        QCOMPARE(text, QStringLiteral("kaputt"));
        QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
    }

    // The throw leaves the block while the guard is alive, so its destructor must remove the
    // cursor during unwinding, before the handler is entered. overrideCursor() is null when no
    // override is set.
    void hourglassForTheScopeAlsoOnFailure()
    {
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        try {
            HourglassGuard guard;
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            throw qd::EAbort();
        } catch (const qd::EAbort&) {
        }
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void qtDialogsAndTheBrowserEngineSpeakGerman()
    {
        // Whatever the user's locale: the print dialog's own texts and the
        // language the engine reports to pages (and uses for error pages).
        QPrinter printer;
        QPrintDialog dialog(&printer);
        QStringList texts;
        for (const QPushButton* button : dialog.findChildren<QPushButton*>()) texts << button->text();
        // On failure the message lists the captions found, joined with a bar.
        QVERIFY2(texts.contains(QStringLiteral("Abbrechen")), qPrintable(texts.join(u'|')));
        QVERIFY2(!texts.contains(QStringLiteral("Cancel")), qPrintable(texts.join(u'|')));

        QWebEnginePage page;
        bool loaded = false;
        // The result flag is ignored: the page only has to be finished before a script is run in
        // it.
        QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
        page.setHtml(QStringLiteral("<p>x</p>"));
        QVERIFY(apptest::waitUntil([&] { return loaded; }, 30000));
        QString language;
        page.runJavaScript(QStringLiteral("navigator.language"), [&](const QVariant& v) { language = v.toString(); });
        // The script's answer comes through a callback later, so the string stays empty until
        // events have been processed.
        QVERIFY(apptest::waitUntil([&] { return !language.isEmpty(); }, 10000));
        // Accepts the bare language as well as one with a region, such as "de-DE".
        QVERIFY2(language.startsWith(QStringLiteral("de")), qPrintable(language));
    }
};

QUILLDEX_TEST_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
