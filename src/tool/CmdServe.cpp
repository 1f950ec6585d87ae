// quilldex-tool serve SOURCE --port N [--bind 127.0.0.1] [--feedback-log FILE] [--delay-ms N]
// quilldex-tool serve --feedback-only --feedback-log FILE --port N [--bind 127.0.0.1]
// The publisher's update service for one database, or only its feedback
// collector (behind a web server that serves an export). The first line on
// standard output is the port (useful with --port 0); the service runs until
// SIGINT or SIGTERM. --delay-ms answers every request N ms after it arrived,
// as a server far away would.
#include <csignal>
#include <iostream>
#include <pthread.h>

#include "ToolCommand.h"
#include "UpdateServer.h"
#include "core/update/Routines.h"

namespace qdtool {
namespace {

int runServe(const Args& args)
{
    ArgReader reader(args);
    const std::string portText = reader.option("--port");
    const std::string bind = reader.option("--bind", "127.0.0.1");
    const std::string feedbackLog = reader.option("--feedback-log");
    const std::string delayText = reader.option("--delay-ms", "0");
    const bool feedbackOnly = reader.flag("--feedback-only");
    const Args rest = reader.positional();
    if (feedbackOnly && !rest.empty()) throw UsageError{"--feedback-only nimmt keine SOURCE"};
    if (feedbackOnly && feedbackLog.empty()) throw UsageError{"--feedback-only braucht --feedback-log FILE"};
    if (!feedbackOnly && rest.size() != 1) throw UsageError{"SOURCE angeben (Manifest oder Datenbankdatei)"};
    const auto port = qd::ParseInteger(portText);
    if (!port || *port < 0 || *port > 65535) throw UsageError{"--port N angeben (0 bis 65535)"};
    const auto delay = qd::ParseInteger(delayText);
    if (!delay || *delay < 0) throw UsageError{"--delay-ms N angeben (0 oder mehr)"};

    // Every thread started from here on inherits the blocked signals, so only
    // sigwait below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const auto server = feedbackOnly ? UpdateServer::FeedbackCollector() : UpdateServer::FromPath(rest[0]);
    server->SetRecording(false);
    if (!feedbackLog.empty()) server->SetFeedbackLog(feedbackLog);
    server->SetDelay(std::chrono::milliseconds(*delay));
    const int chosen = server->Start(bind, *port);
    std::cout << chosen << std::endl;
    if (feedbackOnly)
        std::cerr << "Feedback-Annahme unter http://" << bind << ":" << chosen << ", Protokoll " << feedbackLog
                  << std::endl;
    else
        std::cerr << "Update-Dienst der Datenbank '" << terminalText(server->DatabaseName()) << "' unter "
                  << "http://" << bind << ":" << chosen << "/update.php" << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    server->Stop();
    return 0;
}

const ToolCommandRegistration registration(
    {"serve",
     "serve SOURCE --port N [--bind 127.0.0.1] [--feedback-log FILE] [--delay-ms N]\n"
     "  quilldex-tool serve --feedback-only --feedback-log FILE --port N [--bind 127.0.0.1]",
     runServe});

} // namespace
} // namespace qdtool
