// SPDX-License-Identifier: GPL-3.0-or-later
// The find bar over the article page, with the real browser engine.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWebEnginePage>
#include <QtTest>

#include "browser/ChatBrowser.h"
#include "core/text/Cp1252.h"
#include "panes/ArticleFindBar.h"
#include "panes/ArticleTab.h"
#include "support/AppTestSupport.h"
#include "support/DialogTestSupport.h"

using apptest::child;

// Drives the find bar of an article tab through one search, from opening to Escape. The page holds
// four spellings of one word, and the count label is the witness for each step. Every step starts
// from the position the one before left, so their order matters. Because the engine replies later,
// each label text is awaited before the next check relies on it.
class ArticleFindBarTest : public QObject {
    Q_OBJECT

private slots:
    void nextPreviousCountCaseAndEsc()
    {
        ArticleTab tab(nullptr);
        tab.resize(700, 400);
        tab.show();
        auto* view = child<TBrowserView>(&tab, "wbArticle");
        tab.ShowComposedPage(qd::ansi("<p>Hafen, hafen und HAFEN.</p><p>Noch ein Hafen.</p>"));
        QVERIFY(apptest::waitForPage(view));

        auto* bar = child<ArticleFindBar>(&tab, "pnFindInPage");
        auto* edit = child<QLineEdit>(&tab, "edFindInPage");
        auto* count = child<QLabel>(&tab, "lblFindCount");
        // The engine answers each find later, with its count.
        const auto expect = [&](const QString& text) { QTRY_COMPARE_WITH_TIMEOUT(count->text(), text, 5000); };
        QVERIFY(bar->isHidden());
        tab.OpenFindBar();
        QVERIFY(bar->isVisible());
        edit->setText(QStringLiteral("hafen"));
        expect(QStringLiteral("1 von 4"));
        child<QToolButton>(&tab, "btnFindNext")->click();
        expect(QStringLiteral("2 von 4"));
        tab.FindNext();
        expect(QStringLiteral("3 von 4"));
        tab.FindPrevious();
        expect(QStringLiteral("2 von 4"));
        child<QToolButton>(&tab, "btnFindPrevious")->click();
        // Two steps back from the second match: 2 to 1, then round to 4.
        child<QToolButton>(&tab, "btnFindPrevious")->click();
        expect(QStringLiteral("4 von 4")); // past the first: the last

        // With case respected only the lower-case "hafen" remains of the four matches, so the
        // position starts again at 1.
        child<QCheckBox>(&tab, "cbFindCase")->click();
        expect(QStringLiteral("1 von 1"));
        edit->setText(QStringLiteral("Kai"));
        expect(QStringLiteral("Kein Treffer"));
        apptest::saveShot(tab, "ArticleFindBar");

        // The key goes to the edit field, which has the focus role in the bar; closing must also
        // clear the old result.
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        QVERIFY(count->text().isEmpty());
    }
};

QUILLDEX_TEST_MAIN(ArticleFindBarTest)
#include "ArticleFindBarTest.moc"
