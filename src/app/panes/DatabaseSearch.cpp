// SPDX-License-Identifier: GPL-3.0-or-later
#include "panes/DatabaseSearch.h"

#include "common/HourglassGuard.h"
#include "common/SlotGuard.h"
#include "core/db/read/ArticlePart.h"
#include "core/search/SearchDriver.h"

DatabaseSearch::DatabaseSearch(QObject* parent) : QObject(parent)
{
    connect(&job_, &TJob::finished, this, guarded(this, &DatabaseSearch::runFinished));
}

DatabaseSearch::~DatabaseSearch() { job_.CancelAndWait(); }

// The run reads articleTree by reference on the job's thread, so the caller must keep it alive and
// unchanged until finished(). The options are captured by value.
void DatabaseSearch::Start(const std::string& dbName, const qd::TSearchOptions& options, qd::TResultMode mode,
                           qd::TVirtualTree& articleTree, const qd::TVirtualTree& shown,
                           const qd::TSnippetTable& shownSnippets)
{
    if (Running()) return;
    reader_ = std::make_unique<qd::TQDArticlePart>(dbName);
    results_.Clear();
    // Seeds the new list with the payloads of the top-level nodes of shown, in their order.
    for (int i = 0; i < shown.RootCount(); ++i) results_.AddBorrowedChild(nullptr, shown.Root(i)->Data());
    snippets_ = shownSnippets;
    // A run that throws leaves this false, so finished(false) alone does not prove success;
    // RethrowError() tells.
    stopped_ = false;
    hourglass_ = std::make_unique<HourglassGuard>();
    job_.Start([this, options, mode, &articleTree](TJob::Context& context) {
        qd::TQDSearchDriver driver(options, reader_.get());
        driver.SetSnippets(&snippets_);
        driver.SetProgress(
            [&context](size_t) {
                if (holdForTests) holdForTests(context);
                return !context.Cancelled();
            },
            kProgressInterval);
        // Ordering by hits (most first, ties in their order) is part of the run.
        stopped_ = driver.Run(articleTree, results_, mode).Cancelled;
    });
}

void DatabaseSearch::TakeResults(qd::TVirtualTree& shown, qd::TSnippetTable& shownSnippets)
{
    // After the swap results_ holds the former list, which Clear() then drops. A second call would
    // swap in an empty list.
    shown.SwapContents(results_);
    results_.Clear();
    shownSnippets.swap(snippets_);
    snippets_.clear();
}

void DatabaseSearch::runFinished()
{
    // Both go before the signal: a slot may start the next run, whose reader and hourglass a later
    // reset would destroy.
    reader_.reset();
    hourglass_.reset();
    emit finished(stopped_);
}

// The meta-object code stays with its class.
#include "moc_DatabaseSearch.cpp"
