// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a command as a child process for the benchmarks that compare our
// command line with a reference program: wall time, processor time and peak
// memory of the child, its standard output read through a pipe.
#include <sys/types.h>

#include <string>
#include <vector>

namespace qdbench {

struct ChildRun {
    int exitCode = -1;
    double seconds = 0;    // wall clock, from fork to exit
    double cpuSeconds = 0; // user + system time of the child
    double peakMB = 0;     // its largest resident set (only with measurePeak)
    std::string output;    // standard output, when kept
};

// Runs argv[0] (looked up in PATH) with extra environment entries
// ("NAME=value"). Standard output is read through a pipe (kept only when
// keepOutput), standard error goes to /dev/null.
ChildRun runChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                  bool keepOutput = false);

// The same, started by GNU time, which reports the peak memory: a child
// forked from this large process would inherit its resident set as its own
// peak, one forked from time does not.
ChildRun runChildMeasuringPeak(const std::vector<std::string>& argv);

// A child that keeps running (a server) until the object goes away; its
// first line of standard output is read at the start.
class BackgroundChild {
public:
    explicit BackgroundChild(const std::vector<std::string>& argv);
    ~BackgroundChild();
    BackgroundChild(const BackgroundChild&) = delete;
    BackgroundChild& operator=(const BackgroundChild&) = delete;

    const std::string& firstLine() const { return firstLine_; }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string firstLine_;
};

} // namespace qdbench
