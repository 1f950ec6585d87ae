// The viewer's two speed targets.
// (a) BM_StartToQuickStart: from launching the program to the main window
//     showing the demo database with the quick-start page loaded. Every
//     iteration starts this program again as a child that does exactly what
//     the viewer's main() does and reports when the page has loaded; the time
//     runs from the fork to that report. Goal: under 1 s.
// (b) BM_OpenInWindow/N against BM_FillTreesOnly/N: opening an N-article
//     database in the running, shown window (trees, models, views laid out)
//     against the core's fill of the two trees alone. Goal: within 0.2 s.
//
// `bench_app --startup-child DIR [--screenshot FILE]` is the child; with
// --screenshot it also saves a picture of the window (run it under xvfb-run).
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchDatabase.h"
#include "BenchWindow.h"
#include "browser/ChatBrowser.h"
#include "common/Application.h"
#include "mainwindow/MainForm.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/db/format/FileOps.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/install/Paths.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void writeText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A program directory with the demo database as the build puts it beside
// the program, and settings that open it with its style sheet.
fs::path demoProgramDir()
{
    const fs::path dir = fs::temp_directory_path() / "quilldex-bench-app-start";
    const fs::path demo = fs::path(__FILE__).parent_path().parent_path() / "data" / "demo";
    const auto manifest = qd::readWholeFile((demo / "manifest.json").string());
    if (!manifest) throw std::runtime_error("data/demo/manifest.json fehlt");
    writeText(dir / "Demo" / "Articles.db", qd::buildDatabase(qd::parseManifest(*manifest), qd::WriteOptions()));
    if (fs::exists(demo / "Style.css"))
        fs::copy_file(demo / "Style.css", dir / "Demo" / "Style.css", fs::copy_options::overwrite_existing);
    writeText(dir / "Optionen.ini", "[Artikel]\r\nUseCSS=1\r\nUseCSSInDBDir=1\r\n[Datenbanken]\r\nStartDB=Demo\r\n");
    return dir;
}

// The child: the viewer's start, then one line "ready" once the window shows
// the demo with the quick-start page.
int startupChild(int argc, char** argv)
{
    qd::SetProgramDir(std::string(argv[2]) + "/");
    registerQdScheme();
    QuilldexApplication app(argc, argv);
    QuilldexApplication::setTitle(QuilldexApplication::defaultTitle());
    TMainForm form;
    form.show();
    auto* browser = control<TBrowserView>(&form, "wbArticle");
    const bool loaded = waitForLoad(browser, 30000);
    if (!loaded || form.CurrentDB() != "Demo") {
        std::fprintf(stderr, "Start fehlgeschlagen (Seite geladen: %d, Datenbank: '%s')\n", loaded,
                     form.CurrentDB().c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (argc > 4 && std::string(argv[3]) == "--screenshot") {
        // The start, then the first article of the first category with its
        // information tab: FILE and FILE.article.png, FILE.infos.png.
        auto settle = [] {
            QEventLoop loop;
            QTimer::singleShot(1500, &loop, &QEventLoop::quit);
            loop.exec();
        };
        const QString file = QString::fromLocal8Bit(argv[4]);
        auto* tree = control<QTreeView>(&form, "vstArticles");
        tree->expand(tree->model()->index(0, 0));
        settle();
        form.grab().save(file);
        // A click on the article, as the user makes it.
        const QPoint at = tree->visualRect(tree->model()->index(1, 0, tree->model()->index(0, 0))).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(tree->viewport(), &click);
        }
        waitForLoad(browser, 30000);
        settle();
        form.grab().save(file + QStringLiteral(".article.png"));
        control<QTabWidget>(&form, "pcRight")->setCurrentWidget(control<QWidget>(&form, "tsInfos"));
        settle();
        form.grab().save(file + QStringLiteral(".infos.png"));
    }
    return 0;
}

std::string selfPath()
{
    return fs::read_symlink("/proc/self/exe").string();
}

void BM_StartToQuickStart(benchmark::State& state)
{
    const fs::path dir = demoProgramDir();
    const std::string self = selfPath();
    for (auto _ : state) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const auto begin = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            ::execl(self.c_str(), self.c_str(), "--startup-child", dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        char line[64] = {};
        const ssize_t n = ::read(pipeFds[0], line, sizeof line - 1);
        const auto end = Clock::now();
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (n <= 0 || std::string(line).rfind("ready", 0) != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("Kindprozess meldete keinen Start");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
}
BENCHMARK(BM_StartToQuickStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A program directory holding the synthetic database of shape under its name.
std::string installBenchDatabase(int articles)
{
    qdbench::BenchDatabaseShape shape;
    shape.articles = articles;
    const std::string file = qdbench::benchDatabaseFile(shape);
    const fs::path dir = fs::temp_directory_path() / ("quilldex-bench-app-open-" + std::to_string(articles));
    std::string name;
    {
        qd::TQDCustomHeaderPart header(file, false);
        name = header.Info.DBName;
    }
    fs::create_directories(dir / name);
    fs::copy_file(file, dir / name / "Articles.db", fs::copy_options::overwrite_existing);
    qd::SetProgramDir(dir.string() + "/");
    return name;
}

void BM_FillTreesOnly(benchmark::State& state)
{
    const std::string name = installBenchDatabase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        qd::TVirtualTree articles, keyWords;
        qd::TQDHeaderPart header(qd::ArticlesFile(name), true);
        header.CheckDatabase(name);
        header.SetArticleTree(&articles);
        header.SetKeyWordTree(&keyWords);
        header.FillTrees();
        benchmark::DoNotOptimize(articles.TotalCount());
    }
}
BENCHMARK(BM_FillTreesOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OpenInWindow(benchmark::State& state)
{
    const std::string name = installBenchDatabase(static_cast<int>(state.range(0)));
    TMainForm form;
    form.show();
    waitForLoad(control<TBrowserView>(&form, "wbArticle"), 30000);
    auto* tree = control<QTreeView>(&form, "vstArticles");
    for (auto _ : state) {
        form.OpenDatabase(name);
        // The views lay the new rows out when events are next processed.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(tree->model()->rowCount());
    }
    state.counters["rows"] = tree->model()->rowCount();
}
BENCHMARK(BM_OpenInWindow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--startup-child") return startupChild(argc, argv);
    // Offscreen unless a display is given; the browser needs no sandbox here.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
    registerQdScheme();
    QuilldexApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
