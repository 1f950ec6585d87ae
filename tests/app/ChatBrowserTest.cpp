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
#include "core/settings/Options.h"
#include "core/text/Cp1252.h"
#include "support/AppTestSupport.h"
#include "support/DialogTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestHttpServer.h"

using qd::ansi;

namespace {

std::string framed(const std::string& body, const std::string& styleSheet = {})
{
    const std::string link =
        styleSheet.empty() ? "" : "  <link rel=\"stylesheet\" type=\"text/css\" href=\"" + styleSheet + "\" />\r\n";
    return "<html>\r\n<head>\r\n" + link + "</head>\r\n<body>\r\n" + body + "\r\n</body>\r\n</html>";
}

// Records the qd:// links that reach the view's callback.
struct LinkLog {
    QStringList urls;
    // The returned lambda holds a pointer to this object, so the log must live as long as a view
    // may call it.
    TBrowserView::QdLinkClicked callback()
    {
        return [this](const QString& url) { urls << url; };
    }
};

} // namespace

class ChatBrowserTest : public QObject {
    Q_OBJECT

private:
    // One view for all tests and rows: its history, its current page and its callback carry over
    // from one to the next.
    std::unique_ptr<TBrowserView> view_;
    std::unique_ptr<qdtest::TempDir> dir_;
    std::unique_ptr<TestHttpServer> http_;
    LinkLog log_;
    std::unique_ptr<apptest::UrlRecorder> desktop_;

    void show(const std::string& cp1252Html)
    {
        // The host lives only for this call, while the load goes on in the view after it is gone.
        TChatBrowser host(view_.get());
        host.LoadHTML(cp1252Html);
    }
    // A failed QVERIFY marks the test as failed but returns only from this helper; the calling
    // test goes on with its next line.
    void showAndWait(const std::string& cp1252Html)
    {
        show(cp1252Html);
        QVERIFY(apptest::waitForPage(view_.get()));
    }
    // The selector is placed between single quotes in the script, so it must contain none, and it
    // must match an element. The property is the script name, "backgroundColor" and not
    // "background-color".
    QString computed(const QString& selector, const QString& property)
    {
        return apptest::runScript(view_.get(), QStringLiteral("getComputedStyle(document.querySelector('%1')).%2")
                                                   .arg(selector, property))
            .toString();
    }

private slots:
    // Runs once, before any data function, so rows may already ask http_ for addresses.
    void initTestCase()
    {
        dir_ = std::make_unique<qdtest::TempDir>();
        http_ = std::make_unique<TestHttpServer>();
        view_ = std::make_unique<TBrowserView>();
        view_->resize(800, 600);
        view_->show();
        view_->qdLinkClicked = log_.callback();
        desktop_ = std::make_unique<apptest::UrlRecorder>();
    }

    void init()
    {
        // Also runs before each data row, so a log that is not empty can only come from the row
        // itself.
        log_.urls.clear();
        desktop_->opened.clear();
    }

    void cleanupTestCase()
    {
        // log_ is declared after view_ and would be destroyed before it. Resetting the view here
        // ends it while the log its callback points to still exists.
        view_.reset();
        desktop_.reset();
        // A printing test that stops at a failed check leaves its runner installed, with
        // references to locals that are gone; this drops it.
        setPrintDialogRunner({});
    }

    void twoPagesInARowShowOnlyTheirOwnContent()
    {
        // Two paragraphs read back with an empty line between them, which is why the expected text
        // has two line breaks.
        showAndWait(framed(ansi("<p>Erste Seite</p><p>mit zwei Absätzen</p>")));
        QCOMPARE(apptest::text(view_.get()), QStringLiteral("Erste Seite\n\nmit zwei Absätzen"));
        showAndWait(framed("<h1>Zweite Seite</h1>"));
        QCOMPARE(apptest::text(view_.get()), QStringLiteral("Zweite Seite"));
        // Our own loads are no navigations of the page.
        QVERIFY(log_.urls.isEmpty());
    }

