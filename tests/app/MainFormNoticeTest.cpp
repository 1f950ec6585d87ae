// SPDX-License-Identifier: GPL-3.0-or-later
// The notes tab: the edit and save cycle, and that a note is only ever stored
// under the article whose note is shown.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>

#include "MainFormFixture.h"
#include "core/db/store/ArticleNotice.h"

using namespace mainformtest;

namespace {

// Builds a new TQDArticleNotice on each call, so the result does not come from the text in
// memNotice. The note comes back in its stored form, with CRLF line ends and in the encoding of
// qd::ansi, so expected values have to be written that way.
std::string storedNote(int32_t id)
{
    qd::TQDArticleNotice notices("Demo");
    return notices.GetNotice(id);
}

// Asks for the file rather than for one note: while it is absent, no note of Demo has been stored
// under any ID. The relative part is appended without a separator, so the directory's path has to
// end in one.
bool noticesFileExists(const Fixture& f) { return std::filesystem::exists(f.dir->path() + "Demo/Notices.db"); }

} // namespace

// Each test makes its own Fixture, so notes do not carry over from one test to the next. The
// Fixture has to outlive the Controls, which only point into its window.
class MainFormNoticeTest : public QObject {
    Q_OBJECT

    TMainForm& open(Fixture& f) { return f.startOn("Demo", manifest("Demo")); }

    // The controls the notes tests use, found by name.
    struct Controls {
        // The pointers are looked up once and belong to the form. They dangle as soon as the
        // fixture's window is reset or replaced, so a second window needs its controls looked up
        // again.
        explicit Controls(TMainForm& form)
            : vstArticles(child<QTreeView>(&form, "vstArticles")), pcLeft(child<QTabWidget>(&form, "pcLeft")),
              tsTree(child<QWidget>(&form, "tsTree")), pcRight(child<QTabWidget>(&form, "pcRight")),
              tsArticleNotice(child<QWidget>(&form, "tsArticleNotice")),
              memNotice(child<QPlainTextEdit>(&form, "memNotice")),
              btnNoticeEdit(child<QPushButton>(&form, "btnNoticeEdit")),
              btnNoticeSave(child<QPushButton>(&form, "btnNoticeSave"))
        {
        }
        QTreeView* vstArticles;
        QTabWidget* pcLeft;
        QWidget* tsTree;
        QTabWidget* pcRight;
        QWidget* tsArticleNotice;
        QPlainTextEdit* memNotice;
        QPushButton* btnNoticeEdit;
        QPushButton* btnNoticeSave;
    };

    // Opens the notes tab for editing and types text.
    static void type(const Controls& c, const QString& text)
    {
        // The tab comes to the front first so that the button and the editor are visible when the
        // input reaches them, as for a user. Nothing is cleared: the text goes in at the cursor,
        // so callers start from an empty note.
        c.pcRight->setCurrentWidget(c.tsArticleNotice);
        QTest::mouseClick(c.btnNoticeEdit, Qt::LeftButton);
        QTest::keyClicks(c.memNotice, text);
    }

private slots:
    void noteSavedAndShownAgain()
    {
        Fixture f;
        TMainForm& form = open(f);
        const Controls c(form);
        f.showByClick(c.vstArticles, 7);
        QVERIFY(c.memNotice->toPlainText().isEmpty());
        QVERIFY(c.memNotice->isReadOnly());
        // The read-only editor takes the colour of a button as its background; Edit switches it
        // back to the normal Base colour, which is checked again below.
        QCOMPARE(c.memNotice->palette().color(QPalette::Base), form.palette().color(QPalette::Button));
        QVERIFY(c.btnNoticeEdit->isEnabled());
        QVERIFY(!c.btnNoticeSave->isEnabled());
        // Icon 26 goes with an empty note and 25 with a stored one; the test follows the change in
        // both directions.
        QCOMPARE(TabImageIndex(c.tsArticleNotice), 26);

        c.pcRight->setCurrentWidget(c.tsArticleNotice);
        QTest::mouseClick(c.btnNoticeEdit, Qt::LeftButton);
        QVERIFY(!c.btnNoticeEdit->isEnabled());
        QVERIFY(!c.memNotice->isReadOnly());
        QCOMPARE(c.memNotice->palette().color(QPalette::Base), form.palette().color(QPalette::Base));
        // Edit alone does not enable Save. Only a change to the text does, as the same check after
        // the typing shows.
        QVERIFY(!c.btnNoticeSave->isEnabled());
        QTest::keyClicks(c.memNotice, utf8("Meine Notiz"));
        QTest::keyClick(c.memNotice, Qt::Key_Return);
        QTest::keyClicks(c.memNotice, utf8("Zeile zwei mit Ümlaut"));
        QVERIFY(c.btnNoticeSave->isEnabled());
        QTest::mouseClick(c.btnNoticeSave, Qt::LeftButton);
        // The Return key puts a plain \n into the editor, but the file holds \r\n. Reading the
        // note back further down gives \n again, so the conversion has to work both ways.
        QCOMPARE(storedNote(7), qd::ansi("Meine Notiz\r\nZeile zwei mit Ümlaut"));
        QVERIFY(c.memNotice->isReadOnly());
        QVERIFY(c.btnNoticeEdit->isEnabled());
        QVERIFY(!c.btnNoticeSave->isEnabled());
        QCOMPARE(TabImageIndex(c.tsArticleNotice), 25);

        // Another article has its own (empty) note; coming back shows ours.
        f.showByClick(c.vstArticles, 9);
        QVERIFY(c.memNotice->toPlainText().isEmpty());
        QCOMPARE(TabImageIndex(c.tsArticleNotice), 26);
        f.showByClick(c.vstArticles, 7);
        QCOMPARE(c.memNotice->toPlainText(), utf8("Meine Notiz\nZeile zwei mit Ümlaut"));
        QCOMPARE(TabImageIndex(c.tsArticleNotice), 25);
        // Filling the editor with a stored note changes its text too, but must not count as the
        // user's edit, or Save would be enabled without one.
        QVERIFY(!c.btnNoticeSave->isEnabled());

        // Clearing the whole text and saving.
        c.pcRight->setCurrentWidget(c.tsArticleNotice);
        QTest::mouseClick(c.btnNoticeEdit, Qt::LeftButton);
        c.memNotice->selectAll();
        QTest::keyClick(c.memNotice, Qt::Key_Delete);
        QTest::mouseClick(c.btnNoticeSave, Qt::LeftButton);
        // Saving an emptied note is allowed and reads back as an empty string, the same as for an
        // article that never had a note.
        QCOMPARE(storedNote(7), std::string());
        QCOMPARE(TabImageIndex(c.tsArticleNotice), 26);

        // A new window shows the notes stored before.
        type(c, utf8("Bleibt"));
        QTest::mouseClick(c.btnNoticeSave, Qt::LeftButton);
        // The old window goes before start() builds the next one; otherwise both would exist for a
        // moment, because start() constructs the new form before it releases the old. From here on
        // the pointers in c are invalid.
        f.form.reset();
        TMainForm& again = f.start();
        f.showByClick(child<QTreeView>(&again, "vstArticles"), 7);
        QCOMPARE(child<QPlainTextEdit>(&again, "memNotice")->toPlainText(), utf8("Bleibt"));
        QVERIFY(f.prompt->calls.empty());
    }

