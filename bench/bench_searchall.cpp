// The search over every installed database at once: ten databases of
// real-like content, 1 GB of files in all (dense HTML markup, a vocabulary
// of 30,000 words used with Zipf frequencies, category trees four levels
// deep), against the same searches run one database after the other.
//
// BM_SearchAll reports per query, each iteration timing both in turn:
//   all_ms       the search over all databases (default thread count)
//   singles_ms   the sum of the ten single-database searches, one after the
//                other, each on one thread: open, read the tree, search
//                (fill_ms of it is reading the trees). Divided by the cores,
//                it is the time the ten would take shared out perfectly.
//   cores        the processor's cores
//   ratio        all_ms / (singles_ms / cores); the target is <= 1.1
//   ratio_search all_ms / ((singles_ms - fill_ms) / cores): the same against
//                searches that find their tree already read, as the open
//                database's is
//   singles_mt_ms the same singles as "quilldex-tool search DB" runs them,
//                matching on every core; ratio_mt = all_ms / singles_mt_ms
//   cpu_util     processor time / wall time of the search over all databases
//   found_all, found_singles  results of both (equal when all is well)
//   load         the system's load average over the last minute
// The figures are the medians over the iterations.
//
// The wall-clock ratio needs the cores to be free: with other sessions busy,
// the scheduler shares the processor between sessions, and a search on two
// threads gets no more of it than one on a single thread. The processor
// times show what the search does with free cores:
//   work         processor time of all / of the singles (the price of
//                running the databases side by side)
//   balance      the longest thread when the singles' processor times are
//                handed to the threads as the search hands out databases
//                (largest first, to the first free thread), against the
//                sum divided by the cores
//   ratio_free   work * balance: the ratio on free cores
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "core/db/write/DatabaseWriter.h"
#include "core/db/read/HeaderPart.h"
#include "core/db/install/Paths.h"
#include "core/search/MultiSearch.h"
#include "core/text/Cp1252.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage u {};
    getrusage(who, &u);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// A vocabulary of made-up German words, drawn with Zipf frequencies: the
// commonest word is twice as frequent as the second, and so on.
class Vocabulary {
public:
    explicit Vocabulary(size_t size)
    {
        static const char* const syllables[] = {
            "ge", "ber", "lin", "stra", "ße", "hau", "sen", "wald", "bach", "mün", "chen", "kör", "per", "schaft",
            "ung", "keit", "lich", "en", "er", "ar", "bei", "tung", "zeit", "land", "stadt", "fluss", "berg", "über",
            "ver", "ent", "zu", "an", "auf", "ös", "ter", "reich", "tal", "see", "hof", "kir", "che", "burg", "bäu",
            "me", "gär", "ten", "fel", "der", "wie", "se", "no", "ra", "ti", "on", "mo", "tor", "rad", "weg", "brü",
            "cke", "haus", "markt", "platz", "turm", "mau", "er", "schu", "le", "stein", "holz", "ei", "sen", "glas"};
        constexpr size_t kSyllables = sizeof(syllables) / sizeof(syllables[0]);
        std::mt19937 rng(7);
        std::vector<std::string> parts;
        for (const char* s : syllables) parts.push_back(qd::ansi(s));
        std::vector<double> weights;
        while (words_.size() < size) {
            std::string w;
            const int count = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < count; ++i) w += parts[rng() % kSyllables];
            if (w.size() < 3 || !seen_.insert(w).second) continue;
            words_.push_back(w);
            weights.push_back(1.0 / std::pow(static_cast<double>(words_.size()), 1.07));
        }
        zipf_ = std::discrete_distribution<size_t>(weights.begin(), weights.end());
    }

    const std::string& draw(std::mt19937& rng) { return words_[zipf_(rng)]; }
    const std::string& byRank(size_t rank) const { return words_[rank]; }

private:
    std::vector<std::string> words_;
    std::set<std::string> seen_;
    std::discrete_distribution<size_t> zipf_;
};

Vocabulary& vocabulary()
{
    static Vocabulary v(30000);
    return v;
}

class ContentGenerator {
public:
    explicit ContentGenerator(unsigned seed) : rng_(seed) {}

    std::string words(int count, bool capitalFirst)
    {
        std::string s;
        for (int i = 0; i < count; ++i) {
            if (i) s += ' ';
            std::string w = vocabulary().draw(rng_);
            if ((i == 0 && capitalFirst) || rng_() % 4 == 0) w[0] = qd::ansiUpper(w[0]);
            s += w;
        }
        return s;
    }

