// The search tab against the core's search driver on the 100,000-article
// benchmark database. BM_SearchDriver/Q/B runs the driver alone (one article
// reader, the article tree searched into a result tree, as the tool does);
// BM_SearchTab/Q/B presses "Suchen" in the shown main window with the same
// query: the same driver run plus the controls, the one reset of the result
// view and its layout and repaint. BM_TabVsDriver/Q/B alternates the two in
// one loop and reports the CPU time of each and their ratio, which holds up
// on a loaded machine where wall times drift. Goal: the tab within 10% of
// the driver.
// Q picks the query (see kQueries); B is the average body size in bytes (0:
// a database without bodies, only titles and descriptions are searched).
//
// BM_AllDatabasesStop/S runs "In allen Datenbanken suchen" over four
// databases of 50,000 articles with 1 KB bodies and presses Esc S ms after
// "Suchen". It reports the stop latency (Esc until the results found so far
// are listed and "Suchen" is back; goal: within 100 ms), the longest pause of
// the window's event loop while the search ran (a 5 ms timer's largest gap:
// the window keeps repainting), the results listed at the stop, and the time
// of one run that is not stopped.
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchDatabase.h"
#include "BenchWindow.h"
#include "browser/ChatBrowser.h"
#include "common/Application.h"
#include "mainwindow/MainForm.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/install/Paths.h"
#include "core/search/SearchDriver.h"
#include "core/text/Cp1252.h"

