// SPDX-License-Identifier: GPL-3.0-or-later
// The road of one click: a node chosen in a tree, fetching missing articles
// from the publisher, showing an article in the right-hand panes, and every
// other way to an article (links, references, history, favourites, results).
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

#include "common/Application.h"
#include "common/Prompt.h"
#include "common/QtText.h"
#include "core/Exceptions.h"
#include "core/db/install/Paths.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/settings/HttpSettingsFromOptions.h"
#include "core/settings/Options.h"
#include "core/update/QDUpdate.h"
#include "history/NavigationHistory.h"
#include "mainwindow/MainForm.h"
#include "panes/ArticleTab.h"
#include "panes/ArticleTreeTab.h"
#include "panes/InfoTab.h"
#include "panes/KeyWordTab.h"
#include "panes/NodeTreeView.h"
#include "panes/NoticeTab.h"
#include "panes/SearchTab.h"
#include "widgets/StatusPanels.h"
#include "work/Job.h"

namespace {

const char* const kFetchQuestion = "Der gewüschte Artikel wurde noch nicht geladen. Soll er nun aktualisiert werden?";

// Closes a batch of article fetches also when one of them raised.
class ArticleBatch {
public:
    explicit ArticleBatch(qd::TQDUpdate& update) : update_(update) { update_.BeginArticleUpdate(); }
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
    int uncaught_ = std::uncaught_exceptions();
};

} // namespace

// ---------------------------------------------------------------------------
// The click

void TMainForm::TreeClick(NodeTreeView* sender)
{
    qd::TVirtualNode* node = sender->FocusedNode();
    if (!node || !node->Data() || busy_) return;
    qd::TNodeObj& obj = *node->Data();
    sbarMain->SetText(0, QStringLiteral("ID: ") + QString::number(obj.ID));
    sbarMain->SetText(2, QStringLiteral("Beschreibung: ") + toQt(obj.Description));
    if (obj.Kind != qd::nkArticle || obj.ID == 0 || obj.ID == currentArticleID_) return;
    // A result of another database is shown by a double click (ShowResultOfDatabase).
    if (NodeDatabase(sender, node) != currentDB_) return;
    SetCurrentArticle(obj.ID);
    if (!obj.Loaded) {
        // A search under way reads the nodes a fetch marks.
        if (RefusedWhileBusy()) return;
        const IPrompt::Answer answer =
            prompt().yesNoAll(QuilldexApplication::title(), QString::fromUtf8(kFetchQuestion));
        if (answer == IPrompt::Answer::No) return;
        if (FetchMissingArticles(obj, answer == IPrompt::Answer::YesToAll, sender == tsSearch->Results())) return;
    }
    ShowArticle(currentDB_, currentArticleID_, lastSearchOptions_, sender == tsSearch->Results(), true);
}

bool TMainForm::FetchMissingArticles(qd::TNodeObj& obj, bool all, bool highlight)
{
    std::vector<std::pair<int32_t, qd::TNodeObj*>> nodes = {{obj.ID, &obj}};
    if (all)
        for (qd::TVirtualNode* n = articleTree_->GetFirst(); n; n = articleTree_->GetNext(n)) {
            qd::TNodeObj* data = n->Data();
            if (data && data != &obj && data->Kind == qd::nkArticle && !data->Loaded)
                nodes.emplace_back(data->ID, data);
        }
    return FetchArticles(currentDB_, std::move(nodes), all, [this, highlight] {
        ShowArticle(currentDB_, currentArticleID_, lastSearchOptions_, highlight, true);
    });
}

