// The speed targets of the update dialogs.
// (a) BM_InstallDialogBesideTool: installing a 10,000-article database
//     through the install dialog (offscreen) and with `quilldex-tool
//     install`, both from one `quilldex-tool serve` on 127.0.0.1, taking
//     turns within each iteration. Counters: dialog_ms, tool_ms, ratio
//     (goal <= 1.2) and stall_ms, the longest time the user interface thread
//     was late for a 5 ms timer during the dialog's install (goal <= 100),
//     and busy_ms, the processor time the thread spent within that stretch.
// (b) BM_StartUpSideBySide: from launching the viewer to its window showing
//     the start database, with no check due (none_ms), with the check due and
//     the update address on a port where nothing listens (dead_ms), and on a
//     port that accepts and never answers (silent_ms); medians, the three
//     taking turns. Goal: dead_ms and silent_ms no slower than none_ms.
//     Counter stall_ms: the longest lateness of a 10 ms timer in the first
//     second after the window showed, while the check was under way.
//
// `bench_dialogs --startup-child DIR` is the viewer's start for (b).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/Application.h"
#include "BenchDatabase.h"
#include "browser/ChatBrowser.h"
#include "mainwindow/MainForm.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/install/Paths.h"
#include "core/settings/Options.h"
#include "dialogs/InstallDBForm.h"
#include "support/ScriptedPrompt.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point begin)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Records how late a repeating timer fires: the longest stretch in which the
// thread that runs it handled no event (stall). On a machine shared with
// other work that includes the time the system gave the thread no processor;
// busy is the processor time the thread itself spent in the same stretch.
class StallMeter {
public:
    explicit StallMeter(int intervalMs) : interval_(intervalMs), lastCpu_(threadCpuMs())
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double late = static_cast<double>(clock_.nsecsElapsed()) / 1e6 - interval_;
            const double cpu = threadCpuMs();
            if (late > worst_) worst_ = late;
            if (cpu - lastCpu_ > worstBusy_) worstBusy_ = cpu - lastCpu_;
            clock_.restart();
            lastCpu_ = cpu;
        });
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.start(interval_);
        clock_.start();
    }
    double worstMs() const { return worst_; }
    double worstBusyMs() const { return worstBusy_; }

private:
    int interval_;
    QTimer timer_;
    QElapsedTimer clock_;
    double lastCpu_;
    double worst_ = 0;
    double worstBusy_ = 0;
};