    // The first load is not awaited, so the second one overtakes it. Only the later page may be
    // found at the end.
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
        // Without an earlier entry Back would do nothing, and the loop below would prove nothing.
        QVERIFY(view_->history()->canGoBack());
        for (QWebEnginePage::WebAction step : {QWebEnginePage::Back, QWebEnginePage::Reload}) {
            // The spy exists before the action starts, so the end of the load cannot be missed.
            // Both steps must finish a load and still leave the second page showing.
            QSignalSpy ended(view_->page(), &QWebEnginePage::loadFinished);
            view_->page()->triggerAction(step);
            QVERIFY(ended.wait(10000));
            QCOMPARE(apptest::text(view_.get()), QStringLiteral("Zweite"));
        }
        QVERIFY(log_.urls.isEmpty());
    }

    void emptyTextGivesAnEmptyPage()
    {
        showAndWait(framed("<p>vorher</p>"));
        // The empty text is passed without a frame, and after a page with content, so that
        // leftovers would be noticed.
        showAndWait("");
        QCOMPARE(apptest::text(view_.get()), QString());
        // A document without a body and a body without children both count as 0.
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
        // 41 characters, one byte each in Windows-1252. Thirty of them make 1230 bytes, and 2600
        // paragraphs 3,198,000, already above the 3,145,728 checked below before numbers and tags
        // are added.
        const std::string filler = ansi("Grüße aus Köln, Äpfel für 5 € – ÄÖÜäöüß. ");
        std::string paragraph;
        for (int i = 0; i < 30; ++i) paragraph += filler;
        for (int i = 0; i < 2600; ++i) {
            const std::string text = "Absatz " + std::to_string(i) + ": " + paragraph;
            body += "<p>" + text + "</p>\r\n";
            // Each paragraph ends with a blank that the browser does not render, so it is cut from
            // the expected text.
            expected << toQt(text).trimmed();
        }
        const std::string page = framed(body);
        QVERIFY(page.size() > 3 * 1024 * 1024);
        show(page);
        QVERIFY(apptest::waitForPage(view_.get(), 60000));
        const QString text = apptest::text(view_.get());
        // Lengths come first: a lost or doubled character shows up as two numbers before the full
        // texts are compared.
        QCOMPARE(text.size(), expected.join(QStringLiteral("\n\n")).size());
        QCOMPARE(text, expected.join(QStringLiteral("\n\n")));
    }

    void localStyleSheetApplies()
    {
        // A directory name with a blank and an umlaut, written in Windows-1252 in the page.
        const std::string cssDir = dir_->path() + ansi("Stil Ordner ä");
        const std::string css = cssDir + "/Style.css";
        // The file is created under the UTF-8 form of the path, while the page names it in
        // Windows-1252 bytes. The sheet is found only if the link is converted on the way.
        qdtest::writeFile(qd::cp1252ToUtf8(css),
                          "p { color: rgb(10, 200, 30); }\n.highlight { background-color: rgb(255, 255, 0); }\n");
        showAndWait(framed("<p>Text mit <span class=\"highlight\">Treffer</span></p>", css));
        QCOMPARE(computed(QStringLiteral("p"), QStringLiteral("color")), QStringLiteral("rgb(10, 200, 30)"));
        QCOMPARE(computed(QStringLiteral(".highlight"), QStringLiteral("backgroundColor")),
                 QStringLiteral("rgb(255, 255, 0)"));
    }

    // The sheet named in the head is the only local file the page may read. The body tries a
    // second sheet, a picture by path and by file URL, and a script.
    void composedPagesReadNoOtherLocalFileAndRunNoScript()
    {
        const std::string css = dir_->file("Style.css");
        qdtest::writeFile(css, "p { color: rgb(10, 200, 30); }\n");
        const std::string other = dir_->file("Other.css");
        // Same selector as the permitted sheet but linked later, so it would win if it were
        // loaded. The colour (10, 200, 30) therefore shows both that the first sheet came and that
        // this one did not.
        qdtest::writeFile(other, "p { color: rgb(200, 10, 10); }\n");
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The picture must exist, or a width of 0 below would say nothing about blocking.
        QVERIFY(picture.save(QString::fromStdString(dir_->file("Bild.png"))));
        const std::string png = dir_->file("Bild.png");

        // The body is the publisher's: its links to local files go nowhere.
        showAndWait(framed("<link rel=\"stylesheet\" href=\"" + other + "\" /><p>Text</p>"
                           "<img id=\"byPath\" src=\"" + png + "\" /><img id=\"byUrl\" src=\"file://" + png + "\" />"
                           "<script>document.title = 'Skript lief';</script>",
                           css));
        QCOMPARE(computed(QStringLiteral("p"), QStringLiteral("color")), QStringLiteral("rgb(10, 200, 30)"));
        // naturalWidth is 0 for an image that did not load; this one would give 8.
        QCOMPARE(apptest::runScript(view_.get(), QStringLiteral("document.getElementById('byPath').naturalWidth")).toInt(), 0);
        QCOMPARE(apptest::runScript(view_.get(), QStringLiteral("document.getElementById('byUrl').naturalWidth")).toInt(), 0);
        QVERIFY(apptest::runScript(view_.get(), QStringLiteral("document.title")).toString() != QLatin1String("Skript lief"));
    }

    void qdLinksArriveAsWritten_data()
    {
        QTest::addColumn<QString>("href");
        QTest::newRow("plain id") << QStringLiteral("qd://57/");
        QTest::newRow("leading zero") << QStringLiteral("qd://0123/");
        QTest::newRow("no closing slash") << QStringLiteral("qd://123");
        // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number can hold.
        QTest::newRow("beyond 32 bits") << QStringLiteral("qd://4294967296/");
        QTest::newRow("not a number") << QStringLiteral("qd://Abc Def/");
    }

    // Follows one link through hovering and clicking. Both must give the address exactly as it
    // stands in the page, leading zeros, blanks and a missing slash included.
    void qdLinksArriveAsWritten()
    {
        QFETCH(QString, href);
        showAndWait(framed("<p>Vorher</p><a id=\"link\" href=\"" + fromQt(href) + "\">Verweis</a>"));
        const QUrl shown = view_->url();
        // Hovering shows the link as written, too.
        QString hovered;
        // The connection ends with this object at the end of the row. The page lives on, and the
        // lambda refers to a local string.
        QObject scope;
        connect(view_->page(), &QWebEnginePage::linkHovered, &scope, [&](const QString& url) { hovered = url; });
        const QPoint centre = apptest::elementCentre(view_.get(), QStringLiteral("link"));
        // Up to five tries of one second each. The mouse first goes to a corner, so that the
        // second move really enters the link.
        for (int attempt = 0; attempt < 5 && hovered.isEmpty(); ++attempt) {
            QTest::mouseMove(view_->focusProxy(), QPoint(1, 1)); // the last row left the mouse there
            QTest::mouseMove(view_->focusProxy(), centre);
            apptest::waitUntil([&] { return !hovered.isEmpty(); }, 1000);
        }
        // The engine's own form of the address is turned back before the comparison.
        QCOMPARE(linkAsWritten(hovered), href);

        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("link"), [&] { return !log_.urls.isEmpty(); }));
        // Comparing the whole list also shows that one click reported the link once.
        QCOMPARE(log_.urls, QStringList{href});
        // The page stays where it was.
        QCOMPARE(view_->url(), shown);
        QCOMPARE(apptest::text(view_.get()), QStringLiteral("Vorher\n\nVerweis"));
    }

    // The callback replaces the page while the click on that page is still being handled.
    void aQdLinkCanShowTheNextPageFromTheCallback()
    {
        view_->qdLinkClicked = [this](const QString& url) {
            log_.urls << url;
            TChatBrowser(view_.get()).LoadHTML(framed("<p>Artikel " + fromQt(url.mid(5, url.size() - 6)) + "</p>"));
        };
        showAndWait(framed("<a id=\"link\" href=\"qd://57/\">Verweis</a>"));
        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("link"), [&] { return !log_.urls.isEmpty(); }));
        // The log is filled before the new page is loaded, so the load still has to be awaited
        // here.
        QVERIFY(apptest::waitForPage(view_.get()));
        QCOMPARE(apptest::text(view_.get()), QStringLiteral("Artikel 57"));
        // Later tests read log_ and would miss their links with the callback set above.
        view_->qdLinkClicked = log_.callback();
    }

    // The exception starts in a callback run on behalf of the browser. It has to end in one error
    // box, with the program's title and the Windows-1252 umlaut decoded.
    void aFailingCallbackShowsTheErrorBox()
    {
        ScopedScriptedPrompt prompt;
        view_->qdLinkClicked = [](const QString&) {
            throw qd::EQDArticleException(ansi("Der Artikel (ID 57) konnte nicht geladen werden. Ä"));
        };
        showAndWait(framed("<a id=\"link\" href=\"qd://57/\">Verweis</a>"));
        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("link"), [&] { return !prompt->calls.empty(); }));
        QCOMPARE(prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList{QStringLiteral("Der Artikel (ID 57) konnte nicht geladen werden. Ä")});
        QCOMPARE(prompt->calls[0].caption, QuilldexApplication::title());
        // Puts the recording callback back; the throwing one would answer the next test's click
        // with a box.
        view_->qdLinkClicked = log_.callback();
    }

    void clickedLinksGoToTheDesktopOrAreRefused_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("opened"); // empty: refused, with a message
        const QString local = http_->url(QStringLiteral("/extern.html"));
        QTest::newRow("http") << local << QString() << local;
        QTest::newRow("https") << "https://example.org/a?b=1" << QString() << "https://example.org/a?b=1";
        QTest::newRow("http, new window") << local << "_blank" << local;
        // The expected address has lost everything from the question mark on, so a page cannot add
        // an attachment to the mail.
        QTest::newRow("mailto") << "mailto:a@example.org?attach=/etc/passwd" << QString() << "mailto:a@example.org";
        QTest::newRow("smb") << "smb://server/freigabe" << QString() << QString();
        QTest::newRow("smb, new window") << "smb://server/freigabe"
                                         << "_blank" << QString();
        QTest::newRow("ssh") << "ssh://root@server/" << QString() << QString();
        QTest::newRow("vnc") << "vnc://server:5900" << QString() << QString();
        QTest::newRow("tel") << "tel:+4930123456" << QString() << QString();
        QTest::newRow("ftp") << "ftp://example.org/datei" << QString() << QString();
        QTest::newRow("file") << "file:///etc/passwd" << QString() << QString();
        QTest::newRow("unknown") << "quilldex-fremd:tu-etwas" << QString() << QString();
    }

    void clickedLinksGoToTheDesktopOrAreRefused()
    {
        QFETCH(QString, href);
        QFETCH(QString, target);
        QFETCH(QString, opened);
        ScopedScriptedPrompt prompt;
        // Without a target the attribute is left out altogether, so the row tests a plain link and
        // not an empty target.
        const std::string targetAttribute = target.isEmpty() ? "" : " target=\"" + fromQt(target) + "\"";
        showAndWait(
            framed("<p>Artikel</p><a id=\"link\"" + targetAttribute + " href=\"" + fromQt(href) + "\">Verweis</a>"));
        const QUrl shown = view_->url();
        // Counted after the page is up, so a difference at the end can only stem from the click.
        const int windows = int(QApplication::topLevelWidgets().size());
        http_->requested.clear();
        // Waits for either outcome; the branches below then check that the expected one came and
        // the other did not.
        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("link"),
                                    [&] { return !desktop_->opened.isEmpty() || !prompt->calls.empty(); }));
        if (opened.isEmpty()) {
            QVERIFY(desktop_->opened.isEmpty());
            // A refusal is an information box and not an error, and there must be exactly one.
            const QStringList said = prompt->texts(ScriptedPrompt::Kind::Information);
            QCOMPARE(said.size(), 1);
            QVERIFY2(said[0].startsWith(QStringLiteral("Der Verweis '")), qPrintable(said[0]));
        } else {
            QCOMPARE(desktop_->opened, QList<QUrl>{QUrl(opened)});
            QVERIFY(prompt->calls.empty());
        }
        // The reader stays on the article; nothing was fetched, no window opened.
        QCOMPARE(view_->url(), shown);
        QCOMPARE(apptest::text(view_.get()), QStringLiteral("Artikel\n\nVerweis"));
        // Matters for the rows that point to the test server: the address is handed on, but the
        // view itself must not fetch it.
        QVERIFY(http_->requested.isEmpty());
        QCOMPARE(int(QApplication::topLevelWidgets().size()), windows);
    }

    void aQdLinkForANewWindowArrivesAndOpensNone()
    {
        showAndWait(framed("<a id=\"blank\" target=\"_blank\" href=\"qd://0099/\">Artikel 99</a>"));
        const int windows = int(QApplication::topLevelWidgets().size());
        QVERIFY(apptest::clickUntil(view_.get(), QStringLiteral("blank"), [&] { return !log_.urls.isEmpty(); }));
        QCOMPARE(log_.urls, QStringList{QStringLiteral("qd://0099/")});
        QCOMPARE(int(QApplication::topLevelWidgets().size()), windows);
        QVERIFY(desktop_->opened.isEmpty());
    }

    void pagesGoNowhereByThemselves_data()
    {
        QTest::addColumn<QString>("body"); // SRV stands for the test server
        QTest::newRow("refresh to a server") << "<meta http-equiv=\"refresh\" content=\"0;url=SRV/weiter.html\">";
        QTest::newRow("refresh to itself") << "<meta http-equiv=\"refresh\" content=\"0\">";
        // Aims at an address of the kind the view gives its own pages, not at a foreign one.
        QTest::newRow("refresh to an earlier page")
            << "<meta http-equiv=\"refresh\" content=\"0;url=qdpage://page/1\">";
        QTest::newRow("refresh to a data page")
            << "<meta http-equiv=\"refresh\" content=\"0;url=data:text/html,<p>fremd</p>\">";
        QTest::newRow("refresh to a redirect") << "<meta http-equiv=\"refresh\" content=\"0;url=SRV/umleitung\">";
        QTest::newRow("refresh through base")
            << "<base href=\"SRV/\"><meta http-equiv=\"refresh\" content=\"0;url=weiter.html\">";
        // The refresh sits in a document inside the page, so a check of the main frame alone would
        // not stop it.
        QTest::newRow("refresh in a frame")
            << "<iframe srcdoc=\"<meta http-equiv='refresh' content='0;url=SRV/weiter.html'>\"></iframe>";
        QTest::newRow("form sent by script")
            << "<form id=\"f\" action=\"SRV/formular\" method=\"post\"><input name=\"a\" value=\"b\"></form>"
               "<script>document.getElementById('f').submit();</script>";
    }

    // Each body tries to leave the page without a click. What must hold afterwards: one load, the
    // same address, no request, no connection and nothing in either link log.
    void pagesGoNowhereByThemselves()
    {
        QFETCH(QString, body);
        body.replace(QStringLiteral("SRV"), http_->url(QString()));
        http_->setRedirect("/umleitung", "qd://5/");
        http_->requested.clear();
        http_->connections = 0;
        show(framed(fromQt(body) + "<p>Artikel</p>"));
        // Created after show() but still in time: no events are processed in between, so the load
        // cannot have ended yet.
        QSignalSpy loaded(view_.get(), &TBrowserView::documentLoaded);
        QVERIFY(loaded.wait(20000));
        const QUrl shown = view_->url();
        // A refresh fires right after the load: give it time to try.
        apptest::waitUntil([] { return false; }, 1500);
        // A refresh that got through would have loaded a second document.
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(view_->url(), shown);
        const QString text = apptest::text(view_.get());
        // Only the end is compared, because a form or frame in the body may add text before the
        // paragraph.
        QVERIFY2(text.trimmed().endsWith(QStringLiteral("Artikel")), qPrintable(text));
        QCOMPARE(http_->requested, QStringList());
        // Counts connections as well as requests, as a connection may be opened without asking for
        // anything.
        QCOMPARE(http_->connections, 0);
        QVERIFY(log_.urls.isEmpty());
        QVERIFY(desktop_->opened.isEmpty());
    }

    // Loads one page twice, first with external content switched off and then on. The first pass
    // allows no contact with the server at all, the second only images and style sheets.
    void remoteResourcesStayAwayUnlessAllowed()
    {
        const std::string srv = fromQt(http_->url(QString()));
        // Nearly every way a page can refer to something outside itself, each with its own path on
        // the server, so the request list tells which one got through.
        const std::string page =
            "<img src=\"" + srv + "/bild.png\"><img srcset=\"" + srv +
            "/srcset.png 2x\">"
            "<picture><source srcset=\"" +
            srv +
            "/picture.png\"><img></picture>"
            "<link rel=\"stylesheet\" href=\"" +
            srv +
            "/stil.css\">"
            "<style>@import url(" +
            srv + "/import.css); body { background: url(" + srv +
            "/hintergrund.png); }"
            "@font-face { font-family: Fremd; src: url(" +
            srv +
            "/schrift.woff); } p { font-family: Fremd; }</style>"
            "<div style=\"background-image: url(" +
            srv +
            "/inline.png)\">x</div>"
            "<table background=\"" +
            srv +
            "/tabelle.png\"><tr><td>y</td></tr></table>"
            "<iframe src=\"" +
            srv +
            "/rahmen.html\"></iframe>"
            "<video src=\"" +
            srv + "/film.mp4\" poster=\"" + srv +
            "/poster.png\" autoplay>"
            "<track src=\"" +
            srv +
            "/spur.vtt\" default></video>"
            "<audio src=\"" +
            srv +
            "/ton.mp3\" autoplay preload=\"auto\"></audio>"
            "<object data=\"" +
            srv + "/objekt.swf\"></object><embed src=\"" + srv +
            "/einbettung.swf\">"
            "<link rel=\"prefetch\" href=\"" +
            srv +
            "/prefetch.html\">"
            "<link rel=\"preload\" as=\"style\" href=\"" +
            srv +
            "/preload.css\">"
            "<link rel=\"preconnect\" href=\"" +
            srv + "\"><link rel=\"dns-prefetch\" href=\"" + srv +
            "\">"
            "<link rel=\"icon\" href=\"" +
            srv +
            "/favicon.ico\">"
            "<input type=\"image\" src=\"" +
            srv +
            "/knopf.png\">"
            "<svg><image href=\"" +
            srv +
            "/svg.png\" width=\"4\" height=\"4\"/></svg>"
            "<img id=\"own\" src=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk"
            "+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==\">"
            "<script>document.title = 'Skript lief';</script><img src=\"x\" onerror=\"document.title = 'Skript lief'\">"
            "<base href=\"" +
            srv + "/basis/\"><img src=\"relativ.png\"><p>Artikel</p>";
        // Two things in the page would set this title: the script element and the error handler of
        // an image that cannot load. One check covers both.
        const auto scriptRan = [this] {
            return apptest::runScript(view_.get(), QStringLiteral("document.title")).toString() ==
                   QLatin1String("Skript lief");
        };
        http_->requested.clear();
        http_->connections = 0;
        showAndWait(framed(page));
        // Waits the full two seconds, as late requests can only be ruled out by giving them time.
        apptest::waitUntil([] { return false; }, 2000);
        QCOMPARE(http_->requested, QStringList());
        // The preconnect and dns-prefetch links need no request, so an empty request list alone
        // would not prove that nothing went out.
        QCOMPARE(http_->connections, 0);
        // The image embedded as a data URL must still appear, with its width of 1; blocking may
        // stop only what comes from elsewhere.
        QCOMPARE(apptest::runScript(view_.get(), QStringLiteral("document.getElementById('own').naturalWidth")).toInt(),
                 1);
        QVERIFY(!scriptRan());

        // Allowed: images and style sheets come, nothing else does, and still no script runs.
        qd::Optionen().SetExterneInhalteLaden(true);
        showAndWait(framed(page));
        // One path for each permitted kind: an image, a linked sheet and a sheet imported by
        // another.
        const bool arrived = apptest::waitUntil([&] {
            return http_->requested.contains(QStringLiteral("/bild.png")) &&
                   http_->requested.contains(QStringLiteral("/stil.css")) &&
                   http_->requested.contains(QStringLiteral("/import.css"));
        });
        // The permitted files are there; the forbidden ones now get time to arrive as well before
        // their absence is checked.
        apptest::waitUntil([] { return false; }, 1500);
        // Reset before the checks, because a failed check leaves the test at once and would leave
        // the option on for the tests that follow.
        qd::Optionen().SetExterneInhalteLaden(false);
        QVERIFY2(arrived, qPrintable(http_->requested.join(QLatin1Char(' '))));
        for (const char* path : {"/rahmen.html", "/schrift.woff", "/film.mp4", "/spur.vtt", "/ton.mp3", "/objekt.swf",
                                 "/einbettung.swf", "/prefetch.html", "/favicon.ico"})
            QVERIFY2(!http_->requested.contains(QLatin1String(path)), path);
        QVERIFY(!scriptRan());
    }

    void printWithCancelledDialogSaysSo()
    {
        ScopedScriptedPrompt prompt;
        QuilldexApplication::setTitle(QStringLiteral("Quilldex Network - [Demo]"));
        showAndWait(framed("<h1>Schnelleinstieg</h1>"));
        // Stands in for the dialog; false means that the user cancelled.
        setPrintDialogRunner([](QPrinter&, QWidget*) { return false; });
        PrintBrowser(view_.get());
        // Checked right after the call with no waiting, so the message has to be given before
        // PrintBrowser() returns.
        QCOMPARE(prompt->calls.size(), size_t(1));
        QCOMPARE(prompt->calls[0].kind, ScriptedPrompt::Kind::Information);
        QCOMPARE(prompt->calls[0].caption, QStringLiteral("Quilldex Network - [Demo]"));
        QCOMPARE(prompt->calls[0].text, QStringLiteral("Abbruch durch User"));
        QuilldexApplication::setTitle(QuilldexApplication::defaultTitle());
    }

    // Goes through four outcomes with one prompt: printed, failed, still loading and nothing to
    // print. The recorded calls are cleared wherever the next step expects its own list.
    void printOutcomes()
    {
        ScopedScriptedPrompt prompt;
        showAndWait(framed("<h1>Druckseite</h1><p>Inhalt</p>"));

        // Accepted: the page goes to the printer, nothing is said.
        const QString pdf = QString::fromStdString(dir_->file("Druck.pdf"));
        // Sets the printer up as an accepted dialog would, here to write a PDF file in the test's
        // directory.
        setPrintDialogRunner([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        PrintBrowser(view_.get());
        QVERIFY(prompt->calls.empty());
        // The file is looked at immediately, so the call must not return before the job is
        // written.
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY(!view_->isPrinting());

        // A printer that cannot take the job.
        setPrintDialogRunner([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            // The directory does not exist, so the PDF file cannot be opened and the job fails.
            printer.setOutputFileName(QString::fromStdString(dir_->file("fehlt/gibt es nicht/Druck.pdf")));
            return true;
        });
        PrintBrowser(view_.get());
        QCOMPARE(prompt->texts(ScriptedPrompt::Kind::Information), QStringList{QStringLiteral("Fehler!!!")});

        // A page still loading cannot be printed.
        prompt->calls.clear();
        // Not awaited on purpose: printing has to meet a page whose load is still under way.
        show(framed("<p>lädt noch</p>"));
        PrintBrowser(view_.get());
        QCOMPARE(prompt->texts(ScriptedPrompt::Kind::Information), QStringList{QStringLiteral("Drucken nicht möglich")});
        // Lets the pending load finish, so it does not run into the next test.
        QVERIFY(apptest::waitForPage(view_.get()));

        // Nothing shown yet: nothing to print, nothing said.
        prompt->calls.clear();
        // A view of its own, since the shared one already has a page. A null view is accepted in
        // the same way and also stays silent.
        TBrowserView fresh;
        PrintBrowser(&fresh);
        PrintBrowser(nullptr);
        QVERIFY(prompt->calls.empty());
        // The runners above refer to locals of this function, so none may stay installed after it
        // returns.
        setPrintDialogRunner({});
    }
};

QUILLDEX_TEST_MAIN(ChatBrowserTest)
#include "ChatBrowserTest.moc"