bool TMainForm::FetchArticles(const std::string& dbName, std::vector<std::pair<int32_t, qd::TNodeObj*>> nodes,
                              bool showProgress, std::function<void()> then)
{
    qd::TQDHeaderPart header(qd::ArticlesFile(dbName), false);
    if (!header.CheckDatabase(dbName)) return false;
    fetchUpdate_ = std::make_unique<qd::TQDUpdate>(dbName, qd::HttpSettingsFromOptions(qd::Optionen()));
    fetchUpdate_->UpdateURL = header.Info.UpdateURL;
    fetchUpdate_->HTTP().SetCancel(&fetchJob_->CancelFlag());
    // The payloads stay where they are: nothing replaces the trees while busy.
    fetchNodes_ = std::move(nodes);
    fetchThen_ = std::move(then);
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int steps = static_cast<int>(articleTree_->TotalCount() / 8);
    if (showProgress) {
        sbarMain->Progress()->setMaximum(steps);
        btnCancelFetch->setVisible(true);
    }
    std::vector<int32_t> ids;
    for (const auto& [id, node] : fetchNodes_) ids.push_back(id);
    fetchJob_->Start([this, ids = std::move(ids), steps](TJob::Context& context) {
        qd::TQDUpdate& update = *fetchUpdate_;
        const auto fetch = [this, &update, &context, &ids](size_t i) {
            const bool loaded = update.UpdateArticle(ids[i]);
            context.Notice([this, i, loaded] {
                if (fetchNodes_[i].second) fetchNodes_[i].second->SetLoaded(loaded);
            });
        };
        fetch(0);
        if (ids.size() == 1) return;
        // The others go into one working copy, put in place once at the end:
        // after a cancel with what was fetched until then.
        ArticleBatch batch(update);
        for (size_t i = 1; i < ids.size() && !context.Cancelled(); ++i) {
            fetch(i);
            context.Progress(static_cast<int>(static_cast<int64_t>(steps) * static_cast<int64_t>(i) /
                                              static_cast<int64_t>(ids.size() - 1)),
                             steps);
        }
    });
    return true;
}

void TMainForm::FetchFinished()
{
    busy_ = false;
    QApplication::restoreOverrideCursor();
    btnCancelFetch->setVisible(false);
    sbarMain->Progress()->setValue(0);
    fetchUpdate_.reset();
    RepaintTrees();
    const std::function<void()> then = std::move(fetchThen_);
    fetchThen_ = nullptr;
    fetchJob_->RethrowError();
    if (then) then();
}

void TMainForm::TreeFocusChanging(NodeTreeView* view, qd::TVirtualNode* node)
{
    if (!node || !node->Data()) return;
    const qd::TNodeObj& obj = *node->Data();
    const bool article = obj.Kind == qd::nkArticle;
    // Feedback goes to the open database's publisher.
    const bool ofOpenDatabase = NodeDatabase(view, node) == currentDB_;
    const QString hint = QStringLiteral("'") + toQt(obj.Caption) + QStringLiteral("' in die Favoriten aufnehmen");
    acAddToFavorites->setEnabled(article);
    acAddToFavorites->setToolTip(hint);
    acAddToFavorites->setStatusTip(hint);
    miAddtoFavorites->setText(menuText(hint));
    acSendFeedback->setEnabled(article && ofOpenDatabase);
}

// The database a node of a left tree belongs to: the open one, except for
// results of a search over every database.
std::string TMainForm::NodeDatabase(NodeTreeView* view, const qd::TVirtualNode* node) const
{
    return view == tsSearch->Results() ? tsSearch->ResultDatabase(node) : currentDB_;
}

NodeTreeView* TMainForm::ActiveLeftTree() const
{
    const QWidget* tab = pcLeft->currentWidget();
    if (tab == tsSearch) return tsSearch->Results();
    if (tab == tsKeyWords) return tsKeyWords->Tree();
    return tsTree->Tree();
}

void TMainForm::pcLeftChange()
{
    tsSearch->UpdateSearchButton();
    if (pcLeft->currentWidget() == tsSearch) {
        acAddToFavorites->setEnabled(tsSearch->Results()->FocusedNode() != nullptr);
        tsSearch->Activated();
    } else {
        const qd::TVirtualNode* node = tsTree->Tree()->FocusedNode();
        acAddToFavorites->setEnabled(node && node->Data() && node->Data()->Kind == qd::nkArticle);
    }
}

