#include "panes/AllDatabasesSearch.h"

#include <utility>

namespace {

// How often the run reports its progress and looks for a stop that came
// before it began; a stop during the run takes effect at once.
constexpr std::chrono::milliseconds kTickInterval(5);

// What the worker thread holds of one run; handed back to the user
// interface thread with the run's end.
struct RunState {
    qd::TDatabaseResultsList groups;
    bool stopped = false;
};

} // namespace

AllDatabasesSearch::AllDatabasesSearch(QObject* parent) : QObject(parent) {}

AllDatabasesSearch::~AllDatabasesSearch()
{
    // The queued calls of the run die with this object; the thread must not
    // outlive it.
    Stop();
    join();
}

void AllDatabasesSearch::Start(const qd::TSearchOptions& options, qd::TResultMode mode,
                               qd::TDatabaseResultsList groups)
{
    if (running_) return;
    join();
    auto state = std::make_shared<RunState>();
    state->groups = std::move(groups);
    groups_.clear();
    if (mode == qd::TResultMode::Append) qd::RediscoverDatabases(state->groups);
    stopWanted_.store(false);
    search_ = std::make_unique<qd::TQDMultiSearch>(options);
    search_->SetProgress([this, lastPercent = -1](const qd::TMultiSearchProgress& p) mutable {
        const int percent = p.Total ? static_cast<int>(p.Done * 100 / p.Total) : 100;
        if (percent != lastPercent) {
            lastPercent = percent;
            QMetaObject::invokeMethod(this, [this, percent] { emit progress(percent); }, Qt::QueuedConnection);
        }
        return !stopWanted_.load();
    }, kTickInterval);
    running_ = true;
    qd::TQDMultiSearch* search = search_.get();
    worker_ = std::thread([this, search, state, mode] {
        try {
            state->stopped = search->Run(state->groups, mode).Cancelled;
        } catch (...) {
            // The core keeps each database's failure in its group; whatever
            // else went wrong ends the run with what it holds.
            state->stopped = true;
        }
        QMetaObject::invokeMethod(
            this,
            [this, state] {
                join();
                groups_ = std::move(state->groups);
                running_ = false;
                emit finished(state->stopped);
            },
            Qt::QueuedConnection);
    });
}

void AllDatabasesSearch::Stop()
{
    if (!running_ || !search_) return;
    stopWanted_.store(true);
    search_->Cancel();
}

void AllDatabasesSearch::join()
{
    if (worker_.joinable()) worker_.join();
}

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_AllDatabasesSearch.cpp"
