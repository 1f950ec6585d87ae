// Showing an article: the click in a tree, fetching missing articles from the
// publisher, composing the page, qd:// links and the navigation history.
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>

#include "Application.h"
#include "ChatBrowser.h"
#include "CursorGuard.h"
#include "MainForm.h"
#include "Prompt.h"
#include "QtText.h"
#include "VirtualTreeModel.h"
#include "core/Exceptions.h"
#include "core/db/ArticlePart.h"
#include "core/db/HeaderPart.h"
#include "core/db/Paths.h"
#include "core/page/ArticlePage.h"
#include "core/settings/HttpSettingsFromOptions.h"
#include "core/settings/Options.h"
#include "core/text/Cp1252.h"
#include "core/update/QDUpdate.h"

namespace {

// UTF-8 text, so both users decode it with fromUtf8. TreeClick asks it with a third answer for all
// missing articles, ShowArticle as a plain yes or no.
const char* const kFetchQuestion = "Der gewüschte Artikel wurde noch nicht geladen. Soll er nun aktualisiert werden?";

// Busy for the lifetime of a fetch, also when it ends by an exception.
class BusyGuard {
public:
    // The destructor clears the flag instead of restoring an earlier value, so two guards must not
    // be nested on the same flag: the inner one would end the outer one's protection.
    explicit BusyGuard(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyGuard() { busy_ = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& busy_;
};

// Closes a batch of article fetches also when one of them raised.
class ArticleBatch {
public:
    explicit ArticleBatch(qd::TQDUpdate& update) : update_(update) { update_.BeginArticleUpdate(); }
    // Destructors are implicitly noexcept, and an exception leaving one would end the program;
    // noexcept(false) lets a failing EndArticleUpdate reach the caller.
    ~ArticleBatch() noexcept(false)
    {
        // A failing EndArticleUpdate is reported unless another exception
        // is already on its way.
        if (std::uncaught_exceptions() > uncaught_) {
            try {
                update_.EndArticleUpdate();
            } catch (...) {
            }
        } else {
            update_.EndArticleUpdate();
        }
    }
    ArticleBatch(const ArticleBatch&) = delete;
    ArticleBatch& operator=(const ArticleBatch&) = delete;

private:
    qd::TQDUpdate& update_;
    // The count is taken before the constructor body runs and serves as the baseline. Built with 0
    // exceptions in flight, the destructor sees 1 > 0 when the loop threw and swallows a second
    // error. Built during some other unwinding, 1 > 1 is false and errors are still reported.
    int uncaught_ = std::uncaught_exceptions();
};

qd::TPageSettings pageSettings()
{
    qd::TPageSettings settings;
    settings.UseCSS = qd::Optionen().UseCSS();
    settings.CSSFilename = qd::Optionen().CSSFilename();
    settings.OpenNewWindow = qd::Optionen().OpenNewWindow();
    return settings;
}

// The id of a qd:// link as written: from its sixth character up to, but
// not including, its last one, in decimal.
int32_t qdLinkId(const QString& url)
{
    const QString digits = url.mid(5, url.size() - 6);
    bool ok = false;
    const int32_t id = digits.toInt(&ok, 10);
    // toInt also accepts a sign or leading blanks, so the first character is checked as well: "-5"
    // converts but is refused. Numbers beyond 32 bits leave ok false, and an empty string is
    // caught before front() is called.
    if (!ok || digits.isEmpty() || !digits.front().isDigit())
        throw qd::EQDArticleException(qd::ansi("Der Verweis '") + fromQt(url) +
                                      qd::ansi("' nennt keine gültige Artikelnummer."));
    return id;
}

} // namespace

// ---------------------------------------------------------------------------
// The click

void TMainForm::TreeClick(QTreeView* sender)
{
    qd::TVirtualNode* node = FocusedNode(sender);
    // A running "Alle Ja" fetch processes events, so clicks do arrive here while Busy is set.
    if (!node || !node->Data() || Busy) return;
    qd::TNodeObj& obj = *node->Data();
    statusPanels_[0]->setText(QStringLiteral("ID: ") + QString::number(obj.ID));
    statusPanels_[2]->setText(QStringLiteral("Beschreibung: ") + toQt(obj.Description));
    // Nodes that are not articles have already updated the status bar above, but go no further.
    // Neither does a click on the article that is already current.
    if (obj.Kind != qd::nkArticle || obj.ID == 0 || obj.ID == CurrentArticleID) return;
    SetCurrentArticle(obj.ID);
    if (!obj.Loaded) {
        const IPrompt::Answer answer =
            prompt().yesNoAll(QuilldexApplication::title(), QString::fromUtf8(kFetchQuestion));
        if (answer == IPrompt::Answer::No) return;
        FetchMissingArticles(obj, answer == IPrompt::Answer::YesToAll);
    }
    // Only a click in the result tree highlights the search terms. ShowArticle reads the article
    // for itself, so it does not depend on the result of the fetch.
    ShowArticle(CurrentDB, CurrentArticleID, LastSearchOptions, sender == vstSearchResults, true);
}

// Fetches the clicked article and, for "Alle Ja", every other missing one.
// Returns whether anything was attempted.
bool TMainForm::FetchMissingArticles(qd::TNodeObj& obj, bool all)
{
    qd::TQDUpdate update(CurrentDB, qd::HttpSettingsFromOptions(qd::Optionen()));
    qd::TQDHeaderPart header(qd::ArticlesFile(CurrentDB), false);
    if (!header.CheckDatabase(CurrentDB)) return false;
    {
        BusyGuard busy(Busy);
        HourglassGuard hourglass;
        // A destructor does the repaint so that nodes whose loaded state changed are redrawn even
        // when a later fetch throws. It is declared after the busy guard and therefore runs while
        // Busy is still set.
        struct Repaint {
            TMainForm* form;
            ~Repaint() { form->RepaintTrees(); }
        } repaint{this};
        update.UpdateURL = header.Info.UpdateURL;
        // The clicked article is fetched first and outside the batch; once marked as loaded, it is
        // skipped by the loop below.
        obj.SetLoaded(update.UpdateArticle(obj.ID));
        if (all) {
            const size_t total = articleTree_->TotalCount();
            // The bar moves one step per 8 nodes: 100 nodes give a maximum of 12, reached at node
            // 96.
            pbarUpdateStatus->setMaximum(static_cast<int>(total / 8));
            struct ResetProgress {
                QProgressBar* bar;
                ~ResetProgress() { bar->setValue(0); }
            } resetProgress{pbarUpdateStatus};
            // Declared last, so it is destroyed first: the batch is closed while Busy, the wait
            // cursor and the progress value are still in place.
            ArticleBatch batch(update);
            size_t visited = 0;
            for (qd::TVirtualNode* n = articleTree_->GetFirst(); n; n = articleTree_->GetNext(n)) {
                // Counts every node, not just the articles fetched, to match the total the maximum
                // was derived from.
                if (++visited % 8 == 0) {
                    pbarUpdateStatus->setValue(pbarUpdateStatus->value() + 1);
                    // Keeps the window responsive, but input gets through too. The loop holds a
                    // node pointer across this call, so nothing that runs here may rebuild the
                    // article tree.
                    QCoreApplication::processEvents();
                }
                qd::TNodeObj* data = n->Data();
                if (data && data->Kind == qd::nkArticle && !data->Loaded) data->SetLoaded(update.UpdateArticle(data->ID));
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Showing

void TMainForm::ShowArticle(const std::string& dbName, int32_t id, const qd::TSearchOptions& searchOptions,
                            bool highlight, bool addToHistory)
{
    if (Busy) return;
    auto reader = std::make_unique<qd::TQDArticlePart>(dbName);
    reader->Load(id);
    if (!reader->IsLoaded()) {
        // Declining leaves the page, lists, note and history as they were.
        if (!prompt().yesNo(QuilldexApplication::title(), QString::fromUtf8(kFetchQuestion))) return;
        qd::TQDUpdate update(dbName, qd::HttpSettingsFromOptions(qd::Optionen()));
        qd::TQDHeaderPart header(qd::ArticlesFile(dbName), false);
        HourglassGuard hourglass;
        BusyGuard busy(Busy);
        if (header.CheckDatabase(dbName)) {
            update.UpdateURL = header.Info.UpdateURL;
            // Throwing here, before ShowPage, keeps the previous page on display; the guards
            // release Busy and the cursor on the way out.
            if (!update.UpdateArticle(id))
                throw qd::EQDArticleException("Der Artikel (ID " + std::to_string(id) +
                                              ") konnte nicht geladen werden.");
            // The fetch put a new file in place; the open reader still sees the old one.
            reader = std::make_unique<qd::TQDArticlePart>(dbName);
            reader->Load(id);
        }
    }
    ShowPage(*reader, searchOptions, highlight);
    FillInfoLists(*reader, dbName);
    ShowNotice(dbName, id);
    if (qd::Optionen().JumpToArticle()) pcRight->setCurrentWidget(tsArticle);
    // Comes last, so an article whose display threw gets no entry. StepHistory passes false
    // because moving through the history is not a new visit.
    if (addToHistory) AddToHistory(*reader, dbName, id);
}

void TMainForm::ShowPage(qd::TQDArticlePart& reader, const qd::TSearchOptions& options, bool highlight)
{
    qd::TPageHighlight marking;
    marking.Options = &options;
    marking.Highlight = highlight;
    TChatBrowser host(wbArticle);
    host.LoadHTML(qd::ArticlePage(reader, pageSettings(), qd::Optionen().Formats(), marking));
}

void TMainForm::ShowComposedPage(const std::string& content)
{
    TChatBrowser host(wbArticle);
    host.LoadHTML(qd::PageFrame(content, pageSettings()));
}

// ---------------------------------------------------------------------------
// Links

void TMainForm::wbArticleBeforeNavigate2(const QString& url, bool& cancel)
{
    // Following a link, web addresses included, means the page no longer matches the tree's
    // selection. With the current ID at 0, TreeClick will show the same article again when it is
    // clicked.
    if (url.contains(QStringLiteral("://"))) SetCurrentArticle(0);
    // Other addresses return with cancel untouched, so this handler does not stop the browser from
    // following them.
    if (!url.contains(QStringLiteral("qd://"))) return;
    // The browser host calls back for qd:// links from the event loop, not
    // from inside the browser's navigation, so the article can be shown here.
    cancel = true;
    ShowArticle(CurrentDB, qdLinkId(url), LastSearchOptions, false, true);
}

void TMainForm::lvVerweiseDblClick()
{
    const QList<QTreeWidgetItem*> selected = lvVerweise->selectedItems();
    if (selected.isEmpty() || Busy) return;
    const QTreeWidgetItem* item = selected.front();
    const int32_t id = item->text(0).toInt();
    const std::string dbName = item->data(0, Qt::UserRole).toByteArray().toStdString();
    ShowArticle(dbName, id, qd::TSearchOptions(), false, true);
    // An ID has meaning only within its database, so an article from another one counts as 0 here;
    // otherwise an unrelated article of CurrentDB with the same number would pass for current.
    SetCurrentArticle(dbName == CurrentDB ? id : 0);
}

// ---------------------------------------------------------------------------
// History

void TMainForm::AddToHistory(const qd::TQDArticlePart& reader, const std::string& dbName, int32_t id)
{
    // Visit must come before ItemIndex is read, since the index below has to be that of the entry
    // just visited.
    History.Visit({reader.Header.Title, dbName, id});
    const int index = History.ItemIndex;
    acArticleDec->setEnabled(History.Count() > 1);
    acArticleInc->setEnabled(false);
    acArticleInc->setToolTip(QString());
    if (acArticleDec->isEnabled()) acArticleDec->setToolTip(toQt(History.Items(index - 1).Text()));
    FillHistoryMenus(index);
}

void TMainForm::acArticleDecExecute()
{
    StepHistory(-1);
}

void TMainForm::acArticleIncExecute()
{
    StepHistory(+1);
}

void TMainForm::StepHistory(int delta)
{
    // While articles are being fetched nothing can be shown, so the history
    // does not move either (the page and the current article stay together).
    if (Busy) return;
    const int index = History.ItemIndex + delta;
    if (index < 0 || index >= History.Count()) return;
    History.ItemIndex = index;
    // The buttons and menus follow the index even when showing fails.
    struct Follow {
        TMainForm* form;
        int index;
        ~Follow() { form->UpdateHistoryActions(index); }
    } follow{this, index};
    // A copy, so the entry stays valid if History changes while ShowArticle waits for an answer.
    const qd::TArticleHistoryEntry entry = History.Items(index);
    ShowArticle(entry.DBName, entry.ArticleID, LastSearchOptions, false, false);
    SetCurrentArticle(entry.DBName == CurrentDB ? entry.ArticleID : 0);
}

void TMainForm::UpdateHistoryActions(int index)
{
    // With 3 entries, index 0 allows only forward, index 1 both ways and index 2 only back. The
    // enabled states are set before the tooltips because they guard the reads at index - 1 and
    // index + 1.
    acArticleDec->setEnabled(index > 0);
    acArticleInc->setEnabled(index < History.Count() - 1);
    acArticleDec->setToolTip(acArticleDec->isEnabled() ? toQt(History.Items(index - 1).Text()) : QString());
    acArticleInc->setToolTip(acArticleInc->isEnabled() ? toQt(History.Items(index + 1).Text()) : QString());
    FillHistoryMenus(index);
}

void TMainForm::FillHistoryMenus(int index)
{
    const int max = qd::Optionen().MaxHistoryCount();
    auto fill = [this](QMenu* menu, const std::vector<int>& indexes, void (TMainForm::*click)(int)) {
        // The entry that was clicked may be the one emitting right now.
        for (QAction* item : menu->actions()) {
            // actions() returns its own list, so removing items while looping over it is fine.
            menu->removeAction(item);
            item->deleteLater();
        }
        for (int k : indexes) {
            QString text = toQt(History.Items(k).Text());
            // Qt menus treat a single & as a shortcut mark; doubled, "A & B" appears as written.
            QAction* item = menu->addAction(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
            item->setData(k);
            // k is a position in History at the time of filling, so the menus must be refilled
            // whenever entries or the index change.
            connect(item, &QAction::triggered, this, [this, click, k] { (this->*click)(k); });
        }
    };
    fill(pmmArticleHistoryDec, History.BackMenuIndexes(index, max), &TMainForm::HistoryBackItemClick);
    fill(pmmArticleHistoryInc, History.ForwardMenuIndexes(index, max), &TMainForm::HistoryForwardItemClick);
}

void TMainForm::HistoryBackItemClick(int tag)
{
    // Places the index one past the target so that the ordinary step back lands on it: for tag 2
    // the index becomes 3, and the step leads to 2.
    History.ItemIndex = tag + 1;
    acArticleDecExecute();
}

void TMainForm::HistoryForwardItemClick(int tag)
{
    // The mirror case: for tag 4 the index becomes 3, and the step forward leads to 4.
    History.ItemIndex = tag - 1;
    acArticleIncExecute();
}
