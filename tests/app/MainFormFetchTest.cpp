// SPDX-License-Identifier: GPL-3.0-or-later
// Fetching articles that are listed but not downloaded yet, from the real
// update service (quilldex-tool serve) on 127.0.0.1.
#include <QAction>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTreeWidget>
#include <functional>

#include "MainFormFixture.h"
#include "core/db/install/Paths.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/update/QDUpdate.h"

using namespace mainformtest;

namespace {

// The publisher's side: every article with its data.
std::string publisherManifest(const std::string& updateURL)
{
    std::string json = manifest("Netz", updateURL);
    const std::string missing = R"("loaded": false, "body_length": 120,)";
    json.replace(json.find(missing), missing.size(),
                 R"("loaded": true, "body": "<p>UDP kennt keine Verbindung.</p>",)");
    return json;
}

// Port 0 lets the system choose an unused port. The probe closes when it goes out of scope, which
// frees the number for the service to listen on.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// quilldex-tool serve on a manifest, for the lifetime of the object.
class Service {
public:
    // delayMs: the service waits so long before every answer.
    Service(const std::string& manifestFile, int port, int delayMs = 0)
    {
        process_.setProgram(QStringLiteral(QUILLDEX_TOOL_PATH));
        process_.setArguments({QStringLiteral("serve"), QString::fromStdString(manifestFile), QStringLiteral("--port"),
                               QString::number(port), QStringLiteral("--delay-ms"), QString::number(delayMs)});
        process_.start();
        ready_ = process_.waitForStarted(10000) && process_.waitForReadyRead(20000) &&
                 process_.readLine().trimmed().toInt() == port;
    }
    ~Service() { stop(); }
    bool ready() const { return ready_; }
    void stop()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
    }

private:
    QProcess process_;
    bool ready_ = false;
};

// Uses a reader of its own, so the answer comes from the database on disk and not from what the
// window holds in memory.
bool loadedInFile(const std::string& db, int32_t id)
{
    qd::TQDArticlePart reader(db);
    reader.Load(id);
    return reader.IsLoaded();
}

} // namespace

class MainFormFetchTest : public QObject {
    Q_OBJECT

    // Installs "Netz" from the service without its articles, as an internet
    // installation without loading the articles leaves it.
    static void installWithoutArticles(const std::string& url)
    {
        qd::TQDUpdate install("", qd::HttpSettings{});
        install.UpdateURL = url;
        qd::TDateTime date = 0;
        std::string digest;
        QVERIFY(install.CheckForUpdates(date, digest));
        QVERIFY(install.DownloadHeader(digest));
        QCOMPARE(install.DatabaseName(), std::string("Netz"));
        QCOMPARE(install.ApplyUpdate(false), 0);
        QVERIFY(!loadedInFile("Netz", 3));
    }

    // Members are destroyed in reverse order: the service ends before the fixture removes the
    // directory with its manifest file. form is borrowed from f, which owns the window.
    struct Setup {
        Fixture f;
        std::unique_ptr<Service> service;
        TMainForm* form = nullptr;
    };

    // Starts the service and the main window on "Netz"; false when that
    // failed, with the failure already recorded.
    static bool start(Setup& s, int delayMs = 0)
    {
        launch(s, delayMs);
        return !QTest::currentTestFailed();
    }

