// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bar "Im Artikel suchen" over the article page: a text, next and
// previous, the case option and the count "3 von 17"; Esc closes it. The
// browser engine finds and marks the text in the page.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWebEnginePage;
class QWebEngineFindTextResult;

class ArticleFindBar : public QWidget {
    Q_OBJECT
public:
    ArticleFindBar(QWebEnginePage* page, QWidget* parent);

    // Shows the bar with its text selected for typing over.
    void Open();
    // Closes the bar; the page's marks go.
    void Close();
    void FindNext() { find(false); }
    void FindPrevious() { find(true); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void find(bool backward);
    void showResult(const QWebEngineFindTextResult& result);

    QWebEnginePage* page_;
    bool lastCaseSensitive_ = false;
    QLineEdit* edFindInPage;
    QToolButton* btnFindPrevious;
    QToolButton* btnFindNext;
    QCheckBox* cbFindCase;
    QLabel* lblFindCount;
    QToolButton* btnFindClose;
};