namespace {

namespace fs = std::filesystem;

struct Query {
    const char* text; // UTF-8
    qd::TSearchLogic logic;
    bool orderByHits;
};

// A phrase in about a quarter of the articles; two terms, either of which
// matches, ordered by hits; two terms that must both match.
const Query kQueries[] = {
    {"Router", qd::slNone, false},
    {"Router Suche", qd::slOr, true},
    {"Netz Treffer", qd::slAnd, false},
};

// A program directory holding the benchmark database under its own name.
std::string installBenchDatabase(size_t bodyBytes)
{
    qdbench::BenchDatabaseShape shape;
    shape.articles = 100000;
    shape.bodyBytes = bodyBytes;
    const std::string file = qdbench::benchDatabaseFile(shape);
    const fs::path dir = fs::temp_directory_path() / ("quilldex-bench-searchtab-" + std::to_string(bodyBytes));
    std::string name;
    {
        qd::TQDCustomHeaderPart header(file, false);
        name = header.Info.DBName;
    }
    fs::create_directories(dir / name);
    const fs::path target = dir / name / "Articles.db";
    if (!fs::exists(target) || fs::file_size(target) != fs::file_size(file))
        fs::copy_file(file, target, fs::copy_options::overwrite_existing);
    qd::SetProgramDir(dir.string() + "/");
    return name;
}

qd::TSearchOptions optionsOf(const Query& q)
{
    qd::TSearchOptions options;
    options.Range = {qd::srCaption, qd::srDescription, qd::srArticle};
    options.Logic = q.logic;
    options.IgnoreCase = true;
    options.OrderByHits = q.orderByHits;
    options.SearchText = qd::ansi(q.text);
    return options;
}

// The driver's side: the trees of the database, filled once as opening it does.
struct CoreTrees {
    explicit CoreTrees(const std::string& name) : name(name)
    {
        qd::TQDHeaderPart header(qd::ArticlesFile(name), true);
        header.CheckDatabase(name);
        header.SetArticleTree(&articles);
        header.SetKeyWordTree(&keyWords);
        header.FillTrees();
    }
    void search(const qd::TSearchOptions& options)
    {
        qd::TQDArticlePart reader(name);
        qd::TQDSearchDriver driver(options, &reader);
        driver.Run(articles, results, qd::TResultMode::Replace);
    }
    std::string name;
    qd::TVirtualTree articles, keyWords, results;
};

// The tab's side: the shown window on the database with the query typed in.
// False when the search button is not ready.
bool prepareWindow(TMainForm& form, const std::string& name, const Query& query)
{
    form.show();
    waitForLoad(control<TBrowserView>(&form, "wbArticle"), 30000);
    form.OpenDatabase(name);
    control<QTabWidget>(&form, "pcLeft")->setCurrentWidget(control<QWidget>(&form, "tsSearch"));
    control<QLineEdit>(&form, "edSearch")->setText(QString::fromUtf8(query.text));
    for (const char* area : {"cbSearchCaption", "cbSearchBeschreibung", "cbSearchArtikel"})
        control<QCheckBox>(&form, area)->setChecked(true);
    const char* logic = query.logic == qd::slNone ? "rbtnSearchNone" : query.logic == qd::slOr ? "rbtnSearchOr"
                                                                                              : "rbtnSearchAnd";
    control<QRadioButton>(&form, logic)->setChecked(true);
    control<QCheckBox>(&form, "cbSearchIgnoreCase")->setChecked(true);
    control<QCheckBox>(&form, "cbSearchWholeWord")->setChecked(false);
    control<QCheckBox>(&form, "cbSearchOrderByHits")->setChecked(query.orderByHits);
    control<QCheckBox>(&form, "cbSearchDeleteResults")->setChecked(true);
    QCoreApplication::processEvents();
    return control<QPushButton>(&form, "btnSearch")->isEnabled();
}

// Presses "Suchen" (the button's click, as the user's) and lets the view
// lay out and repaint the new rows, as it does when events are next processed.
void pressSearch(QPushButton* button, QTreeView* results)
{
    button->click();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(results->model()->rowCount());
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_SearchDriver(benchmark::State& state)
{
    const Query& query = kQueries[state.range(0)];
    CoreTrees core(installBenchDatabase(static_cast<size_t>(state.range(1))));
    const qd::TSearchOptions options = optionsOf(query);
    for (auto _ : state) core.search(options);
    state.counters["hits"] = core.results.RootCount();
}

void BM_SearchTab(benchmark::State& state)
{
    const Query& query = kQueries[state.range(0)];
    const std::string name = installBenchDatabase(static_cast<size_t>(state.range(1)));
    TMainForm form;
    if (!prepareWindow(form, name, query)) {
        state.SkipWithError("Suchen ist nicht bereit");
        return;
    }
    auto* button = control<QPushButton>(&form, "btnSearch");
    auto* results = control<QTreeView>(&form, "vstSearchResults");
    for (auto _ : state) pressSearch(button, results);
    state.counters["hits"] = form.SearchResultTree().RootCount();
}

void BM_TabVsDriver(benchmark::State& state)
{
    const Query& query = kQueries[state.range(0)];
    const std::string name = installBenchDatabase(static_cast<size_t>(state.range(1)));
    CoreTrees core(name);
    TMainForm form;
    if (!prepareWindow(form, name, query)) {
        state.SkipWithError("Suchen ist nicht bereit");
        return;
    }
    const qd::TSearchOptions options = optionsOf(query);
    auto* button = control<QPushButton>(&form, "btnSearch");
    auto* results = control<QTreeView>(&form, "vstSearchResults");
    double driverCpu = 0, tabCpu = 0;
    for (auto _ : state) {
        const double t0 = threadCpuSeconds();
        core.search(options);
        const double t1 = threadCpuSeconds();
        pressSearch(button, results);
        tabCpu += threadCpuSeconds() - t1;
        driverCpu += t1 - t0;
    }
    if (core.results.RootCount() != form.SearchResultTree().RootCount()) {
        state.SkipWithError("Treffer weichen ab");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["driver_ms"] = driverCpu / n * 1e3;
    state.counters["tab_ms"] = tabCpu / n * 1e3;
    state.counters["tab/driver"] = tabCpu / driverCpu;
    state.counters["hits"] = form.SearchResultTree().RootCount();
}

// A program directory with four databases of the benchmark's shape, each
// under its own name.
void installAllDatabases()
{
    const fs::path dir = fs::temp_directory_path() / "quilldex-bench-searchall-tab";
    for (unsigned i = 0; i < 4; ++i) {
        const std::string name = "Bench" + std::to_string(i + 1);
        const fs::path file = dir / name / "Articles.db";
        if (fs::exists(file)) continue;
        qdbench::BenchDatabaseShape shape;
        shape.articles = 50000;
        shape.bodyBytes = 1024;
        shape.seed = 42 + i;
        qd::DatabaseSource source = qdbench::makeBenchSource(shape);
        source.Info.DBName = name;
        fs::create_directories(file.parent_path());
        qd::writeDatabaseFile(source, file.string());
    }
    qd::SetProgramDir(dir.string() + "/");
}

struct AllDatabasesRun {
    double stopMs = 0;   // Esc until the run's results are listed
    double maxGapMs = 0; // longest gap between two ticks of the event loop's 5 ms timer
    double totalMs = 0;  // "Suchen" until the results are listed
    int listed = 0;      // "Treffer: N" afterwards
};

// Presses "Suchen" and, unless stopAfterMs is negative, Esc that many ms later.
AllDatabasesRun runAllDatabases(TMainForm& form, int stopAfterMs)
{
    auto* button = control<QPushButton>(&form, "btnSearch");
    auto* stop = control<QPushButton>(&form, "btnSearchStop");
    auto* status = control<QLabel>(&form, "sbarSearch");
    auto* query = control<QLineEdit>(&form, "edSearch");
    AllDatabasesRun run;
    QElapsedTimer clock, tick;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        run.maxGapMs = std::max(run.maxGapMs, tick.nsecsElapsed() / 1e6);
        tick.restart();
    });
    clock.start();
    tick.start();
    timer.start();
    button->click();
    qint64 escAt = -1;
    while (stop->isVisible() || !status->text().startsWith(QStringLiteral("Treffer"))) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (stopAfterMs >= 0 && escAt < 0 && clock.elapsed() >= stopAfterMs) {
            escAt = clock.nsecsElapsed();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(query, &esc);
        }
    }
    const qint64 end = clock.nsecsElapsed();
    timer.stop();
    run.totalMs = end / 1e6;
    if (escAt >= 0) run.stopMs = (end - escAt) / 1e6;
    run.listed = status->text().section(QLatin1Char(' '), 1, 1).toInt();
    return run;
}

