// SPDX-License-Identifier: GPL-3.0-or-later
// The search tab against the core's search driver on the 100,000-article
// benchmark database. BM_SearchDriver/Q/B runs the driver alone (one article
// reader, the article tree searched into a result tree, as the tool does);
// BM_SearchTab/Q/B presses "Suchen" in the shown main window with the same
// query: the same driver run plus the controls, the one reset of the result
// view and its layout and repaint. BM_TabVsDriver/Q/B alternates the two in
// one loop and reports the time of each and their ratio (wall time: the
// tab's search runs as a job beside the window's thread). Goal: the tab
// within 10% of the driver.
// Q picks the query (see kQueries); B is the average body size in bytes (0:
// a database without bodies, only titles and descriptions are searched).
//
// BM_AllDatabasesStop/S runs "In allen Datenbanken suchen" over four
// databases of 50,000 articles with 1 KB bodies and presses Esc S ms after
// "Suchen". It reports the stop latency (Esc until the results found so far
// are listed and "Suchen" is back; goal: within 100 ms), the longest pause of
// the window's event loop while the search ran (a 5 ms timer's largest gap:
// the window keeps repainting; gap_busy_ms and gap_queued_ms split it into
// the window thread's own work and its wait for a processor), the results
// listed at the stop, and the time
// of one run that is not stopped. BM_OpenDatabaseStop/S does the same for the
// search of one of those databases, opened.
//
// BM_SearchWhileTyping/I types "Verbindung" into the query field of Bench1,
// opened, with "Suche während der Eingabe" on: key events I ms apart (125:
// eight a second, so the search starts only after the last one; 250: each
// pause starts a search of the query so far, which the next query's search
// stops if it still runs, and whose list shows until then). It reports the time
// from the last keystroke until the list of the whole word is shown
// (typed_ms; goal: within 300 ms on two cores), beside the same search
// started by "Suchen" (button_ms) and the difference (wait_ms: the pause
// after the last keystroke and what the older searches cost), and the
// longest lateness of a 5 ms timer from the first keystroke to the list
// (late_ms; goal: at most 50, split into late_busy_ms and late_queued_ms).
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "BenchWindow.h"
#include "StallMeter.h"
#include "browser/ChatBrowser.h"
#include "common/Application.h"
#include "core/db/install/Paths.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/search/SearchDriver.h"
#include "core/text/Cp1252.h"
#include "mainwindow/MainForm.h"

#include "panes/SearchTab.h"
#include "support/AppTestSupport.h"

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
    apptest::waitForPage(control<TBrowserView>(&form, "wbArticle"), 30000);
    form.OpenDatabase(name);
    control<QTabWidget>(&form, "pcLeft")->setCurrentWidget(control<QWidget>(&form, "tsSearch"));
    control<QLineEdit>(&form, "edSearch")->setText(QString::fromUtf8(query.text));
    for (const char* area : {"cbSearchCaption", "cbSearchBeschreibung", "cbSearchArtikel"})
        control<QCheckBox>(&form, area)->setChecked(true);
    const char* logic = query.logic == qd::slNone ? "rbtnSearchNone"
                        : query.logic == qd::slOr ? "rbtnSearchOr"
                                                  : "rbtnSearchAnd";
    control<QRadioButton>(&form, logic)->setChecked(true);
    control<QCheckBox>(&form, "cbSearchIgnoreCase")->setChecked(true);
    control<QCheckBox>(&form, "cbSearchWholeWord")->setChecked(false);
    control<QCheckBox>(&form, "cbSearchOrderByHits")->setChecked(query.orderByHits);
    control<QCheckBox>(&form, "cbSearchDeleteResults")->setChecked(true);
    QCoreApplication::processEvents();
    return control<QPushButton>(&form, "btnSearch")->isEnabled();
}

// Presses "Suchen" (the button's click, as the user's), waits until the
// search (a job beside the window) has listed its results and lets the view
// lay out and repaint the new rows. The window's thread sleeps until its
// next event meanwhile, as in the program's event loop: polling would make
// it compete with the search for the processor.
void pressSearch(QPushButton* button, QTreeView* results)
{
    const auto* tab = results->window()->findChild<SearchTab*>(QStringLiteral("tsSearch"));
    button->click();
    while (tab->Searching()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(results->model()->rowCount());
}

// The search runs beside the window's thread: the tab's share is its wall
// time, on an otherwise idle event loop.
double wallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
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
        const double t0 = wallSeconds();
        core.search(options);
        const double t1 = wallSeconds();
        pressSearch(button, results);
        tabCpu += wallSeconds() - t1;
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
    double stopMs = 0;      // Esc until the run's results are listed
    double maxGapMs = 0;    // longest gap between two ticks of the event loop's 5 ms timer
    double gapBusyMs = 0;   // the window's thread's own work within that gap
    double gapQueuedMs = 0; // its wait for a processor within that gap
    double totalMs = 0;     // "Suchen" until the results are listed
    int listed = 0;         // "Treffer: N" afterwards
};