    // Running text with the inline markup and entities of real articles.
    std::string inlineText(int sentences, int32_t maxId)
    {
        std::string s;
        for (int k = 0; k < sentences; ++k) {
            const int n = 8 + static_cast<int>(rng_() % 18);
            for (int i = 0; i < n; ++i) {
                s += ' ';
                switch (rng_() % 40) {
                case 0: s += "<b>" + words(1 + rng_() % 2, true) + "</b>"; break;
                case 1: s += "<i>" + words(1, false) + "</i>"; break;
                case 2:
                    s += "<a href=\"qd://" + std::to_string(1 + rng_() % static_cast<unsigned>(maxId)) + "/\">" +
                         words(1 + rng_() % 3, true) + "</a>";
                    break;
                case 3: s += "<span class=\"begriff\" title=\"" + words(2, false) + "\">" + words(1, true) + "</span>"; break;
                case 4: s += "&amp;"; break;
                case 5: s += "&nbsp;&ndash;&nbsp;"; break;
                case 6: s += "&quot;" + words(1, false) + "&quot;"; break;
                case 7: s += "Gr&ouml;&szlig;e"; break;
                case 8: s += "<a href=\"http://www.example.org/" + words(1, false) + ".html\" target=\"_blank\">" +
                             words(1, true) + "</a>";
                    break;
                default: s += words(1, i == 0); break;
                }
            }
            s += rng_() % 6 == 0 ? "; " : ". ";
        }
        return s;
    }

    std::string body(size_t bytes, int32_t maxId)
    {
        std::string html = "<div class=\"artikel\">\r\n";
        while (html.size() < bytes) {
            switch (rng_() % 10) {
            case 0: html += "<h2 class=\"abschnitt\">" + words(2 + rng_() % 3, true) + "</h2>\r\n"; break;
            case 1: {
                html += "<table border=\"1\" cellpadding=\"2\" cellspacing=\"0\" width=\"100%\">\r\n";
                for (int r = 0; r < 3; ++r) {
                    html += "<tr>";
                    for (int c = 0; c < 3; ++c)
                        html += "<td valign=\"top\" align=\"left\">" + words(1 + rng_() % 3, c == 0) + "</td>";
                    html += "</tr>\r\n";
                }
                html += "</table>\r\n";
                break;
            }
            case 2:
                html += "<ul>\r\n";
                for (int i = 0; i < 4; ++i) html += "<li>" + inlineText(1, maxId) + "</li>\r\n";
                html += "</ul>\r\n";
                break;
            case 3:
                html += "<p><img src=\"bilder/" + std::to_string(rng_() % 100000) + ".gif\" alt=\"" + words(3, true) +
                        "\" width=\"200\" height=\"150\" border=\"0\"><br><font size=\"-1\">" + words(4, true) +
                        "</font></p>\r\n<!-- Bildnachweis: " + words(2, true) + " -->\r\n";
                break;
            default: html += "<p class=\"text\">" + inlineText(2 + rng_() % 4, maxId) + "</p>\r\n"; break;
            }
        }
        return html + "</div>\r\n";
    }

    // Bodies of median 2 KB with a long tail, like encyclopaedia articles.
    size_t bodySize()
    {
        std::lognormal_distribution<double> size(std::log(2000.0), 1.0);
        return static_cast<size_t>(std::clamp(size(rng_), 200.0, 200000.0));
    }

    unsigned next(unsigned bound) { return static_cast<unsigned>(rng_() % bound); }

private:
    std::mt19937 rng_;
};

// Categories four levels deep: a few articles on the upper levels, most in
// the leaves; no category holds more than 2000 items.
class LibraryBuilder {
public:
    LibraryBuilder(const std::string& name, size_t bodyBytes, unsigned seed) : gen_(seed), budget_(bodyBytes)
    {
        source_.Info.DBName = name;
        source_.Info.Beschreibung = gen_.words(6, true);
        source_.Info.Herausgeber = "Verlag " + gen_.words(1, true);
        source_.Stand = 45000;
    }

