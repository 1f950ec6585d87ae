// SPDX-License-Identifier: GPL-3.0-or-later
// The update dialog against the publisher's update service on 127.0.0.1:
// the list, the run, its log, faults that leave everything as it was, the
// automatic mode, and the main window's command and start-up check.
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>

#include "UpdateDialogFixture.h"
#include "core/db/read/HeaderPart.h"
#include "core/text/Cp1252.h"
#include "dialogs/UpdateForm.h"
#include "mainwindow/MainForm.h"
#include "models/VirtualTreeModel.h"
#include "widgets/LogListBox.h"
#include "work/AutomaticUpdateCheck.h"

using namespace dialogtest;

namespace {

// The articles the window's article tree shows.
int articlesInTree(TMainForm& form)
{
    int articles = 0;
    form.ArticleTree().ForEach([&](qd::TVirtualNode* node) {
        // Nodes without data and nodes of other kinds, such as categories, are passed over.
        if (node->Data() && node->Data()->Kind == qd::nkArticle) ++articles;
    });
    return articles;
}

// Copies the rows in display order, so a test can compare a whole log with one list.
QStringList rowsOf(const TLogListBox* log)
{
    QStringList rows;
    for (int i = 0; i < log->Count(); ++i) rows << log->Row(i);
    return rows;
}

// Matches the full text only and returns nullptr if there is no such row. Later tests use the
// result unchecked because they installed the database themselves.
QListWidgetItem* rowNamed(QListWidget* list, const QString& name)
{
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Reads the stand from the articles file on disk, not from the dialog, so it shows what a run
// really left there. A file that CheckDatabase rejects gives -1, which equals none of the dates
// compared.
qd::TDateTime installedStand(const std::string& name)
{
    const qd::TQDHeaderPart header(qd::ArticlesFile(name), false);
    return header.CheckDatabase(name) ? header.Statistik.Stand : -1;
}

// Edition 1 of "Netz" is installed; edition 2 (1 April 2004, 12:30) adds article 4.
std::string netzV1(const std::string& url) { return databaseManifest("Netz", url, "2004-03-01T00:00:00", 3); }
// The last two arguments are the article count and the first new id. Articles 1 to 3 keep the date
// 2004-02-01, and only article 4 gets 2004-03-20, which lies after the stand 2004-03-01 of edition
// 1. A run from edition 1 therefore reports exactly one new article.
std::string netzV2(const std::string& url) { return databaseManifest("Netz", url, "2004-04-01T12:30:00", 4, 4); }

// The program directory without the settings, which every run writes.
std::map<std::string, std::string> databases(const Fixture& f)
{
    // The map holds each path with its digest, so comparing two of them reveals added, removed and
    // changed files alike.
    auto files = tree(f.dir.path());
    files.erase("Optionen.ini");
    return files;
}

// Whether text matches pattern, where '*' stands for any run of characters.
bool matches(const QString& text, const QString& pattern)
{
    // The text is split at '*' before escaping, otherwise the stars would be escaped too.
    // "*Weiterleitungen*" gives "", "Weiterleitungen" and "", joined to ".*Weiterleitungen.*",
    // while the brackets in "[Netz]" stay literal. Anchoring makes the pattern cover the whole
    // row.
    QStringList parts = pattern.split('*');
    for (QString& part : parts) part = QRegularExpression::escape(part);
    return QRegularExpression(QRegularExpression::anchoredPattern(parts.join(".*"))).match(text).hasMatch();
}

void openContextMenu(TLogListBox* log)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), log->viewport()->mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers before it returns, so the caller can check the state of the menu's
    // actions straight away.
    QApplication::sendEvent(log->viewport(), &event);
}

} // namespace