void TMainForm::RepaintTrees()
{
    for (NodeTreeView* view : {tsTree->Tree(), tsKeyWords->Tree(), tsSearch->Results()}) view->RepaintNodes();
}

void TMainForm::ClearTrees()
{
    // Result nodes borrow the article tree's payloads: they go first.
    searchResultTree_->Clear();
}

// ---------------------------------------------------------------------------
// Showing

void TMainForm::ShowArticle(const std::string& dbName, int32_t id, const qd::TSearchOptions& searchOptions,
                            bool highlight, bool addToHistory)
{
    if (busy_) return;
    qd::TQDArticlePart reader(dbName);
    reader.Load(id);
    if (!reader.IsLoaded()) {
        if (RefusedWhileBusy()) return;
        if (!prompt().yesNo(QuilldexApplication::title(), QString::fromUtf8(kFetchQuestion))) return;
        // The fetch puts a new file in place: the article is read afresh from it.
        if (FetchArticles(dbName, {{id, nullptr}}, false, [=, this] {
                qd::TQDArticlePart fetched(dbName);
                fetched.Load(id);
                if (!fetched.IsLoaded())
                    throw qd::EQDArticleException("Der Artikel (ID " + std::to_string(id) +
                                                  ") konnte nicht geladen werden.");
                ShowLoadedArticle(fetched, dbName, id, searchOptions, highlight, addToHistory);
            }))
            return;
    }
    ShowLoadedArticle(reader, dbName, id, searchOptions, highlight, addToHistory);
}

void TMainForm::ShowLoadedArticle(qd::TQDArticlePart& reader, const std::string& dbName, int32_t id,
                                  const qd::TSearchOptions& searchOptions, bool highlight, bool addToHistory)
{
    tsArticle->ShowPage(reader, searchOptions, highlight);
    tsInfos->FillInfoLists(reader, dbName);
    tsArticleNotice->ShowNotice(dbName, id);
    if (qd::Optionen().JumpToArticle()) pcRight->setCurrentWidget(tsArticle);
    if (addToHistory) history_->AddToHistory(reader.Header.Title, dbName, id);
}

// ---------------------------------------------------------------------------
// The other ways to an article

void TMainForm::ShowLinkedArticle(int32_t id) { ShowArticle(currentDB_, id, lastSearchOptions_, false, true); }

void TMainForm::ShowReference(const std::string& dbName, int32_t id)
{
    if (busy_) return;
    ShowArticle(dbName, id, qd::TSearchOptions(), false, true);
    SetCurrentArticle(dbName == currentDB_ ? id : 0);
}

void TMainForm::ShowHistoryEntry(const qd::TArticleHistoryEntry& entry)
{
    ShowArticle(entry.DBName, entry.ArticleID, lastSearchOptions_, false, false);
    SetCurrentArticle(entry.DBName == currentDB_ ? entry.ArticleID : 0);
}

void TMainForm::ShowFavorite(const std::string& dbName, int32_t id)
{
    ShowArticle(dbName, id, qd::TSearchOptions(), false, true);
    SetCurrentArticle(0);
}

// A result of another database, shown from that database's file with the
// search's hits marked, as favourites show articles of other databases: it
// does not become the current article, so its note stays read-only.
void TMainForm::ShowResultOfDatabase(const std::string& dbName, int32_t id)
{
    if (busy_) return;
    ShowArticle(dbName, id, lastSearchOptions_, true, true);
    SetCurrentArticle(0);
}

// The result's article in the article tree: selected and in view, without
// being shown again.
void TMainForm::ShowInArticleTree(int32_t id)
{
    qd::TVirtualNode* node = tsTree->FindArticle(id);
    if (!node) return;
    pcLeft->setCurrentWidget(tsTree);
    tsTree->SelectArticle(node);
}
