// SPDX-License-Identifier: GPL-3.0-or-later
// Search, opening and installing on real content: a database made of the
// manual pages installed here (see ManPageCorpus.h), every figure measured
// through the command line against a reference program run side by side in
// the same iteration, so that a busy machine slows both alike. Each
// benchmark repeats and reports the median of its ratios.
//
// BM_Search/W/C    quilldex-tool search DB WORD --logic none --ignore-case (50,000
//                  articles, output read through a pipe) against
//                  LC_ALL=C grep -c -F -i WORD on the stripped text of the same
//                  articles (ratio_text) and on the raw database file
//                  (ratio_raw), rg -c -F -i WORD on the stripped text
//                  (ratio_rg, where ripgrep is installed), and the database
//                  file read from the page cache by as many threads as the
//                  search may use (ratio_read). C = 1: every program pinned
//                  to one of the allowed processors; C = 0: all of them.
//                  Targets: ratio_read <= 1.5 and ratio_rg <= 1.0 at all
//                  cores, ratio_text <= 0.5 at one.
// BM_Context/W/C   the same search with --context (each result's hits in
//                  context) against itself without, run alternately
//                  (ratio_context; target <= 1.2).
// BM_Open/N        bench_open_trees DB: open, fill both trees as the viewer
//                  does, walk every article; against grep -c -F over the
//                  header part of the file (the bytes opening reads). Also the
//                  peak memory, and search_ms: quilldex-tool search DB NOWORD
//                  --range caption, which reads the article tree alone.
// BM_Install/C     quilldex-tool install of 10,000 articles from quilldex-tool serve
//                  on 127.0.0.1 with C connections, against curl -K fetching
//                  the same 10,003 addresses over one kept-alive connection.
// BM_Latency/C     the same with 2,000 articles and a server that answers each
//                  request after 20 ms (C = 0: no settings file, the default
//                  connections); curl's one-connection time is the reference
//                  (measured once per run: it takes 40 s), and the floor
//                  requests x 20 ms / connections (ratio_floor; target: the
//                  default within 7 s).
// BM_Update        quilldex-tool update of 10,000 installed pages from a
//                  server whose edition changed every tenth page, default
//                  settings; against curl fetching the same answers (the
//                  check, the header and the 1,000 articles) plus cp of the
//                  installed file. curl once over as many connections as the
//                  update opens (ratio, the fair one: the same parallel
//                  work) and once over one kept-alive connection
//                  (ratio_1conn). Target: ratio <= 1.0. The update also
//                  flushes the new file to the disk before it renames it,
//                  which cp does not: ratio_synced adds sync of cp's copy
//                  to the reference.
//
// The tool is the one built beside this program; mandoc, grep and curl come
// from Debian (scripts/setup).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "ChildProcess.h"
#include "ManPageCorpus.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/update/Routines.h"

namespace {

namespace fs = std::filesystem;
using qdbench::ChildRun;
using qdbench::runChild;

const std::string kTool = QUILLDEX_TOOL_PATH;
const std::string kOpenTrees = QUILLDEX_OPEN_TREES_PATH;
const std::vector<std::string> kCLocale = {"LC_ALL=C"};

// The words: frequent in English pages, in German ones, rare, absent, and a
// phrase.
const char* const kWords[] = {"file", "Verzeichnis", "deprecated", "zzqxv", "regular expression"};

struct SearchCorpus {
    std::string db, text;
    SearchCorpus()
    {
        qdbench::ManPageShape shape;
        db = qdbench::manPageDatabaseFile(shape);
        text = qdbench::strippedTextFile(db);
    }
    static SearchCorpus& instance()
    {
        static SearchCorpus corpus;
        return corpus;
    }
};

// The processors this process may run on.
std::vector<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &set)) cpus.push_back(i);
    return cpus;
}