    static void launch(Setup& s, int delayMs)
    {
        const int port = freePort();
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/update.php";
        const std::string manifestFile = s.f.dir->file("publisher.json");
        qdtest::writeFile(manifestFile, publisherManifest(url));
        s.service = std::make_unique<Service>(manifestFile, port, delayMs);
        QVERIFY(s.service->ready());
        installWithoutArticles(url);
        s.f.writeSettings("[Datenbanken]\r\nStartDB=Netz\r\n");
        s.form = &s.f.start();
        QCOMPARE(s.form->CurrentDB(), std::string("Netz"));
    }

private slots:
    void fetchOnDemand()
    {
        Setup s;
        if (!start(s)) return;
        Fixture& f = s.f;
        TMainForm& form = *s.form;
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* lvAutoren = child<QTreeWidget>(&form, "lvAutoren");
        auto* pbarUpdateStatus = child<QProgressBar>(&form, "pbarUpdateStatus");
        QTreeView* tree = vstArticles;
        const QString question =
            utf8("Der gewüschte Artikel wurde noch nicht geladen. Soll er nun aktualisiert werden?");
        QCOMPARE(f.articleIndex(tree, 3).data(VirtualTreeModel::ImageIndexRole).toInt(), 15);

        // "Nein": nothing is shown, but the article is the current one.
        f.prompt->yesNoAllAnswers.push_back(IPrompt::Answer::No);
        f.click(tree, f.articleIndex(tree, 3));
        QCOMPARE(f.prompt->calls.size(), size_t(1));
        QCOMPARE(f.prompt->calls[0].kind, ScriptedPrompt::Kind::YesNoAll);
        QCOMPARE(f.prompt->calls[0].text, question);
        QCOMPARE(form.CurrentArticleID(), 3);
        QCOMPARE(form.History().Count(), 0);
        QVERIFY(!loadedInFile("Netz", 3));

        // "Ja": this one article is fetched and shown.
        f.prompt->yesNoAllAnswers.push_back(IPrompt::Answer::Yes);
        f.showByClick(tree, 9);
        QVERIFY(f.pageText().contains(utf8("TCP ist zuverlässig.")));
        QVERIFY(loadedInFile("Netz", 9));
        QVERIFY(!loadedInFile("Netz", 3));
        QCOMPARE(f.articleIndex(tree, 9).data(VirtualTreeModel::ImageIndexRole).toInt(), 3);
        QCOMPARE(f.articleIndex(tree, 3).data(VirtualTreeModel::ImageIndexRole).toInt(), 15);
        QVERIFY(!form.Busy());

        // Shown from elsewhere than the tree, the plain question follows.
        f.prompt->yesNoAnswers.push_back(true);
        f.dispatch([&] { form.ShowArticle("Netz", 7, qd::TSearchOptions(), false, true); });
        QTRY_VERIFY_WITH_TIMEOUT(!form.Busy(), 10000); // the fetch is a job
        QVERIFY(f.waitForPage());
        QCOMPARE(f.prompt->calls.back().kind, ScriptedPrompt::Kind::YesNo);
        QVERIFY(f.pageText().contains(utf8("Ein Router verbindet Netze.")));
        QCOMPARE(lvAutoren->topLevelItemCount(), 1);
        QVERIFY(loadedInFile("Netz", 7));

        // "Alle Ja": every missing article comes along.
        f.prompt->yesNoAllAnswers.push_back(IPrompt::Answer::YesToAll);
        f.showByClick(tree, 15);
        QVERIFY(f.pageText().contains(utf8("Ein Byte hat acht Bits.")));
        for (int id : {3, 7, 9, 12, 15}) QVERIFY2(loadedInFile("Netz", id), qPrintable(QString::number(id)));
        form.ArticleTree().ForEach([](qd::TVirtualNode* node) {
            if (node->Data()->Kind == qd::nkArticle) QVERIFY(node->Data()->Loaded);
        });
        QCOMPARE(pbarUpdateStatus->maximum(), int(form.ArticleTree().TotalCount() / 8));
        QCOMPARE(pbarUpdateStatus->value(), 0);
        QVERIFY(!form.Busy());

        // UDP is now shown without a question.
        const size_t asked = f.prompt->calls.size();
        f.showByClick(tree, 3);
        QVERIFY(f.pageText().contains(utf8("UDP kennt keine Verbindung.")));
        QCOMPARE(f.prompt->calls.size(), asked);
        QCOMPARE(f.prompt->unanswered, 0);
    }

