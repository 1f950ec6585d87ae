// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace qdbench {
namespace {

// The pointers lead into the strings' own buffers, so the vector must outlive them unchanged. The
// closing null is the end mark that execvp requires.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// In the child: standard output to the pipe, standard error to /dev/null.
[[noreturn]] void execChild(std::vector<std::string> argv, std::vector<std::string> environment, int out[2])
{
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 2);
    // putenv keeps the pointer and does not copy, so the strings must live until the exec; the
    // by-value parameter sees to that.
    for (std::string& entry : environment) ::putenv(entry.data());
    ::execvp(argv[0].c_str(), pointers(argv).data());
    ::_exit(127);
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

} // namespace

ChildRun runChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment, bool keepOutput)
{
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) execChild(argv, environment, out);
    ::close(out[1]);
    ChildRun run;
    char buffer[1 << 16];
    // Drains the pipe to its end even when the output is not kept: a child that fills the pipe
    // would otherwise block, and the wait below would never return.
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        if (keepOutput) run.output.append(buffer, static_cast<size_t>(got));
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal yields -1; one whose command could not be started yields 127 from
    // execChild.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

// The peak comes back through a temporary file, which leaves the command's standard output alone.
// The times in the result include the time program itself.
ChildRun runChildMeasuringPeak(const std::vector<std::string>& argv)
{
    char name[] = "/tmp/quilldex-bench-peak-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp");
    ::close(fd);
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", name};
    timed.insert(timed.end(), argv.begin(), argv.end());
    ChildRun run = runChild(timed);
    std::ifstream in(name);
    double kilobytes = 0;
    // time reports kilobytes: 51200 becomes 50 MB. If the file does not begin with a number,
    // peakMB stays 0.
    if (in >> kilobytes) run.peakMB = kilobytes / 1024.0;
    ::unlink(name);
    return run;
}

// Blocks until the child has written a full line or closed its output. Reading single bytes leaves
// whatever follows the line in the pipe.
BackgroundChild::BackgroundChild(const std::vector<std::string>& argv)
{
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) execChild(argv, {}, out);
    ::close(out[1]);
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') firstLine_ += c;
    output_ = out[0]; // kept open: a closed pipe would end the child at its next write
}

BackgroundChild::~BackgroundChild()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Waiting collects the child so that no zombie remains, and it blocks until the child has
    // really ended. The pipe is closed only afterwards, so a last write during shutdown does not
    // meet a closed pipe.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(output_);
}

} // namespace qdbench
