#include "BackgroundRun.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "core/ScopeExit.h"

namespace {

// Calls waiting for the user interface thread before the job has to wait.
constexpr size_t kMaxQueued = 4096;
// How often the user interface thread takes what the job has queued: often
// enough for a moving progress bar, seldom enough that thousands of notices
// do not cost thousands of passes of the event loop.
constexpr std::chrono::milliseconds kPumpInterval{10};
// The longest stretch the user interface thread spends on queued calls
// before timers, input and painting get their turn.
constexpr std::chrono::milliseconds kDrainBudget{20};

} // namespace

struct TBackgroundRun::Shared {
    std::mutex mutex;
    std::condition_variable space;   // the job waits for room in the queue
    std::condition_variable changed; // the user interface thread waits for calls (after an early end)
    std::deque<std::function<void()>> calls;
    bool drainPosted = false;
    bool finished = false; // the job has returned
    std::exception_ptr jobError;
    std::exception_ptr callError;
    std::thread::id uiThread;

    // User interface thread only.
    QObject receiver;
    QEventLoop* loop = nullptr;
    bool draining = false;
    bool drained = false; // every call ran after the job had finished

    // With the mutex held, once the job has ended: the last calls are taken
    // at once rather than at the next tick.
    void scheduleFinalDrain()
    {
        changed.notify_all();
        if (drainPosted) return;
        drainPosted = true;
        postDrain();
    }

    // The event holds no reference: a run destroyed meanwhile takes its
    // receiver and the event with it.
    void postDrain()
    {
        QMetaObject::invokeMethod(
            &receiver,
            [weak = selfRef] {
                if (const std::shared_ptr<Shared> self = weak.lock()) self->drain();
            },
            Qt::QueuedConnection);
    }

    void runCall(const std::function<void()>& call)
    {
        try {
            call();
        } catch (...) {
            if (!callError) callError = std::current_exception();
        }
    }

    void drain()
    {
        // A call that opened a box runs a loop of its own; the drain it
        // interrupted goes on once the box is closed, so calls keep their order.
        if (draining) return;
        draining = true;
        const qd::ScopeExit reset([this] { draining = false; });
        const auto deadline = std::chrono::steady_clock::now() + kDrainBudget;
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard lock(mutex);
                if (calls.empty()) {
                    drainPosted = false;
                    if (finished) {
                        drained = true;
                        if (loop) loop->quit();
                    }
                    return;
                }
                call = std::move(calls.front());
                calls.pop_front();
                space.notify_one();
            }
            runCall(call);
            if (std::chrono::steady_clock::now() > deadline) return; // the next tick goes on
        }
    }

    // Runs the remaining calls right here once the event loop can no longer
    // run (the application is quitting), until the job has ended.
    void drainDirectly()
    {
        for (;;) {
            std::function<void()> call;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return finished || !calls.empty(); });
                if (calls.empty()) {
                    drained = true;
                    return;
                }
                call = std::move(calls.front());
                calls.pop_front();
                space.notify_one();
            }
            runCall(call);
        }
    }

    std::weak_ptr<Shared> selfRef;
};

TBackgroundRun::TBackgroundRun(QEventLoop::ProcessEventsFlags flags)
    : flags_(flags), shared_(std::make_shared<Shared>())
{
    shared_->selfRef = shared_;
    shared_->uiThread = std::this_thread::get_id();
}

TBackgroundRun::~TBackgroundRun() = default;

void TBackgroundRun::post(std::function<void()> call)
{
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    if (std::this_thread::get_id() != s.uiThread) s.space.wait(lock, [&s] { return s.calls.size() < kMaxQueued; });
    s.calls.push_back(std::move(call));
    s.changed.notify_all();
}

void TBackgroundRun::runJob(const std::function<void()>& job)
{
    Shared& s = *shared_;
    running_ = true;
    const qd::ScopeExit done([this] { running_ = false; });
    {
        std::lock_guard lock(s.mutex);
        s.finished = false;
        s.drainPosted = false;
        s.jobError = nullptr;
        s.callError = nullptr;
        s.drained = false;
    }
    QEventLoop loop;
    s.loop = &loop;
    QTimer pump;
    pump.setInterval(kPumpInterval);
    QObject::connect(&pump, &QTimer::timeout, &s.receiver, [&s] { s.drain(); });
    pump.start();
    std::thread worker([self = shared_, &job] {
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(self->mutex);
        self->jobError = error;
        self->finished = true;
        self->scheduleFinalDrain();
    });
    loop.exec(flags_);
    if (!s.drained) s.drainDirectly();
    worker.join();
    s.loop = nullptr;
    if (s.jobError) std::rethrow_exception(s.jobError);
    if (s.callError) std::rethrow_exception(s.callError);
}

void TBackgroundRun::attach(qd::TQDUpdate& update, MessageHandler onMessage, ProgressHandler onProgress)
{
    if (onMessage)
        update.OnMessage = [this, onMessage](qd::TQDUpdate&, qd::TUpdateMessage notice, const qd::UpdateArgs& args) {
            post([onMessage, notice, args] { onMessage(notice, args); });
        };
    if (onProgress)
        update.OnProgress = [this, onProgress](qd::TQDUpdate&, int position, int maximum) {
            post([onProgress, position, maximum] { onProgress(position, maximum); });
        };
}
