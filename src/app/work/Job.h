// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Long work beside the window: one job at a time per owner, run on a pool
// thread. What the work reports (notices, progress) reaches the owner's
// thread in the order it was reported, followed by finished(). The work
// checks Cancelled() (or hands CancelFlag() to what it calls) and ends early
// once it is set. Destroying the job cancels the work and waits for it, so
// work that uses its owner's members never outlives them: declare the job
// after what its work uses.
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

class TJob : public QObject {
    Q_OBJECT
public:
    // What the work sees of its job, on the pool thread.
    class Context {
    public:
        bool Cancelled() const { return job_.cancel_.load(); }
        const std::atomic<bool>& CancelFlag() const { return job_.cancel_; }
        // Queues call for the owner's thread, after every call queued before it.
        void Notice(std::function<void()> call) const;
        // The latest position wins: progress comes faster than a bar can show it.
        void Progress(int position, int maximum) const;

    private:
        friend class TJob;
        explicit Context(TJob& job) : job_(job) {}
        TJob& job_;
    };
    using Work = std::function<void(Context&)>;

    explicit TJob(QObject* parent = nullptr);
    ~TJob() override;
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;

    // Starts work; false (and nothing started) while a job runs, that is
    // until its finished() has been delivered.
    bool Start(Work work);
    bool Running() const { return running_; }
    // Asks the work to end; finished() follows as usual.
    void Cancel() { cancel_ = true; }
    bool CancelRequested() const { return cancel_.load(); }
    // The flag the work's helpers (an HTTP client) watch; lives as long as the job.
    const std::atomic<bool>& CancelFlag() const { return cancel_; }
    // Cancels and blocks until the work has returned (closing, destruction).
    void CancelAndWait();
    // After finished(): what the work threw, or null.
    std::exception_ptr Error() const { return error_; }
    // Rethrows Error() if there is one.
    void RethrowError() const;

signals:
    void progressed(int position, int maximum);
    void finished();

private:
    void post(std::function<void()> call);
    void deliverQueued();
    void deliverProgress();
    void run();
    static void park();
    static void setSchedulingClass(int policy);

    QThreadPool pool_;
    // The work handed to the pool thread and the calls queued for the
    // owner's thread pass through this lock, so every hand-over between the
    // threads is one the sanitizers (and readers) can see.
    std::mutex mutex_;
    Work pending_;
    std::deque<std::function<void()>> calls_;
    bool deliveryPosted_ = false; // an event to deliver calls_ is on its way
    // How long one event delivers calls before the window's other events get a turn.
    static constexpr int kDeliverySliceMs = 10;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> progressPending_{false};
    std::atomic<int> position_{0};
    std::atomic<int> maximum_{0};
    bool running_ = false;
    std::exception_ptr error_;
};
