// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One search of the open database, run as a job beside the window so that
// it goes on painting and answering while it runs. The new result list is
// built aside and handed over at the end, also when the search fails, so
// that the list shown keeps its nodes meanwhile. The trees the run reads
// belong to the job while it runs.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "core/db/tree/VirtualTree.h"
#include "core/search/Search.h"
#include "core/search/SearchDriver.h"
#include "work/Job.h"

class HourglassGuard;

namespace qd {
class TQDArticlePart;
}

class DatabaseSearch : public QObject {
    Q_OBJECT
public:
    explicit DatabaseSearch(QObject* parent = nullptr);
    // Stops a run and waits for it.
    ~DatabaseSearch() override;
    DatabaseSearch(const DatabaseSearch&) = delete;
    DatabaseSearch& operator=(const DatabaseSearch&) = delete;

    bool Running() const { return job_.Running(); }

    // Starts a run over the articles of articleTree of the database dbName;
    // shown is the list shown now with its hits in context, which Append
    // and Narrow start from. Shows the hourglass until the run ends. Does
    // nothing while a run goes on.
    void Start(const std::string& dbName, const qd::TSearchOptions& options, qd::TResultMode mode,
               qd::TVirtualTree& articleTree, const qd::TVirtualTree& shown, const qd::TSnippetTable& shownSnippets);
    // Asks a running search to stop soon; it keeps what it has found.
    void Stop() { job_.Cancel(); }
    // Stops a run and blocks until it has returned.
    void CancelAndWait() { job_.CancelAndWait(); }

    // After finished(): the list of the run and its hits in context into
    // shown and shownSnippets, in one swap.
    void TakeResults(qd::TVirtualTree& shown, qd::TSnippetTable& shownSnippets);
    // After finished(): rethrows what the run threw, if anything.
    void RethrowError() const { job_.RethrowError(); }

    // Tests only: when set, the run calls it on its thread each time it
    // looks for a stop, so that a test can hold the run until its Esc has
    // arrived.
    static inline std::function<void(const TJob::Context&)> holdForTests;

signals:
    // The run is over (stopped or not); TakeResults() holds its list.
    void finished(bool stopped);

private:
    void runFinished();

    // How many articles the run matches between two looks at a stop.
    static constexpr size_t kProgressInterval = 64;

    // The run's reader and the list it builds aside, the job's while it runs.
    std::unique_ptr<qd::TQDArticlePart> reader_;
    qd::TVirtualTree results_;
    qd::TSnippetTable snippets_;
    bool stopped_ = false;                      // written by the job
    std::unique_ptr<HourglassGuard> hourglass_; // while it runs
    TJob job_;                                  // last: destroyed first, so the run never outlives what it uses
};