void BM_AllDatabasesStop(benchmark::State& state)
{
    installAllDatabases();
    TMainForm form;
    form.show();
    waitForLoad(control<TBrowserView>(&form, "wbArticle"), 30000);
    control<QTabWidget>(&form, "pcLeft")->setCurrentWidget(control<QWidget>(&form, "tsSearch"));
    control<QCheckBox>(&form, "cbSearchAllDatabases")->setChecked(true);
    control<QCheckBox>(&form, "cbSearchDeleteResults")->setChecked(true);
    control<QLineEdit>(&form, "edSearch")->setText(QString::fromUtf8(kQueries[0].text));
    QCoreApplication::processEvents();
    if (!control<QPushButton>(&form, "btnSearch")->isEnabled()) {
        state.SkipWithError("Suchen ist nicht bereit");
        return;
    }
    const AllDatabasesRun full = runAllDatabases(form, -1);
    std::vector<double> stops;
    double maxGap = full.maxGapMs;
    int listed = 0;
    for (auto _ : state) {
        const AllDatabasesRun r = runAllDatabases(form, static_cast<int>(state.range(0)));
        stops.push_back(r.stopMs);
        maxGap = std::max(maxGap, r.maxGapMs);
        listed = r.listed;
    }
    std::sort(stops.begin(), stops.end());
    state.counters["stop_ms_median"] = stops[stops.size() / 2];
    state.counters["stop_ms_max"] = stops.back();
    state.counters["max_gap_ms"] = maxGap;
    state.counters["listed_at_stop"] = listed;
    state.counters["full_run_ms"] = full.totalMs;
    state.counters["found_full"] = full.listed;
}

void queries(benchmark::internal::Benchmark* b)
{
    for (int bodies : {0, 1024})
        for (int q = 0; q < static_cast<int>(std::size(kQueries)); ++q) b->Args({q, bodies});
}

BENCHMARK(BM_SearchDriver)->Apply(queries)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTab)->Apply(queries)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabVsDriver)->Apply(queries)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllDatabasesStop)->Arg(20)->Arg(100)->Arg(200)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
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
