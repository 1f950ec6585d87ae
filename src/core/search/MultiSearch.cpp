// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/MultiSearch.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <utility>

#include "core/Exceptions.h"
#include "core/db/install/Paths.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/search/AllowedProcessors.h"

namespace qd {
namespace {

uint64_t fileSize(const std::string& fileName)
{
    struct stat s {};
    return ::stat(fileName.c_str(), &s) == 0 && s.st_size > 0 ? static_cast<uint64_t>(s.st_size) : 0;
}

std::unique_ptr<TDatabaseResults> newGroup(const std::string& name)
{
    const std::string file = ArticlesFile(name);
    return std::make_unique<TDatabaseResults>(name, file, fileSize(file));
}

// The threads of one run. Leaving the scope joins them; when that happens
// early (the caller's tick threw), the run is cancelled first, so that no
// thread outlives the groups it works on.
class Workers {
public:
    explicit Workers(std::atomic<bool>& cancelled) : cancelled_(cancelled) {}
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers()
    {
        if (!finished_) cancelled_.store(true, std::memory_order_relaxed);
        for (std::thread& t : threads_) t.join();
    }

    template <class F>
    void start(unsigned count, F work)
    {
        for (unsigned i = 0; i < count; ++i) threads_.emplace_back(work);
    }
    void finished() { finished_ = true; }

private:
    std::atomic<bool>& cancelled_;
    std::vector<std::thread> threads_;
    bool finished_ = false;
};

} // namespace

TDatabaseResults::TDatabaseResults(std::string dbName, std::string fileName, uint64_t size)
    : DBName(std::move(dbName)), FileName(std::move(fileName)), Size(size)
{
}

TDatabaseResultsList DiscoverDatabases()
{
    TDatabaseResultsList groups;
    for (const std::string& name : GetDatabaseDirectories()) groups.push_back(newGroup(name));
    return groups;
}

void RediscoverDatabases(TDatabaseResultsList& groups)
{
    TDatabaseResultsList found;
    for (const std::string& name : GetDatabaseDirectories()) {
        const auto earlier =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g && g->DBName == name; });
        if (earlier == groups.end()) {
            found.push_back(newGroup(name));
        } else {
            (*earlier)->Size = fileSize((*earlier)->FileName);
            found.push_back(std::move(*earlier));
        }
    }
    for (auto& gone : groups)
        if (gone) found.push_back(std::move(gone));
    groups = std::move(found);
}

// What a thread reports of its database while the caller's thread reads it.
// A cache line of its own: each thread writes its count after every article,
// and neighbours sharing a line would make the cores pass it back and forth.
struct alignas(64) TQDMultiSearch::Job {
    std::atomic<size_t> examined{0}; // articles (or listed results) matched so far
    std::atomic<size_t> units{0};    // articles (or listed results) the run will match
    std::atomic<bool> done{false};
    // Written by the group's thread, read after the threads are joined.
    bool otherDatabase = false; // the file holds another name
    bool stopped = false;       // a cancel stopped the group's run midway
};

TQDMultiSearch::TQDMultiSearch(TSearchOptions options) : options_(std::move(options))
{
    qdAssert(!options_.SearchText.empty(), "Kein Suchbegriff angegeben", "uQDSearch");
}

unsigned TQDMultiSearch::Threads(size_t databases) const
{
    unsigned cores = threads_ ? threads_ : AllowedProcessors();
    cores = std::max(cores, 1u);
    return static_cast<unsigned>(std::clamp<size_t>(databases, 1, cores));
}

void TQDMultiSearch::SetProgress(TMultiSearchTick tick, std::chrono::milliseconds interval)
{
    tick_ = std::move(tick);
    interval_ = std::max(interval, std::chrono::milliseconds(1));
}

bool TQDMultiSearch::readTree(TDatabaseResults& group, Job& job) const
{
    // Results borrow from the tree: a tree read again starts without them.
    group.Results.Clear();
    group.Snippets.clear();
    group.Articles.Clear();
    group.TreeIncomplete = false;
    TQDHeaderPart header(group.FileName, true);
    if (!header.Exists) throw EQDDatabaseException(databaseMissingMessage(group.DBName));
    if (!header.CheckDatabase(group.DBName)) {
        job.otherDatabase = true;
        return false;
    }
    // Only the article tree is read: the search needs no keyword tree.
    header.SetArticleTree(&group.Articles);
    // Reading a large tree takes long: a cancel stops it too.
    header.SetCancelFlag(&cancelled_);
    try {
        header.FillTrees();
    } catch (const EAbort&) {
        if (cancelled_.load(std::memory_order_relaxed)) {
            // A tree read halfway is no tree: a later run reads it anew.
            group.Articles.Clear();
            job.stopped = true;
            return false;
        }
        group.TreeIncomplete = true; // the open database's tree stops at the same place
    }
    group.TreeRead = true;
    return true;
}

