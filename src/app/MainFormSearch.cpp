// The search tab (query, areas, logic, options, the result list), the
// keyword tab's jump field, and Ctrl+F with the find dialog. The matching
// and the filling of the result list are the core's search driver; this
// file maps the controls onto its options and keeps the controls' states.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>
#include <chrono>
#include <memory>

#include "CursorGuard.h"
#include "FindDialog.h"
#include "MainForm.h"
#include "QtText.h"
#include "VirtualTreeModel.h"
#include "core/ScopeExit.h"
#include "core/db/ArticlePart.h"
#include "core/search/SearchDriver.h"
#include "core/text/Cp1252.h"

using qd::TNodeObj;
using qd::TVirtualNode;

namespace {

// Lets the window look at every key before the focused control does: key
// presses for any widget of the window reach FormKeyDown first, and Enter
// on the search panel presses its default button.
class KeyPreview : public QObject {
public:
    explicit KeyPreview(TMainForm* form) : QObject(form), form_(form) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != form_) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (form_->FormKeyDown(key)) return true;
        return pressDefaultButton(widget, key);
    }

private:
    bool pressDefaultButton(QWidget* widget, QKeyEvent* key)
    {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (!form_->pnSearch->isAncestorOf(widget) || !form_->btnSearch->isEnabled()) return false;
        form_->btnSearch->click();
        return true;
    }

    TMainForm* form_;
};

} // namespace

