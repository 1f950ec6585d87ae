// Opening a database and filling both trees, at 10,000 / 100,000 / 200,000
// articles with three keywords each from 20,000 distinct keywords.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "BenchDatabase.h"
#include "core/db/read/HeaderPart.h"

namespace {

// Each timed iteration builds two empty trees, opens the database, fills them and destroys
// everything again; obtaining the file stays outside the timing.
void BM_OpenAndFillTrees(benchmark::State& state)
{
    qdbench::BenchDatabaseShape shape;
    shape.articles = static_cast<int>(state.range(0));
    const std::string file = qdbench::benchDatabaseFile(shape);
    size_t nodes = 0;
    for (auto _ : state) {
        // Declared before the header, which is given their addresses, so they are destroyed after
        // it.
        qd::TVirtualTree articles, keyWords;
        qd::TQDHeaderPart header(file, false);
        header.SetArticleTree(&articles);
        header.SetKeyWordTree(&keyWords);
        header.FillTrees();
        nodes = articles.TotalCount() + keyWords.TotalCount();
        benchmark::DoNotOptimize(nodes);
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["nodes"] = static_cast<double>(nodes);
    // Linux gives the peak in kilobytes for the whole process; it never falls, so sizes run in
    // ascending order keep a larger run from hiding a smaller one's peak.
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_OpenAndFillTrees)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
