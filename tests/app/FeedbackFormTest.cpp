// SPDX-License-Identifier: GPL-3.0-or-later
// The feedback dialog posting to the publisher's update service on
// 127.0.0.1: the fields as they arrive, failures that keep the remark, the
// length limit, and the main window's command.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTreeView>

#include "UpdateDialogFixture.h"
#include "dialogs/FeedbackForm.h"
#include "mainwindow/MainForm.h"
#include "models/VirtualTreeModel.h"

using namespace dialogtest;

namespace {

// The time stamp is midnight on 1 January 2004, and both forms of it are checked: the dialog shows
// "01.01.2004", and the post carries date=1072915200, which is that midnight in UTC seconds.
// Changing the date here means changing both expectations.
qd::TNodeObj article17()
{
    return qd::TNodeObj(17, "Router", "Wege finden", *qd::parseIsoDateTime("2004-01-01T00:00:00"));
}

// Filters by kind, so requests of other kinds do not disturb the counts. The order of Requests()
// is kept, and callers take back() as the latest post.
std::vector<ServedRequest> feedbackPosts(const qdtool::UpdateServer& server)
{
    std::vector<ServedRequest> posts;
    for (const ServedRequest& r : server.Requests())
        if (r.Kind == RequestKind::Feedback) posts.push_back(r);
    return posts;
}

} // namespace

