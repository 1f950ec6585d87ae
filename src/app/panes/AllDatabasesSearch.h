#pragma once
// One search over every installed database, run as a job beside the window
// so that it goes on painting and answering while it runs. The core's
// multi-search does the work; this class hands it the groups it is given,
// reports the run's progress and its end to the user interface thread,
// hands the groups back, and lets the user stop it. The groups belong to
// the job while a run goes on.
#include <QObject>
#include <memory>

#include "core/search/MultiSearch.h"
#include "work/Job.h"

class AllDatabasesSearch : public QObject {
    Q_OBJECT
public:
    explicit AllDatabasesSearch(QObject* parent = nullptr);
    // Stops a run and waits for it.
    ~AllDatabasesSearch() override;
    AllDatabasesSearch(const AllDatabasesSearch&) = delete;
    AllDatabasesSearch& operator=(const AllDatabasesSearch&) = delete;

    bool Running() const { return job_.Running(); }

    // Starts a run over groups in the mode of a single search: Replace
    // searches them afresh (give it qd::DiscoverDatabases()), Append adds
    // to their results (databases installed since join them), Narrow
    // matches each group's results again. Does nothing while a run goes on.
    void Start(const qd::TSearchOptions& options, qd::TResultMode mode, qd::TDatabaseResultsList groups);
    // Asks a running search to stop soon; it keeps what it has found.
    void Stop();

    // The groups of the run that ended last, handed over once.
    qd::TDatabaseResultsList TakeGroups() { return std::move(groups_); }

signals:
    // Share of the run done so far, 0 to 100.
    void progress(int percent);
    // The run is over (stopped or not); Groups() holds its results.
    void finished(bool stopped);

private:
    void runFinished();

    qd::TDatabaseResultsList groups_; // the job's while it runs
    bool stopped_ = false;            // written by the job
    std::unique_ptr<qd::TQDMultiSearch> search_;
    TJob job_; // last: destroyed first, so the run never outlives what it uses
};