    qd::DatabaseSource build()
    {
        while (written_ < budget_) {
            auto top = std::make_unique<qd::SourceCategory>();
            fill(*top, 1);
            source_.Categories.emplace_back(std::move(top));
        }
        return std::move(source_);
    }

private:
    void fill(qd::SourceCategory& category, int depth)
    {
        category.Number = ++categories_;
        category.Name = gen_.words(1 + gen_.next(3), true);
        category.Description = gen_.words(5 + gen_.next(8), true);
        const unsigned direct = depth == 4 ? 20 + gen_.next(280) : gen_.next(12);
        for (unsigned i = 0; i < direct && written_ < budget_; ++i) category.Items.emplace_back(article());
        if (depth == 4) return;
        const unsigned subs = 2 + gen_.next(5);
        for (unsigned i = 0; i < subs && written_ < budget_; ++i) {
            auto sub = std::make_unique<qd::SourceCategory>();
            fill(*sub, depth + 1);
            category.Items.emplace_back(std::move(sub));
        }
    }

    qd::SourceArticle article()
    {
        qd::SourceArticle a;
        a.ID = ++articles_;
        a.Title = gen_.words(1 + gen_.next(4), true);
        a.Description = gen_.words(6 + gen_.next(14), true);
        a.Date = 40000 + gen_.next(5000);
        for (unsigned k = 0, n = 2 + gen_.next(5); k < n; ++k) a.KeyWords.push_back(gen_.words(1, true));
        a.Loaded = gen_.next(50) != 0; // a few not yet downloaded
        const size_t size = gen_.bodySize();
        if (a.Loaded) {
            a.Body = gen_.body(size, std::max(articles_, 100));
            for (unsigned r = 0, n = gen_.next(6); r < n; ++r) a.Refs.push_back(1 + static_cast<int32_t>(gen_.next(static_cast<unsigned>(std::max(articles_, 1)))));
            written_ += a.Body.size();
        } else {
            a.BodyLength = static_cast<int32_t>(size);
        }
        return a;
    }

    ContentGenerator gen_;
    size_t budget_;
    size_t written_ = 0;
    int32_t articles_ = 0;
    int32_t categories_ = 0;
    qd::DatabaseSource source_;
};

struct LibraryEntry {
    const char* name; // UTF-8
    size_t megabytes; // of HTML bodies; the file is a little larger
};

// Sizes of real collections differ; 1 GB of files in all (headers, trees
// and the article index add some 10 % to the bodies).
const LibraryEntry kLibrary[] = {
    {"Länderkunde", 155}, {"Geschichte", 136}, {"Technik", 118}, {"Medizin", 104}, {"Recht", 89},
    {"Musik", 80},        {"Sprache", 71},     {"Natur", 61},     {"Küche", 52},    {"Sport", 38},
};

// The program directory with the ten databases, made once and kept in the
// system's temporary directory.
std::string libraryDirectory()
{
    const auto dir = std::filesystem::temp_directory_path() / "quilldex-bench-library-v2";
    const auto complete = dir / "complete";
    if (std::filesystem::exists(complete)) return dir.string() + "/";
    unsigned seed = 100;
    for (const LibraryEntry& e : kLibrary) {
        const std::string name = qd::ansi(e.name);
        const auto file = dir / name / "Articles.db";
        std::filesystem::create_directories(file.parent_path());
        qd::writeDatabaseFile(LibraryBuilder(name, e.megabytes * 1000000, ++seed).build(), file.string());
    }
    std::ofstream(complete.string()) << "ok\n";
    return dir.string() + "/";
}

struct Query {
    const char* name;
    qd::TSearchLogic logic;
    bool orderByHits;
    std::vector<size_t> ranks; // the words of the query by frequency rank
};

const Query kQueries[] = {
    {"one word", qd::slNone, false, {400}},
    {"three words or, by hits", qd::slOr, true, {30, 3000, 20000}},
};

qd::TSearchOptions optionsOf(const Query& q)
{
    qd::TSearchOptions o;
    o.Range = {qd::srCaption, qd::srDescription, qd::srArticle};
    o.Logic = q.logic;
    o.IgnoreCase = true;
    o.OrderByHits = q.orderByHits;
    for (size_t rank : q.ranks) o.SearchText += (o.SearchText.empty() ? "" : " ") + vocabulary().byRank(rank);
    return o;
}

struct SinglesRun {
    double seconds = 0;
    double fillSeconds = 0;
    double cpuSeconds = 0;
    std::vector<std::pair<uint64_t, double>> cpuBySize; // file size, processor time of each database
    size_t found = 0;
};

