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
        auto* pcRight = child<QTabWidget>(&form, "pcRight");
        auto* tsArticleNotice = child<QWidget>(&form, "tsArticleNotice");
        auto* btnNoticeEdit = child<QPushButton>(&form, "btnNoticeEdit");
        auto* memNotice = child<QPlainTextEdit>(&form, "memNotice");
        pcRight->setCurrentWidget(tsArticleNotice);
        QTest::mouseClick(btnNoticeEdit, Qt::LeftButton);
        QTest::keyClicks(memNotice, text);
    }

private slots:
    void noteSavedAndShownAgain()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* memNotice = child<QPlainTextEdit>(&form, "memNotice");
        auto* btnNoticeEdit = child<QPushButton>(&form, "btnNoticeEdit");
        auto* btnNoticeSave = child<QPushButton>(&form, "btnNoticeSave");
        auto* tsArticleNotice = child<QWidget>(&form, "tsArticleNotice");
        auto* pcRight = child<QTabWidget>(&form, "pcRight");
        f.showByClick(vstArticles, 7);
        QVERIFY(memNotice->toPlainText().isEmpty());
        QVERIFY(memNotice->isReadOnly());
        QCOMPARE(memNotice->palette().color(QPalette::Base), form.palette().color(QPalette::Button));
        QVERIFY(btnNoticeEdit->isEnabled());
        QVERIFY(!btnNoticeSave->isEnabled());
        QCOMPARE(TabImageIndex(tsArticleNotice), 26);

        pcRight->setCurrentWidget(tsArticleNotice);
        QTest::mouseClick(btnNoticeEdit, Qt::LeftButton);
        QVERIFY(!btnNoticeEdit->isEnabled());
        QVERIFY(!memNotice->isReadOnly());
        QCOMPARE(memNotice->palette().color(QPalette::Base), form.palette().color(QPalette::Base));
        QVERIFY(!btnNoticeSave->isEnabled());
        QTest::keyClicks(memNotice, utf8("Meine Notiz"));
        QTest::keyClick(memNotice, Qt::Key_Return);
        QTest::keyClicks(memNotice, utf8("Zeile zwei mit Ümlaut"));
        QVERIFY(btnNoticeSave->isEnabled());
        QTest::mouseClick(btnNoticeSave, Qt::LeftButton);
        QCOMPARE(storedNote(7), qd::ansi("Meine Notiz\r\nZeile zwei mit Ümlaut"));
        QVERIFY(memNotice->isReadOnly());
        QVERIFY(btnNoticeEdit->isEnabled());
        QVERIFY(!btnNoticeSave->isEnabled());
        QCOMPARE(TabImageIndex(tsArticleNotice), 25);

        // Another article has its own (empty) note; coming back shows ours.
        f.showByClick(vstArticles, 9);
        QVERIFY(memNotice->toPlainText().isEmpty());
        QCOMPARE(TabImageIndex(tsArticleNotice), 26);
        f.showByClick(vstArticles, 7);
        QCOMPARE(memNotice->toPlainText(), utf8("Meine Notiz\nZeile zwei mit Ümlaut"));
        QCOMPARE(TabImageIndex(tsArticleNotice), 25);
        QVERIFY(!btnNoticeSave->isEnabled());

        // Clearing the whole text and saving.
        pcRight->setCurrentWidget(tsArticleNotice);
        QTest::mouseClick(btnNoticeEdit, Qt::LeftButton);
        memNotice->selectAll();
        QTest::keyClick(memNotice, Qt::Key_Delete);
        QTest::mouseClick(btnNoticeSave, Qt::LeftButton);
        QCOMPARE(storedNote(7), std::string());
        QCOMPARE(TabImageIndex(tsArticleNotice), 26);

        // A new window shows the notes stored before.
        type(form, utf8("Bleibt"));
        QTest::mouseClick(btnNoticeSave, Qt::LeftButton);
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
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* btnNoticeSave = child<QPushButton>(&form, "btnNoticeSave");
        auto* pcLeft = child<QTabWidget>(&form, "pcLeft");
        auto* tsTree = child<QWidget>(&form, "tsTree");
        auto* btnNoticeEdit = child<QPushButton>(&form, "btnNoticeEdit");
        auto* memNotice = child<QPlainTextEdit>(&form, "memNotice");
        f.showByClick(vstArticles, 7);
        type(form, utf8("Entwurf zu Router"));
        QVERIFY(btnNoticeSave->isEnabled());

        // Clicking an article that is not loaded and declining the fetch
        // makes it current while the page and the note stay Router's.
        pcLeft->setCurrentWidget(tsTree);
        f.prompt->yesNoAllAnswers.push_back(IPrompt::Answer::No);
        f.click(vstArticles, f.articleIndex(vstArticles, 3));
        QCOMPARE(form.CurrentArticleID(), 3);
        QCOMPARE(f.prompt->calls.size(), size_t(1));
        QVERIFY(!btnNoticeEdit->isEnabled());
        QVERIFY(!btnNoticeSave->isEnabled());
        QVERIFY(memNotice->isReadOnly());
        QVERIFY(QMetaObject::invokeMethod(child<QWidget>(&form, "tsArticleNotice"), "btnNoticeSaveClick"));
        QVERIFY(!noticesFileExists(f));

        // Shown through a qd:// link the article is not current: no editing.
        f.showByClick(vstArticles, 9);
        f.dispatch([&] { f.browser()->qdLinkClicked(QStringLiteral("qd://7/")); });
        QVERIFY(f.waitForPage());
        QCOMPARE(form.CurrentArticleID(), 0);
        QVERIFY(!btnNoticeEdit->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(child<QWidget>(&form, "tsArticleNotice"), "btnNoticeSaveClick"));
        QVERIFY(!noticesFileExists(f));
    }

    void failedSaveKeepsEditing()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* vstArticles = child<QTreeView>(&form, "vstArticles");
        auto* btnNoticeSave = child<QPushButton>(&form, "btnNoticeSave");
        auto* memNotice = child<QPlainTextEdit>(&form, "memNotice");
        auto* btnNoticeEdit = child<QPushButton>(&form, "btnNoticeEdit");
        f.showByClick(vstArticles, 7);
        type(form, utf8("Geht nicht"));
        // A directory where the notes file belongs: the save cannot replace it.
        std::filesystem::create_directories(f.dir->path() + "Demo/Notices.db/blockiert");
        f.dispatch([&] { QTest::mouseClick(btnNoticeSave, Qt::LeftButton); });
        QCOMPARE(f.prompt->texts(ScriptedPrompt::Kind::Error).size(), 1);
        QCOMPARE(f.prompt->calls[0].caption, utf8("Quilldex Network - [Demo]"));
        QVERIFY(!memNotice->isReadOnly());
        QVERIFY(btnNoticeSave->isEnabled());
        QVERIFY(!btnNoticeEdit->isEnabled());
        QCOMPARE(memNotice->toPlainText(), utf8("Geht nicht"));
    }
};

QUILLDEX_TEST_MAIN(MainFormNoticeTest)
#include "MainFormNoticeTest.moc"