// Presses "Suchen" and, unless stopAfterMs is negative, Esc that many ms later.
AllDatabasesRun runAllDatabases(TMainForm& form, int stopAfterMs)
{
    auto* button = control<QPushButton>(&form, "btnSearch");
    auto* stop = control<QPushButton>(&form, "btnSearchStop");
    auto* status = control<QLabel>(&form, "sbarSearch");
    auto* query = control<QLineEdit>(&form, "edSearch");
    AllDatabasesRun run;
    QElapsedTimer clock;
    clock.start();
    const StallMeter meter(5);
    qint64 escAt = -1;
    QTimer escape;
    escape.setSingleShot(true);
    escape.setTimerType(Qt::PreciseTimer);
    QObject::connect(&escape, &QTimer::timeout, [&] {
        escAt = clock.nsecsElapsed();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(query, &esc);
    });
    button->click();
    if (stopAfterMs >= 0) escape.start(std::max(0, stopAfterMs - static_cast<int>(clock.elapsed())));
    // Sleeping until the next event, as the program's event loop does.
    while (stop->isVisible() || !status->text().startsWith(QStringLiteral("Treffer")))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    escape.stop();
    const qint64 end = clock.nsecsElapsed();
    run.maxGapMs = meter.worstGapMs();
    run.gapBusyMs = meter.worstBusyMs();
    run.gapQueuedMs = meter.worstQueuedMs();
    run.totalMs = end / 1e6;
    if (escAt >= 0) run.stopMs = (end - escAt) / 1e6;
    run.listed = status->text().section(QLatin1Char(' '), 1, 1).toInt();
    return run;
}

// The shown window on installAllDatabases' directory with the search tab in
// front: over every database, or on the opened Bench1; results replace the
// list, the query is typed in. False when the search button is not ready.
bool showSearchTab(TMainForm& form, bool allDatabases, const QString& query)
{
    form.show();
    apptest::waitForPage(control<TBrowserView>(&form, "wbArticle"), 30000);
    if (!allDatabases) form.OpenDatabase("Bench1");
    control<QTabWidget>(&form, "pcLeft")->setCurrentWidget(control<QWidget>(&form, "tsSearch"));
    control<QCheckBox>(&form, "cbSearchAllDatabases")->setChecked(allDatabases);
    control<QCheckBox>(&form, "cbSearchDeleteResults")->setChecked(true);
    control<QLineEdit>(&form, "edSearch")->setText(query);
    QCoreApplication::processEvents();
    return control<QPushButton>(&form, "btnSearch")->isEnabled();
}

// One full run, then runs stopped S ms after "Suchen": the stop latency,
// the event loop's longest pause, what was listed at the stop. With
// allDatabases "In allen Datenbanken suchen" over the four databases,
// otherwise the search of the open database Bench1 (50,000 articles with
// 1 KB bodies).
void measureStops(benchmark::State& state, bool allDatabases)
{
    installAllDatabases();
    TMainForm form;
    if (!showSearchTab(form, allDatabases, QString::fromUtf8(kQueries[0].text))) {
        state.SkipWithError("Suchen ist nicht bereit");
        return;
    }
    const AllDatabasesRun full = runAllDatabases(form, -1);
    std::vector<double> stops;
    AllDatabasesRun worst = full; // the run with the longest gap
    int listed = 0;
    for (auto _ : state) {
        const AllDatabasesRun r = runAllDatabases(form, static_cast<int>(state.range(0)));
        stops.push_back(r.stopMs);
        if (r.maxGapMs > worst.maxGapMs) worst = r;
        listed = r.listed;
    }
    std::sort(stops.begin(), stops.end());
    state.counters["stop_ms_median"] = stops[stops.size() / 2];
    state.counters["stop_ms_max"] = stops.back();
    state.counters["max_gap_ms"] = worst.maxGapMs;
    state.counters["gap_busy_ms"] = worst.gapBusyMs;
    state.counters["gap_queued_ms"] = worst.gapQueuedMs;
    state.counters["listed_at_stop"] = listed;
    state.counters["full_run_ms"] = full.totalMs;
    state.counters["found_full"] = full.listed;
}

void BM_AllDatabasesStop(benchmark::State& state) { measureStops(state, true); }
void BM_OpenDatabaseStop(benchmark::State& state) { measureStops(state, false); }

