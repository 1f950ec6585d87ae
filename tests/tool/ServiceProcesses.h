// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Services the publishing tests start as processes of their own: the tool's
// serve command and a real nginx on a free port of 127.0.0.1, each stopped
// and waited for at the end.
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/TestSupport.h"

namespace qdtest {

// A port nobody listens on right now.
inline int unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

inline bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A child process, sent SIGTERM and waited for when the object ends.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    // Starts argv[0] with standard output into a pipe (readable through
    // firstLine) and standard error into errFile.
    bool start(const std::vector<std::string>& argv, const std::string& errFile)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int devNull = ::open("/dev/null", O_RDONLY);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(devNull, 0);
            ::dup2(out[1], 1);
            ::dup2(err, 2);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            _exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
        return pid_ > 0;
    }

    // The first line the child writes to standard output ("" when it ends first).
    std::string firstLine()
    {
        std::string line;
        char c;
        while (out_ >= 0 && ::read(out_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    // SIGTERM, then the exit status (-1 when it did not exit normally).
    int stop(int signal = SIGTERM)
    {
        if (out_ >= 0) ::close(out_);
        out_ = -1;
        if (pid_ <= 0) return -1;
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

inline std::string findProgram(const std::string& name, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> dirs = extra;
    if (const char* path = std::getenv("PATH")) {
        std::string all = path;
        for (size_t start = 0, end; start <= all.size(); start = end + 1) {
            end = all.find(':', start);
            if (end == std::string::npos) end = all.size();
            dirs.push_back(all.substr(start, end - start));
        }
    }
    for (const std::string& dir : dirs)
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    return {};
}

// nginx in the foreground with a configuration, prefix, pid and log files
// of its own below `prefix`, serving the server blocks of `includes`.
class NginxProcess {
public:
    static std::string program() { return findProgram("nginx", {"/usr/sbin", "/usr/local/sbin"}); }

    bool start(const std::string& prefix, const std::vector<std::string>& includes, int port)
    {
        std::filesystem::create_directories(prefix + "/logs");
        std::filesystem::create_directories(prefix + "/tmp");
        std::string conf;
        // As root the workers would become an unprivileged user that cannot
        // read the test's private directories.
        if (::geteuid() == 0) conf += "user root;\n";
        conf += "daemon off;\nworker_processes 1;\n";
        conf += "pid " + prefix + "/nginx.pid;\n";
        conf += "error_log " + prefix + "/logs/error.log;\n";
        conf += "events { worker_connections 256; }\n";
        conf += "http {\n";
        conf += "    access_log " + prefix + "/logs/access.log;\n";
        for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf += "    " + std::string(kind) + "_temp_path " + prefix + "/tmp/" + kind + ";\n";
        for (const std::string& file : includes) conf += "    include " + file + ";\n";
        conf += "}\n";
        writeFile(prefix + "/nginx.conf", conf);
        if (!process_.start(
                {program(), "-p", prefix + "/", "-c", prefix + "/nginx.conf", "-e", prefix + "/logs/error.log"},
                prefix + "/logs/stderr.log"))
            return false;
        for (int i = 0; i < 200; ++i) {
            if (accepts(port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    // SIGQUIT: nginx finishes the requests under way, then ends.
    ~NginxProcess() { process_.stop(SIGQUIT); }

private:
    ChildProcess process_;
};

} // namespace qdtest
