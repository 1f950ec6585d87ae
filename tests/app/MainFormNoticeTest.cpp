// The notes tab: the edit and save cycle, and that a note is only ever stored
// under the article whose note is shown.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>

#include "MainFormFixture.h"
#include "core/db/ArticleNotice.h"

using namespace mainformtest;

namespace {

std::string storedNote(int32_t id)
{
    qd::TQDArticleNotice notices("Demo");
    return notices.GetNotice(id);
}

bool noticesFileExists(const Fixture& f)
{
    return std::filesystem::exists(f.dir->path() + "Demo/Notices.db");
}

} // namespace

class MainFormNoticeTest : public QObject {
    Q_OBJECT

    TMainForm& open(Fixture& f)
    {
        f.install("Demo", manifest("Demo"));
        f.writeSettings("[Datenbanken]\r\nStartDB=Demo\r\n");
        return f.start();
    }

    static void type(TMainForm& form, const QString& text)
    {
        form.pcRight->setCurrentWidget(form.tsArticleNotice);
        QTest::mouseClick(form.btnNoticeEdit, Qt::LeftButton);
        QTest::keyClicks(form.memNotice, text);
    }

private slots:
    void noteSavedAndShownAgain()
    {
        Fixture f;
        TMainForm& form = open(f);
        f.showByClick(form.vstArticles, 7);
        QVERIFY(form.memNotice->toPlainText().isEmpty());
        QVERIFY(form.memNotice->isReadOnly());
        QCOMPARE(form.memNotice->palette().color(QPalette::Base), form.palette().color(QPalette::Button));
        QVERIFY(form.btnNoticeEdit->isEnabled());
        QVERIFY(!form.btnNoticeSave->isEnabled());
        QCOMPARE(TMainForm::TabImageIndex(form.tsArticleNotice), 26);

        form.pcRight->setCurrentWidget(form.tsArticleNotice);
        QTest::mouseClick(form.btnNoticeEdit, Qt::LeftButton);
        QVERIFY(!form.btnNoticeEdit->isEnabled());
        QVERIFY(!form.memNotice->isReadOnly());
        QCOMPARE(form.memNotice->palette().color(QPalette::Base), form.palette().color(QPalette::Base));
        QVERIFY(!form.btnNoticeSave->isEnabled());
        QTest::keyClicks(form.memNotice, utf8("Meine Notiz"));
        QTest::keyClick(form.memNotice, Qt::Key_Return);
        QTest::keyClicks(form.memNotice, utf8("Zeile zwei mit Ümlaut"));
        QVERIFY(form.btnNoticeSave->isEnabled());
        QTest::mouseClick(form.btnNoticeSave, Qt::LeftButton);
        QCOMPARE(storedNote(7), qd::ansi("Meine Notiz\r\nZeile zwei mit Ümlaut"));
        QVERIFY(form.memNotice->isReadOnly());
        QVERIFY(form.btnNoticeEdit->isEnabled());
        QVERIFY(!form.btnNoticeSave->isEnabled());
        QCOMPARE(TMainForm::TabImageIndex(form.tsArticleNotice), 25);

        // Another article has its own (empty) note; coming back shows ours.
        f.showByClick(form.vstArticles, 9);
        QVERIFY(form.memNotice->toPlainText().isEmpty());
        QCOMPARE(TMainForm::TabImageIndex(form.tsArticleNotice), 26);
        f.showByClick(form.vstArticles, 7);
        QCOMPARE(form.memNotice->toPlainText(), utf8("Meine Notiz\nZeile zwei mit Ümlaut"));
        QCOMPARE(TMainForm::TabImageIndex(form.tsArticleNotice), 25);
        QVERIFY(!form.btnNoticeSave->isEnabled());

        // Clearing the whole text and saving.
        form.pcRight->setCurrentWidget(form.tsArticleNotice);
        QTest::mouseClick(form.btnNoticeEdit, Qt::LeftButton);
        form.memNotice->selectAll();
        QTest::keyClick(form.memNotice, Qt::Key_Delete);
        QTest::mouseClick(form.btnNoticeSave, Qt::LeftButton);
        QCOMPARE(storedNote(7), std::string());
        QCOMPARE(TMainForm::TabImageIndex(form.tsArticleNotice), 26);

        // A new window shows the notes stored before.
        type(form, utf8("Bleibt"));
        QTest::mouseClick(form.btnNoticeSave, Qt::LeftButton);
        f.form.reset();
        TMainForm& again = f.start();
        f.showByClick(again.vstArticles, 7);
        QCOMPARE(again.memNotice->toPlainText(), utf8("Bleibt"));
        QVERIFY(f.prompt->calls.empty());
    }

    void noteNeverGoesToAnotherArticle()
    {
        Fixture f;
        TMainForm& form = open(f);
        f.showByClick(form.vstArticles, 7);
        type(form, utf8("Entwurf zu Router"));
        QVERIFY(form.btnNoticeSave->isEnabled());

        // Clicking an article that is not loaded and declining the fetch
        // makes it current while the page and the note stay Router's.
        form.pcLeft->setCurrentWidget(form.tsTree);
        f.prompt->yesNoAllAnswers.push_back(IPrompt::Answer::No);
        f.click(form.vstArticles, f.articleIndex(form.vstArticles, 3));
        QCOMPARE(form.CurrentArticleID, 3);
        QCOMPARE(f.prompt->calls.size(), size_t(1));
        QVERIFY(!form.btnNoticeEdit->isEnabled());
        QVERIFY(!form.btnNoticeSave->isEnabled());
        QVERIFY(form.memNotice->isReadOnly());
        form.btnNoticeSaveClick();
        QVERIFY(!noticesFileExists(f));

        // Shown through a qd:// link the article is not current: no editing.
        f.showByClick(form.vstArticles, 9);
        f.dispatch([&] {
            bool cancel = false;
            form.wbArticleBeforeNavigate2(QStringLiteral("qd://7/"), cancel);
        });
        QVERIFY(f.waitForPage());
        QCOMPARE(form.CurrentArticleID, 0);
        QVERIFY(!form.btnNoticeEdit->isEnabled());
        form.btnNoticeSaveClick();
        QVERIFY(!noticesFileExists(f));
    }

    void failedSaveKeepsEditing()
    {
        Fixture f;
        TMainForm& form = open(f);
        f.showByClick(form.vstArticles, 7);
        type(form, utf8("Geht nicht"));
        // A directory where the notes file belongs: the save cannot replace it.
        std::filesystem::create_directories(f.dir->path() + "Demo/Notices.db/blockiert");
        f.dispatch([&] { QTest::mouseClick(form.btnNoticeSave, Qt::LeftButton); });
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error).size(), 1);
        QCOMPARE(f.prompt->calls[0].caption, utf8("Quilldex Network - [Demo]"));
        QVERIFY(!form.memNotice->isReadOnly());
        QVERIFY(form.btnNoticeSave->isEnabled());
        QVERIFY(!form.btnNoticeEdit->isEnabled());
        QCOMPARE(form.memNotice->toPlainText(), utf8("Geht nicht"));
    }
};

QUILLDEX_TEST_MAIN(MainFormNoticeTest)
#include "MainFormNoticeTest.moc"
