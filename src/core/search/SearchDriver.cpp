#include "core/search/SearchDriver.h"

#include <exception>
#include <optional>

#include "core/Exceptions.h"
#include "core/search/ReadCache.h"

namespace qd {
namespace {

bool fewerHits(const TNodeObj& a, const TNodeObj& b)
{
    return a.Hits < b.Hits;
}

} // namespace

TQDSearchDriver::TQDSearchDriver(const TSearchOptions& options, TQDArticlePart* reader)
    : options_(options), reader_(reader), searchBody_(options.Range.Contains(srArticle))
{
    qdAssert(!searchBody_ || reader_ != nullptr, "Kein Artikelleser angegeben", "uQDSearch");
    engine_.SetOptions(options_);
}

void TQDSearchDriver::SetProgress(TSearchProgress progress, size_t interval)
{
    progress_ = std::move(progress);
    interval_ = interval ? interval : 1;
}

std::string_view TQDSearchDriver::bodyText(const TNodeObj& article)
{
    if (!searchBody_ || !article.Loaded) return {};
    reader_->Load(article.ID);
    TStripHTMLTags::StripInto(reader_->Body, body_);
    return body_;
}

bool TQDSearchDriver::MatchArticle(TNodeObj& article)
{
    const std::string_view body = bodyText(article);
    int hits = 0;
    const bool match = engine_.SearchArticle(article.Caption, article.Description, body, hits);
    if (match) article.SetHits(hits);
    return match;
}

bool TQDSearchDriver::examined()
{
    ++examined_;
    if (progress_ && examined_ % interval_ == 0 && !progress_(examined_)) cancelled_ = true;
    return !cancelled_;
}

void TQDSearchDriver::appendMatches(const TVirtualTree& articles, TVirtualTree& results)
{
    for (TVirtualNode* node = articles.GetFirst(); node; node = articles.GetNext(node)) {
        TNodeObj* article = node->Data();
        if (!article || article->Kind != nkArticle) continue;
        if (MatchArticle(*article)) results.AddBorrowedChild(nullptr, article);
        if (!examined()) return;
    }
}

void TQDSearchDriver::narrow(TVirtualTree& results)
{
    // The removal runs in one pass and must not be left half done by an
    // exception: after a failure or a cancel the remaining entries are kept
    // and the failure is raised once the list is consistent again.
    std::exception_ptr failure;
    results.RemoveChildrenIf(nullptr, [&](TVirtualNode* node) {
        if (failure || cancelled_ || !node->Data()) return false;
        try {
            const bool remove = !MatchArticle(*node->Data());
            examined(); // the caller's progress handler may throw as well
            return remove;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    });
    if (failure) std::rethrow_exception(failure);
}

TSearchRunResult TQDSearchDriver::Run(const TVirtualTree& articles, TVirtualTree& results, TResultMode mode)
{
    examined_ = 0;
    cancelled_ = false;
    std::optional<ScopedReadCache> cache;
    if (searchBody_) cache.emplace(reader_->Container());
    {
        TreeUpdateGuard update(results);
        switch (mode) {
        case TResultMode::Narrow: narrow(results); break;
        case TResultMode::Replace: results.Clear(); [[fallthrough]];
        case TResultMode::Append: appendMatches(articles, results); break;
        }
        if (options_.OrderByHits) OrderResultsByHits(results);
    }
    return {examined_, static_cast<size_t>(results.RootCount()), cancelled_};
}

void TQDSearchDriver::OrderResultsByHits(TVirtualTree& results)
{
    results.SortChildren(nullptr, fewerHits, true);
}

} // namespace qd