// The floor of any search: every byte of the file out of the page cache,
// by one thread per processor, each reading its share in 1 MB pieces.
double secondsToReadInParallel(const std::string& file, const std::vector<int>& cpus)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const auto size = static_cast<int64_t>(fs::file_size(file));
    const auto threads = static_cast<int64_t>(cpus.size());
    constexpr int64_t kPiece = int64_t{1} << 20;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> readers;
    for (int64_t t = 0; t < threads; ++t)
        readers.emplace_back([&, t] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpus[static_cast<size_t>(t)], &one);
            ::sched_setaffinity(0, sizeof one, &one);
            std::vector<char> buffer(kPiece);
            const int64_t from = size * t / threads, to = size * (t + 1) / threads;
            for (int64_t at = from; at < to; at += kPiece)
                if (::pread(fd, buffer.data(), static_cast<size_t>(std::min(kPiece, to - at)), at) <= 0) break;
        });
    for (std::thread& r : readers) r.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    return seconds;
}

// The cores a search row uses: every allowed one, or the first alone when
// the row's second argument is 1; the row's label names them.
std::vector<int> rowCores(benchmark::State& state, const std::string& word)
{
    std::vector<int> cpus = allowedCpus();
    if (state.range(1) == 1 && cpus.size() > 1) cpus.erase(cpus.begin() + 1, cpus.end());
    state.SetLabel(word + (state.range(1) == 1 ? ", 1 core" : ", " + std::to_string(cpus.size()) + " cores"));
    return cpus;
}

void BM_Search(benchmark::State& state)
{
    const SearchCorpus& c = SearchCorpus::instance();
    const std::string word = kWords[state.range(0)];
    const std::vector<int> cpus = rowCores(state, word);
    // One core: every program started by taskset on the first allowed one.
    const std::vector<std::string> pin = state.range(1) == 1 && !cpus.empty()
                                             ? std::vector<std::string>{"taskset", "-c", std::to_string(cpus[0])}
                                             : std::vector<std::string>{};
    auto pinned = [&](std::vector<std::string> argv) {
        argv.insert(argv.begin(), pin.begin(), pin.end());
        return argv;
    };
    const std::vector<std::string> ours = pinned({kTool, "search", c.db, word, "--logic", "none", "--ignore-case"});
    const std::vector<std::string> grepText = pinned({"grep", "-c", "-F", "-i", word, c.text});
    const std::vector<std::string> grepRaw = pinned({"grep", "-c", "-F", "-i", word, c.db});
    const std::vector<std::string> rg = pinned({"rg", "-c", "-F", "-i", word, c.text});
    const bool haveRg = runChild({"rg", "--version"}).exitCode == 0;
    runChild(ours); // the page cache holds all three files from here on
    runChild(grepText, kCLocale);
    runChild(grepRaw, kCLocale);
    double t = 0, text = 0, raw = 0, cpu = 0, textCpu = 0, rgText = 0, read = 0;
    for (auto _ : state) {
        const ChildRun r = runChild(ours);
        if (r.exitCode != 0) state.SkipWithError("search failed");
        t += r.seconds;
        cpu += r.cpuSeconds;
        const ChildRun g = runChild(grepText, kCLocale);
        text += g.seconds;
        textCpu += g.cpuSeconds;
        raw += runChild(grepRaw, kCLocale).seconds;
        if (haveRg) rgText += runChild(rg, kCLocale).seconds;
        read += secondsToReadInParallel(c.db, cpus);
        state.SetIterationTime(r.seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = t / n * 1e3;
    state.counters["grep_text_ms"] = text / n * 1e3;
    state.counters["grep_raw_ms"] = raw / n * 1e3;
    state.counters["read_ms"] = read / n * 1e3;
    state.counters["ratio_text"] = t / text;
    state.counters["ratio_raw"] = t / raw;
    state.counters["ratio_read"] = t / read;
    if (haveRg) {
        state.counters["rg_text_ms"] = rgText / n * 1e3;
        state.counters["ratio_rg"] = t / rgText;
    }
    // Processor time, which a loaded machine disturbs less; ours counts every thread.
    state.counters["cpu_ms"] = cpu / n * 1e3;
    state.counters["grep_text_cpu_ms"] = textCpu / n * 1e3;
    const ChildRun found = runChild(ours, {}, true);
    const size_t at = found.output.rfind("Treffer: ");
    state.counters["articles_found"] = at == std::string::npos ? -1 : std::stod(found.output.substr(at + 9));
}
BENCHMARK(BM_Search)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kWords) - 1, 1), {0, 1}})
    ->Iterations(3)
    ->Repetitions(3)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_Context(benchmark::State& state)
{
    const SearchCorpus& c = SearchCorpus::instance();
    const std::string word = kWords[state.range(0)];
    const std::vector<int> cpus = rowCores(state, word);
    std::vector<std::string> plain = {kTool, "search", c.db, word, "--logic", "none", "--ignore-case"};
    if (state.range(1) == 1 && !cpus.empty()) plain.insert(plain.begin(), {"taskset", "-c", std::to_string(cpus[0])});
    std::vector<std::string> context = plain;
    context.emplace_back("--context");
    runChild(plain); // the page cache holds the file from here on
    double with = 0, without = 0;
    for (auto _ : state) {
        const ChildRun r = runChild(context);
        if (r.exitCode != 0) state.SkipWithError("search failed");
        with += r.seconds;
        without += runChild(plain).seconds;
        state.SetIterationTime(r.seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = with / n * 1e3;
    state.counters["without_ms"] = without / n * 1e3;
    state.counters["ratio_context"] = with / without;
}
BENCHMARK(BM_Context)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kWords) - 1, 1), {0, 1}})
    ->Iterations(3)
    ->Repetitions(3)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The bytes in front of the article data: what opening a database reads.
