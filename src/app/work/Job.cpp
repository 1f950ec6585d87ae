#include "Job.h"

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
}

TJob::~TJob() { CancelAndWait(); }

bool TJob::Start(Work work)
{
    if (running_) return false;
    running_ = true;
    cancel_ = false;
    error_ = nullptr;
    pool_.start([this, work = std::move(work)] {
        std::exception_ptr error;
        try {
            Context context(*this);
            work(context);
        } catch (...) {
            error = std::current_exception();
        }
        // Queued behind every notice; dropped with the job if it is gone by then.
        post([this, error] {
            error_ = error;
            running_ = false;
            emit finished();
        });
    });
    return true;
}

void TJob::CancelAndWait()
{
    cancel_ = true;
    pool_.waitForDone();
}

void TJob::RethrowError() const
{
    if (error_) std::rethrow_exception(error_);
}

void TJob::post(std::function<void()> call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); }

void TJob::deliverProgress()
{
    progressPending_ = false;
    emit progressed(position_, maximum_);
}

// The meta-object code stays with its class.
#include "moc_Job.cpp"
