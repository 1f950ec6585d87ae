// SPDX-License-Identifier: GPL-3.0-or-later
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
// (c) BM_UpdateDialogLatency: an update of 2,000 changed articles through the
//     update dialog from `quilldex-tool serve --delay-ms 20`, beside
//     `quilldex-tool update` of the same edition (dialog_ms, tool_ms, ratio),
//     and one stopped with "Abbrechen" 1.5 s after its start, which must
//     leave the installed database as it was. Counters late_ms (the window's
//     5 ms timer's longest lateness over both runs, goal <= 50), its split
//     late_busy_ms / late_queued_ms (see StallMeter.h) and stop_ms
//     ("Abbrechen" until the run has ended, goal <= 100).
// (d) BM_AlleJaLatency: "Alle Ja" in the main window over 500 articles listed
//     without data, from the same kind of server, beside curl fetching the
//     500 addresses over one connection (fetch_ms, curl_ms, ratio); the same
//     counters as (c).
//
// `bench_dialogs --startup-child DIR` is the viewer's start for (b).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>
#include <vector>

#include "BenchDatabase.h"
#include "StallMeter.h"
#include "browser/ChatBrowser.h"
#include "common/Application.h"
#include "core/db/install/Paths.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/settings/Options.h"
#include "core/update/QDUpdate.h"
#include "core/update/Routines.h"
#include "dialogs/InstallDBForm.h"
#include "dialogs/UpdateForm.h"
#include "mainwindow/MainForm.h"
#include "models/VirtualTreeModel.h"
#include "support/AppTestSupport.h"
#include "support/ScriptedPrompt.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point begin)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

// quilldex-tool serve on a database file, for the lifetime of the object.
class ToolService {
public:
    // delayMs: the service answers every request so long after it arrived.
    // port 0: one the system picks.
    explicit ToolService(const std::string& databaseFile, int delayMs = 0, int port = 0)
    {
        const std::string delay = std::to_string(delayMs);
        const std::string portText = std::to_string(port);
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execl(QUILLDEX_TOOL_PATH, QUILLDEX_TOOL_PATH, "serve", databaseFile.c_str(), "--port", portText.c_str(),
                    "--delay-ms", delay.c_str(), static_cast<char*>(nullptr));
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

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

// ---------------------------------------------------------------------------
// Long work beside the window, from a server that answers every request
// after 20 ms

constexpr int kServerDelayMs = 20;
constexpr int kStopAfterMs = 1500; // "Abbrechen" this long after the start: well inside the fetching

// What one run of the window's work showed.
struct WindowRun {
    double ms = 0;           // start until the work had ended
    double stopMs = 0;       // "Abbrechen" until the work had ended (runs that were stopped)
    double lateMs = 0;       // the 5 ms timer's longest lateness meanwhile
    double lateBusyMs = 0;   // the window's own work within that stretch
    double lateQueuedMs = 0; // its wait for a processor within that stretch
    bool ok = false;
};

// The worst lateness of the runs, with its split, and the longest stop.
struct WindowRuns {
    std::vector<double> ms;
    WindowRun worst;
    double stopMs = 0;
    void add(const WindowRun& run, bool stopped)
    {
        if (!stopped) ms.push_back(run.ms);
        if (run.lateMs > worst.lateMs) worst = run;
        if (stopped) stopMs = std::max(stopMs, run.stopMs);
    }
    void report(benchmark::State& state) const
    {
        state.counters["late_ms"] = worst.lateMs;
        state.counters["late_busy_ms"] = worst.lateBusyMs;
        state.counters["late_queued_ms"] = worst.lateQueuedMs;
        state.counters["stop_ms"] = stopMs;
    }
};

// Runs the event loop until done() holds, sleeping between events as the
// program's loop does; measures the timer's lateness meanwhile. A click on
// stop after stopAfterMs (when not null) asks the work to end.
WindowRun runUntil(const std::function<bool()>& done, QPushButton* stop, int stopAfterMs)
{
    WindowRun run;
    const auto begin = Clock::now();
    Clock::time_point stoppedAt;
    const StallMeter meter(5);
    QTimer abort;
    abort.setSingleShot(true);
    abort.setTimerType(Qt::PreciseTimer);
    QObject::connect(&abort, &QTimer::timeout, [&] {
        stoppedAt = Clock::now();
        stop->click();
    });
    if (stop) abort.start(stopAfterMs);
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    abort.stop();
    run.ms = millisecondsSince(begin);
    if (stoppedAt != Clock::time_point()) run.stopMs = millisecondsSince(stoppedAt);
    run.lateMs = meter.worstMs();
    run.lateBusyMs = meter.worstBusyMs();
    run.lateQueuedMs = meter.worstQueuedMs();
    return run;
}

// The database of the benchmark with every article's date (and the
// edition's) moved by days.
qd::DatabaseSource editionOf(int articles, double days)
{
    qdbench::BenchDatabaseShape shape;
    shape.articles = articles;
    shape.bodyBytes = 2000;
    qd::DatabaseSource source = qdbench::makeBenchSource(shape);
    source.Stand += days;
    for (qd::SourceItem& item : source.Categories)
        if (auto* category = std::get_if<std::unique_ptr<qd::SourceCategory>>(&item))
            for (qd::SourceItem& entry : (*category)->Items)
                if (auto* article = std::get_if<qd::SourceArticle>(&entry)) article->Date += days;
    return source;
}

// Every file below dir (names relative to it).
std::vector<std::string> filesBelow(const fs::path& dir)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) files.push_back(fs::relative(entry, dir).string());
    std::sort(files.begin(), files.end());
    return files;
}