std::string headerPart(const std::string& db)
{
    const std::string file = db + ".head";
    if (fs::exists(file)) return file;
    int64_t dataStart = 0;
    {
        qd::TQDCustomHeaderPart header(db, false);
        dataStart = header.Head.DataStart;
    }
    std::ifstream in(db, std::ios::binary);
    std::string bytes(static_cast<size_t>(dataStart), '\0');
    in.read(bytes.data(), dataStart);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(in.gcount()));
    return file;
}

void BM_Open(benchmark::State& state)
{
    qdbench::ManPageShape shape;
    shape.articles = static_cast<int>(state.range(0));
    shape.headerOnly = shape.articles != 50000; // the search corpus is there anyway; more would fill the disk
    const std::string db = qdbench::manPageDatabaseFile(shape);
    const std::string head = headerPart(db);
    const std::vector<std::string> ours = {kOpenTrees, db};
    const std::vector<std::string> search = {kTool, "search", db, "zzqxv", "--range", "caption"};
    const std::vector<std::string> reference = {"grep", "-c", "-F", "zzqxv", head};
    runChild(ours);
    runChild(reference, kCLocale);
    double t = 0, ref = 0, cpu = 0, refCpu = 0, searchOpen = 0;
    for (auto _ : state) {
        const ChildRun r = runChild(ours);
        if (r.exitCode != 0) state.SkipWithError("opening failed");
        t += r.seconds;
        cpu += r.cpuSeconds;
        const ChildRun g = runChild(reference, kCLocale);
        ref += g.seconds;
        refCpu += g.cpuSeconds;
        searchOpen += runChild(search).seconds;
        state.SetIterationTime(r.seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = t / n * 1e3;
    state.counters["search_ms"] = searchOpen / n * 1e3;
    state.counters["grep_head_ms"] = ref / n * 1e3;
    state.counters["ratio"] = t / ref;
    state.counters["cpu_ms"] = cpu / n * 1e3;
    state.counters["grep_head_cpu_ms"] = refCpu / n * 1e3;
    state.counters["peak_MB"] = qdbench::runChildMeasuringPeak(ours).peakMB;
    state.counters["head_MB"] = static_cast<double>(fs::file_size(head)) / 1e6;
}
BENCHMARK(BM_Open)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(5)
    ->Repetitions(3)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// quilldex-tool serve on a database file, as a separate process.
struct Server {
    std::unique_ptr<qdbench::BackgroundChild> child;
    std::string url;

    Server(const std::string& db, int delayMs)
    {
        std::vector<std::string> argv = {kTool, "serve", db, "--port", "0"};
        if (delayMs) argv.insert(argv.end(), {"--delay-ms", std::to_string(delayMs)});
        child = std::make_unique<qdbench::BackgroundChild>(argv);
        url = "http://127.0.0.1:" + child->firstLine() + "/update.php";
    }
};

// A config file for curl -K that fetches each query of url in turn.
void writeCurlConfig(const std::string& file, const std::string& url, const std::vector<std::string>& queries)
{
    std::ofstream out(file);
    for (const std::string& query : queries) out << "url = \"" << url << query << "\"\noutput = \"/dev/null\"\n";
}

std::string articleQuery(int32_t id) { return "?kat=update&getartikelinfos=" + std::to_string(id); }

// A publisher's service for a database of the first `articles` pages, as a
// separate process; every address a complete installation asks for.
struct Service {
    std::unique_ptr<Server> server;
    std::string url;
    std::string curlConfig;
    size_t addresses = 0;

    Service(int articles, int delayMs)
    {
        qdbench::ManPageShape shape;
        shape.articles = articles;
        const std::string db = qdbench::manPageDatabaseFile(shape);
        server = std::make_unique<Server>(db, delayMs);
        url = server->url;
        std::vector<std::string> queries = {"?kat=update&date=820454400", "?kat=getdbname", "?kat=update&getheader=1"};
        {
            qd::TQDStream s(db, true, qd::omReadShared);
            for (const qd::TIndexListEntry& e : s.IndexList->entries()) queries.push_back(articleQuery(e.ID));
        }
        curlConfig = db + "." + std::to_string(delayMs) + ".curl";
        writeCurlConfig(curlConfig, url, queries);
        addresses = queries.size();
    }

    ChildRun curl() const { return runChild({"curl", "-s", "--noproxy", "*", "-K", curlConfig}); }

    // A fresh program directory whose settings allow this many connections.
    ChildRun install(int connections) const
    {
        const fs::path dir = fs::temp_directory_path() / ("quilldex-bench-install-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // 0: no settings file, the program's defaults.
        if (connections > 0)
            std::ofstream(dir / "Optionen.ini") << "[Update]\r\nMaxVerbindungen=" << connections << "\r\n";
        const ChildRun r = runChild({kTool, "install", "--dir", dir.string(), url});
        fs::remove_all(dir);
        return r;
    }
};

void BM_Install(benchmark::State& state)
{
    static const Service service(10000, 0);
    const int connections = static_cast<int>(state.range(0));
    service.curl();
    double t = 0, ref = 0, cpu = 0;
    for (auto _ : state) {
        const ChildRun r = service.install(connections);
        if (r.exitCode != 0) state.SkipWithError("install failed");
        t += r.seconds;
        cpu += r.cpuSeconds;
        ref += service.curl().seconds;
        state.SetIterationTime(r.seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = t / n * 1e3;
    state.counters["cpu_ms"] = cpu / n * 1e3;
    state.counters["curl_ms"] = ref / n * 1e3;
    state.counters["ratio"] = t / ref;
    state.counters["addresses"] = static_cast<double>(service.addresses);
}
BENCHMARK(BM_Install)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(2)
    ->Repetitions(3)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_Latency(benchmark::State& state)
{
    static const Service service(2000, 20);
    static const double curlSeconds = service.curl().seconds;
    const int connections = static_cast<int>(state.range(0));
    double t = 0;
    for (auto _ : state) {
        const ChildRun r = service.install(connections);
        if (r.exitCode != 0) state.SkipWithError("install failed");
        t += r.seconds;
        state.SetIterationTime(r.seconds);
    }
    const double n = static_cast<double>(state.iterations());
    // The floor: every request waits its 20 ms, on all connections at once
    // (six when the settings name none, as the program's default).
    const double floorSeconds = static_cast<double>(service.addresses) * 0.020 / (connections ? connections : 6);
    state.counters["s"] = t / n;
    state.counters["curl_s"] = curlSeconds;
    state.counters["ratio"] = t / n / curlSeconds;
    state.counters["floor_s"] = floorSeconds;
    state.counters["ratio_floor"] = t / n / floorSeconds;
}
BENCHMARK(BM_Latency)
    ->Arg(0)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Every article of the source, in whatever category it sits.
void forEachArticle(std::vector<qd::SourceItem>& items, const std::function<void(qd::SourceArticle&)>& visit)
{
    for (qd::SourceItem& item : items) {
        if (auto* article = std::get_if<qd::SourceArticle>(&item)) visit(*article);
        else if (auto* category = std::get_if<std::unique_ptr<qd::SourceCategory>>(&item))
            forEachArticle((*category)->Items, visit);
    }
}

// Two editions of 10,000 pages: the installed one, and the one a server
// offers, a day newer, in which every tenth page changed (a day newer, with
// a paragraph more).
struct UpdateService {
    static constexpr int kArticles = 10000;
    std::string name;
    std::string installed; // names the server as its update address
    std::unique_ptr<Server> server;
    std::string curlConfig;
    size_t changed = 0;

    UpdateService()
    {
        qdbench::ManPageShape shape;
        shape.articles = kArticles;
        const fs::path served = fs::temp_directory_path() / "quilldex-bench-manpages-update-served.db";
        {
            qd::DatabaseSource edition = qdbench::makeManPageSource(shape);
            edition.Stand += 1;
            forEachArticle(edition.Categories, [](qd::SourceArticle& a) {
                if (a.ID % 10 != 0) return;
                a.Date += 1;
                a.Body += "<p>Diese Seite wurde <b>&uuml;berarbeitet</b>.</p>\n";
            });
            qd::writeDatabaseFile(edition, served.string());
        }
        server = std::make_unique<Server>(served.string(), 0);
        qd::DatabaseSource old = qdbench::makeManPageSource(shape);
        name = old.Info.DBName;
        old.Info.UpdateURL = server->url;
        installed = (fs::temp_directory_path() / "quilldex-bench-manpages-update-installed.db").string();
        qd::writeDatabaseFile(old, installed);
        std::vector<int32_t> ids;
        forEachArticle(old.Categories, [&ids](qd::SourceArticle& a) {
            if (a.ID % 10 == 0) ids.push_back(a.ID);
        });
        std::vector<std::string> queries;
        {
            qd::TQDStream s(installed, true, qd::omReadShared);
            queries = {"?kat=update&date=" + std::to_string(qd::DateToUnixSeconds(s.ReadStatistik().Stand)),
                       "?kat=update&getheader=1"};
        }
        for (int32_t id : ids) queries.push_back(articleQuery(id));
        changed = ids.size();
        curlConfig = served.string() + ".curl";
        writeCurlConfig(curlConfig, server->url, queries);
    }
};

void BM_Update(benchmark::State& state)
{
    static const UpdateService service;
    const fs::path dir = fs::temp_directory_path() / ("quilldex-bench-update-" + std::to_string(::getpid()));
    const fs::path target = dir / service.name / "Articles.db";
    const std::string copy = (dir / "copy.db").string();
    // Connections as the update opens them with no settings file.
    const std::string connections = "6";
    const std::vector<std::string> curlParallel = {
        "curl",      "-s", "--noproxy",       "*", "--parallel", "--parallel-immediate", "--parallel-max",
        connections, "-K", service.curlConfig};
    const std::vector<std::string> curlOne = {"curl", "-s", "--noproxy", "*", "-K", service.curlConfig};
    double t = 0, cpu = 0, parallel = 0, one = 0, cp = 0, synced = 0;
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(target.parent_path());
        fs::copy_file(service.installed, target);
        const ChildRun r = runChild({kTool, "update", "--dir", dir.string(), service.name});
        if (r.exitCode != 0 || fs::file_size(target) == fs::file_size(service.installed))
            state.SkipWithError("update failed");
        t += r.seconds;
        cpu += r.cpuSeconds;
        const ChildRun c = runChild(curlParallel);
        if (c.exitCode != 0) state.SkipWithError("curl failed");
        parallel += c.seconds;
        one += runChild(curlOne).seconds;
        cp += runChild({"cp", service.installed, copy}).seconds;
        // What cp leaves out and a safe replacement cannot: the copy on the disk.
        synced += runChild({"sync", copy}).seconds;
        fs::remove(copy);
        state.SetIterationTime(r.seconds);
    }
    fs::remove_all(dir);
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = t / n * 1e3;
    state.counters["cpu_ms"] = cpu / n * 1e3;
    state.counters["curl_ms"] = parallel / n * 1e3;
    state.counters["curl_1conn_ms"] = one / n * 1e3;
    state.counters["cp_ms"] = cp / n * 1e3;
    state.counters["ratio"] = t / (parallel + cp);
    state.counters["ratio_1conn"] = t / (one + cp);
    state.counters["sync_ms"] = synced / n * 1e3;
    state.counters["ratio_synced"] = t / (parallel + cp + synced);
    state.counters["changed"] = static_cast<double>(service.changed);
}
BENCHMARK(BM_Update)->Iterations(5)->Repetitions(3)->UseManualTime()->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