    void noteNeverGoesToAnotherArticle()
    {
        Fixture f;
        TMainForm& form = open(f);
        const Controls c(form);
        f.showByClick(c.vstArticles, 7);
        type(c, utf8("Entwurf zu Router"));
        QVERIFY(c.btnNoticeSave->isEnabled());

        // Clicking an article that is not loaded and declining the fetch
        // makes it current while the page and the note stay Router's.
        c.pcLeft->setCurrentWidget(c.tsTree);
        // The answer has to be queued before the click, since the question is asked while the
        // click is being handled.
        f.prompt->yesNoAllAnswers.push_back(IPrompt::Answer::No);
        f.click(c.vstArticles, f.articleIndex(c.vstArticles, 3));
        QCOMPARE(form.CurrentArticleID(), 3);
        QCOMPARE(f.prompt->calls.size(), size_t(1));
        QVERIFY(!c.btnNoticeEdit->isEnabled());
        QVERIFY(!c.btnNoticeSave->isEnabled());
        QVERIFY(c.memNotice->isReadOnly());
        // A disabled button ignores clicks, so the slot is called by name to show that the handler
        // itself refuses to store the draft. invokeMethod returns false when there is no such
        // slot, hence the check around it.
        QVERIFY(QMetaObject::invokeMethod(c.tsArticleNotice, "btnNoticeSaveClick"));
        QVERIFY(!noticesFileExists(f));

        // Shown through a qd:// link the article is not current: no editing.
        f.showByClick(c.vstArticles, 9);
        f.dispatch([&] { f.browser()->qdLinkClicked(QStringLiteral("qd://7/")); });
        QVERIFY(f.waitForPage());
        // After the link the page shows article 7 while the current ID is 0, so there is no ID
        // under which an edited note could be stored.
        QCOMPARE(form.CurrentArticleID(), 0);
        QVERIFY(!c.btnNoticeEdit->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(c.tsArticleNotice, "btnNoticeSaveClick"));
        QVERIFY(!noticesFileExists(f));
    }

    void failedSaveKeepsEditing()
    {
        Fixture f;
        TMainForm& form = open(f);
        const Controls c(form);
        f.showByClick(c.vstArticles, 7);
        type(c, utf8("Geht nicht"));
        // A directory where the notes file belongs: the save cannot replace it.
        std::filesystem::create_directories(f.dir->path() + "Demo/Notices.db/blockiert");
        // The click runs through dispatch so that an exception from the save ends in the error box
        // instead of leaving the test function.
        f.dispatch([&] { QTest::mouseClick(c.btnNoticeSave, Qt::LeftButton); });
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error).size(), 1);
        QCOMPARE(f.prompt->calls[0].caption, utf8("Quilldex Network - [Demo]"));
        // After the failure the editor stays in edit mode with its text and Save enabled, so the
        // user can try again without losing the note.
        QVERIFY(!c.memNotice->isReadOnly());
        QVERIFY(c.btnNoticeSave->isEnabled());
        QVERIFY(!c.btnNoticeEdit->isEnabled());
        QCOMPARE(c.memNotice->toPlainText(), utf8("Geht nicht"));
    }
};

QUILLDEX_TEST_MAIN(MainFormNoticeTest)
#include "MainFormNoticeTest.moc"