// The update dialog and quilldex-tool update over 2,000 articles whose dates
// all changed: the served edition is 100 days newer than the installed one.
struct UpdateSetup {
    std::string name = "Bench";
    fs::path served = fs::temp_directory_path() / "quilldex-bench-dialogs-update-served.db";
    fs::path installed = fs::temp_directory_path() / "quilldex-bench-dialogs-update-installed.db";
    std::unique_ptr<ToolService> service;

    UpdateSetup()
    {
        qd::writeDatabaseFile(editionOf(2000, 0), served.string());
        service = std::make_unique<ToolService>(served.string(), kServerDelayMs);
        qd::DatabaseSource old = editionOf(2000, -100);
        old.Info.UpdateURL = service->url();
        qd::writeDatabaseFile(old, installed.string());
    }
    // A program directory with the old edition installed.
    fs::path freshProgramDir(const std::string& tag) const
    {
        const fs::path dir = freshDirectory("quilldex-bench-dialogs-update-" + tag);
        fs::create_directories(dir / name);
        fs::copy_file(installed, dir / name / "Articles.db");
        return dir;
    }
};

// "Datenbanken aktualisieren" clicked with the database checked, the
// question answered with yes; stopped with "Abbrechen" when stop is set.
// A stopped run must leave the installed database as it was and nothing
// beside it; a full one must have added articles.
WindowRun dialogUpdate(const UpdateSetup& setup, bool stop)
{
    const fs::path dir = setup.freshProgramDir("dialog");
    qd::SetProgramDir(dir.string() + "/");
    qd::Optionen().Load();
    qd::Optionen().SetLoadArticlesDirectly(true);
    const std::string before = qd::FileMD5Hex((dir / setup.name / "Articles.db").string());
    auto scripted = std::make_unique<ScriptedPrompt>();
    scripted->yesNoAnswers.push_back(true);
    setPrompt(std::move(scripted));
    QWidget owner;
    TUpdateForm dialog(&owner);
    WindowRun run;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.findChild<QPushButton*>("btnSearchForUpdates")->click();
        run = runUntil([&dialog] { return !dialog.Running(); },
                       stop ? dialog.findChild<QPushButton*>("btnCancel") : nullptr, kStopAfterMs);
        if (dialog.isVisible()) dialog.reject();
    });
    const bool added = dialog.Execute();
    setPrompt(nullptr);
    const std::string after = qd::FileMD5Hex((dir / setup.name / "Articles.db").string());
    run.ok = stop ? !added && after == before && filesBelow(dir / setup.name) == std::vector<std::string>{"Articles.db"}
                  : added && after != before;
    return run;
}

// Per iteration: the dialog's whole update, the tool's (the reference), and
// a dialog update stopped 1.5 s after its start.
void BM_UpdateDialogLatency(benchmark::State& state)
{
    static const UpdateSetup setup;
    WindowRuns runs;
    std::vector<double> toolMs;
    for (auto _ : state) {
        const WindowRun full = dialogUpdate(setup, false);
        const fs::path toolDir = setup.freshProgramDir("tool");
        const auto begin = Clock::now();
        const std::string command =
            std::string(QUILLDEX_TOOL_PATH) + " update --dir '" + toolDir.string() + "' > /dev/null";
        const bool toolOk = std::system(command.c_str()) == 0;
        toolMs.push_back(millisecondsSince(begin));
        const WindowRun stopped = dialogUpdate(setup, true);
        if (!full.ok || !toolOk || !stopped.ok) {
            state.SkipWithError("Aktualisierung misslungen oder Abbruch hat Dateien verändert");
            return;
        }
        runs.add(full, false);
        runs.add(stopped, true);
        state.SetIterationTime(full.ms / 1000.0);
    }
    runs.report(state);
    state.counters["dialog_ms"] = median(runs.ms);
    state.counters["tool_ms"] = median(toolMs);
    state.counters["ratio"] = median(runs.ms) / median(toolMs);
}
BENCHMARK(BM_UpdateDialogLatency)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// "Alle Ja" in the main window: 500 articles listed without their data, each
// fetched from the server in turn; curl fetching the same 500 addresses over
// one kept-alive connection is the reference.
struct FetchSetup {
    std::string name = "Bench";
    fs::path served = fs::temp_directory_path() / "quilldex-bench-dialogs-fetch-served.db";
    fs::path missing = fs::temp_directory_path() / "quilldex-bench-dialogs-fetch-missing.db";
    fs::path curlConfig = fs::temp_directory_path() / "quilldex-bench-dialogs-fetch.curl";
    fs::path programDir = freshDirectory("quilldex-bench-dialogs-fetch");
    std::unique_ptr<ToolService> service;

