// The browser host with the real embedded browser, offscreen.
#include <QImage>
#include <QPrinter>
#include <QSignalSpy>
#include <QWebEngineHistory>
#include <QtTest>
#include <memory>

#include "browser/ChatBrowser.h"
#include "common/QtText.h"
#include "core/Exceptions.h"
#include "core/text/Cp1252.h"
#include "support/AppTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestHttpServer.h"

using qd::ansi;

namespace {

// Builds a whole page around a body, with CRLF line ends. The style sheet link goes into the head,
// and only when a path is given; framed("x") has an empty head. Neither argument is escaped or
// converted, so both must already be HTML in the page's own Windows-1252 bytes.
std::string framed(const std::string& body, const std::string& styleSheet = {})
{
    const std::string link =
        styleSheet.empty() ? "" : "  <link rel=\"stylesheet\" type=\"text/css\" href=\"" + styleSheet + "\" />\r\n";
    return "<html>\r\n<head>\r\n" + link + "</head>\r\n<body>\r\n" + body + "\r\n</body>\r\n</html>";
}

// Records what reaches the navigation callback.
struct NavigationLog {
    QStringList urls;
    // Applies to each call of the callback until it is set back, not to a single one; init()
    // clears it between tests.
    bool cancelNext = false;
    // The returned function keeps a pointer to this log, so the log must stay in place for as long
    // as a view can call it.
    TBrowserView::BeforeNavigate callback()
    {
        return [this](const QString& url, bool& cancel) {
            urls << url;
            cancel = cancelNext;
        };
    }
};

} // namespace

// All tests share one view, which initTestCase() creates and shows, so its history grows from test
// to test. A test loads a page through show() or showAndWait(), then looks at the rendered text,
// at computed styles or at what the navigation callback wrote to log_. A test that installs its
// own callback puts the logging one back at its end.
class ChatBrowserTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TBrowserView> view_;
    std::unique_ptr<qdtest::TempDir> dir_;
    std::unique_ptr<TestHttpServer> http_;
    NavigationLog log_;

    // Starts the load and returns without waiting. The host object lives for this call only, while
    // the view carries on with the page. Tests that need a page still loading call this one
    // directly.
    void show(const std::string& cp1252Html)
    {
        TChatBrowser host(view_.get());
        host.LoadHTML(cp1252Html);
    }
    // A failed wait marks the running test as failed, but the macro returns only from this helper,
    // so the calling test goes on to its next line.
    void showAndWait(const std::string& cp1252Html)
    {
        show(cp1252Html);
        QVERIFY(apptest::waitForPage(view_.get()));
    }
    // Asks the page for the style in effect after all sheets were applied. The selector lands
    // between single quotes in the script and so must not contain any; the property takes its
    // script spelling, as in backgroundColor.
    QString computed(const QString& selector, const QString& property)
    {
        return apptest::runScript(view_.get(), QStringLiteral("getComputedStyle(document.querySelector('%1')).%2")
                                                   .arg(selector, property))
            .toString();
    }

