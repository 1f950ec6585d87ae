// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the real quilldex-tool binary and collects its exit code and output.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qdtest {

struct ToolResult {
    int exitCode = -1; // -1 when the process could not run or died from a signal
    std::string out;
    std::string err;
};

namespace detail {

inline void closeFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Reads both pipes until both are closed, so a chatty child never blocks.
inline void drainPipes(int outFd, int errFd, ToolResult& result)
{
    struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* targets[2] = {&result.out, &result.err};
    int open = 2;
    char buffer[8192];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                targets[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace detail

// Runs the tool with args (without the program name). Standard input is
// /dev/null. The child inherits the test's environment.
inline ToolResult runToolAt(const std::string& program, const std::vector<std::string>& args)
{
    ToolResult result;
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        detail::closeFd(outPipe[0]);
        detail::closeFd(outPipe[1]);
        return result;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    detail::closeFd(outPipe[1]);
    detail::closeFd(errPipe[1]);
    if (pid > 0) detail::drainPipes(outPipe[0], errPipe[0], result);
    detail::closeFd(outPipe[0]);
    detail::closeFd(errPipe[0]);
    if (pid < 0) return result;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

#ifdef QUILLDEX_TOOL_PATH
inline ToolResult runTool(const std::vector<std::string>& args) { return runToolAt(QUILLDEX_TOOL_PATH, args); }
#endif

} // namespace qdtest