    FetchSetup()
    {
        constexpr int kArticles = 500;
        // The fetch asks the address the installed header names: the port is chosen first.
        const int port = deadPort();
        qd::DatabaseSource edition = editionOf(kArticles, 0);
        edition.Info.UpdateURL = "http://127.0.0.1:" + std::to_string(port) + "/update.php";
        qd::writeDatabaseFile(edition, served.string());
        service = std::make_unique<ToolService>(served.string(), kServerDelayMs, port);
        // Installed as an internet installation without its articles leaves it.
        qd::SetProgramDir(programDir.string() + "/");
        qd::TQDUpdate install("", qd::HttpSettings{});
        install.UpdateURL = service->url();
        qd::TDateTime date = 0;
        std::string digest;
        if (!install.CheckForUpdates(date, digest) || !install.DownloadHeader(digest) ||
            install.ApplyUpdate(false) != 0)
            throw std::runtime_error("Installation ohne Artikel misslungen");
        fs::copy_file(qd::ArticlesFile(name), missing, fs::copy_options::overwrite_existing);
        std::ofstream out(curlConfig);
        for (int id = 1; id <= kArticles; ++id)
            out << "url = \"" << service->url() << "?kat=update&getartikelinfos=" << id
                << "\"\noutput = \"/dev/null\"\n";
    }
    double curlMs() const
    {
        const auto begin = Clock::now();
        const std::string command = "curl -s --noproxy '*' -K '" + curlConfig.string() + "'";
        return std::system(command.c_str()) == 0 ? millisecondsSince(begin) : -1;
    }
};

int loadedArticles(const qd::TVirtualTree& tree)
{
    int loaded = 0;
    tree.ForEach([&loaded](qd::TVirtualNode* node) {
        if (node->Data() && node->Data()->Kind == qd::nkArticle && node->Data()->Loaded) ++loaded;
    });
    return loaded;
}

// The database put back without its articles and opened; the first article
// clicked and the question answered with "Alle Ja"; stopped with
// "Abbrechen" when stop is set. A full run must have fetched every article,
// a stopped one some and left a whole database.
WindowRun fetchAll(TMainForm& form, const FetchSetup& setup, bool stop)
{
    fs::copy_file(setup.missing, qd::ArticlesFile(setup.name), fs::copy_options::overwrite_existing);
    form.OpenDatabase(setup.name);
    auto* tree = form.findChild<QTreeView*>("vstArticles");
    auto* model = qobject_cast<VirtualTreeModel*>(tree->model());
    qd::TVirtualNode* first = nullptr;
    form.ArticleTree().ForEach([&first](qd::TVirtualNode* node) {
        if (!first && node->Data() && node->Data()->Kind == qd::nkArticle) first = node;
    });
    WindowRun run;
    if (!first) return run;
    tree->expand(model->indexFromNode(first->Parent()));
    const QModelIndex index = model->indexFromNode(first);
    tree->scrollTo(index);
    QCoreApplication::processEvents();
    auto scripted = std::make_unique<ScriptedPrompt>();
    scripted->yesNoAllAnswers.push_back(IPrompt::Answer::YesToAll);
    setPrompt(std::move(scripted));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
    if (form.Busy())
        run = runUntil([&form] { return !form.Busy(); },
                       stop ? form.findChild<QPushButton*>("btnCancelFetch") : nullptr, kStopAfterMs);
    setPrompt(nullptr);
    const int loaded = loadedArticles(form.ArticleTree());
    const qd::TQDHeaderPart header(qd::ArticlesFile(setup.name), false);
    run.ok = header.CheckDatabase(setup.name) && (stop ? loaded > 0 && loaded < 500 : loaded == 500);
    return run;
}

void BM_AlleJaLatency(benchmark::State& state)
{
    static const FetchSetup setup;
    qd::SetProgramDir(setup.programDir.string() + "/");
    qd::Optionen().Load();
    TMainForm form;
    form.show();
    apptest::waitForPage(form.findChild<TBrowserView*>("wbArticle"), 30000);
    WindowRuns runs;
    std::vector<double> curlMs;
    for (auto _ : state) {
        const WindowRun full = fetchAll(form, setup, false);
        curlMs.push_back(setup.curlMs());
        const WindowRun stopped = fetchAll(form, setup, true);
        if (!full.ok || !stopped.ok || curlMs.back() < 0) {
            state.SkipWithError("Alle Ja misslungen oder Abbruch ließ keine ganze Datenbank");
            return;
        }
        runs.add(full, false);
        runs.add(stopped, true);
        state.SetIterationTime(full.ms / 1000.0);
    }
    runs.report(state);
    state.counters["fetch_ms"] = median(runs.ms);
    state.counters["curl_ms"] = median(curlMs);
    state.counters["ratio"] = median(runs.ms) / median(curlMs);
}
BENCHMARK(BM_AlleJaLatency)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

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