void TMainForm::connectSearchTab()
{
    connect(edSearch, &QLineEdit::textChanged, this, [this] { edSearchChange(); });
    for (QCheckBox* area : {cbSearchCaption, cbSearchBeschreibung, cbSearchArtikel})
        connect(area, &QCheckBox::toggled, this, [this] { SuchbereichClick(); });
    connect(pcLeft, &QTabWidget::currentChanged, this, [this] { pcLeftChange(); });
    connect(cbSearchDeleteResults, &QCheckBox::toggled, this, [this] { cbSearchDeleteResultsClick(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(vstSearchResults, &QTreeView::doubleClicked, this, [this] { vstSearchResultsDblClick(); });
    connect(edSearchKeyWord, &QLineEdit::textChanged, this, [this] { edSearchKeyWordChange(); });
    FindDialog1 = new TFindDialog(this);
    connect(FindDialog1, &TFindDialog::Find, this, [this] { FindDialog1Find(); });
    new KeyPreview(this);
    sbarSearch->setText(QString());
    // The hit column is "hidden" by a width of one pixel.
    vstSearchResults->header()->setMinimumSectionSize(1);
}

// ---------------------------------------------------------------------------
// Control states

bool TMainForm::CanSearch() const
{
    return !CurrentDB.empty() && !edSearch->text().isEmpty() &&
           (cbSearchCaption->isChecked() || cbSearchArtikel->isChecked() || cbSearchBeschreibung->isChecked());
}

void TMainForm::edSearchChange()
{
    btnSearch->setEnabled(CanSearch());
}

void TMainForm::SuchbereichClick()
{
    btnSearch->setEnabled(CanSearch());
}

void TMainForm::pcLeftChange()
{
    btnSearch->setEnabled(CanSearch());
    if (pcLeft->currentWidget() == tsSearch) {
        acAddToFavorites->setEnabled(FocusedNode(vstSearchResults) != nullptr);
        edSearch->setFocus();
    } else {
        const TVirtualNode* node = FocusedNode(vstArticles);
        acAddToFavorites->setEnabled(node && node->Data() && node->Data()->Kind == qd::nkArticle);
    }
}

void TMainForm::cbSearchDeleteResultsClick()
{
    cbSearchResults->setEnabled(!cbSearchDeleteResults->isChecked() && searchResultTree_->RootCount() > 0);
}

void TMainForm::SetSearchResultColumns()
{
    // The hit column is there only while the last search was ordered by hits.
    const int width = vstSearchResults->viewport()->width();
    if (LastSearchOptions.OrderByHits) {
        vstSearchResults->setColumnWidth(0, std::max(0, width - 50));
        vstSearchResults->setColumnWidth(1, 30);
    } else {
        vstSearchResults->setColumnWidth(0, std::max(0, width - 20));
        vstSearchResults->setColumnWidth(1, 1);
    }
}

QTreeView* TMainForm::ActiveLeftTree() const
{
    const QWidget* tab = pcLeft->currentWidget();
    if (tab == tsSearch) return vstSearchResults;
    if (tab == tsKeyWords) return vstKeyWords;
    return vstArticles;
}

// ---------------------------------------------------------------------------
// The search

void TMainForm::btnSearchClick()
{
    SetCurrentArticle(0);
    // Released in reverse order, also when the search fails: the driver,
    // the cursor, the list built aside (put in place), the reader.
    auto reader = std::make_unique<qd::TQDArticlePart>(CurrentDB);
    {
        // The new list is built aside and takes the place of the shown one
        // in one reset at the end, also when the search fails: the view
        // keeps painting the old one meanwhile, whose nodes stay as they are.
        qd::TVirtualTree results;
        for (int i = 0; i < searchResultTree_->RootCount(); ++i)
            results.AddBorrowedChild(nullptr, searchResultTree_->Root(i)->Data());
        const qd::ScopeExit putInPlace([&] { searchResultTree_->SwapContents(results); });
        HourglassGuard hourglass;

        qd::TSearchOptions options;
        if (cbSearchCaption->isChecked()) options.Range.Include(qd::srCaption);
        if (cbSearchBeschreibung->isChecked()) options.Range.Include(qd::srDescription);
        if (cbSearchArtikel->isChecked()) options.Range.Include(qd::srArticle);
        options.Logic = rbtnSearchNone->isChecked() ? qd::slNone : rbtnSearchOr->isChecked() ? qd::slOr : qd::slAnd;
        options.IgnoreCase = cbSearchIgnoreCase->isChecked();
        options.WholeWord = cbSearchWholeWord->isChecked();
        options.OrderByHits = cbSearchOrderByHits->isChecked();
        options.SearchText = fromQt(edSearch->text());
        qd::TQDSearchDriver driver(options, reader.get());
        driver.SetProgress(RepaintWhileSearching(), kSearchProgressInterval);
        LastSearchOptions = options;

        qd::TResultMode mode = qd::TResultMode::Append;
        if (cbSearchResults->isChecked() && cbSearchResults->isEnabled())
            mode = qd::TResultMode::Narrow;
        else if (cbSearchDeleteResults->isChecked())
            mode = qd::TResultMode::Replace;
        // Ordering by hits (most first, ties in their order) is part of the run.
        driver.Run(*articleTree_, results, mode);
    }
    const int count = searchResultTree_->RootCount();
    cbSearchResults->setEnabled(count > 0 && !cbSearchDeleteResults->isChecked());
    sbarSearch->setText(QStringLiteral("Treffer: %1").arg(count));
    if (count == 0) edSearch->setFocus();
    SetSearchResultColumns();
}

// The window repaints while a search runs (at once after its first articles,
// then every few tenths of a second); clicks and keys wait until it is over,
// so that nothing the user starts meets the search half done.
qd::TSearchProgress TMainForm::RepaintWhileSearching()
{
    using Clock = std::chrono::steady_clock;
    return [last = Clock::time_point()](size_t) mutable {
        if (Clock::now() - last >= std::chrono::milliseconds(kRepaintIntervalMs)) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            last = Clock::now();
        }
        return true;
    };
}

void TMainForm::vstSearchResultsDblClick()
{
    const TVirtualNode* result = FocusedNode(vstSearchResults);
    if (!result || !result->Data()) return;
    const int32_t id = result->Data()->ID;
    TVirtualNode* found = nullptr;
    for (TVirtualNode* node = articleTree_->GetFirst(); node && !found; node = articleTree_->GetNext(node))
        if (node->Data() && node->Data()->Kind == qd::nkArticle && node->Data()->ID == id) found = node;
    if (!found) return;
    pcLeft->setCurrentWidget(tsTree);
    for (TVirtualNode* parent = found->Parent(); parent; parent = parent->Parent())
        vstArticles->expand(articleModel_->indexFromNode(parent));
    const QModelIndex index = articleModel_->indexFromNode(found);
    vstArticles->scrollTo(index, QAbstractItemView::EnsureVisible);
    // Selected, not focused: the article is already shown, and the focused
    // node of the article tree stays where it was.
    vstArticles->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---------------------------------------------------------------------------
// The keyword tab

void TMainForm::edSearchKeyWordChange()
{
    const std::string wanted = qd::ansiLowerCase(fromQt(edSearchKeyWord->text()));
    if (wanted.empty()) return;
    for (int i = 0; i < keyWordTree_->RootCount(); ++i) {
        TVirtualNode* node = keyWordTree_->Root(i);
        if (!node->Data() || qd::ansiLowerCase(node->Data()->Caption).find(wanted) == std::string::npos) continue;
        const QModelIndex index = keyWordModel_->indexFromNode(node);
        vstKeyWords->selectionModel()->select(index,
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        vstKeyWords->expand(index);
        vstKeyWords->scrollTo(index, QAbstractItemView::PositionAtCenter);
        return;
    }
}

// ---------------------------------------------------------------------------
// Ctrl+F and the find dialog

bool TMainForm::FormKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_F || !(event->modifiers() & Qt::ControlModifier) || CurrentDB.empty()) return false;
    FindDialog1->SetFindText(edSearch->text());
    FindDialog1->Execute();
    return true;
}

void TMainForm::FindDialog1Find()
{
    pcLeft->setCurrentWidget(tsSearch);
    const QString text = FindDialog1->FindText();
    edSearch->setText(text);
    cbSearchIgnoreCase->setChecked(!FindDialog1->MatchCase());
    cbSearchWholeWord->setChecked(FindDialog1->WholeWord());
    // Runs whatever the button's state: the find dialog also searches with
    // every area unchecked (and then finds nothing).
    if (!text.isEmpty()) btnSearchClick();
    FindDialog1->close();
}
