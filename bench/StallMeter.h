// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How late a repeating timer fires on the thread that runs it: the longest
// stretch in which that thread handled no event. For that stretch it also
// tells where the time went: the thread's own processor time (busy: the
// thread was working, say laying out a list), the time it was ready to run
// but waited for a processor (queued: the system ran other threads), and the
// rest, in which it slept or was blocked (on a lock, or simply waiting for
// the timer). The split comes from the kernel's per-thread scheduler figures.
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <ctime>

class StallMeter {
public:
    explicit StallMeter(int intervalMs) : interval_(intervalMs)
    {
        last_ = sample();
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.start(interval_);
        clock_.start();
    }
    StallMeter(const StallMeter&) = delete;
    StallMeter& operator=(const StallMeter&) = delete;

    // The longest lateness past the interval, and the split of that stretch.
    double worstMs() const { return worst_.lateMs; }
    double worstBusyMs() const { return worst_.busyMs; }
    double worstQueuedMs() const { return worst_.queuedMs; }
    // The longest gap between two ticks (interval included).
    double worstGapMs() const { return worst_.lateMs + interval_; }

private:
    struct Sample {
        double cpuMs = 0;    // the thread's processor time
        double queuedMs = 0; // its time ready on a run queue
    };
    struct Stretch {
        double lateMs = 0, busyMs = 0, queuedMs = 0;
    };

    static Sample sample()
    {
        Sample s;
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        s.cpuMs = static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
        // "run_ns wait_ns slices"; without the file (no scheduler figures) the split stays 0.
        if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
            unsigned long long run = 0, wait = 0;
            if (std::fscanf(f, "%llu %llu", &run, &wait) == 2) s.queuedMs = static_cast<double>(wait) / 1e6;
            std::fclose(f);
        }
        return s;
    }

    void tick()
    {
        const double late = static_cast<double>(clock_.nsecsElapsed()) / 1e6 - interval_;
        clock_.restart();
        const Sample now = sample();
        if (late > worst_.lateMs) worst_ = {late, now.cpuMs - last_.cpuMs, now.queuedMs - last_.queuedMs};
        last_ = now;
    }

    int interval_;
    QTimer timer_;
    QElapsedTimer clock_;
    Sample last_;
    Stretch worst_;
};