struct TypedRun {
    double typedMs = 0;      // the last keystroke until the list of the whole query is shown
    double lateMs = 0;       // the 5 ms timer's longest lateness while typing and until the list
    double lateBusyMs = 0;   // the window's thread's own work within it
    double lateQueuedMs = 0; // its wait for a processor within it
    int searches = 0;        // searches started while typing
};

// Empties the query field, then types text into it a key event every
// intervalMs ms, as the user's keystrokes arrive; waits until the search of
// the whole text has listed its results and the view has shown them.
TypedRun typeQuery(TMainForm& form, const QString& text, int intervalMs)
{
    auto* tab = control<SearchTab>(&form, "tsSearch");
    auto* query = control<QLineEdit>(&form, "edSearch");
    query->clear();
    QCoreApplication::processEvents();
    TypedRun run;
    const std::string whole = qd::ansi(text.toStdString());
    bool wholeStarted = false;
    const QMetaObject::Connection started =
        QObject::connect(tab, &SearchTab::searchOptionsChosen, [&](const qd::TSearchOptions& options) {
            ++run.searches;
            wholeStarted = options.SearchText == whole;
        });
    QElapsedTimer clock;
    qint64 lastKeyAt = -1;
    qsizetype typed = 0;
    QTimer keys;
    keys.setTimerType(Qt::PreciseTimer);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        QTest::keyClicks(query, text.mid(typed++, 1));
        if (typed < text.size()) return;
        lastKeyAt = clock.nsecsElapsed();
        keys.stop();
    });
    const StallMeter meter(5);
    clock.start();
    keys.start(intervalMs);
    // Sleeping until the next event, as the program's event loop does.
    while (lastKeyAt < 0 || !wholeStarted || tab->Searching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    run.typedMs = static_cast<double>(clock.nsecsElapsed() - lastKeyAt) / 1e6;
    run.lateMs = meter.worstMs();
    run.lateBusyMs = meter.worstBusyMs();
    run.lateQueuedMs = meter.worstQueuedMs();
    QObject::disconnect(started);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Alternates the typed query with the same query searched by "Suchen".
void BM_SearchWhileTyping(benchmark::State& state)
{
    const QString text = QStringLiteral("Verbindung");
    installAllDatabases();
    TMainForm form;
    if (!showSearchTab(form, false, text)) {
        state.SkipWithError("Suchen ist nicht bereit");
        return;
    }
    control<QCheckBox>(&form, "cbSucheWaehrendEingabe")->setChecked(true);
    auto* button = control<QPushButton>(&form, "btnSearch");
    auto* results = control<QTreeView>(&form, "vstSearchResults");
    std::vector<double> typedMs, buttonMs;
    TypedRun worst;
    int searches = 0;
    for (auto _ : state) {
        control<QLineEdit>(&form, "edSearch")->setText(text);
        const double t0 = wallSeconds();
        pressSearch(button, results);
        buttonMs.push_back((wallSeconds() - t0) * 1e3);
        const int byButton = form.SearchResultTree().RootCount();
        const TypedRun run = typeQuery(form, text, static_cast<int>(state.range(0)));
        if (form.SearchResultTree().RootCount() != byButton) {
            state.SkipWithError("Treffer weichen ab");
            return;
        }
        typedMs.push_back(run.typedMs);
        if (run.lateMs >= worst.lateMs) worst = run;
        searches += run.searches;
    }
    state.counters["typed_ms"] = median(typedMs);
    state.counters["typed_ms_max"] = *std::max_element(typedMs.begin(), typedMs.end());
    state.counters["button_ms"] = median(buttonMs);
    state.counters["wait_ms"] = median(typedMs) - median(buttonMs);
    state.counters["late_ms"] = worst.lateMs;
    state.counters["late_busy_ms"] = worst.lateBusyMs;
    state.counters["late_queued_ms"] = worst.lateQueuedMs;
    state.counters["searches"] = static_cast<double>(searches) / static_cast<double>(state.iterations());
    state.counters["hits"] = form.SearchResultTree().RootCount();
}

void queries(benchmark::internal::Benchmark* b)
{
    for (int bodies : {0, 1024})
        for (int q = 0; q < static_cast<int>(std::size(kQueries)); ++q) b->Args({q, bodies});
}

BENCHMARK(BM_SearchDriver)->Apply(queries)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTab)->Apply(queries)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabVsDriver)->Apply(queries)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDatabaseStop)->Arg(20)->Arg(100)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllDatabasesStop)
    ->Arg(20)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWhileTyping)->Arg(125)->Arg(250)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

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