// Most tests share one course: start a service, install an older edition with that service's
// address, write the settings, queue the prompt's answers, then run the dialog. Execute blocks, so
// a ModalWatch made beforehand plays the user from inside the dialog's event loop. A failed check
// in its lambda leaves only the lambda, after which the watch closes the dialog and Execute
// returns. ran() is checked afterwards, because a lambda that never ran would have checked
// nothing.
class UpdateFormTest : public QObject {
    Q_OBJECT

private slots:
    void interactiveRunUpdatesAndLogsEveryNotice()
    {
        Fixture f;
        // The service has to run before "Netz" is installed, since its address, which goes into
        // the installed database, is known only after the start.
        qdtool::UpdateServer& server = f.serve(netzV2);
        f.install("Netz", netzV1(server.UpdateURL()));
        f.install("Lokal", databaseManifest("Lokal", "", "2004-03-01T00:00:00"));
        // With this setting the run also fetches the articles themselves, which yields the
        // "Artikel geladen" row expected below.
        f.writeSettings("[Update]\r\nLoadArticlesDirectly=1\r\n");
        // Queued in advance because the question comes up in the middle of the run.
        f.prompt->yesNoAnswers.push_back(true);

        TUpdateForm dialog(&f.owner);
        bool result = false;
        const auto watch = ModalWatch::of<TUpdateForm>([&](TUpdateForm& d) {
            auto* list = child<QListWidget>(d, "clbDBs");
            auto* start = child<QPushButton>(d, "btnSearchForUpdates");
            auto* pcLog = child<QTabWidget>(d, "pcLog");
            auto* lbLog = child<TLogListBox>(d, "lbLog");
            auto* lbLogError = child<TLogListBox>(d, "lbLogError");
            QListWidgetItem* netz = rowNamed(list, "Netz");
            QListWidgetItem* lokal = rowNamed(list, "Lokal");
            QVERIFY(netz && lokal);
            QCOMPARE(netz->checkState(), Qt::Checked);
            QCOMPARE(lokal->checkState(), Qt::Unchecked);
            // "Lokal" was installed with an empty update address, which is why it starts unticked.
            QVERIFY(d.RowHasNoAddress(list->row(lokal)));
            QVERIFY(!d.RowHasNoAddress(list->row(netz)));
            QVERIFY(start->isEnabled());
            QVERIFY(!pcLog->isTabVisible(1));
            // A click on a row names the database and its date in the status bar.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(netz).center());
            QCOMPARE(child<QLabel>(d, "sbarStatusPanel1")->text(), QString("Netz"));
            QCOMPARE(child<QLabel>(d, "sbarStatusPanel2")->text(), QString("Stand der Datenbank: 01.03.2004"));
            // A click in the middle of the row selects it and must not toggle its tick.
            QCOMPARE(netz->checkState(), Qt::Checked);

            QTest::mouseClick(start, Qt::LeftButton);

            // QTRY_VERIFY keeps processing events while it waits, so the run and its question can
            // proceed inside this line.
            QTRY_VERIFY(!d.Running());
            // Comparing the complete list also proves that only one question was asked. The date
            // is the stand of edition 2 in the German format set by the fixture.
            QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::YesNo),
                     QStringList{utf8("Für die Datenbank 'Netz' sind neue Updates vom 01.04.2004 12:30:00 verfügbar. "
                                      "Möchten Sie Ihre Datenbank nun aktualisieren?")});
            const QStringList rows = rowsOf(lbLog);
            // Times of day vary and are covered by '*'. Size and digest of the header are taken
            // from the server, so the rows must report what was actually served.
            const QStringList expected = {
                "Verwende Proxy: Nein",
                "-----",
                "[Netz] Beginn der Aktualisierung: *",
                "-----",
                QString("[Netz] Neuen Header geladen (%1 Bytes)").arg(server.CompressedHeader().size()),
                QString("[Netz] Hash-Wert korrekt: %1").arg(QString::fromStdString(server.HeaderDigest())),
                "[Netz] Artikel geladen: Artikel 4",
                "-----",
                utf8("[Netz] 1 neue Artikel hinzugefügt oder aktualisiert."),
                "[Netz] Ende der Aktualisierung: *",
                "-----",
            };
            // Has to hold before the loop, which uses one index for both lists.
            QCOMPARE(rows.size(), expected.size());
            for (int i = 0; i < rows.size(); ++i) {
                QVERIFY2(matches(rows[i], expected[i]), qPrintable(rows[i]));
                QCOMPARE(lbLog->RowColour(i), qd::lcNormal);
            }
            QCOMPARE(lbLogError->Count(), 0);
            QVERIFY(!pcLog->isTabVisible(1));
            // The log follows the run: its newest row ends up selected.
            QCOMPARE(lbLog->SelectedRow(), rows.size() - 1);
            QVERIFY(start->isEnabled());
            QVERIFY(child<QPushButton>(d, "btnClose")->isEnabled());

            // The extent is the widest row, the same for both logs.
            int widest = 0;
            for (const QString& row : rows) widest = std::max(widest, lbLog->RowExtent(row));
            QCOMPARE(d.LogExtent, widest);
            QCOMPARE(lbLog->HorizontalExtent(), widest);
            // The error log is empty here and still gets the width measured from the other log.
            QCOMPARE(lbLogError->HorizontalExtent(), widest);

            // The context menu copies the whole log, or the selected row.
            auto* copyAll = child<QAction>(d, "miCopyToClipBoard");
            auto* copyOne = child<QAction>(d, "miCopyEntryToClipboard");
            // An empty log offers nothing to copy. The menu is hidden again after each opening so
            // that it does not stay up over the following steps.
            openContextMenu(lbLogError);
            QVERIFY(!copyAll->isEnabled() && !copyOne->isEnabled());
            child<QMenu>(d, "pmmLog")->hide();
            openContextMenu(lbLog);
            QVERIFY(copyAll->isEnabled() && copyOne->isEnabled());
            child<QMenu>(d, "pmmLog")->hide();
            copyAll->trigger();
            // Copying everything ends each row with CR LF, the last one included, whereas a single
            // copied row carries no line end.
            QCOMPARE(QGuiApplication::clipboard()->text(), rows.join("\r\n") + "\r\n");
            // After the run the last row is selected. Moving to row 4, the "Neuen Header geladen"
            // row, shows that the action follows the selection.
            lbLog->SelectRow(4);
            copyOne->trigger();
            QCOMPARE(QGuiApplication::clipboard()->text(), rows[4]);

            auto* clear = child<QPushButton>(d, "btnClearLog");
            QVERIFY(clear->isEnabled());
            QTest::mouseClick(clear, Qt::LeftButton);
            // Counts are not negative, so a sum of 0 means that both logs were emptied. The shared
            // width must fall back to 0 with them.
            QCOMPARE(lbLog->Count() + lbLogError->Count(), 0);
            QCOMPARE(d.LogExtent, 0);
            QCOMPARE(lbLog->HorizontalExtent(), 0);
            QVERIFY(!clear->isEnabled());
        });
        result = dialog.Execute();
        QVERIFY(watch->ran());
        // Execute answers true because a database was updated, although the watch closes the
        // dialog with Rejected.
        QVERIFY(result);
        QCOMPARE(installedStand("Netz"), *qd::parseIsoDateTime("2004-04-01T12:30:00"));
        // "LastUpdate" is the time of the run and was saved with the settings.
        const qd::TDateTime now = qd::nowDateTime();
        // Times are counted in days, so 1.0 / 24 is one hour: the saved time must lie within the
        // last hour and not in the future.
        QVERIFY(qd::Optionen().LastUpdate() > now - 1.0 / 24 && qd::Optionen().LastUpdate() <= now);
        QVERIFY(qdtest::readFile(f.dir.path() + "Optionen.ini").find("LastUpdate=") != std::string::npos);
    }

    void databaseWithoutAddressAsksForOne()
    {
        Fixture f;
        // Only the served edition carries an address. Its two articles are dated 2004-02-01,
        // before the installed stand of 2004-03-01, so the later update finds 0 new articles and
        // still moves the stand to 2004-04-01.
        qdtool::UpdateServer& server =
            f.serve([](const std::string& url) { return databaseManifest("Lokal", url, "2004-04-01T00:00:00", 2); });
        f.install("Lokal", databaseManifest("Lokal", "", "2004-03-01T00:00:00", 2));
        // The answers are used in order: the first run gets the cancelled box, the second the
        // address. The yes below is left for the second run, since the first one ends before any
        // question about an update.
        f.prompt->inputAnswers.push_back(std::nullopt); // first run: Cancel
        f.prompt->inputAnswers.push_back(QString::fromStdString(server.UpdateURL()));
        f.prompt->yesNoAnswers.push_back(true);

        TUpdateForm dialog(&f.owner);
        const auto watch = ModalWatch::of<TUpdateForm>([&](TUpdateForm& d) {
            auto* list = child<QListWidget>(d, "clbDBs");
            auto* start = child<QPushButton>(d, "btnSearchForUpdates");
            auto* lbLog = child<TLogListBox>(d, "lbLog");
            auto* lbLogError = child<TLogListBox>(d, "lbLogError");
            QCOMPARE(list->count(), 1);
            QVERIFY(d.RowHasNoAddress(0));
            QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
            QVERIFY(!start->isEnabled());
            // A missing address does not bar the row from being ticked by hand, and one ticked row
            // is enough to enable the start button.
            list->item(0)->setCheckState(Qt::Checked);
            QCOMPARE(d.CheckedCount, 1);
            QVERIFY(start->isEnabled());

            QTest::mouseClick(start, Qt::LeftButton);

            QTRY_VERIFY(!d.Running());
            const QString missing = "[Lokal] Die Internet-Adresse konnte nicht gefunden werden";
            // The warning goes to both logs. In the general log it stands at index 1, behind the
            // proxy row, and in the error log at index 0.
            QCOMPARE(rowsOf(lbLog), (QStringList{"Verwende Proxy: Nein", missing}));
            QCOMPARE(rowsOf(lbLogError), QStringList{missing});
            QCOMPARE(lbLog->RowColour(1), qd::lcWarning);
            QCOMPARE(lbLogError->RowColour(0), qd::lcWarning);
            QVERIFY(child<QTabWidget>(d, "pcLog")->isTabVisible(1));
            // As the latest call is the address box, no further prompt followed the cancel.
            QCOMPARE(f.prompt->calls.back().kind, ScriptedPrompt::Kind::InputBox);
            QCOMPARE(f.prompt->calls.back().caption, QString("Update-URL angeben"));
            QCOMPARE(f.prompt->calls.back().text, utf8("Bitte geben Sie die Update-URL für die Datenbank 'Lokal' an."));
            // Without an address the run never reached the server.
            QCOMPARE(server.RequestCount(), size_t(0));

            // With a typed address the database is updated from there.
            QTest::mouseClick(start, Qt::LeftButton);
            QTRY_VERIFY(!d.Running());
            // The earlier warning is still in the log, so the row is searched for instead of
            // comparing the whole list.
            QVERIFY(rowsOf(lbLog).contains(utf8("[Lokal] 0 neue Artikel hinzugefügt oder aktualisiert.")));
        });
        dialog.Execute();
        QVERIFY(watch->ran());
        QCOMPARE(installedStand("Lokal"), *qd::parseIsoDateTime("2004-04-01"));
    }

    // Every fault of the server ends in the log's rows, leaves the installed
    // database and the whole program directory as they were, and the dialog
    // ready for the next run.
    void faultsLeaveEverythingAsItWas()
    {
        // One fault and its outcome. An empty expectedErrors means a run that ends without an
        // error, and it also decides below whether the error tab shows and whether the "bleibt
        // unverändert" row is due.
        struct Case {
            const char* name;
            std::function<void(const ServedRequest&, ServerReply&)> hook;
            bool answer;                                                     // the confirmation
            QStringList expectedErrors;                                      // rows of the error log (after "[Netz] ")
            // Being last and having a default, this member can be left out by the cases that bend
            // a reply. The two cases without a hook but with an expected error publish a different
            // edition instead: one for the database "Andere", the other with format_version 102
            // put in place of the opening brace that substr(1) cuts off.
            std::function<std::string(const std::string&)> edition = netzV2; // what the server publishes
        };
        // These texts recur in the transfer faults, which log three rows: this heading, the
        // detail, and the closing notice.
        const QString transfer = utf8("Es ist ein Übertragungsfehler (HTTP-Fehler) aufgetreten:");
        const QString notDone = "Aktualisierung konnte nicht erfolgreich abgeschlossen werden";
        const Case cases[] = {
            {"status 404 on the check",
             [](const ServedRequest& r, ServerReply& reply) {
                 // The check is the first request of a run, so the run fails before any question
                 // is asked. The row "404" has no '*' and must match exactly.
                 if (r.Kind == RequestKind::Check) reply.Status = 404;
             },
             true,
             {transfer, "404", notDone}},
            {"garbage check answer",
             [](const ServedRequest& r, ServerReply& reply) {
                 // The transfer itself succeeds here, so the content is blamed in a single row and
                 // the HTTP heading is absent.
                 if (r.Kind == RequestKind::Check) reply.Body = "<html>Wartung</html>";
             },
             true,
             {utf8("Es wurden inkonsistente Daten zurückgeliefert. Informieren Sie dazu bitte den Herausgeber der "
                   "Datenbank.")}},
            {"redirect loop",
             [](const ServedRequest& r, ServerReply& reply) {
                 // The header request is redirected to its own target. The server would go on like
                 // this without end, so the client has to stop by itself.
                 if (r.Kind == RequestKind::Header) reply.Location = r.Target;
             },
             true,
             {transfer, "*Weiterleitungen*", notDone}},
            {"header dropped halfway",
             [](const ServedRequest& r, ServerReply& reply) {
                 if (r.Kind != RequestKind::Header) return;
                 reply.Kind = ServerReply::Fault::Drop;
                 // Half of the actual size cuts the header short however large it is.
                 reply.DropAfter = reply.Body.size() / 2;
             },
             true,
             {transfer, "*", notDone}},
            {"header not compressed",
             [](const ServedRequest& r, ServerReply& reply) {
                 // This body arrives complete, so the fault shows up only when it is decompressed,
                 // not as a transfer error.
                 if (r.Kind == RequestKind::Header) reply.Body = "<html>Wartung</html>";
             },
             true,
             {"Header-Datei konnte nicht dekomprimiert werden:", "*"}},
            {"wrong digest",
             [](const ServedRequest& r, ServerReply& reply) {
                 // Overwrites the first character of the answer's second line. '#' is no
                 // hexadecimal digit, so the digest read from there cannot match that of the
                 // header, which itself is served intact.
                 if (r.Kind == RequestKind::Check) reply.Body.replace(reply.Body.find('\n') + 1, 1, "#");
             },
             true,
             {utf8("Fehlerhafte Aktualisierung. Der Hash-Wert der neuen Header-Datei ist ungültig: *")}},
            {"article dropped halfway",
             [](const ServedRequest& r, ServerReply& reply) {
                 // By this point the check, the confirmation and the header have gone through, so
                 // the run has the most to discard when it fails.
                 if (r.Kind != RequestKind::Article) return;
                 reply.Kind = ServerReply::Fault::Drop;
                 reply.DropAfter = 3;
             },
             true,
             {transfer, "*", notDone}},
            {"answered No", nullptr, false, {}},
            {"header of another database",
             nullptr,
             true,
             {utf8("Die Header-Datei ist für eine andere Datenbank (Andere) bestimmt.")},
             [](const std::string& url) { return databaseManifest("Andere", url, "2004-04-01T12:30:00", 4, 4); }},
            {"header of another version",
             nullptr,
             true,
             {"Die Datenbank 'Netz' (Version: 102) ist inkompatibel zum Anzeige-Programm (Version: 101)."},
             [](const std::string& url) { return R"({"format_version": 102, )" + netzV2(url).substr(1); }},
        };
        for (const Case& c : cases) {
            // A fresh fixture for each case gives it its own directory, server and prompt, so
            // nothing carries over from the fault before.
            Fixture f;
            qdtool::UpdateServer& server = f.serve(c.edition);
            f.install("Netz", netzV1(server.UpdateURL()));
            // The notes file joins the snapshot, so a failed run must leave it alone as well.
            qdtest::writeFile(qd::NoticesFile("Netz"), "Anmerkungen");
            f.writeSettings("[Update]\r\nLoadArticlesDirectly=1\r\n");
            server.SetHook(c.hook);
            f.prompt->yesNoAnswers.push_back(c.answer);
            // Taken once all files are written and before the dialog exists, so any later
            // difference comes from the run.
            const auto before = databases(f);

            TUpdateForm dialog(&f.owner);
            const auto watch = ModalWatch::of<TUpdateForm>([&](TUpdateForm& d) {
                // No row has to be ticked first: "Netz" has an address and is ticked from the
                // start.
                QTest::mouseClick(child<QPushButton>(d, "btnSearchForUpdates"), Qt::LeftButton);
                QTRY_VERIFY(!d.Running());
                auto* lbLogError = child<TLogListBox>(d, "lbLogError");
                const QStringList errors = rowsOf(lbLogError);
                // Guards the indexing below, since c.expectedErrors is read with the same index.
                QCOMPARE(errors.size(), c.expectedErrors.size());
                for (int i = 0; i < errors.size(); ++i) {
                    QVERIFY2(matches(errors[i], "[Netz] " + c.expectedErrors[i]),
                             qPrintable(QString(c.name) + ": " + errors[i]));
                    QCOMPARE(lbLogError->RowColour(i), qd::lcError);
                }
                QCOMPARE(child<QTabWidget>(d, "pcLog")->isTabVisible(1), !errors.isEmpty());
                const QStringList rows = rowsOf(child<TLogListBox>(d, "lbLog"));
                // Answering No is no fault: the log keeps its proxy row only, and the error log
                // stays empty.
                if (!c.answer) QCOMPARE(rows, QStringList{"Verwende Proxy: Nein"});
                // A failure ends with one row that the installed file is as it was.
                const QString unchanged = utf8("[Netz] Die installierte Datenbank bleibt unverändert.");
                QCOMPARE(rows.count(unchanged), c.expectedErrors.isEmpty() ? 0 : 1);
                // Besides occurring exactly once, the notice has to be the last row.
                if (!c.expectedErrors.isEmpty()) QCOMPARE(rows.back(), unchanged);
                if (std::string_view(c.name) == "article dropped halfway") apptest::saveShot(d, "UpdateForm-failed");
                QVERIFY(child<QPushButton>(d, "btnSearchForUpdates")->isEnabled());
                QVERIFY(child<QPushButton>(d, "btnClose")->isEnabled());
            });
            // Execute answers false, since no case gets as far as an updated database.
            QVERIFY2(!dialog.Execute(), c.name);
            QVERIFY2(watch->ran(), c.name);
            // Checks that fail inside the watch's lambda leave only that lambda. This line ends
            // the test then, so that the remaining cases do not run on after a failure.
            if (QTest::currentTestFailed()) return;
            QVERIFY2(databases(f) == before, c.name);
        }
    }

    // A run that hangs in the articles: nothing the user ticks or clicks
    // starts a second one; "Abbrechen" ends it, and so does closing the
    // dialog, each leaving the program directory byte for byte as before.
    void runCannotStartTwiceAndCancelKeepsTheFiles()
    {
        Fixture f;
        qdtool::UpdateServer& server = f.serve(netzV2);
        f.install("Netz", netzV1(server.UpdateURL()));
        f.install("Lokal", databaseManifest("Lokal", "", "2004-03-01T00:00:00"));
        f.writeSettings("[Update]\r\nLoadArticlesDirectly=1\r\n");
        server.SetHook([](const ServedRequest& r, ServerReply& reply) {
            if (r.Kind != RequestKind::Article) return;
            reply.Kind = ServerReply::Fault::Silence;
            // Far longer than the 5 seconds allowed for cancelling below, so a run that merely
            // waited for the server would miss that limit.
            reply.SilenceFor = std::chrono::seconds(30);
        });
        // One yes for each of the two runs.
        f.prompt->yesNoAnswers = {true, true};
        const auto before = databases(f);
        // An article request in the server's list shows that the run is past the check, the
        // question and the header, and now hangs in the silent reply.
        const auto articleRequested = [&server] {
            for (const ServedRequest& r : server.Requests())
                if (r.Kind == RequestKind::Article) return true;
            return false;
        };

        TUpdateForm dialog(&f.owner);
        const auto watch = ModalWatch::of<TUpdateForm>([&](TUpdateForm& d) {
            auto* list = child<QListWidget>(d, "clbDBs");
            auto* start = child<QPushButton>(d, "btnSearchForUpdates");
            auto* cancel = child<QPushButton>(d, "btnCancel");
            QVERIFY(!cancel->isEnabled());
            QTest::mouseClick(start, Qt::LeftButton);
            QVERIFY(apptest::waitUntil(articleRequested, 10000));
            QVERIFY(d.Running());
            QVERIFY(cancel->isEnabled());
            QVERIFY(!list->isEnabled());
            QVERIFY(!child<QCheckBox>(d, "cbLoadArticlesDirectly")->isEnabled());
            QVERIFY(!child<QPushButton>(d, "btnClose")->isEnabled());
            // Ticking rows normally enables the start button. The states are set by code, because
            // the list itself is disabled, and both directions must leave the button off during
            // the run.
            for (Qt::CheckState state : {Qt::Unchecked, Qt::Checked}) {
                rowNamed(list, "Lokal")->setCheckState(state);
                rowNamed(list, "Netz")->setCheckState(state);
                QVERIFY(!start->isEnabled());
            }
            // A click on the disabled button must have no effect.
            QTest::mouseClick(start, Qt::LeftButton);
            apptest::saveShot(d, "UpdateForm-running");
            const size_t checks = server.RequestCount();

            QTest::mouseClick(cancel, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!d.Running(), 5000);
            apptest::saveShot(d, "UpdateForm-cancelled");
            QVERIFY(rowsOf(child<TLogListBox>(d, "lbLog"))
                        .contains(utf8("[Netz] Aktualisierung abgebrochen. Die installierte Datenbank bleibt "
                                       "unverändert.")));
            QVERIFY(start->isEnabled());
            QVERIFY(list->isEnabled());
            QVERIFY(!cancel->isEnabled());
            QVERIFY(server.RequestCount() >= checks);
            // Compared before the second run starts, so a change can be traced to the cancel
            // button rather than to closing the dialog.
            QVERIFY(databases(f) == before);

            // Closing the dialog during the next run cancels it, and the
            // dialog goes once the run has ended.
            server.ClearRequests();
            QTest::mouseClick(start, Qt::LeftButton);
            // The request list was emptied just before. Otherwise the article request of the first
            // run would satisfy this wait at once.
            QVERIFY(apptest::waitUntil(articleRequested, 10000));
            d.reject();
            // reject() during a run only asks for the cancel. The dialog is still visible right
            // after it and disappears when the run has ended.
            QVERIFY(d.isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 5000);
        });
        QVERIFY(!dialog.Execute());
        QVERIFY(watch->ran());
        QVERIFY(databases(f) == before);
    }

    void automaticModeShowsOnlyDatabasesWithUpdates()
    {
        Fixture f;
        qdtool::UpdateServer& netz = f.serve(netzV2);
        // Served and installed edition of "Aktuell" have the same stand, 2004-03-01, so its server
        // never has anything new.
        qdtool::UpdateServer& aktuell =
            f.serve([](const std::string& url) { return databaseManifest("Aktuell", url, "2004-03-01T00:00:00"); });
        f.install("Aktuell", databaseManifest("Aktuell", aktuell.UpdateURL(), "2004-03-01T00:00:00"));
        {
            // Nothing new anywhere: the dialog does not show, the settings are saved.
            TUpdateForm dialog(&f.owner);
            // The action is empty: this watch serves only to record whether a modal dialog of this
            // type came up at all.
            const auto watch = ModalWatch::of<TUpdateForm>([](TUpdateForm&) {});
            QVERIFY(!dialog.ExecuteAutomatic({}));
            QVERIFY(!watch->ran());
            QVERIFY(QFile::exists(QString::fromStdString(f.dir.path() + "Optionen.ini")));
        }
        // Installed only now, so that the first part had no database with an update. "Netz" is at
        // edition 1 while its server publishes edition 2.
        f.install("Netz", netzV1(netz.UpdateURL()));
        f.install("Lokal", databaseManifest("Lokal", "", "2004-03-01T00:00:00"));
        TUpdateForm dialog(&f.owner);
        const auto watch = ModalWatch::of<TUpdateForm>([&](TUpdateForm& d) {
            auto* list = child<QListWidget>(d, "clbDBs");
            QCOMPARE(list->count(), 3);
            QCOMPARE(rowNamed(list, "Netz")->checkState(), Qt::Checked);
            // "Aktuell" has an address and would be ticked in the interactive mode. Here the tick
            // follows the names passed to ExecuteAutomatic, which leaves "Netz" alone.
            QCOMPARE(rowNamed(list, "Aktuell")->checkState(), Qt::Unchecked);
            QCOMPARE(rowNamed(list, "Lokal")->checkState(), Qt::Unchecked);
            QVERIFY(d.RowHasNoAddress(list->row(rowNamed(list, "Lokal"))));
            QCOMPARE(d.CheckedCount, 1);
            QVERIFY(child<QPushButton>(d, "btnSearchForUpdates")->isEnabled());
        });
        // The answer is false because the watch closes the dialog without starting a run.
        QVERIFY(!dialog.ExecuteAutomatic({"Netz"}));
        QVERIFY(watch->ran());
    }

    // Times are in days, so 1.0 / 86400 is one second. With an interval of 2 days and a last check
    // on 1 March at 08:00:00, the check is not yet due on 3 March at 08:00:00 but is one second
    // later. An interval of 0 or less switches it off, however long ago the last check was.
    void checkIsDueOnlyAfterTheInterval()
    {
        const qd::TDateTime last = *qd::parseIsoDateTime("2004-03-01T08:00:00");
        const struct {
            qd::TDateTime now;
            int32_t days;
            bool due;
        } cases[] = {
            {last + 100, 0, false}, // 0: never
            {last + 100, -1, false},
            {last + 2, 2, false}, // exactly at the deadline
            {last + 2 + 1.0 / 86400, 2, true},
            {last + 1, 2, false},
        };
        for (const auto& c : cases) QCOMPARE(TAutomaticUpdateCheck::IsDue(c.now, c.days, last), c.due);
    }

    // The start-up check: the window shows its start database while the
    // addresses are asked; a silent server holds up nothing.
    void startUpCheckDoesNotHoldUpTheWindow()
    {
        QTcpServer silent; // accepts connections and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        // Listening on port 0 lets the system pick a free port. The number has to be read before
        // close(), after which a connection to it is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const std::string deadURL = "http://127.0.0.1:" + std::to_string(probe.serverPort()) + "/update.php";
        probe.close(); // nothing listens there any more
        const std::string silentURL = "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/update.php";

        for (const std::string& url : {deadURL, silentURL}) {
            Fixture f;
            f.install("Netz", netzV1(url));
            // The last check lies at day 100 and the interval is 1 day, so the check is long
            // overdue when the window starts.
            f.writeSettings("[Update]\r\nUpdateFrequenz=1\r\nLastUpdate=100\r\n[Datenbanken]\r\nStartDB=Netz\r\n"
                            "[Allgemein]\r\nShowSchnelleinstieg=0\r\n");
            // Declared after the fixture and so destroyed before it: in the silent case the window
            // goes while its check is still pending, with the program directory still there.
            TMainForm form;
            form.show();
            // The constructor returned with the start database open and the
            // check under way beside it.
            QCOMPARE(form.CurrentDB(), std::string("Netz"));
            auto* check = form.findChild<TAutomaticUpdateCheck*>("AutomaticUpdateCheck");
            QVERIFY(check);
            // The ticks prove that the event loop keeps turning while the check is waiting.
            int ticks = 0;
            QTimer ticker;
            connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
            ticker.start(20);
            if (url == deadURL) {
                // The check's object vanishes from the window once it is through, and that is the
                // sign of its end here.
                QVERIFY(apptest::waitUntil([&] { return !form.findChild<TAutomaticUpdateCheck*>(); }, 30000));
                // A refused connection still counts as a check made: the new time is set and also
                // written to the file.
                QVERIFY(qd::Optionen().LastUpdate() > 100);
                QVERIFY(qdtest::readFile(f.dir.path() + "Optionen.ini").find("LastUpdate=100\r\n") ==
                        std::string::npos);
            } else {
                // Ten ticks of 20 ms mean at least about 200 ms of a responsive window, with the
                // check still open and the old time kept at exactly 100.
                QVERIFY(apptest::waitUntil([&] { return ticks >= 10; }, 5000));
                QVERIFY(!check->Finished());
                QCOMPARE(qd::Optionen().LastUpdate(), 100.0);
            }
            // Neither address may bring up a dialog or a message: a failed start-up check stays
            // silent.
            QVERIFY(!QApplication::activeModalWidget());
            QCOMPARE(f.prompt->calls.size(), size_t(0));
        }
    }

    // The update dialog, opened by the start-up check or by the command,
    // finds the open database's new edition and the window shows it.
    void updateReopensTheDatabase_data()
    {
        QTest::addColumn<std::string>("settings");
        QTest::addColumn<bool>("byCommand");
        // Day 100 plus 7 days is long past, so the check runs without any user action. The other
        // row sets no interval and relies on the menu command.
        QTest::newRow("start-up check")
            << std::string("[Update]\r\nUpdateFrequenz=7\r\nLastUpdate=100\r\n[Datenbanken]\r\nStartDB=Netz\r\n"
                           "[Allgemein]\r\nShowSchnelleinstieg=0\r\n")
            << false;
        QTest::newRow("web update command")
            << std::string("[Datenbanken]\r\nStartDB=Netz\r\n[Allgemein]\r\nShowSchnelleinstieg=0\r\n"
                           "[Update]\r\nLoadArticlesDirectly=1\r\n")
            << true;
    }

    void updateReopensTheDatabase()
    {
        QFETCH(std::string, settings);
        QFETCH(bool, byCommand);
        Fixture f;
        qdtool::UpdateServer& server = f.serve(netzV2);
        f.install("Netz", netzV1(server.UpdateURL()));
        f.writeSettings(settings);
        f.prompt->yesNoAnswers.push_back(true);
        QStringList checked;
        // Set up before the window is built, because in the start-up case the dialog opens by
        // itself at a moment the test does not control. The ticked names are gathered here and
        // compared once the dialog is closed.
        const auto watch = ModalWatch::of<TUpdateForm>([&](TUpdateForm& d) {
            auto* list = child<QListWidget>(d, "clbDBs");
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->checkState() == Qt::Checked) checked << list->item(i)->text();
            QTest::mouseClick(child<QPushButton>(d, "btnSearchForUpdates"), Qt::LeftButton);
            QTRY_VERIFY(!d.Running());
        });
        TMainForm form;
        form.show();
        // Edition 1 is open at this point, which gives the later caption something to differ from.
        QCOMPARE(form.windowTitle(), QString("Quilldex Network - [Netz] - Stand: 01.03.2004"));
        if (byCommand) {
            // Triggering the action blocks until the dialog is closed. dispatch runs it from the
            // event loop and waits for its return, so ran() can be checked right after it, while
            // the start-up case has to wait for the dialog to appear.
            dispatch([&] { child<QAction>(&form, "acWebUpdate")->trigger(); });
            QVERIFY(watch->ran());
        } else {
            QVERIFY(apptest::waitUntil([&] { return watch->ran(); }, 30000));
            QVERIFY(apptest::waitUntil([&] { return qd::Optionen().LastUpdate() > 100; }));
        }
        QCOMPARE(checked, QStringList{"Netz"});
        // The window shows the new edition: caption and tree.
        QVERIFY(apptest::waitUntil(
            [&] { return form.windowTitle() == QString("Quilldex Network - [Netz] - Stand: 01.04.2004"); }));
        // Three articles of edition 1 and the one added by edition 2 show that the tree was
        // rebuilt along with the caption.
        QCOMPARE(articlesInTree(form), 4);
    }
};

QUILLDEX_TEST_MAIN(UpdateFormTest)
#include "UpdateFormTest.moc"
