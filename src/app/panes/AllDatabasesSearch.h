#pragma once
// One search over every installed database, run on a thread of its own so
// that the window goes on painting and answering while it runs. The core's
// multi-search does the work; this class hands it the groups of the last
// run, reports its progress and its end to the user interface thread
// through queued calls, and lets the user stop it. The groups belong to the
// worker while a run goes on and are read only between runs.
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

    // Starts a run in the mode of a single search: Replace searches the
    // databases installed now afresh, Append adds to the groups of the last
    // run (databases installed since then join), Narrow matches each
    // group's results again. Does nothing while a run goes on.
    void Start(const qd::TSearchOptions& options, qd::TResultMode mode);
    // Asks a running search to stop soon; it keeps what it has found.
    void Stop();

    // The groups of the last run; empty while a run goes on.
    const qd::TDatabaseResultsList& Groups() const { return groups_; }
    // Entries of all groups' result lists.
    size_t ResultCount() const;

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
