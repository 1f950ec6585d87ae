// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/SearchDriver.h"

#include <exception>
#include <optional>

#include "core/Exceptions.h"
#include "core/ScopeExit.h"

namespace qd {
namespace {

// Matches articles against one query and keeps the result tree, hit counts and snippet table in
// step. MatchArticle does this for a single article on the driver's own engine, while Run and
// FillAndRun hand a list of articles to a TArticleScan and take the outcomes back one by one.
// Outcomes carry no article, so list and scan must hold the same articles in the same order.
// Options and snippet table have to be set before a run, since the scan is built from them.
bool fewerHits(const TNodeObj& a, const TNodeObj& b) { return a.Hits < b.Hits; }

} // namespace

TQDSearchDriver::TQDSearchDriver(const TSearchOptions& options, TQDArticlePart* reader)
    : options_(options), reader_(reader), searchBody_(options.Range.Contains(srArticle))
{
    // bodyText and bodies use the reader without a null test whenever the body is searched, so
    // they rely on this check.
    qdAssert(!searchBody_ || reader_ != nullptr, "Kein Artikelleser angegeben", "uQDSearch");
    engine_.SetOptions(options_);
}

void TQDSearchDriver::SetProgress(TSearchProgress progress, size_t interval)
{
    progress_ = std::move(progress);
    // examined() divides by the interval, so 0 becomes 1, a report after every article.
    interval_ = interval ? interval : 1;
}

std::string_view TQDSearchDriver::bodyText(const TNodeObj& article)
{
    if (!searchBody_ || !article.Loaded) return {};
    reader_->Load(article.ID);
    TStripHTMLTags::StripInto(reader_->Body, body_);
    // The view points into body_, which the next call overwrites.
    return body_;
}

void TQDSearchDriver::SetSnippets(TSnippetTable* table)
{
    snippets_ = table;
    // Scans are built from options_ and not from the engine, so the flag has to be set here to
    // reach them.
    options_.Snippets = table != nullptr;
    engine_.SetOptions(options_);
}

bool TQDSearchDriver::MatchArticle(TNodeObj& article)
{
    const std::string_view body = bodyText(article);
    TScanOutcome outcome;
    outcome.Match = engine_.SearchArticle(article.Caption, article.Description, body, outcome.Hits);
    // A failed match returns before anything is stored, so the article keeps its earlier hit count
    // and snippet.
    if (!outcome.Match) return false;
    article.SetHits(outcome.Hits);
    if (snippets_ && !body.empty()) outcome.Snippet = engine_.Snippet(body);
    keepSnippet(&article, outcome);
    return true;
}

void TQDSearchDriver::keepSnippet(const TNodeObj* article, TScanOutcome& outcome)
{
    if (!snippets_) return;
    // An article matched in an earlier run may still have an entry, which would otherwise show
    // context for the old query.
    if (outcome.Snippet.empty()) snippets_->erase(article);
    else (*snippets_)[article] = std::move(outcome.Snippet);
}

bool TQDSearchDriver::examined()
{
    ++examined_;
    // With the interval at 256, progress is called at 256, 512 and so on. The flag is only set
    // here and stays set until the next run resets it.
    if (progress_ && examined_ % interval_ == 0 && !progress_(examined_)) cancelled_ = true;
    return !cancelled_;
}

const TArticleBodies* TQDSearchDriver::bodies()
{
    // Opened on first need and shared by later scans; stays null when the body is not searched.
    if (searchBody_ && !bodies_) bodies_ = std::make_unique<TArticleBodies>(reader_->DBName, reader_->FileName());
    return bodies_.get();
}

TArticleScan TQDSearchDriver::scanOf(const std::vector<TNodeObj*>& articles)
{
    return TArticleScan(options_, bodies(), std::vector<const TNodeObj*>(articles.begin(), articles.end()), threads_);
}

void TQDSearchDriver::appendMatches(const TVirtualTree& articles, TVirtualTree& results)
{
    std::vector<TNodeObj*> list;
    for (TVirtualNode* node = articles.GetFirst(); node; node = articles.GetNext(node))
        if (node->Data() && node->Data()->Kind == nkArticle) list.push_back(node->Data());
    TArticleScan scan = scanOf(list);
    collect(list, scan, results);
}

// The outcomes of the scan over articles, in their order: each match
// appended to the results, until the caller cancels.
void TQDSearchDriver::collect(const std::vector<TNodeObj*>& articles, TArticleScan& scan, TVirtualTree& results)
{
    for (TNodeObj* article : articles) {
        TScanOutcome outcome = scan.Next();
        if (outcome.Match) {
            article->SetHits(outcome.Hits);
            keepSnippet(article, outcome);
            results.AddBorrowedChild(nullptr, article);
        }
        // Tested after the match was added, so the article at which the caller cancels is still
        // listed.
        if (!examined()) return;
    }
}

void TQDSearchDriver::narrow(TVirtualTree& results)
{
    std::vector<TNodeObj*> list;
    for (int i = 0; i < results.RootCount(); ++i)
        if (results.Root(i)->Data()) list.push_back(results.Root(i)->Data());
    TArticleScan scan = scanOf(list);
    // After a cancel or a failure the entries not yet matched stay listed.
    results.RemoveChildrenIf(nullptr, [&](TVirtualNode* node) {
        if (cancelled_ || !node->Data()) return false;
        TScanOutcome outcome = scan.Next();
        if (outcome.Match) {
            node->Data()->SetHits(outcome.Hits);
            keepSnippet(node->Data(), outcome);
        }
        examined();
        return !outcome.Match;
    });
}

TSearchRunResult TQDSearchDriver::Run(const TVirtualTree& articles, TVirtualTree& results, TResultMode mode)
{
    examined_ = 0;
    cancelled_ = false;
    {
        TreeUpdateGuard update(results);
        switch (mode) {
        case TResultMode::Narrow: narrow(results); break;
        case TResultMode::Replace:
            results.Clear();
            if (snippets_) snippets_->clear();
            [[fallthrough]];
        case TResultMode::Append: appendMatches(articles, results); break;
        }
        // Runs after a cancel too, so a partial list is also ordered.
        if (options_.OrderByHits) OrderResultsByHits(results);
    }
    return {examined_, static_cast<size_t>(results.RootCount()), cancelled_};
}

TSearchRunResult TQDSearchDriver::FillAndRun(TQDHeaderPart& header, TVirtualTree& results)
{
    examined_ = 0;
    cancelled_ = false;
    treeRead_ = false;
    TSearchRunResult result;
    {
        TreeUpdateGuard update(results);
        results.Clear(); // before the tree its nodes borrow from is read anew
        if (snippets_) snippets_->clear();
        TArticleScan scan(options_, bodies(), threads_);
        std::vector<TNodeObj*> list;
        // Each article enters the list and the scan together, which lets collect pair them by
        // position.
        header.SetArticleListener([&](TNodeObj* article) {
            list.push_back(article);
            scan.Add(article);
        });
        // The listener refers to the local list and scan. Declared after both, this guard is
        // destroyed first and detaches it even when filling throws.
        const ScopeExit forget([&] { header.SetArticleListener(nullptr); });
        try {
            header.FillTrees();
        } catch (const EAbort&) {
            result.TreeIncomplete = true;
        }
        // Marks the end of the input, also after an early stop, before outcomes are collected.
        scan.Close();
        // Set before collecting, so an exception from there leaves it true and one from the
        // filling leaves it false.
        treeRead_ = true;
        collect(list, scan, results);
        if (options_.OrderByHits) OrderResultsByHits(results);
    }
    result.Examined = examined_;
    result.Count = static_cast<size_t>(results.RootCount());
    result.Cancelled = cancelled_;
    return result;
}

// Hits of 2, 5, 2 become 5, 2, 2, the two equal entries staying in their earlier order.
void TQDSearchDriver::OrderResultsByHits(TVirtualTree& results) { results.SortChildren(nullptr, fewerHits, true); }

} // namespace qd
