// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's library in the window: the notes overview of one and of all
// databases, and removing a database with or without its notes.
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <filesystem>

#include "MainFormFixture.h"
#include "core/db/store/ArticleNotice.h"
#include "dialogs/NoticesOverviewForm.h"
#include "support/DialogTestSupport.h"

using namespace mainformtest;

namespace {

// Checks the notes overview, the removal of databases, the dark display and the zoom in a running
// main window. The open helper installs Demo and Zweite with three notes, makes Demo the start
// database and starts the window. Modal dialogs are handled by a callback that must be registered
// before the action is triggered, and the flag it returns shows afterwards that it ran. Tests of
// lasting settings destroy the window and start a second one on the same directory.
QStringList rows(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        // The database comes first even though it is the second column, and it is read while that
        // column is hidden. A row reads like "Demo:Router:Router merken".
        out << row->text(1) + ":" + row->text(0) + ":" + row->text(2);
    }
    return out;
}

// Gives the database entries with a star on the checked one, sorted so that a comparison does not
// depend on the menu's order. With Demo current the result is "Demo*", "Zweite".
QStringList databaseMenu(TMainForm& form)
{
    QStringList out;
    for (const QAction* entry : child<QMenu>(&form, "miDatenbanken")->actions().mid(4))
        out << entry->text() + (entry->isChecked() ? "*" : "");
    out.sort();
    return out;
}

// The lightness (0..255) of the computed background of the element the
// script gives; a transparent one shows the white of the view.
int backgroundLightness(TBrowserView* view, const QString& element)
{
    // The computed colour is text such as rgb(30, 30, 36); the pattern pulls out the numbers and
    // their mean, here 32, is returned. A fourth number is the opacity, and zero there counts as
    // white. Without numbers the result is -1.
    const QString script =
        QStringLiteral("(function(){var e=%1;var c=getComputedStyle(e).backgroundColor;"
                       "var m=c.match(/[\\d.]+/g);if(!m)return -1;if(m.length>3&&+m[3]===0)return 255;"
                       "return Math.round((+m[0]+ +m[1]+ +m[2])/3);})()")
            .arg(element);
    return apptest::runScript(view, script).toInt();
}

// An expression that adds a marked word to the page and yields the new element, so it can be put
// in the place of an existing element in the script. The class alone gives it its colour, which
// comes from the page's styles.
constexpr const char* kHit = "(function(){var s=document.createElement('span');s.className='highlight';"
                             "s.textContent='Treffer';document.body.appendChild(s);return s;})()";

} // namespace

class LibraryTest : public QObject {
    Q_OBJECT

    static TMainForm& open(Fixture& f)
    {
        // The databases come before the notes, which are stored inside their folders, and all of
        // it comes before the start, so the window finds it in place.
        for (const char* name : {"Demo", "Zweite"}) f.install(name, manifest(name));
        f.writeSettings("[Datenbanken]\r\nStartDB=Demo\r\n");
        // The blank first line is deliberate: the overview is expected to show "Handshake prüfen",
        // the first line with text, and to leave out "mehr".
        qd::TQDArticleNotice("Demo").SaveNotice(9, qd::ansi("\r\nHandshake prüfen\r\nmehr"));
        qd::TQDArticleNotice("Demo").SaveNotice(7, "Router merken");
        qd::TQDArticleNotice("Zweite").SaveNotice(15, qd::ansi("Bytes zählen"));
        return f.start();
    }

private slots:
    void initTestCase() { apptest::initEnvironment(); }