// quilldex-tool serve on a database file, for the lifetime of the object.
class ToolService {
public:
    explicit ToolService(const std::string& databaseFile)
    {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execl(QUILLDEX_TOOL_PATH, QUILLDEX_TOOL_PATH, "serve", databaseFile.c_str(), "--port", "0",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char line[32] = {};
        const ssize_t n = ::read(out[0], line, sizeof line - 1);
        ::close(out[0]);
        if (n <= 0) throw std::runtime_error("quilldex-tool serve meldete keinen Port");
        url_ = "http://127.0.0.1:" + std::to_string(std::atoi(line)) + "/update.php";
    }
    ~ToolService()
    {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    const std::string& url() const { return url_; }

private:
    pid_t pid_ = -1;
    std::string url_;
};

fs::path freshDirectory(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

bool toolInstall(const fs::path& programDir, const std::string& url)
{
    const std::string command =
        std::string(QUILLDEX_TOOL_PATH) + " install --dir '" + programDir.string() + "' '" + url + "' > /dev/null";
    return std::system(command.c_str()) == 0;
}

// The install dialog's whole run: the address typed, "Datenbank
// installieren" clicked, the confirmation answered; returns the dialog's
// result and the longest stall meanwhile.
std::string dialogInstall(const fs::path& programDir, const std::string& url, double& stallMs, double& busyMs)
{
    qd::SetProgramDir(programDir.string() + "/");
    qd::Optionen().Load();
    qd::Optionen().SetLoadArticlesDirectly(true);
    auto scripted = std::make_unique<ScriptedPrompt>();
    scripted->yesNoAnswers.push_back(true);
    setPrompt(std::move(scripted));
    QWidget owner;
    TInstallDBForm dialog(&owner);
    QTimer::singleShot(0, &dialog, [&dialog, &url, &stallMs, &busyMs] {
        dialog.findChild<QRadioButton*>("rbtnInternet")->setChecked(true);
        dialog.findChild<QLineEdit*>("edURL")->setText(QString::fromStdString(url));
        const StallMeter meter(5);
        dialog.findChild<QPushButton*>("btnDone")->click();
        stallMs = meter.worstMs();
        busyMs = meter.worstBusyMs();
        if (dialog.isVisible()) dialog.reject();
    });
    const std::string name = dialog.Execute();
    setPrompt(nullptr);
    return name;
}

void BM_InstallDialogBesideTool(benchmark::State& state)
{
    qdbench::BenchDatabaseShape shape;
    shape.articles = 10000;
    shape.bodyBytes = 2000;
    const ToolService service(qdbench::benchDatabaseFile(shape));
    double dialogTotal = 0, toolTotal = 0, worstStall = 0, worstBusy = 0;
    int round = 0;
    for (auto _ : state) {
        double dialogMs = 0, toolMs = 0, stall = 0, busy = 0;
        // Taking turns, so a busy moment of the machine does not always
        // fall on the same side.
        for (int side = 0; side < 2; ++side) {
            const bool dialogSide = (side + round) % 2 == 0;
            const fs::path dir = freshDirectory(dialogSide ? "quilldex-bench-dialog" : "quilldex-bench-tool");
            const auto begin = Clock::now();
            if (dialogSide) {
                if (dialogInstall(dir, service.url(), stall, busy).empty())
                    state.SkipWithError("dialog installed nothing");
                dialogMs = millisecondsSince(begin);
            } else {
                if (!toolInstall(dir, service.url())) state.SkipWithError("quilldex-tool install failed");
                toolMs = millisecondsSince(begin);
            }
        }
        ++round;
        dialogTotal += dialogMs;
        toolTotal += toolMs;
        worstStall = std::max(worstStall, stall);
        worstBusy = std::max(worstBusy, busy);
        state.SetIterationTime(dialogMs / 1000.0);
    }
    state.counters["dialog_ms"] = dialogTotal / round;
    state.counters["tool_ms"] = toolTotal / round;
    state.counters["ratio"] = dialogTotal / toolTotal;
    state.counters["stall_ms"] = worstStall;
    state.counters["busy_ms"] = worstBusy;
}
BENCHMARK(BM_InstallDialogBesideTool)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Start-up

// The viewer's start on DIR; prints "ready" once the window shows the start
// database, then the longest stall of the next second.
int startupChild(char** argv)
{
    qd::SetProgramDir(std::string(argv[2]) + "/");
    registerQdScheme();
    int argc = 1;
    QuilldexApplication app(argc, argv);
    QuilldexApplication::setTitle(QuilldexApplication::defaultTitle());
    TMainForm form;
    form.show();
    while (!form.windowHandle() || !form.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (form.CurrentDB().empty()) {
        std::fprintf(stderr, "Startdatenbank nicht geöffnet\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const StallMeter meter(10);
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("%.1f\n", meter.worstMs());
    std::fflush(stdout);
    ::_exit(0); // a check still waiting on a silent server ends with the process
}

// A socket that takes connections into its backlog and never answers.
class SilentPort {
public:
    SilentPort()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 64);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

int deadPort()
{
    const SilentPort probe;
    return probe.port(); // closed again when probe goes
}

fs::path startupProgramDir(int variant, int silentPort)
{
    const fs::path dir = freshDirectory("quilldex-bench-dialogs-start-" + std::to_string(variant));
    const int port = variant == 2 ? silentPort : deadPort();
    const std::string manifest =
        R"({"info": {"DBName": "Netz", "UpdateURL": "http://127.0.0.1:)" + std::to_string(port) +
        R"(/update.php"}, "stand": "2004-03-01T00:00:00", "categories": [{"category": {"name": "Alles", "items": [
        {"article": {"id": 1, "title": "Eins", "loaded": true, "body": "<p>x</p>"}}]}}]})";
    fs::create_directories(dir / "Netz");
    std::ofstream(dir / "Netz" / "Articles.db", std::ios::binary)
        << qd::buildDatabase(qd::parseManifest(manifest), qd::WriteOptions());
    std::ofstream(dir / "Optionen.ini", std::ios::binary)
        << "[Allgemein]\r\nShowSchnelleinstieg=0\r\n[Datenbanken]\r\nStartDB=Netz\r\n[Update]\r\nUpdateFrequenz="
        << (variant == 0 ? 0 : 1) << "\r\nLastUpdate=100\r\n";
    return dir;
}

// One start of the viewer on dir: milliseconds to "ready", and the stall it
// reported; a negative time when it did not start.
double startOnce(const std::string& self, const fs::path& dir, double& stallMs)
{
    int out[2];
    if (::pipe(out) != 0) return -1;
    const auto begin = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(self.c_str(), self.c_str(), "--startup-child", dir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string received;
    char buffer[64];
    double readyAt = 0;
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        if (received.empty()) readyAt = millisecondsSince(begin);
        received.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (received.rfind("ready\n", 0) != 0) return -1;
    stallMs = std::atof(received.c_str() + 6);
    return readyAt;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The three starts take turns within each iteration, so a busy moment of the
// machine does not always fall on the same one. The iteration's time is that
// of the start without a check.
void BM_StartUpSideBySide(benchmark::State& state)
{
    const SilentPort silent;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const char* const names[3] = {"none_ms", "dead_ms", "silent_ms"};
    fs::path dirs[3];
    for (int variant = 0; variant < 3; ++variant) dirs[variant] = startupProgramDir(variant, silent.port());
    std::vector<double> times[3];
    double worstStall = 0;
    int round = 0;
    for (auto _ : state) {
        double none = 0;
        for (int k = 0; k < 3; ++k) {
            const int variant = (k + round) % 3;
            double stall = 0;
            const double ms = startOnce(self, dirs[variant], stall);
            if (ms < 0) {
                state.SkipWithError("the viewer reported no start");
                return;
            }
            times[variant].push_back(ms);
            worstStall = std::max(worstStall, stall);
            if (variant == 0) none = ms;
        }
        ++round;
        state.SetIterationTime(none / 1000.0);
    }
    for (int variant = 0; variant < 3; ++variant) state.counters[names[variant]] = median(times[variant]);
    state.counters["stall_ms"] = worstStall;
}
BENCHMARK(BM_StartUpSideBySide)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--startup-child") return startupChild(argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    registerQdScheme();
    QuilldexApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