    // While "Alle Ja" fetches, the commands that open, replace or update a
    // database refuse with a word in the status bar; "Abbrechen" stops the
    // fetch and leaves a whole database file.
    void databaseCommandsRefuseWhileFetchingAndAbbrechenStops()
    {
        Setup s;
        if (!start(s, 400)) return;
        Fixture& f = s.f;
        TMainForm& form = *s.form;
        auto* tree = child<QTreeView>(&form, "vstArticles");
        auto* cancel = child<QPushButton>(&form, "btnCancelFetch");
        QVERIFY(!cancel->isVisible());
        f.prompt->yesNoAllAnswers.push_back(IPrompt::Answer::YesToAll);
        f.click(tree, f.articleIndex(tree, 3));
        QVERIFY(form.Busy());
        QVERIFY(cancel->isVisible());
        apptest::saveShot(form, "MainForm-fetching");

        // Any dialog a command wrongly opened is closed again and counted.
        int opened = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++opened;
                modal->close();
            }
        });
        closer.start(50);
        const size_t asked = f.prompt->calls.size();
        for (const char* command : {"acWebUpdate", "acDBUpdate", "NeueDatenbankinstallieren1", "acRemoveDatabase"}) {
            form.statusBar()->clearMessage();
            child<QAction>(&form, command)->trigger();
            QVERIFY2(form.statusBar()->currentMessage().startsWith("Bitte warten"), command);
        }
        QCOMPARE(opened, 0);
        QCOMPARE(f.prompt->calls.size(), asked);
        QCOMPARE(form.CurrentDB(), std::string("Netz"));

        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Busy(), 5000);
        QVERIFY(!cancel->isVisible());
        int loaded = 0;
        for (int id : {3, 7, 9, 12, 15}) loaded += loadedInFile("Netz", id) ? 1 : 0;
        QVERIFY(loaded < 5);
        qd::TQDHeaderPart header(qd::ArticlesFile("Netz"), false);
        QVERIFY(header.CheckDatabase("Netz"));

        // A missing article shown from elsewhere (a link, the history, a
        // favourite) is fetched by the same job: the window answers and
        // refuses the commands meanwhile, then shows it.
        int missing = 0;
        for (int id : {3, 7, 9, 12, 15})
            if (!loadedInFile("Netz", id)) missing = id;
        QVERIFY(missing != 0);
        f.prompt->yesNoAnswers.push_back(true);
        f.dispatch([&] { form.ShowArticle("Netz", missing, qd::TSearchOptions(), false, true); });
        QVERIFY(form.Busy());
        form.statusBar()->clearMessage();
        child<QAction>(&form, "acDBUpdate")->trigger();
        QVERIFY(form.statusBar()->currentMessage().startsWith("Bitte warten"));
        QCOMPARE(opened, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Busy(), 5000);
        QVERIFY(f.waitForPage());
        QVERIFY(loadedInFile("Netz", missing));
        bool inHistory = false;
        for (int i = 0; i < form.History().Count(); ++i) inHistory |= form.History().Items(i).ArticleID == missing;
        QVERIFY(inHistory);
    }

    void fetchFailure()
    {
        Setup s;
        if (!start(s)) return;
        Fixture& f = s.f;
        TMainForm& form = *s.form;
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        s.service->stop();

        // The tree's fetch fails silently; the second question's fetch fails
        // with the error box. Page, lists and history stay.
        const QString before = f.pageText();
        f.prompt->calls.clear();
        f.prompt->yesNoAllAnswers.push_back(IPrompt::Answer::Yes);
        f.prompt->yesNoAnswers.push_back(true);
        f.click(vstArticles, f.articleIndex(vstArticles, 3));
        QTRY_VERIFY(!form.Busy());
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error),
                 QStringList({utf8("Der Artikel (ID 3) konnte nicht geladen werden.")}));
        QCOMPARE(f.prompt->calls.size(), size_t(3));
        QCOMPARE(f.prompt->calls[2].caption, utf8("Quilldex Network - [Netz]"));
        QVERIFY(!form.Busy());
        QCOMPARE(f.articleIndex(vstArticles, 3).data(VirtualTreeModel::ImageIndexRole).toInt(), 15);
        QCOMPARE(form.History().Count(), 0);
        QCOMPARE(f.pageText(), before);
        QVERIFY(!loadedInFile("Netz", 3));
    }

    // Data the database holds but that cannot be read are damage: the reader
    // is told so, nothing is offered for download, the publisher's server
    // hears nothing and the file stays as it is.
    void damagedArticleDataIsNamedAndNothingIsFetched()
    {
        struct Case {
            const char* what;
            std::function<void(std::string&, int64_t block)> damage;
        };
        const Case cases[] = {
            {"cut inside the block", [](std::string& b, int64_t block) { b.resize(static_cast<size_t>(block + 14)); }},
            {"garbled counts",
             [](std::string& b, int64_t block) { b.replace(static_cast<size_t>(block), 12, 12, '\x7f'); }},
        };
        for (const Case& c : cases) {
            QTcpServer publisher;
            QVERIFY(publisher.listen(QHostAddress::LocalHost));
            Fixture f;
            f.install("Kaputt",
                      manifest("Kaputt", "http://127.0.0.1:" + std::to_string(publisher.serverPort()) + "/update.php"));
            const std::string file = qd::ArticlesFile("Kaputt");
            int64_t block = 0;
            {
                qd::TQDArticlePart reader("Kaputt");
                reader.Load(15); // Bytes: the last block of the file
                block = static_cast<int64_t>(reader.Head.DataStart) + reader.Header.DataOffset;
            }
            std::string bytes = qdtest::readFile(file);
            c.damage(bytes, block);
            qdtest::writeFile(file, bytes);
            f.writeSettings("[Datenbanken]\r\nStartDB=Kaputt\r\n");
            TMainForm& form = f.start();
            auto* tree = child<QTreeView>(&form, "vstArticles");

            f.prompt->calls.clear();
            f.click(tree, f.articleIndex(tree, 15));
            QTRY_COMPARE(f.prompt->calls.size(), size_t(1));
            QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error),
                     QStringList({utf8("Die Datenbank 'Kaputt' ist beschädigt (die Daten des Artikels 'Bytes' (ID 15) "
                                       "sind nicht lesbar). Bitte installieren Sie sie neu.")}));
            QVERIFY(!form.Busy());
            QTest::qWait(50);
            QVERIFY2(!publisher.hasPendingConnections(), c.what);
            QVERIFY2(qdtest::readFile(file) == bytes, c.what);
            QVERIFY(f.articleIndex(tree, 15).data(VirtualTreeModel::ImageIndexRole).toInt() != 15);
        }
    }
};

QUILLDEX_TEST_MAIN(MainFormFetchTest)
#include "MainFormFetchTest.moc"
