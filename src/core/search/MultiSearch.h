// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One search over several installed databases at once. Each database is
// read with its own header and article readers and searched by its own
// driver, exactly as a search over the open database runs, so every group
// of results is what a single search of that database gives. The databases
// are searched in parallel on a few threads (the largest first, so that the
// threads finish together); the groups stay in the order of discovery.
//
// A database that cannot be read (damaged, of another format version,
// unreadable) keeps its message in its group and the others go on. A run
// can be cancelled from any thread; it then keeps what it found.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/db/tree/VirtualTree.h"
#include "core/search/SearchDriver.h"

namespace qd {

// The results of one database. The group owns the database's article tree;
// its result list borrows the tree's article objects, as the search tab's
// list borrows those of the open database. Both are filled on a worker
// thread: nothing may observe them while a run goes on.
struct TDatabaseResults {
    TDatabaseResults(std::string dbName, std::string fileName, uint64_t size);

    std::string DBName;
    std::string FileName;
    uint64_t Size = 0; // bytes of the file: the group's share of the progress
    TVirtualTree Articles;
    TVirtualTree Results;
    TSnippetTable Snippets;      // of Results, when the options ask for them
    bool TreeRead = false;       // Articles holds the database's article tree
    bool TreeIncomplete = false; // an oversized category stopped the tree; its articles read so far were searched
    bool Searched = false;       // the last run went through the whole group
    size_t Examined = 0;         // articles (or listed results) the last run matched
    std::string Error;           // why the last run could not search the group to its end (Windows-1252)
};

using TDatabaseResultsList = std::vector<std::unique_ptr<TDatabaseResults>>;

// One group per database directory of the program directory, in the order
// of discovery, nothing read yet. A directory whose file turns out to hold
// another database's name leaves the list during the run, silently, as the
// discovery of installed databases skips it.
TDatabaseResultsList DiscoverDatabases();

// For a search that appends to earlier results: the groups of the databases
// installed now, in the order of discovery, each reusing the earlier group
// of its name with its results; earlier groups of databases no longer found
// keep their results at the end.
void RediscoverDatabases(TDatabaseResultsList& groups);

struct TMultiSearchProgress {
    uint64_t Done = 0;  // bytes of the databases searched, a running one in proportion to its articles
    uint64_t Total = 0; // bytes of all databases of the run
};

// Called on the thread of Run; returning false cancels the run.
using TMultiSearchTick = std::function<bool(const TMultiSearchProgress&)>;

struct TMultiSearchRunResult {
    size_t Count = 0;  // entries of all result lists afterwards
    size_t Failed = 0; // groups whose Error is set
    bool Cancelled = false;
};

class TQDMultiSearch {
public:
    // options must hold a query (the engine asserts it).
    explicit TQDMultiSearch(TSearchOptions options);

    const TSearchOptions& Options() const { return options_; }

    // At most this many threads; 0 (the default) takes the processor's cores.
    void SetThreads(unsigned threads) { threads_ = threads; }
    unsigned Threads(size_t databases) const;

    // tick runs on the thread of Run about every interval while the run goes
    // on, and once at its end.
    void SetProgress(TMultiSearchTick tick, std::chrono::milliseconds interval = std::chrono::milliseconds(40));

    // Stops a running search soon: each database stops after the article it
    // is matching, and databases not yet begun are not searched. Any thread.
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }

    // Searches the groups in the mode of a single search: Replace and Append
    // visit each database's articles (reading its tree first when the group
    // has none), Narrow matches each group's listed results again and leaves
    // groups without a tree as they are. Returns when every thread is done.
    // Afterwards a group without results gives its tree back (a later run
    // reads it again); groups of another database's file are removed.
    TMultiSearchRunResult Run(TDatabaseResultsList& groups, TResultMode mode);

private:
    struct Job;

    // scanThreads: the threads that match the group's articles (0: one per core).
    void searchGroup(TDatabaseResults& group, TResultMode mode, Job& job, unsigned scanThreads) const;
    bool readTree(TDatabaseResults& group, Job& job) const;
    void runJobs(TDatabaseResultsList& groups, TResultMode mode, std::vector<Job>& jobs);
    TMultiSearchProgress progress(const TDatabaseResultsList& groups, const std::vector<Job>& jobs) const;

    TSearchOptions options_;
    unsigned threads_ = 0;
    TMultiSearchTick tick_;
    std::chrono::milliseconds interval_{40};
    std::atomic<bool> cancelled_{false};
};

} // namespace qd