void TQDMultiSearch::searchGroup(TDatabaseResults& group, TResultMode mode, Job& job, unsigned scanThreads) const
{
    // Narrowing has nothing to do where no tree was read: no results, and a
    // failure of the earlier run stays reported.
    if (mode == TResultMode::Narrow && !group.TreeRead) {
        group.Searched = true;
        return;
    }
    group.Error.clear();
    try {
        if (!group.TreeRead && !readTree(group, job)) return;
        size_t units = 0;
        if (mode == TResultMode::Narrow) {
            units = static_cast<size_t>(group.Results.RootCount());
        } else {
            for (TVirtualNode* n = group.Articles.GetFirst(); n; n = group.Articles.GetNext(n))
                if (n->Data() && n->Data()->Kind == nkArticle) ++units;
        }
        job.units.store(units, std::memory_order_relaxed);

        std::optional<TQDArticlePart> reader;
        if (options_.Range.Contains(srArticle)) reader.emplace(group.DBName, group.FileName);
        TQDSearchDriver driver(options_, reader ? &*reader : nullptr);
        driver.SetThreads(scanThreads);
        if (options_.Snippets) driver.SetSnippets(&group.Snippets);
        driver.SetProgress(
            [&](size_t examined) {
                job.examined.store(examined, std::memory_order_relaxed);
                return !cancelled_.load(std::memory_order_relaxed);
            },
            1);
        const TSearchRunResult r = driver.Run(group.Articles, group.Results, mode);
        job.examined.store(r.Examined, std::memory_order_relaxed);
        job.stopped = r.Cancelled;
        group.Searched = !r.Cancelled;
    } catch (const Exception& e) {
        // The results found before the failure stay, as in a single search;
        // the reason is named in the reader's words.
        group.Error = databaseUnreadableMessage(group.DBName, e);
    } catch (const std::exception& e) {
        group.Error = e.what();
    }
}

TMultiSearchProgress TQDMultiSearch::progress(const TDatabaseResultsList& groups, const std::vector<Job>& jobs) const
{
    TMultiSearchProgress p;
    for (size_t i = 0; i < groups.size(); ++i) {
        const uint64_t size = groups[i]->Size;
        p.Total += size;
        if (jobs[i].done.load(std::memory_order_relaxed)) {
            p.Done += size;
            continue;
        }
        const size_t units = jobs[i].units.load(std::memory_order_relaxed);
        const size_t examined = std::min(jobs[i].examined.load(std::memory_order_relaxed), units);
        if (units)
            p.Done += static_cast<uint64_t>(static_cast<double>(size) * static_cast<double>(examined) /
                                            static_cast<double>(units));
    }
    return p;
}

void TQDMultiSearch::runJobs(TDatabaseResultsList& groups, TResultMode mode, std::vector<Job>& jobs)
{
    // Largest first: the last database to start is a small one, so the
    // threads run out of work at nearly the same moment.
    std::vector<size_t> order(groups.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return groups[a]->Size > groups[b]->Size; });

    std::mutex mutex;
    std::condition_variable allDone;
    std::atomic<size_t> next{0};
    const unsigned threads = Threads(groups.size());
    unsigned running = threads;
    Workers workers(cancelled_);
    workers.start(threads, [&] {
        for (size_t k; (k = next.fetch_add(1)) < order.size() && !cancelled_.load(std::memory_order_relaxed);) {
            Job& job = jobs[order[k]];
            // The databases share out the cores: each is matched on its
            // thread alone, but the last one to start (the smallest) on
            // every core, as the others finish.
            const unsigned scanThreads = k + 1 < order.size() ? 1 : 0;
            searchGroup(*groups[order[k]], mode, job, scanThreads);
            groups[order[k]]->Examined = job.examined.load(std::memory_order_relaxed);
            // A group stopped by a cancel counts in the progress with what it matched.
            job.done.store(!job.stopped, std::memory_order_relaxed);
        }
        const std::lock_guard lock(mutex);
        if (--running == 0) allDone.notify_one();
    });

    std::unique_lock lock(mutex);
    while (!allDone.wait_for(lock, interval_, [&] { return running == 0; })) {
        lock.unlock();
        if (tick_ && !tick_(progress(groups, jobs))) Cancel();
        lock.lock();
    }
    workers.finished();
}

TMultiSearchRunResult TQDMultiSearch::Run(TDatabaseResultsList& groups, TResultMode mode)
{
    for (const auto& group : groups)
        qdAssert(group && !group->Articles.Observer() && !group->Results.Observer(), "Ergebnisliste wird angezeigt",
                 "uQDSearch");
    cancelled_.store(false, std::memory_order_relaxed);
    for (const auto& group : groups) {
        group->Searched = false;
        group->Examined = 0;
    }
    std::vector<Job> jobs(groups.size());
    if (!groups.empty()) runJobs(groups, mode, jobs);

    TMultiSearchRunResult result;
    result.Cancelled = cancelled_.load(std::memory_order_relaxed);
    if (tick_) tick_(progress(groups, jobs));

    size_t kept = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (jobs[i].otherDatabase) continue;
        TDatabaseResults& group = *groups[i];
        if (group.Results.RootCount() == 0 && group.TreeRead) {
            group.Articles.Clear(); // memory for the databases with results only
            group.TreeRead = false;
        }
        result.Count += static_cast<size_t>(group.Results.RootCount());
        if (!group.Error.empty()) ++result.Failed;
        groups[kept++] = std::move(groups[i]);
    }
    groups.resize(kept);
    return result;
}

} // namespace qd