// Execute blocks while the dialog is open, so the checks inside it sit in a ModalWatch callback
// that must be set up before Execute is called. A failing QVERIFY or QCOMPARE leaves only the
// callback, and a callback that never ran would check nothing, which is why the tests ask
// watch->ran() afterwards.
class FeedbackFormTest : public QObject {
    Q_OBJECT

private slots:
    void sendsTheRemarkAsOneField()
    {
        Fixture f;
        // The server comes first because the manifest installed next has to contain its address.
        qdtool::UpdateServer& server = f.serve(netz);
        f.install("Netz", netz(server.UpdateURL()));
        TFeedbackForm dialog(&f.owner);
        // Set only at the end of the callback, so it stays false if an earlier check in there has
        // already failed.
        bool closed = false;
        const auto watch = ModalWatch::of<TFeedbackForm>([&](TFeedbackForm& d) {
            QCOMPARE(d.windowTitle(), QString("Feedback an den Herausgeber der Datenbank \"Netz\" senden"));
            QCOMPARE(child<QLabel>(d, "lblID")->text(), QString("17"));
            QCOMPARE(child<QLabel>(d, "lblDate")->text(), QString("01.01.2004"));
            QCOMPARE(child<QLabel>(d, "lblCaption")->text(), QString("Router"));
            QCOMPARE(child<QLabel>(d, "lblBeschreibung")->text(), QString("Wege finden"));
            auto* memo = child<QPlainTextEdit>(d, "memFeedback");
            auto* send = child<QPushButton>(d, "btnSend");
            QVERIFY(!send->isEnabled());
            // A single space is enough to enable the button: the condition is text that is not
            // empty, without trimming. Clearing the memo disables it again.
            QTest::keyClick(memo, Qt::Key_Space);
            QVERIFY(send->isEnabled());
            memo->clear();
            QVERIFY(!send->isEnabled());
            // Each character tests one encoding rule: "&", "=" and "%" would break the form body
            // if sent raw, the blank becomes "+", the line break becomes CR LF, and "ü" has to
            // leave as one byte.
            memo->setPlainText(utf8("a&b=c%d e\nZeile ü"));
            QTest::mouseClick(send, Qt::LeftButton);
            // The reply arrives through the event loop, which this macro keeps running. Visibility
            // is read only afterwards, since the dialog closes as a result of the reply.
            QTRY_VERIFY(!d.Running());
            closed = !d.isVisible();
        });
        dialog.Execute("Netz", article17());
        QVERIFY(watch->ran());
        QVERIFY(closed);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Information),
                 QStringList{utf8("Ihr Feedback wurde übermittelt.")});
        QCOMPARE(f.prompt->calls.size(), size_t(1));
        const std::vector<ServedRequest> posts = feedbackPosts(server);
        QCOMPARE(posts.size(), size_t(1));
        // The whole body is compared, so the field order kat, id, feedback, date and the trailing
        // "&" are fixed too. "ü" is %FC, the single-byte form; UTF-8 would give %C3%BC.
        QCOMPARE(posts[0].Body,
                 std::string("kat=feedback&id=17&feedback=a%26b%3Dc%25d+e%0D%0AZeile+%FC&date=1072915200&"));
        QCOMPARE(posts[0].Header("Content-Type"), std::string("application/x-www-form-urlencoded"));
    }

    // A send that fails keeps the dialog open with the remark, so it can be
    // sent again; the boxes say why.
    void failedSendsKeepTheRemark()
    {
        // Listening on port 0 lets the system pick a free port. Once the probe is closed nothing
        // accepts connections there, so a send to deadURL fails at the connection.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const std::string deadURL = "http://127.0.0.1:" + std::to_string(probe.serverPort()) + "/update.php";
        probe.close();
        const QString notSent = utf8("Das Feedback konnte nicht gesendet werden. Versuchen Sie es später nochmal.");
        struct Case {
            const char* name;
            std::function<void(const ServedRequest&, ServerReply&)> hook;
            std::string url;     // "" the service's, "-" none
            QString information; // the transfer box, as a prefix
            QString error;
        };
        // The first two replies arrive without a transfer error but are not the plain "OK" that
        // counts as success, so only the error box appears. A status of 500, a redirect and a
        // refused connection add the transfer box before it. Without an update address there is a
        // different error text and no transfer at all.
        const Case cases[] = {
            {"OK and a line break",
             [](const ServedRequest& r, ServerReply& reply) {
                 if (r.Kind == RequestKind::Feedback) reply.Body = "OK\r\n";
             },
             "", "", notSent},
            {"an HTML page",
             [](const ServedRequest& r, ServerReply& reply) {
                 if (r.Kind == RequestKind::Feedback) reply.Body = "<html>OK</html>";
             },
             "", "", notSent},
            {"status 500",
             [](const ServedRequest& r, ServerReply& reply) {
                 if (r.Kind == RequestKind::Feedback) reply.Status = 500;
             },
             "", utf8("Fehler bei der Übertragung: "), notSent},
            {"redirect not followed",
             [](const ServedRequest& r, ServerReply& reply) {
                 if (r.Kind == RequestKind::Feedback) reply.Location = "/anderswo.php";
             },
             "", utf8("Fehler bei der Übertragung: "), notSent},
            {"nothing listens", nullptr, deadURL, utf8("Fehler bei der Übertragung: Die Verbindung"), notSent},
            {"no update address", nullptr, "-", "",
             utf8("Der Herausgeber der Datenbank unterstützt das Versenden von Feedbacks nicht.")},
        };
        for (const Case& c : cases) {
            // Each case gets its own fixture, because recorded boxes and requests pile up and the
            // counts below start from zero.
            Fixture f;
            qdtool::UpdateServer& server = f.serve(netz);
            // An empty url picks the running service, "-" installs a manifest without an address,
            // and anything else, here deadURL, is used as it stands.
            const std::string url = c.url.empty() ? server.UpdateURL() : c.url == "-" ? "" : c.url;
            f.install("Netz", netz(url));
            server.SetHook(c.hook);
            TFeedbackForm dialog(&f.owner);
            const auto watch = ModalWatch::of<TFeedbackForm>([&](TFeedbackForm& d) {
                auto* memo = child<QPlainTextEdit>(d, "memFeedback");
                auto* send = child<QPushButton>(d, "btnSend");
                memo->setPlainText("Tippfehler im zweiten Satz");
                QTest::mouseClick(send, Qt::LeftButton);
                QTRY_VERIFY(!d.Running());
                QVERIFY2(d.isVisible(), c.name);
                QCOMPARE(memo->toPlainText(), QString("Tippfehler im zweiten Satz"));
                QVERIFY(send->isEnabled());
                const QStringList information = f.prompt->texts(ScriptedPrompt::Kind::Information);
                // An empty expectation means no transfer box at all. Otherwise there is exactly
                // one, compared by its beginning only, because the rest is the detail of the
                // failure.
                QCOMPARE(information.size(), c.information.isEmpty() ? 0 : 1);
                if (!c.information.isEmpty())
                    QVERIFY2(information[0].startsWith(c.information), qPrintable(information[0]));
                QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error), QStringList{c.error});
                QCOMPARE(f.prompt->calls.back().kind, ScriptedPrompt::Kind::Error); // after the transfer box
                if (c.url == "-") QCOMPARE(feedbackPosts(server).size(), size_t(0));
                // Only cases that use the service's own address can succeed on a second try; the
                // other two have nowhere to send to.
                if (!c.url.empty()) return;

                // The same remark again, once the server takes it.
                server.SetHook(nullptr);
                QTest::mouseClick(send, Qt::LeftButton);
                QTRY_VERIFY(!d.Running());
                QVERIFY2(!d.isVisible(), c.name);
                // Index 2 is the remark, after kat and id. back() is needed because the failed
                // first attempt reached the server as well and is still in the list.
                QCOMPARE(qdtool::decodeFormBody(feedbackPosts(server).back().Body)[2].second,
                         std::string("Tippfehler im zweiten Satz"));
            });
            dialog.Execute("Netz", article17());
            QVERIFY2(watch->ran(), c.name);
            // A failed check in the callback does not end this function, so the loop stops here by
            // itself instead of running the remaining cases.
            if (QTest::currentTestFailed()) return;
        }
    }

    // While a remark is sent, typing does not bring "Senden" back and a
    // second click sends nothing; "Abbrechen" ends the send and keeps the remark.
    void sendCannotStartTwiceAndCanBeCancelled()
    {
        Fixture f;
        qdtool::UpdateServer& server = f.serve(netz);
        f.install("Netz", netz(server.UpdateURL()));
        // The server takes the post and then stays silent for 30 seconds. That is well beyond the
        // 5 seconds allowed for the cancel below, so the send can only end in time through
        // "Abbrechen", not through a late reply.
        server.SetHook([](const ServedRequest& r, ServerReply& reply) {
            if (r.Kind != RequestKind::Feedback) return;
            reply.Kind = ServerReply::Fault::Silence;
            reply.SilenceFor = std::chrono::seconds(30);
        });
        TFeedbackForm dialog(&f.owner);
        const auto watch = ModalWatch::of<TFeedbackForm>([&](TFeedbackForm& d) {
            auto* memo = child<QPlainTextEdit>(d, "memFeedback");
            auto* send = child<QPushButton>(d, "btnSend");
            auto* cancel = child<QPushButton>(d, "btnCancel");
            memo->setPlainText("Erster Versuch");
            QTest::mouseClick(send, Qt::LeftButton);
            // Waits until the post has reached the server. Cancelling earlier could end the send
            // before there was a request to count.
            QVERIFY(apptest::waitUntil([&] { return feedbackPosts(server).size() == 1; }));
            QVERIFY(d.Running());
            // Typed keys and a replaced text both change the memo, which normally enables
            // "Senden". Neither may do so while a send is running.
            QTest::keyClicks(memo, "mehr");
            memo->setPlainText("Anderer Text");
            QVERIFY(!send->isEnabled());
            // The button is disabled, so this click must have no effect; the count of one post
            // below confirms it.
            QTest::mouseClick(send, Qt::LeftButton);
            apptest::saveShot(d, "FeedbackForm-running");
            QTest::mouseClick(cancel, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!d.Running(), 5000);
            apptest::saveShot(d, "FeedbackForm-cancelled");
            QVERIFY(d.isVisible());
            QVERIFY(send->isEnabled());
            // "Abbrechen" works only during a send, so it is disabled again once the dialog is
            // idle. Cancelling is no failure and brings up no box.
            QVERIFY(!cancel->isEnabled());
            QCOMPARE(feedbackPosts(server).size(), size_t(1));
            QCOMPARE(f.prompt->calls.size(), size_t(0));
        });
        dialog.Execute("Netz", article17());
        QVERIFY(watch->ran());
    }

    // The limit applies to the length as sent, where a line break counts twice. Nothing is sent
    // here, so the database needs no update address.
    void remarkStopsAt4096Characters()
    {
        Fixture f;
        f.install("Netz", netz(""));
        TFeedbackForm dialog(&f.owner);
        const auto watch = ModalWatch::of<TFeedbackForm>([&](TFeedbackForm& d) {
            auto* memo = child<QPlainTextEdit>(d, "memFeedback");
            const QString full(4096, QLatin1Char('x'));
            memo->setPlainText(full);
            QCOMPARE(memo->toPlainText(), full);
            // setPlainText leaves the cursor at the start, so it is moved to the end before
            // typing.
            memo->moveCursor(QTextCursor::End);
            QTest::keyClick(memo, Qt::Key_Y);
            QCOMPARE(memo->toPlainText(), full);
            // A line break is sent as two characters.
            memo->setPlainText(QString(4093, QLatin1Char('x')));
            memo->moveCursor(QTextCursor::End);
            // 4093 characters plus 2 for the break make 4095. The "a" fills the limit of 4096 and
            // the "b" is dropped, although the memo itself holds only 4095 characters.
            QTest::keyClick(memo, Qt::Key_Return);
            QTest::keyClick(memo, Qt::Key_A);
            QTest::keyClick(memo, Qt::Key_B);
            QCOMPARE(memo->toPlainText(), QString(4093, QLatin1Char('x')) + "\na");
            // Pasted text beyond the limit is cut where it was inserted.
            memo->setPlainText("Anfang Ende");
            QTextCursor cursor = memo->textCursor();
            // Position 7 is just behind "Anfang ". The text has 11 characters, which leaves room
            // for 4096 - 11 = 4085 of the 5000 pasted ones. "Ende" must survive: the excess is
            // taken from the insertion, not from the end of the text.
            cursor.setPosition(7);
            memo->setTextCursor(cursor);
            memo->insertPlainText(QString(5000, QLatin1Char('z')));
            QCOMPARE(memo->toPlainText(), "Anfang " + QString(4096 - 11, QLatin1Char('z')) + "Ende");
        });
        dialog.Execute("Netz", article17());
        QVERIFY(watch->ran());
    }

    void feedbackCommandTakesTheFocusedArticle()
    {
        Fixture f;
        f.install("Netz", netz(""));
        // Written before the main window is created, so that it starts with Netz as its open
        // database.
        f.writeSettings("[Datenbanken]\r\nStartDB=Netz\r\n[Allgemein]\r\nShowSchnelleinstieg=0\r\n");
        TMainForm form;
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        form.show();
        auto* model = qobject_cast<VirtualTreeModel*>(vstArticles->model());
        qd::TVirtualNode* found = nullptr;
        // Stops at the first node with ID 12 by testing found first. Nodes without data are
        // skipped before their ID is read.
        form.ArticleTree().ForEach([&](qd::TVirtualNode* node) {
            if (!found && node->Data() && node->Data()->ID == 12) found = node;
        });
        QVERIFY(found);
        vstArticles->expand(model->indexFromNode(found->Parent()));
        vstArticles->setCurrentIndex(model->indexFromNode(found));
        // Filled inside the callback and compared after it, so a dialog that never opened leaves
        // them empty and fails the test.
        QString caption, id;
        const auto watch = ModalWatch::of<TFeedbackForm>([&](TFeedbackForm& d) {
            caption = child<QLabel>(d, "lblCaption")->text();
            id = child<QLabel>(d, "lblID")->text();
        });
        // The slot is looked up by name at run time. A renamed slot would still compile, but
        // invokeMethod would then return false and fail here.
        dispatch([&] { QVERIFY(QMetaObject::invokeMethod(&form, "acSendFeedbackExecute")); });
        QVERIFY(watch->ran());
        QCOMPARE(caption, QString("Artikel 12"));
        QCOMPARE(id, QString("12"));
    }
};

QUILLDEX_TEST_MAIN(FeedbackFormTest)
#include "FeedbackFormTest.moc"