    void overviewListsFiltersExportsAndShowsTheNote()
    {
        Fixture f;
        f.install("Kaputt", manifest("Kaputt"));
        // Plain text in place of a notes database makes this one unreadable. It has to be reported
        // without keeping the others from being listed.
        qdtest::writeFile(f.dir->path() + "Kaputt/Notices.db", "kaputt");
        TMainForm& form = open(f);
        QCOMPARE(form.CurrentDB(), std::string("Demo"));
        const std::string exported = f.dir->path() + "export.html";
        const auto ran = apptest::whenModal([&](QDialog* dialog) {
            auto* list = child<QTreeWidget>(dialog, "lvNotices");
            auto* all = child<QCheckBox>(dialog, "cbAllDatabases");
            auto* failures = child<QLabel>(dialog, "lblFailures");
            QCOMPARE(rows(list), (QStringList{"Demo:Router:Router merken", utf8("Demo:TCP:Handshake prüfen")}));
            // With one database shown its column would repeat the same name, so it is hidden.
            QVERIFY(list->isColumnHidden(1));
            QVERIFY(failures->isHidden());
            apptest::saveShot(*dialog, "NoticesOverview");

            all->setChecked(true);
            QCOMPARE(rows(list), (QStringList{utf8("Zweite:Bytes:Bytes zählen"), "Demo:Router:Router merken",
                                              utf8("Demo:TCP:Handshake prüfen")}));
            QVERIFY(failures->isVisible());
            QVERIFY(failures->text().contains("\"Kaputt\""));
            dialog->showMaximized();
            apptest::saveShot(*dialog, "NoticesOverview-maximized");
            dialog->showNormal();

            // Capitals find "zählen", so the filter ignores case for umlauts as well.
            QTest::keyClicks(child<QLineEdit>(dialog, "edFilter"), utf8("ZÄH"));
            QCOMPARE(rows(list), QStringList{utf8("Zweite:Bytes:Bytes zählen")});
            auto* overview = qobject_cast<TNoticesOverviewForm*>(dialog);
            // Exported while the filter is set, so the file is expected to hold the one remaining
            // row and no trace of Router.
            QVERIFY(overview && overview->ExportTo(toQt(exported)));

            // A double click shows the article of the other database with its note.
            const QTreeWidgetItem* row = list->topLevelItem(0);
            // Mouse events go to the viewport, so the row's position is taken in the viewport's
            // coordinates.
            const QPoint at = list->visualItemRect(row).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            // The main window has already switched behind the dialog, which is still open at this
            // point.
            QCOMPARE(form.CurrentDB(), std::string("Zweite"));
            QCOMPARE(form.CurrentArticleID(), 15);
            QCOMPARE(child<QTabWidget>(&form, "pcRight")->currentWidget()->objectName(), QString("tsArticleNotice"));
            dialog->reject();
        });
        f.trigger(child<QAction>(&form, "acNoticesOverview"));
        QVERIFY(*ran);
        const std::string html = qdtest::readFile(exported);
        QVERIFY(html.find("<h2>Datenbank: Zweite, Stand: 01.03.2004</h2>") != std::string::npos);
        // The note was stored in ANSI; the two bytes are the UTF-8 form of ä, so the export must
        // have converted it.
        QVERIFY(html.find("Bytes z\xC3\xA4hlen") != std::string::npos);
        QVERIFY(html.find("Router") == std::string::npos);
        // The unreadable notes file must be left byte for byte as it was.
        QCOMPARE(qdtest::readFile(f.dir->path() + "Kaputt/Notices.db"), std::string("kaputt"));
    }

    // Goes through three removals in a row: one cancelled, one that keeps the notes and one that
    // takes them along. Each starts from the state the one before left behind.
    void removalKeepsOrTakesTheNotesAndTheMenusFollow()
    {
        Fixture f;
        TMainForm& form = open(f);
        QCOMPARE(databaseMenu(form), (QStringList{"Demo*", "Zweite"}));

        // Cancelled: nothing goes.
        auto ran = apptest::whenModal([](QDialog* dialog) { child<QPushButton>(dialog, "btnCancel")->click(); });
        f.trigger(child<QAction>(&form, "acRemoveDatabase"));
        QVERIFY(*ran);
        QCOMPARE(databaseMenu(form), (QStringList{"Demo*", "Zweite"}));

        ran = apptest::whenModal([&](QDialog* dialog) {
            const QString question = child<QLabel>(dialog, "lblQuestion")->text();
            QVERIFY(question.contains("\"Demo\""));
            QVERIFY(question.contains(toQt(f.dir->path() + "Demo")));
            QVERIFY(!child<QCheckBox>(dialog, "cbWithNotes")->isChecked());
            apptest::verifyNothingClipped(dialog, "Datenbank entfernen");
            apptest::saveShot(*dialog, "RemoveDatabase");
            child<QPushButton>(dialog, "btnRemove")->click();
        });
        f.trigger(child<QAction>(&form, "acRemoveDatabase"));
        QVERIFY(*ran);
        QVERIFY(!std::filesystem::exists(f.dir->path() + "Demo"));
        // The folder is gone, but the notes have moved to a folder of the same name under
        // Aufbewahrt.
        QVERIFY(std::filesystem::exists(f.dir->path() + "Aufbewahrt/Demo/Notices.db"));
        // The removed database was the current one, so the remaining one has to take its place.
        QCOMPARE(form.CurrentDB(), std::string("Zweite"));
        QCOMPARE(databaseMenu(form), QStringList{"Zweite*"});
        QVERIFY(form.windowTitle().contains("[Zweite]"));

        ran = apptest::whenModal([](QDialog* dialog) {
            child<QCheckBox>(dialog, "cbWithNotes")->setChecked(true);
            child<QPushButton>(dialog, "btnRemove")->click();
        });
        f.trigger(child<QAction>(&form, "acRemoveDatabase"));
        QVERIFY(*ran);
        QVERIFY(!std::filesystem::exists(f.dir->path() + "Zweite"));
        QVERIFY(!std::filesystem::exists(f.dir->path() + "Aufbewahrt/Zweite"));
        // With the last database gone, the window has to manage with an empty name, the
        // placeholder entry in the menu and the start page.
        QCOMPARE(form.CurrentDB(), std::string());
        QCOMPARE(databaseMenu(form), QStringList{});
        QVERIFY(child<QAction>(&form, "miDBDummy")->isVisible());
        QCOMPARE(form.windowTitle(), utf8("Quilldex Network"));
        QTRY_VERIFY_WITH_TIMEOUT(f.pageText().contains("Schnelleinstieg"), 10000);
        QCOMPARE(f.prompt->unanswered, 0);
    }

