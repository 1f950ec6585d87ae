// SPDX-License-Identifier: GPL-3.0-or-later
#include "panes/ArticleFindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

#include "common/Named.h"
#include "common/SlotGuard.h"

// The page is kept as a plain pointer that find() and Close() use later, so it has to outlive the
// bar.
ArticleFindBar::ArticleFindBar(QWebEnginePage* page, QWidget* parent) : QWidget(parent), page_(page)
{
    setObjectName(QStringLiteral("pnFindInPage"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    auto* caption = new QLabel(QStringLiteral("Im Artikel suchen:"), this);
    edFindInPage = named(new QLineEdit(this), "edFindInPage");
    caption->setBuddy(edFindInPage);
    btnFindPrevious = named(new QToolButton(this), "btnFindPrevious");
    btnFindPrevious->setArrowType(Qt::UpArrow);
    btnFindPrevious->setToolTip(QStringLiteral("Vorheriger Treffer (Umschalt+F3)"));
    btnFindNext = named(new QToolButton(this), "btnFindNext");
    btnFindNext->setArrowType(Qt::DownArrow);
    btnFindNext->setToolTip(QStringLiteral("Nächster Treffer (F3)"));
    cbFindCase = named(new QCheckBox(QStringLiteral("Groß-/Kleinschreibung beachten"), this), "cbFindCase");
    lblFindCount = named(new QLabel(this), "lblFindCount");
    btnFindClose = named(new QToolButton(this), "btnFindClose");
    btnFindClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    btnFindClose->setToolTip(QStringLiteral("Schließen (Esc)"));
    btnFindClose->setAutoRaise(true);
    layout->addWidget(caption);
    layout->addWidget(edFindInPage, 1);
    layout->addWidget(btnFindPrevious);
    layout->addWidget(btnFindNext);
    layout->addWidget(cbFindCase);
    layout->addWidget(lblFindCount);
    layout->addWidget(btnFindClose);

    // Each change of the text searches at once. Return sends the same text again, which the engine
    // takes as a step to the next hit.
    connect(edFindInPage, &QLineEdit::textChanged, this, [this] { find(false); });
    connect(edFindInPage, &QLineEdit::returnPressed, this, [this] { find(false); });
    connect(btnFindNext, &QToolButton::clicked, this, [this] { find(false); });
    connect(btnFindPrevious, &QToolButton::clicked, this, [this] { find(true); });
    connect(cbFindCase, &QCheckBox::toggled, this, [this] { find(false); });
    connect(btnFindClose, &QToolButton::clicked, this, guarded(this, &ArticleFindBar::Close));
    // A new page has no marks and no count yet.
    connect(page_, &QWebEnginePage::loadFinished, this, [this] {
        // find() opens a hidden bar, so without this test each page load would bring up a bar the
        // user had closed.
        if (isVisible()) find(false);
    });
    // Hidden explicitly, so that showing the parent later does not show the bar along with it.
    hide();
}

// show() has to come before the search, because find() calls back into Open() while the bar is not
// visible. A text left from last time is searched again, since Close() took its marks away.
void ArticleFindBar::Open()
{
    show();
    edFindInPage->setFocus();
    edFindInPage->selectAll();
    if (!edFindInPage->text().isEmpty()) find(false);
}

void ArticleFindBar::Close()
{
    hide();
    page_->findText(QString()); // takes the marks away
    lblFindCount->clear();
}

void ArticleFindBar::keyPressEvent(QKeyEvent* event)
{
    // Esc gets here from the text field too, as the field leaves that key unhandled. Returning
    // without the base class keeps the event accepted, so the parent widgets do not see it.
    if (event->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ArticleFindBar::find(bool backward)
{
    if (!isVisible()) {
        Open();
        // Without a text there is nothing to find yet; the open bar waits for typing, and
        // textChanged starts the search.
        if (edFindInPage->text().isEmpty()) return;
    }
    QWebEnginePage::FindFlags flags;
    if (backward) flags |= QWebEnginePage::FindBackward;
    if (cbFindCase->isChecked()) flags |= QWebEnginePage::FindCaseSensitively;
    // The engine goes on with its last search while the text stays: other
    // options need a new one.
    const QString text = edFindInPage->text();
    const bool caseSensitive = cbFindCase->isChecked();
    // Only the case option is compared, not the direction, so changing between next and previous
    // goes on from the current hit. Example: after a search without case, ticking the box gives
    // true against false; the empty search ends the old one and the next call starts afresh.
    if (caseSensitive != lastCaseSensitive_) page_->findText(QString());
    lastCaseSensitive_ = caseSensitive;
    // The result arrives later from the event loop, when the bar may be gone; the guarded pointer
    // is null by then and the result is dropped.
    QPointer<ArticleFindBar> self(this);
    page_->findText(text, flags, [self](const QWebEngineFindTextResult& result) {
        if (self) self->showResult(result);
    });
    if (text.isEmpty()) lblFindCount->clear();
}

void ArticleFindBar::showResult(const QWebEngineFindTextResult& result)
{
    // The field may have been emptied since the search was sent; a late result must not put a
    // count beside an empty field.
    if (edFindInPage->text().isEmpty()) {
        lblFindCount->clear();
        return;
    }
    lblFindCount->setText(result.numberOfMatches() == 0
                              ? QStringLiteral("Kein Treffer")
                              : QStringLiteral("%1 von %2").arg(result.activeMatch()).arg(result.numberOfMatches()));
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_ArticleFindBar.cpp"