private slots:
    void initTestCase()
    {
        dir_ = std::make_unique<qdtest::TempDir>();
        http_ = std::make_unique<TestHttpServer>();
        view_ = std::make_unique<TBrowserView>();
        view_->resize(800, 600);
        view_->show();
        view_->beforeNavigate = log_.callback();
    }

    // Qt Test calls this before each test function and again before each data row, so every row of
    // a data-driven test starts with an empty log.
    void init()
    {
        log_.urls.clear();
        log_.cancelNext = false;
    }

    // Members are destroyed in reverse order, which would take log_ away before the view whose
    // callback points to it; the view is therefore released here. The empty print runner drops a
    // lambda left behind when a failed check ended a print test early.
    void cleanupTestCase()
    {
        view_.reset();
        setPrintDialogRunner({});
    }

    void twoPagesInARowShowOnlyTheirOwnContent()
    {
        showAndWait(framed(ansi("<p>Erste Seite</p><p>mit zwei Absätzen</p>")));
        QCOMPARE(apptest::text(view_.get()), QStringLiteral("Erste Seite\n\nmit zwei Absätzen"));
        showAndWait(framed("<h1>Zweite Seite</h1>"));
        QCOMPARE(apptest::text(view_.get()), QStringLiteral("Zweite Seite"));
        // Our own loads are no navigations of the page.
        QVERIFY(log_.urls.isEmpty());
    }

    // The second load starts while the first is still under way, because show() does not wait. The
    // text must be that of the second page, even if the first load ends late.
    void aPageReplacedBeforeItLoadedNeverShows()
    {
        show(framed("<p>verworfen</p>"));
        showAndWait(framed("<p>gilt</p>"));
        QCOMPARE(apptest::text(view_.get()), QStringLiteral("gilt"));
    }

    void historyStepsDoNotLeaveTheCurrentPage()
    {
        showAndWait(framed("<p>Erste</p>"));
        showAndWait(framed("<p>Zweite</p>"));
        // Without an entry to go back to, the Back step below would prove nothing.
        QVERIFY(view_->history()->canGoBack());
        for (QWebEnginePage::WebAction step : {QWebEnginePage::Back, QWebEnginePage::Reload}) {
            // The spy has to exist before the action is triggered, or a quick end of the load
            // could be missed.
            QSignalSpy ended(view_->page(), &QWebEnginePage::loadFinished);
            view_->page()->triggerAction(step);
            QVERIFY(ended.wait(10000));
            // For Back this is the telling check: an ordinary history step would bring up "Erste"
            // again.
            QCOMPARE(apptest::text(view_.get()), QStringLiteral("Zweite"));
        }
        QVERIFY(log_.urls.isEmpty());
    }

    void emptyTextGivesAnEmptyPage()
    {
        // A filled page comes first, so that the empty result cannot simply be what an unused view
        // shows.
        showAndWait(framed("<p>vorher</p>"));
        showAndWait("");
        QCOMPARE(apptest::text(view_.get()), QString());
        // Counts a missing body and a body without child nodes alike as 0.
        QCOMPARE(apptest::runScript(view_.get(), QStringLiteral("document.body ? document.body.childNodes.length : 0"))
                     .toInt(),
                 0);
    }

    void largeWindows1252PageArrivesIntact()
    {
        // About 3 MiB, far beyond what setHtml can carry, with every
        // umlaut and the euro sign as single Windows-1252 bytes.
        std::string body;
        QStringList expected;
        const std::string filler = ansi("Grüße aus Köln, Äpfel für 5 € – ÄÖÜäöüß. ");
        std::string paragraph;
        for (int i = 0; i < 30; ++i) paragraph += filler;
        // The filler is 41 bytes long, so a paragraph holds 30 * 41 = 1230 bytes and 2600 of them
        // make 3,198,000. That is already more than the 3,145,728 bytes of 3 MiB, before numbers
        // and tags are added.
        for (int i = 0; i < 2600; ++i) {
            const std::string text = "Absatz " + std::to_string(i) + ": " + paragraph;
            body += "<p>" + text + "</p>\r\n";
            // The filler ends in a blank, which the rendered paragraph does not keep, hence the
            // trimming.
            expected << toQt(text).trimmed();
        }
        const std::string page = framed(body);
        QVERIFY(page.size() > 3 * 1024 * 1024);
        show(page);
        QVERIFY(apptest::waitForPage(view_.get(), 60000));
        const QString text = apptest::text(view_.get());
        // Comparing the lengths first lets lost or doubled characters fail with two plain numbers,
        // before the huge texts themselves are compared.
        QCOMPARE(text.size(), expected.join(QStringLiteral("\n\n")).size());
        QCOMPARE(text, expected.join(QStringLiteral("\n\n")));
    }

    void localStyleSheetApplies()
    {
        // A directory name with a blank and an umlaut, written in Windows-1252 in the page.
        const std::string cssDir = dir_->path() + ansi("Stil Ordner ä");
        const std::string css = cssDir + "/Style.css";
        // The file is created under the UTF-8 form of the name, while the page below names it in
        // Windows-1252. The sheet is found only if the path is converted on the way.
        qdtest::writeFile(qd::cp1252ToUtf8(css),
                          "p { color: rgb(10, 200, 30); }\n.highlight { background-color: rgb(255, 255, 0); }\n");
        showAndWait(framed("<p>Text mit <span class=\"highlight\">Treffer</span></p>", css));
        QCOMPARE(computed(QStringLiteral("p"), QStringLiteral("color")), QStringLiteral("rgb(10, 200, 30)"));
        QCOMPARE(computed(QStringLiteral(".highlight"), QStringLiteral("backgroundColor")),
                 QStringLiteral("rgb(255, 255, 0)"));
    }

    void composedPagesReadNoOtherLocalFileAndRunNoScript()
    {
        const std::string css = dir_->file("Style.css");
        qdtest::writeFile(css, "p { color: rgb(10, 200, 30); }\n");
        const std::string other = dir_->file("Other.css");
        qdtest::writeFile(other, "p { color: rgb(200, 10, 10); }\n");
        // A real 8 by 8 picture, so that a width of 0 further down means it was not loaded and not
        // that the file was unusable.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(QString::fromStdString(dir_->file("Bild.png"))));
        const std::string png = dir_->file("Bild.png");

        // The body is the publisher's: its links to local files go nowhere.
        showAndWait(framed("<link rel=\"stylesheet\" href=\"" + other + "\" /><p>Text</p>"
                           "<img id=\"byPath\" src=\"" + png + "\" /><img id=\"byUrl\" src=\"file://" + png + "\" />"
                           "<script>document.title = 'Skript lief';</script>",
                           css));
        // Both sheets set the colour of p with equal weight, and the one in the body comes later.
        // Had it been read, it would win and the result would be rgb(200, 10, 10).
        QCOMPARE(computed(QStringLiteral("p"), QStringLiteral("color")), QStringLiteral("rgb(10, 200, 30)"));
        QCOMPARE(apptest::runScript(view_.get(), QStringLiteral("document.getElementById('byPath').naturalWidth")).toInt(), 0);
        QCOMPARE(apptest::runScript(view_.get(), QStringLiteral("document.getElementById('byUrl').naturalWidth")).toInt(), 0);
        QVERIFY(apptest::runScript(view_.get(), QStringLiteral("document.title")).toString() != QLatin1String("Skript lief"));
    }

    // The rows hold forms that URL normalising could alter: leading zeros, a missing closing
    // slash, capitals and a blank. 4294967296 is 2^32, one more than an unsigned 32-bit number can
    // hold. Each row is its own expected value.
    void qdLinksArriveAsWritten_data()
    {
        QTest::addColumn<QString>("href");
        QTest::newRow("plain id") << QStringLiteral("qd://57/");
        QTest::newRow("leading zero") << QStringLiteral("qd://0123/");
        QTest::newRow("no closing slash") << QStringLiteral("qd://123");
        QTest::newRow("beyond 32 bits") << QStringLiteral("qd://4294967296/");
        QTest::newRow("not a number") << QStringLiteral("qd://Abc Def/");
    }

    void qdLinksArriveAsWritten()
    {
        QFETCH(QString, href);
        showAndWait(framed("<p>Vorher</p><a id=\"link\" href=\"" + fromQt(href) + "\">Verweis</a>"));
        const QUrl shown = view_->url();
        // Hovering shows the link as written, too.
        QString hovered;
        // Context object for the connection below. It is declared after hovered and so destroyed
        // before it, which ends the connection while the string still exists.
        QObject scope;
        connect(view_->page(), &QWebEnginePage::linkHovered, &scope, [&](const QString& url) { hovered = url; });
        const QPoint centre = apptest::elementCentre(view_.get(), QStringLiteral("link"));
        // Up to five tries of one second each, as a single mouse move may come before the page
        // reacts to it. Moving to the corner first makes the second move enter the link anew.
        for (int attempt = 0; attempt < 5 && hovered.isEmpty(); ++attempt) {
            QTest::mouseMove(view_->focusProxy(), QPoint(1, 1)); // the last row left the mouse there
            QTest::mouseMove(view_->focusProxy(), centre);
            apptest::waitUntil([&] { return !hovered.isEmpty(); }, 1000);
        }
        QCOMPARE(linkAsWritten(hovered), href);

        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("link"), [&] { return !log_.urls.isEmpty(); }));
        // Comparing the whole list also demands that the link was reported exactly once.
        QCOMPARE(log_.urls, QStringList{href});
        // The page stays where it was.
        QCOMPARE(view_->url(), shown);
        QCOMPARE(apptest::text(view_.get()), QStringLiteral("Vorher\n\nVerweis"));
    }

    // Loads a new page from inside the callback, while the view is still handling the click on the
    // old one. The link itself is cancelled, so only the page loaded here may remain.
    void aQdLinkCanShowTheNextPageFromTheCallback()
    {
        view_->beforeNavigate = [this](const QString& url, bool& cancel) {
            log_.urls << url;
            cancel = true;
            TChatBrowser(view_.get()).LoadHTML(framed("<p>Artikel " + fromQt(url.mid(5, url.size() - 6)) + "</p>"));
        };
        showAndWait(framed("<a id=\"link\" href=\"qd://57/\">Verweis</a>"));
        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("link"), [&] { return !log_.urls.isEmpty(); }));
        QVERIFY(apptest::waitForPage(view_.get()));
        QCOMPARE(apptest::text(view_.get()), QStringLiteral("Artikel 57"));
        view_->beforeNavigate = log_.callback();
    }

    // The exception leaves the callback and has to end in an error box carrying its text, with the
    // umlaut intact, under the application title.
    void aFailingCallbackShowsTheErrorBox()
    {
        ScopedScriptedPrompt prompt;
        view_->beforeNavigate = [](const QString&, bool&) {
            throw qd::EQDArticleException(ansi("Der Artikel (ID 57) konnte nicht geladen werden. Ä"));
        };
        showAndWait(framed("<a id=\"link\" href=\"qd://57/\">Verweis</a>"));
        // Waits for the box and not for the log, since this callback writes nothing to log_.
        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("link"), [&] { return !prompt->calls.empty(); }));
        QCOMPARE(prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList{QStringLiteral("Der Artikel (ID 57) konnte nicht geladen werden. Ä")});
        QCOMPARE(prompt->calls[0].caption, QuilldexApplication::title());
        view_->beforeNavigate = log_.callback();
    }

    void externalLinksNavigateUnlessCancelled()
    {
        http_->setPage("/extern.html", "<html><body><p>Externe Seite</p><a id=\"back\" href=\"qd://7/\">zurück</a></body></html>");
        const QString target = http_->url(QStringLiteral("/extern.html"));
        showAndWait(framed("<p>Artikel</p><a id=\"link\" href=\"" + fromQt(target) + "\">Online-Version</a>"));

        log_.cancelNext = true;
        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("link"), [&] { return !log_.urls.isEmpty(); }));
        QCOMPARE(log_.urls, QStringList{target});
        QVERIFY(apptest::waitForPage(view_.get()));
        QCOMPARE(apptest::text(view_.get()), QStringLiteral("Artikel\n\nOnline-Version"));
        // The cancelled click never reached the server. The list is not cleared between tests, so
        // no test declared before this one may fetch a page from http_.
        QVERIFY(http_->requested.isEmpty());

        log_.urls.clear();
        log_.cancelNext = false;
        // Waits for the address, because the callback is asked before the page changes and a
        // filled log would not yet mean arrival.
        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("link"), [&] { return view_->url().toString() == target; }));
        QVERIFY(apptest::waitForPage(view_.get()));
        QCOMPARE(apptest::text(view_.get()), QStringLiteral("Externe Seite\n\nzurück"));
        QCOMPARE(log_.urls, QStringList{target});

        // qd:// links of a page from elsewhere arrive too.
        log_.urls.clear();
        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("back"), [&] { return !log_.urls.isEmpty(); }));
        QCOMPARE(log_.urls, QStringList{QStringLiteral("qd://7/")});
    }

    // Both pages carry the same script, and only the one served over HTTP may run it. The change
    // back matters as much as the first step: the setting has to follow each page shown in the
    // same view.
    void scriptsRunOnlyInPagesFromElsewhere()
    {
        http_->setPage("/skript.html", "<html><body><p>Extern</p><script>document.title = 'Skript lief';</script></body></html>");
        const QString target = http_->url(QStringLiteral("/skript.html"));
        showAndWait(framed("<a id=\"link\" href=\"" + fromQt(target) + "\">extern</a>"));
        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("link"), [&] { return view_->url().toString() == target; }));
        QVERIFY(apptest::waitForPage(view_.get()));
        QCOMPARE(apptest::runScript(view_.get(), QStringLiteral("document.title")).toString(), QStringLiteral("Skript lief"));

        // Back to a composed page: scripts are off again.
        showAndWait(framed("<p>Artikel</p><script>document.title = 'Skript lief';</script>"));
        // The framed page has no title element, so the title stays empty unless the script ran.
        QCOMPARE(apptest::runScript(view_.get(), QStringLiteral("document.title")).toString(), QString());
    }

    void targetBlankOpensAWindowWhoseQdLinksArrive()
    {
        http_->setPage("/neu.html", "<html><body><p>Neues Fenster</p><a id=\"qd\" href=\"qd://42/\">Artikel 42</a></body></html>");
        const QString target = http_->url(QStringLiteral("/neu.html"));
        showAndWait(framed("<a id=\"blank\" target=\"_blank\" href=\"" + fromQt(target) + "\">Online-Version</a>"));
        // Turns null when the window is deleted, which is how the end of this test sees that
        // closing it also destroys it.
        QPointer<TBrowserView> window;
        QObject scope; // ends the connection with the test function
        connect(view_.get(), &TBrowserView::windowOpened, &scope, [&](TBrowserView* opened) { window = opened; });
        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("blank"), [&] { return !window.isNull(); }));
        QVERIFY(apptest::waitUntil([&] { return window->url().toString() == target; }));
        QVERIFY(apptest::waitForPage(window));
        QCOMPARE(apptest::text(window), QStringLiteral("Neues Fenster\n\nArtikel 42"));

        log_.urls.clear();
        // The click happens in the new window, yet the log fills although only view_ was given the
        // callback. Links of an opened window are thus passed on to it.
        QVERIFY(apptest::clickUntil(window, QStringLiteral("qd"), [&] { return !log_.urls.isEmpty(); }));
        QCOMPARE(log_.urls, QStringList{QStringLiteral("qd://42/")});
        QVERIFY(window->isVisible()); // it shows a page: it stays open
        window->close();
        QVERIFY(apptest::waitUntil([&] { return window.isNull(); }));
    }

    void aQdLinkWithTargetBlankArrivesAndLeavesNoEmptyWindow()
    {
        showAndWait(framed("<a id=\"blank\" target=\"_blank\" href=\"qd://0099/\">Artikel 99</a>"));
        QPointer<TBrowserView> window;
        int opened = 0;
        QObject scope;
        connect(view_.get(), &TBrowserView::windowOpened, &scope, [&](TBrowserView* w) {
            window = w;
            ++opened;
        });
        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("blank"), [&] { return !log_.urls.isEmpty(); }));
        QCOMPARE(log_.urls, QStringList{QStringLiteral("qd://0099/")});
        // One window does open for the link. The count is checked first because the pointer below
        // would also be null if no window had ever come.
        QCOMPARE(opened, 1);
        QVERIFY(apptest::waitUntil([&] { return window.isNull(); }));
    }

    void printWithCancelledDialogSaysSo()
    {
        ScopedScriptedPrompt prompt;
        QuilldexApplication::setTitle(QStringLiteral("Quilldex Network - [Demo]"));
        showAndWait(framed("<h1>Schnelleinstieg</h1>"));
        // Returning false stands for a dialog closed with Cancel.
        setPrintDialogRunner([](QPrinter&, QWidget*) { return false; });
        PrintBrowser(view_.get());
        QCOMPARE(prompt->calls.size(), size_t(1));
        QCOMPARE(prompt->calls[0].kind, ScriptedPrompt::Kind::Information);
        QCOMPARE(prompt->calls[0].caption, QStringLiteral("Quilldex Network - [Demo]"));
        QCOMPARE(prompt->calls[0].text, QStringLiteral("Abbruch durch User"));
        // The title belongs to the application and would otherwise carry over into later tests.
        QuilldexApplication::setTitle(QuilldexApplication::defaultTitle());
    }

    // Runs through the outcomes of PrintBrowser in turn. The job is finished when the call
    // returns, so file and messages are checked straight after it without waiting.
    void printOutcomes()
    {
        ScopedScriptedPrompt prompt;
        showAndWait(framed("<h1>Druckseite</h1><p>Inhalt</p>"));

        // Accepted: the page goes to the printer, nothing is said.
        const QString pdf = QString::fromStdString(dir_->file("Druck.pdf"));
        setPrintDialogRunner([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        PrintBrowser(view_.get());
        QVERIFY(prompt->calls.empty());
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY(!view_->isPrinting());

        // A printer that cannot take the job.
        setPrintDialogRunner([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            // The folders in this path do not exist, so the output file cannot be created.
            printer.setOutputFileName(QString::fromStdString(dir_->file("fehlt/gibt es nicht/Druck.pdf")));
            return true;
        });
        PrintBrowser(view_.get());
        QCOMPARE(prompt->texts(ScriptedPrompt::Kind::Information), QStringList{QStringLiteral("Fehler!!!")});

        // A page still loading cannot be printed.
        prompt->calls.clear();
        // Deliberately without waiting: the page must still be loading when printing is asked for.
        show(framed("<p>lädt noch</p>"));
        PrintBrowser(view_.get());
        QCOMPARE(prompt->texts(ScriptedPrompt::Kind::Information), QStringList{QStringLiteral("Drucken nicht möglich")});
        // Lets the load end before the test goes on.
        QVERIFY(apptest::waitForPage(view_.get()));

        // Nothing shown yet: nothing to print, nothing said.
        prompt->calls.clear();
        TBrowserView fresh;
        PrintBrowser(&fresh);
        // A null view is accepted and, like a view without a page, leads to no message.
        PrintBrowser(nullptr);
        QVERIFY(prompt->calls.empty());
        // The last runner refers to variables of this function and must not outlive it.
        setPrintDialogRunner({});
    }
};

QUILLDEX_TEST_MAIN(ChatBrowserTest)
#include "ChatBrowserTest.moc"
