#include "panes/AllDatabasesSearch.h"

#include <utility>

namespace {

// How often the run reports its progress and looks for a stop that came
// before it began; a stop during the run takes effect at once.
constexpr std::chrono::milliseconds kTickInterval(5);

} // namespace

AllDatabasesSearch::AllDatabasesSearch(QObject* parent) : QObject(parent)
{
    connect(&job_, &TJob::progressed, this, &AllDatabasesSearch::progress);
    connect(&job_, &TJob::finished, this, &AllDatabasesSearch::runFinished);
}

AllDatabasesSearch::~AllDatabasesSearch()
{
    Stop();
    job_.CancelAndWait();
}

void AllDatabasesSearch::Start(const qd::TSearchOptions& options, qd::TResultMode mode,
                               qd::TDatabaseResultsList groups)
{
    if (Running()) return;
    groups_ = std::move(groups);
    if (mode == qd::TResultMode::Append) qd::RediscoverDatabases(groups_);
    stopped_ = false;
    search_ = std::make_unique<qd::TQDMultiSearch>(options);
    job_.Start([this, mode](TJob::Context& context) {
        search_->SetProgress(
            [&context, lastPercent = -1](const qd::TMultiSearchProgress& p) mutable {
                const int percent = p.Total ? static_cast<int>(p.Done * 100 / p.Total) : 100;
                if (percent != lastPercent) {
                    lastPercent = percent;
                    context.Progress(percent, 100);
                }
                return !context.Cancelled();
            },
            kTickInterval);
        try {
            stopped_ = search_->Run(groups_, mode).Cancelled;
        } catch (...) {
            // The core keeps each database's failure in its group; whatever
            // else went wrong ends the run with what it holds.
            stopped_ = true;
        }
    });
}

void AllDatabasesSearch::Stop()
{
    if (!Running()) return;
    job_.Cancel();
    search_->Cancel();
}

void AllDatabasesSearch::runFinished() { emit finished(stopped_); }

// The meta-object code stays with its class (see browser/ChatBrowser.cpp).
#include "moc_AllDatabasesSearch.cpp"