// One database after the other, each as a single search runs it, its
// matching on this many threads (0: every core). Processor time counts every
// thread of the process, which does nothing else meanwhile.
SinglesRun runSingles(const qd::TSearchOptions& options, unsigned threads)
{
    SinglesRun run;
    const auto start = Clock::now();
    for (const std::string& name : qd::GetDatabaseDirectories()) {
        const double cpu = cpuSeconds();
        const auto fillStart = Clock::now();
        qd::TVirtualTree articles, results; // as the tool, without the keyword tree
        qd::TQDHeaderPart header(qd::ArticlesFile(name), true);
        header.SetArticleTree(&articles);
        header.FillTrees();
        run.fillSeconds += secondsSince(fillStart);
        qd::TQDArticlePart reader(name);
        qd::TQDSearchDriver driver(options, &reader);
        driver.SetThreads(threads);
        driver.Run(articles, results, qd::TResultMode::Replace);
        run.found += static_cast<size_t>(results.RootCount());
        const double used = cpuSeconds() - cpu;
        run.cpuSeconds += used;
        run.cpuBySize.emplace_back(std::filesystem::file_size(qd::ArticlesFile(name)), used);
    }
    run.seconds = secondsSince(start);
    return run;
}

// The longest thread when the databases' times are handed out as the search
// hands out the databases: largest file first, to the first thread free.
double longestThread(std::vector<std::pair<uint64_t, double>> jobs, unsigned threads)
{
    std::stable_sort(jobs.begin(), jobs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<double> busy(threads, 0.0);
    for (const auto& job : jobs) *std::min_element(busy.begin(), busy.end()) += job.second;
    return *std::max_element(busy.begin(), busy.end());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_SearchAll(benchmark::State& state)
{
    const Query& q = kQueries[state.range(0)];
    state.SetLabel(q.name);
    qd::SetProgramDir(libraryDirectory());
    const qd::TSearchOptions options = optionsOf(q);
    uint64_t bytes = 0;
    for (const std::string& name : qd::GetDatabaseDirectories()) bytes += std::filesystem::file_size(qd::ArticlesFile(name));
    runSingles(options, 1); // the files into the page cache

    std::vector<double> all, singles, singlesMt, fill, util, work, balance;
    const unsigned threads = qd::TQDMultiSearch(options).Threads(10);
    size_t foundAll = 0, foundSingles = 0, databases = 0;
    for (auto _ : state) {
        const SinglesRun s = runSingles(options, 1);
        singles.push_back(s.seconds);
        singlesMt.push_back(runSingles(options, 0).seconds);
        fill.push_back(s.fillSeconds);
        foundSingles = s.found;
        balance.push_back(longestThread(s.cpuBySize, threads) / (s.cpuSeconds / threads));

        const auto start = Clock::now();
        const double cpu = cpuSeconds();
        qd::TDatabaseResultsList groups = qd::DiscoverDatabases();
        const qd::TMultiSearchRunResult r = qd::TQDMultiSearch(options).Run(groups, qd::TResultMode::Replace);
        const double wall = secondsSince(start);
        util.push_back((cpuSeconds() - cpu) / wall);
        work.push_back((cpuSeconds() - cpu) / s.cpuSeconds);
        all.push_back(wall);
        foundAll = r.Count;
        databases = groups.size();
        state.SetIterationTime(wall);
    }
    const double cores = std::max(1u, std::thread::hardware_concurrency());
    const double a = median(all), s = median(singles), f = median(fill);
    state.counters["all_ms"] = a * 1000;
    state.counters["singles_ms"] = s * 1000;
    state.counters["fill_ms"] = f * 1000;
    state.counters["cores"] = cores;
    state.counters["ratio"] = a / (s / cores);
    state.counters["ratio_search"] = a / ((s - f) / cores);
    state.counters["singles_mt_ms"] = median(singlesMt) * 1000;
    state.counters["ratio_mt"] = a / median(singlesMt);
    state.counters["cpu_util"] = median(util);
    state.counters["work"] = median(work);
    state.counters["balance"] = median(balance);
    state.counters["ratio_free"] = median(work) * median(balance);
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
    state.counters["found_all"] = static_cast<double>(foundAll);
    state.counters["found_singles"] = static_cast<double>(foundSingles);
    state.counters["databases"] = static_cast<double>(databases);
    state.counters["file_GB"] = static_cast<double>(bytes) / 1e9;
}
BENCHMARK(BM_SearchAll)->DenseRange(0, 1)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
