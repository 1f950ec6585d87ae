#pragma once
// Runs a long operation (HTTP transfers, file copies) on a thread of its own
// while the user interface thread goes on painting and handling events. What
// the operation reports is handed back to the user interface thread in the
// order it was reported, before run() returns.
#include <QEventLoop>
#include <functional>
#include <memory>
#include <type_traits>

#include "core/update/QDUpdate.h"

class TBackgroundRun {
public:
    // With ExcludeUserInputEvents the windows only repaint while the job
    // runs (for operations started from a window that stays usable).
    explicit TBackgroundRun(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    ~TBackgroundRun();
    TBackgroundRun(const TBackgroundRun&) = delete;
    TBackgroundRun& operator=(const TBackgroundRun&) = delete;

    // Runs job on a worker thread and returns its result once it and every
    // call it posted have run; rethrows the job's exception (or the first
    // one a posted call threw). Not re-entrant.
    template <class Job>
    auto run(Job job) -> std::invoke_result_t<Job>
    {
        using Result = std::invoke_result_t<Job>;
        if constexpr (std::is_void_v<Result>) {
            runJob(std::function<void()>(std::move(job)));
        } else {
            Result result{};
            runJob([&result, &job] { result = job(); });
            return result;
        }
    }

    // From the job's thread: queues call for the user interface thread. A
    // job that posts far faster than the calls run waits for them.
    void post(std::function<void()> call);

    bool running() const { return running_; }

    // The update client's notices and progress, handed to the user
    // interface thread through this run. The handlers must outlive it.
    using MessageHandler = std::function<void(qd::TUpdateMessage notice, const qd::UpdateArgs& args)>;
    using ProgressHandler = std::function<void(int position, int maximum)>;
    void attach(qd::TQDUpdate& update, MessageHandler onMessage, ProgressHandler onProgress);

private:
    struct Shared;
    void runJob(const std::function<void()>& job);

    QEventLoop::ProcessEventsFlags flags_;
    std::shared_ptr<Shared> shared_;
    bool running_ = false;
};
