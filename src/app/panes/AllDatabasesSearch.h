#pragma once
// One search over every installed database, run on a thread of its own so
// that the window goes on painting and answering while it runs. The core's
// multi-search does the work; this class hands it the groups it is given,
// reports the run's progress and its end to the user interface thread
// through queued calls, hands the groups back, and lets the user stop it.
// The groups belong to the worker while a run goes on.
#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

#include "core/search/MultiSearch.h"

class AllDatabasesSearch : public QObject {
    Q_OBJECT
public:
    explicit AllDatabasesSearch(QObject* parent = nullptr);
    // Stops a run and waits for its thread.
    ~AllDatabasesSearch() override;
    AllDatabasesSearch(const AllDatabasesSearch&) = delete;
    AllDatabasesSearch& operator=(const AllDatabasesSearch&) = delete;

    bool Running() const { return running_; }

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
    void join();

    qd::TDatabaseResultsList groups_;
    std::unique_ptr<qd::TQDMultiSearch> search_;
    std::thread worker_;
    bool running_ = false;
    // A stop asked for before the run began: the run would forget it.
    std::atomic<bool> stopWanted_{false};
};