    // Dark at once on the page shown and on the next one, hits bright on it,
    // the window dark too; the choice stays for the next start.
    void darkPagesSwitchAtOnceAndStay()
    {
        Fixture f;
        TMainForm& form = open(f);
        auto* dark = child<QAction>(&form, "acDarkMode");
        QVERIFY(!dark->isChecked()); // the offscreen desktop is light
        QVERIFY(backgroundLightness(f.browser(), "document.body") > 200);

        f.trigger(dark);
        QVERIFY(dark->isChecked());
        // The page takes on its new colours in its own time, so the check is repeated until it
        // holds.
        QTRY_VERIFY(backgroundLightness(f.browser(), "document.body") < 60);
        QVERIFY(backgroundLightness(f.browser(), kHit) > 150);
        QVERIFY(qApp->palette().color(QPalette::Window).lightness() < 80);
        // The panes beside the styled tab bars follow too.
        auto* tree = child<QWidget>(&form, "vstArticles");
        // Widgets with a style sheet do not simply follow the application's palette, so this pane
        // is checked by itself.
        QVERIFY(tree->palette().color(QPalette::Base).lightness() < 80);
        apptest::saveShot(form, "DarkArticle");
        form.showMaximized();
        apptest::saveShot(form, "DarkArticle-maximized");
        form.showNormal();

        f.trigger(child<QAction>(&form, "acEditorial"));
        QVERIFY(f.waitForPage());
        QTRY_VERIFY(backgroundLightness(f.browser(), "document.body") < 60);

        // The first window has to be gone before the next start, so that the choice can come only
        // from what was saved.
        f.form.reset();
        TMainForm& again = f.start();
        QVERIFY(child<QAction>(&again, "acDarkMode")->isChecked());
        QTRY_VERIFY(backgroundLightness(f.browser(), "document.body") < 60);
        // Switching back also returns the application's palette to light, which the tests after
        // this one share.
        f.trigger(child<QAction>(&again, "acDarkMode"));
        QTRY_VERIFY(backgroundLightness(f.browser(), "document.body") > 200);
        QVERIFY(qApp->palette().color(QPalette::Window).lightness() > 150);
        QVERIFY(child<QWidget>(&again, "vstArticles")->palette().color(QPalette::Base).lightness() > 150);
        QVERIFY(qdtest::readFile(f.dir->path() + "Optionen.ini").find("DunkleDarstellung=0") != std::string::npos);
    }

    void zoomStaysPerDatabaseAcrossStarts()
    {
        Fixture f;
        TMainForm& form = open(f);
        QCOMPARE(f.browser()->zoomFactor(), 1.0);
        QTest::keyClick(&form, Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(&form, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(f.browser()->zoomFactor(), 1.25);
        // More steps than there are down to the smallest, so the extra ones show that the zoom
        // stops there.
        for (int i = 0; i < 20; ++i) f.trigger(child<QAction>(&form, "acZoomOut"));
        QCOMPARE(f.browser()->zoomFactor(), 0.25); // the smallest step
        f.trigger(child<QAction>(&form, "acZoomReset"));
        QCOMPARE(f.browser()->zoomFactor(), 1.0);
        f.trigger(child<QAction>(&form, "acZoomIn"));
        QCOMPARE(f.browser()->zoomFactor(), 1.1);

        // The other database has its own; the first one's comes back with it.
        f.trigger(child<QMenu>(&form, "miDatenbanken")->actions().at(5));
        QVERIFY(f.waitForPage());
        QCOMPARE(form.CurrentDB(), std::string("Zweite"));
        QCOMPARE(f.browser()->zoomFactor(), 1.0);
        f.trigger(child<QAction>(&form, "acZoomOut"));

        f.form.reset();
        TMainForm& again = f.start();
        // Demo was left one step above 1.0 and Zweite one step below, so 1.1 and 0.9 have to come
        // back.
        for (const auto& [entry, zoom] : {std::pair{4, 1.1}, std::pair{5, 0.9}}) {
            f.trigger(child<QMenu>(&again, "miDatenbanken")->actions().at(entry));
            QVERIFY(f.waitForPage());
            QCOMPARE(f.browser()->zoomFactor(), zoom);
        }
    }
};

QUILLDEX_TEST_MAIN(LibraryTest)
#include "LibraryTest.moc"
