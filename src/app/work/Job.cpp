// SPDX-License-Identifier: GPL-3.0-or-later
#include "Job.h"

#include <pthread.h>
#include <sched.h>

#include <QElapsedTimer>
#include <QPointer>

#include "common/SlotGuard.h"

void TJob::Context::Notice(std::function<void()> call) const { job_.post(std::move(call)); }

void TJob::Context::Progress(int position, int maximum) const
{
    job_.position_ = position;
    job_.maximum_ = maximum;
    if (!job_.progressPending_.exchange(true)) job_.post([&job = job_] { job.deliverProgress(); });
}

TJob::TJob(QObject* parent) : QObject(parent)
{
    // One thread: a job's work never runs beside another of the same owner.
    pool_.setMaxThreadCount(1);
    // The thread is made now and stays, parked between jobs: a start only
    // wakes it.
    pool_.setExpiryTimeout(-1);
    pool_.start(&TJob::park);
}

TJob::~TJob() { CancelAndWait(); }

bool TJob::Start(Work work)
{
    if (running_) return false;
    running_ = true;
    cancel_ = false;
    error_ = nullptr;
    {
        const std::lock_guard lock(mutex_);
        pending_ = std::move(work);
    }
    pool_.start([this] { run(); });
    return true;
}

void TJob::run()
{
    setSchedulingClass(SCHED_OTHER);
    Work work;
    {
        const std::lock_guard lock(mutex_);
        work = std::move(pending_);
    }
    std::exception_ptr error;
    try {
        Context context(*this);
        work(context);
    } catch (...) {
        error = std::current_exception();
    }
    park();
    // Queued behind every notice; dropped with the job if it is gone by then.
    post([this, error] {
        error_ = error;
        running_ = false;
        emit finished();
    });
}

// A parked thread is a batch thread, which the kernel never lets preempt
// the running thread when it is woken: the start that wakes it returns at
// once, and the window's thread goes on with its events. On one processor a
// normal thread woken there would take the processor in the middle of the
// start (QThreadPool's lock still held) and keep it for its whole time
// slice. The work itself runs as a normal thread, with the share and the
// wake-ups of any other (the search's helper threads inherit its class).
void TJob::park() { setSchedulingClass(SCHED_BATCH); }

void TJob::setSchedulingClass(int policy)
{
    const sched_param none{};
    pthread_setschedparam(pthread_self(), policy, &none);
}

void TJob::CancelAndWait()
{
    cancel_ = true;
    pool_.waitForDone();
    const std::lock_guard lock(mutex_); // whatever the work wrote is seen from here on
}

void TJob::RethrowError() const
{
    if (error_) std::rethrow_exception(error_);
}

// One queued event at a time delivers the calls, oldest first, so the order
// stays. It hands the window back to its other events after a slice of
// time: a burst of notices (an update logs thousands) would otherwise be
// delivered in one go while timers and painting wait.
void TJob::post(std::function<void()> call)
{
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        wake = !deliveryPosted_;
        deliveryPosted_ = true;
    }
    if (wake) QMetaObject::invokeMethod(this, &TJob::deliverQueued, Qt::QueuedConnection);
}

void TJob::deliverQueued()
{
    QElapsedTimer spent;
    spent.start();
    const QPointer<TJob> alive(this); // a call (finished()) may end the job's owner
    while (alive) {
        std::function<void()> call;
        {
            const std::lock_guard lock(mutex_);
            if (calls_.empty()) {
                deliveryPosted_ = false;
                return;
            }
            if (spent.elapsed() >= kDeliverySliceMs) {
                // Behind the events that came meanwhile: the next pass of the loop.
                QMetaObject::invokeMethod(this, &TJob::deliverQueued, Qt::QueuedConnection);
                return;
            }
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        guarded(std::move(call))();
    }
}

void TJob::deliverProgress()
{
    progressPending_ = false;
    emit progressed(position_, maximum_);
}

// The meta-object code stays with its class.
#include "moc_Job.cpp"
