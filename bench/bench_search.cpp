// The full-text search over a database of 100,000 articles with some 200 MB
// of HTML bodies, side by side with grep -c -F -i over one file holding the
// same stripped text; the highlighter on a 1 MB body with 10,000 occurrences;
// the tag stripper.
//
// BM_SearchVsGrep reports per query: ms (our whole search: reader, loading
// every body, stripping, case folding, matching, counting), grep_ms and
// ratio = ms / grep_ms; the same in processor time (cpu_ms, grep_cpu_ms,
// cpu_ratio), which a busy machine disturbs less than the wall clock. grep runs with LC_ALL=C, the right setting for a
// single-byte file (the environment's UTF-8 locale would treat the
// Windows-1252 umlauts as encoding errors).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "BenchDatabase.h"
#include "core/db/read/HeaderPart.h"
#include "core/search/SearchDriver.h"
#include "core/search/StripHTMLTags.h"
#include "core/text/Cp1252.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// User and system time of this process or of its finished children.
double cpuSeconds(int who)
{
    rusage u {};
    getrusage(who, &u);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// The database, its article tree and the grep file, made once per process.
struct Corpus {
    std::string dbFile;
    std::string dbName;
    qd::TVirtualTree articles, keyWords;
    std::string grepFile;
    size_t grepBytes = 0;

    Corpus()
    {
        qdbench::BenchDatabaseShape shape;
        shape.articles = 100000;
        shape.bodyBytes = 2000;
        dbFile = qdbench::benchDatabaseFile(shape);
        qd::TQDHeaderPart header(dbFile, true);
        header.SetArticleTree(&articles);
        header.SetKeyWordTree(&keyWords);
        header.FillTrees();
        dbName = header.Info.DBName;
        writeGrepFile();
    }

    // Title, description and stripped body of every article, in search order.
    void writeGrepFile()
    {
        grepFile = (std::filesystem::temp_directory_path() / "quilldex-bench-search-grep.txt").string();
        std::ofstream out(grepFile, std::ios::binary | std::ios::trunc);
        qd::TQDArticlePart reader(dbName, dbFile);
        std::string text;
        for (qd::TVirtualNode* n = articles.GetFirst(); n; n = articles.GetNext(n)) {
            const qd::TNodeObj& a = *n->Data();
            if (a.Kind != qd::nkArticle) continue;
            text.clear();
            if (a.Loaded) {
                reader.Load(a.ID);
                qd::TStripHTMLTags::StripInto(reader.Body, text);
            }
            out << a.Caption << '\n' << a.Description << '\n' << text << '\n';
            grepBytes += a.Caption.size() + a.Description.size() + text.size() + 3;
        }
    }
};

Corpus& corpus()
{
    static Corpus c;
    return c;
}

struct Query {
    const char* name;
    qd::TSearchLogic logic;
    bool orderByHits;
    const char* text; // UTF-8
    const char* grepArgs; // UTF-8 patterns, converted to Windows-1252 for grep
};

const Query kQueries[] = {
    {"slNone phrase", qd::slNone, false, "daten speicher", "-e 'daten speicher'"},
    {"slOr three terms", qd::slOr, false, "router zertifikat brücke", "-e router -e zertifikat -e 'brücke'"},
    {"slNone + OrderByHits", qd::slNone, true, "daten speicher", "-e 'daten speicher'"},
    {"slOr three terms + OrderByHits", qd::slOr, true, "router zertifikat brücke",
     "-e router -e zertifikat -e 'brücke'"},
};

size_t runOurSearch(const Query& q, std::vector<std::pair<int, int>>* firstResults = nullptr)
{
    Corpus& c = corpus();
    qd::TSearchOptions options;
    options.Range = {qd::srCaption, qd::srDescription, qd::srArticle};
    options.Logic = q.logic;
    options.IgnoreCase = true;
    options.OrderByHits = q.orderByHits;
    options.SearchText = qd::ansi(q.text);
    qd::TQDArticlePart reader(c.dbName, c.dbFile);
    qd::TQDSearchDriver driver(options, &reader);
    qd::TVirtualTree results;
    driver.Run(c.articles, results, qd::TResultMode::Replace);
    if (firstResults)
        for (int i = 0; i < std::min(3, results.RootCount()); ++i)
            firstResults->emplace_back(results.Root(i)->Data()->ID, results.Root(i)->Data()->Hits);
    return static_cast<size_t>(results.RootCount());
}

long runGrep(const Query& q)
{
    const std::string command =
        "LC_ALL=C grep -c -F -i " + qd::ansi(q.grepArgs) + " '" + corpus().grepFile + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return -1;
    long count = -1;
    if (std::fscanf(pipe.get(), "%ld", &count) != 1) count = -1;
    return count;
}

void BM_SearchVsGrep(benchmark::State& state)
{
    const Query& q = kQueries[state.range(0)];
    state.SetLabel(q.name);
    corpus();
    runOurSearch(q); // warm the page cache for both files
    runGrep(q);
    double ours = 0, grep = 0, oursCpu = 0, grepCpu = 0;
    size_t matches = 0;
    long grepLines = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        double cpu = cpuSeconds(RUSAGE_CHILDREN);
        grepLines = runGrep(q);
        grep += secondsSince(start);
        grepCpu += cpuSeconds(RUSAGE_CHILDREN) - cpu;
        start = Clock::now();
        cpu = cpuSeconds(RUSAGE_SELF);
        matches = runOurSearch(q);
        const double o = secondsSince(start);
        oursCpu += cpuSeconds(RUSAGE_SELF) - cpu;
        ours += o;
        state.SetIterationTime(o);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = ours / n * 1000;
    state.counters["grep_ms"] = grep / n * 1000;
    state.counters["ratio"] = ours / grep;
    state.counters["cpu_ms"] = oursCpu / n * 1000;
    state.counters["grep_cpu_ms"] = grepCpu / n * 1000;
    state.counters["cpu_ratio"] = oursCpu / grepCpu;
    state.counters["articles_found"] = static_cast<double>(matches);
    state.counters["grep_lines"] = static_cast<double>(grepLines);
    state.counters["text_MB"] = static_cast<double>(corpus().grepBytes) / 1e6;
}
BENCHMARK(BM_SearchVsGrep)->DenseRange(0, 3)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Where the time of a search goes: reading every body through the article
// reader, and with stripping.
void BM_LoadBodies(benchmark::State& state)
{
    Corpus& c = corpus();
    const bool strip = state.range(0) >= 1;
    state.SetLabel(strip ? "reader + strip" : "reader alone");
    size_t bytes = 0;
    for (auto _ : state) {
        qd::TQDArticlePart reader(c.dbName, c.dbFile);
        std::string text;
        bytes = 0;
        for (qd::TVirtualNode* n = c.articles.GetFirst(); n; n = c.articles.GetNext(n)) {
            if (n->Data()->Kind != qd::nkArticle) continue;
            reader.Load(n->Data()->ID);
            bytes += reader.Body.size();
            if (strip) qd::TStripHTMLTags::StripInto(reader.Body, text);
        }
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_LoadBodies)->DenseRange(0, 1)->Iterations(3)->Unit(benchmark::kMillisecond);

// About 1 MB of HTML with 10,000 occurrences of the term, half of them in
// tag attributes, searched ignoring case and as whole words.
std::string highlightBody()
{
    std::string html;
    for (int i = 0; i < 5000; ++i) {
        html += "<p class=\"absatz\">Ein Absatz &uuml;ber den Hafen von <a href=\"hamburg.html\">HAMBURG</a> ";
        html += "und seine Speicherstadt, mit etwas mehr Text, damit der Absatz die Länge erreicht.</p>\r\n";
    }
    html.resize(1 << 20, ' ');
    return html;
}

void BM_Highlight1MB(benchmark::State& state)
{
    const std::string html = highlightBody();
    qd::TSearchOptions options;
    options.Range = {qd::srArticle};
    options.Logic = qd::slNone;
    options.IgnoreCase = true;
    options.WholeWord = true;
    options.SearchText = "hamburg";
    size_t marked = 0;
    for (auto _ : state) {
        qd::TQDSearch search;
        search.SetOptions(options);
        const std::string out = search.Highlight(html);
        marked = (out.size() - html.size()) / std::string("<span class=\"highlight\"></span>").size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["occurrences"] = 10000;
    state.counters["marked"] = static_cast<double>(marked);
    state.SetBytesProcessed(static_cast<int64_t>(html.size()) * state.iterations());
}
BENCHMARK(BM_Highlight1MB)->Unit(benchmark::kMillisecond);

// Stripping 1 MB made of the benchmark database's bodies.
void BM_Strip1MB(benchmark::State& state)
{
    Corpus& c = corpus();
    std::string html;
    {
        qd::TQDArticlePart reader(c.dbName, c.dbFile);
        for (int32_t id = 1; html.size() < (1u << 20); ++id) {
            reader.Load(id);
            html += reader.Body;
        }
    }
    qd::TStripHTMLTags stripper;
    stripper.SetSource(html);
    size_t length = 0;
    for (auto _ : state) {
        const std::string text = stripper.Strip();
        length = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["text_bytes"] = static_cast<double>(length);
    state.SetBytesProcessed(static_cast<int64_t>(html.size()) * state.iterations());
}
BENCHMARK(BM_Strip1MB)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
