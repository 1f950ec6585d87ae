// SPDX-License-Identifier: GPL-3.0-or-later
// The one way long work runs beside the window: a second start is refused,
// cancelling ends the work, the owner can go away mid-run, and what the work
// reports arrives in order before finished(); the jobs share one thread,
// parked so that waking it never preempts the window's thread.
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/AppTestSupport.h"
#include "work/Job.h"

namespace {

// Work that runs until cancelled, saying once that it has begun.
TJob::Work untilCancelled(std::atomic<bool>& begun, std::atomic<bool>& ended)
{
    return [&begun, &ended](TJob::Context& context) {
        begun = true;
        while (!context.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ended = true;
    };
}

} // namespace

class JobTest : public QObject {
    Q_OBJECT

private slots:
    void noticesArriveInOrderBeforeFinished()
    {
        TJob job;
        std::vector<int> seen;
        bool finishedAfterAll = false;
        connect(&job, &TJob::finished, this, [&] { finishedAfterAll = seen.size() == 1000; });
        QVERIFY(job.Start([&seen](TJob::Context& context) {
            for (int i = 0; i < 1000; ++i) context.Notice([&seen, i] { seen.push_back(i); });
        }));
        QTRY_VERIFY(!job.Running());
        QVERIFY(finishedAfterAll);
        for (int i = 0; i < 1000; ++i) QCOMPARE(seen[size_t(i)], i);
        QVERIFY(!job.Error());
    }

    // A burst of notices that take the window's thread long in all is
    // delivered in slices: an event that comes meanwhile gets its turn
    // before the last notice.
    void aBurstOfNoticesLetsOtherEventsIn()
    {
        TJob job;
        int delivered = 0;
        int deliveredWhenTimerRan = -1;
        std::atomic<bool> allPosted{false};
        QVERIFY(job.Start([&](TJob::Context& context) {
            for (int i = 0; i < 200; ++i)
                context.Notice([&] {
                    if (delivered++ == 0) QTimer::singleShot(0, this, [&] { deliveredWhenTimerRan = delivered; });
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                });
            allPosted = true;
        }));
        // The whole burst is queued before the window's thread looks at it.
        while (!allPosted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QTRY_VERIFY(!job.Running());
        QCOMPARE(delivered, 200);
        QVERIFY(deliveredWhenTimerRan > 0);
        QVERIFY(deliveredWhenTimerRan < 200);
    }

    void progressShowsTheLatestPosition()
    {
        TJob job;
        QSignalSpy progressed(&job, &TJob::progressed);
        QVERIFY(job.Start([](TJob::Context& context) {
            for (int i = 1; i <= 500; ++i) context.Progress(i, 500);
        }));
        QTRY_VERIFY(!job.Running());
        QVERIFY(!progressed.isEmpty());
        QCOMPARE(progressed.last().at(0).toInt(), 500);
        QCOMPARE(progressed.last().at(1).toInt(), 500);
    }

    void secondStartWhileRunningIsRefused()
    {
        TJob job;
        std::atomic<bool> begun{false}, ended{false};
        QVERIFY(job.Start(untilCancelled(begun, ended)));
        bool secondRan = false;
        QVERIFY(!job.Start([&secondRan](TJob::Context&) { secondRan = true; }));
        QTRY_VERIFY(begun);
        QVERIFY(!job.Start([&secondRan](TJob::Context&) { secondRan = true; }));
        job.Cancel();
        QTRY_VERIFY(!job.Running());
        QVERIFY(ended);
        QVERIFY(!secondRan);
        // Once finished, the next start is taken again.
        QVERIFY(job.Start([&secondRan](TJob::Context&) { secondRan = true; }));
        QTRY_VERIFY(!job.Running());
        QVERIFY(secondRan);
    }

    void cancelEndsTheWorkAndFinishes()
    {
        TJob job;
        QSignalSpy finished(&job, &TJob::finished);
        std::atomic<bool> begun{false}, ended{false};
        QVERIFY(job.Start(untilCancelled(begun, ended)));
        QTRY_VERIFY(begun);
        QVERIFY(!ended);
        job.Cancel();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(ended);
        QVERIFY(job.CancelRequested());
    }

    void ownerDestroyedMidRunCancelsAndWaits()
    {
        std::atomic<bool> begun{false}, ended{false};
        int delivered = 0;
        {
            auto owner = std::make_unique<QObject>();
            auto* job = new TJob(owner.get());
            QVERIFY(job->Start([&](TJob::Context& context) {
                context.Notice([&delivered] { ++delivered; });
                untilCancelled(begun, ended)(context);
                context.Notice([&delivered] { ++delivered; });
            }));
            QTRY_VERIFY(begun);
        }
        // The destructor returned only after the work had ended.
        QVERIFY(ended);
        // Nothing queued for the destroyed job runs afterwards.
        const int before = delivered;
        QTest::qWait(20);
        QCOMPARE(delivered, before);
    }

    // Every job of an owner runs on one thread that stays. Between jobs it
    // is parked as a batch thread, which waking never makes preempt the
    // window's thread; the work runs as a normal thread.
    void jobsShareOneThreadParkedAsBatch()
    {
        TJob job;
        std::vector<pthread_t> threads;
        std::vector<int> working, parked;
        for (int run = 0; run < 3; ++run) {
            QVERIFY(job.Start([&threads, &working](TJob::Context&) {
                threads.push_back(pthread_self());
                working.push_back(sched_getscheduler(0));
            }));
            QTRY_VERIFY(!job.Running());
            int policy = -1;
            sched_param param{};
            QCOMPARE(pthread_getschedparam(threads.back(), &policy, &param), 0);
            parked.push_back(policy);
        }
        QCOMPARE(threads.size(), size_t(3));
        QVERIFY(!pthread_equal(threads[0], pthread_self()));
        QVERIFY(pthread_equal(threads[1], threads[0]) && pthread_equal(threads[2], threads[0]));
        QCOMPARE(working, std::vector<int>(3, SCHED_OTHER));
        QCOMPARE(parked, std::vector<int>(3, SCHED_BATCH));
        QCOMPARE(sched_getscheduler(0), SCHED_OTHER); // the window's thread keeps its class
    }

    void whatTheWorkThrowsIsKept()
    {
        TJob job;
        QVERIFY(job.Start([](TJob::Context&) { throw std::runtime_error("kaputt"); }));
        QTRY_VERIFY(!job.Running());
        QVERIFY(job.Error());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, job.RethrowError());
    }
};

QUILLDEX_TEST_MAIN(JobTest)
#include "JobTest.moc"
