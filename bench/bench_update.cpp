// (a) Installing a 10,000-article database from the update service on
//     127.0.0.1 with every article fetched, beside libcurl (and the curl
//     program) fetching the same header and 10,000 article addresses over one
//     reused connection. Target: install <= 1.3 x the libcurl loop.
// (b) ApplyUpdate of a 100,000-article database whose articles are all
//     unchanged (copy only, no request). Target: <= 1 s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <curl/curl.h>
#include <filesystem>
#include <fstream>

#include "BenchDatabase.h"
#include "UpdateServer.h"
#include "core/Exceptions.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/db/format/FileOps.h"
#include "core/db/install/Paths.h"
#include "core/update/QDUpdate.h"

namespace {

namespace fs = std::filesystem;

// Times installs and updates through TQDUpdate against plain transfers of the same addresses. The
// install benchmark and both curl benchmarks share one running server and one address list, made
// on first use, so the setup falls outside their timed loops. The copy-only benchmark builds its
// own database and program directory and needs no server. Both update benchmarks set the
// process-wide program directory before they use TQDUpdate or the path helpers. Failed runs are
// reported through SkipWithError, so a broken transfer can't pass for a fast one.
struct InstallFixture {
    fs::path programDir = fs::temp_directory_path() / "quilldex-bench-update-install";
    std::unique_ptr<qdtool::UpdateServer> server;
    std::vector<std::string> addresses; // the header, then every article

    InstallFixture()
    {
        qdbench::BenchDatabaseShape shape;
        shape.articles = 10000;
        shape.bodyBytes = 2000;
        server = std::make_unique<qdtool::UpdateServer>(qdbench::makeBenchSource(shape));
        server->Start();
        addresses.push_back(server->UpdateURL() + "?kat=update&getheader=1");
        // Ids run from 1 to shape.articles, so with the header the list holds 10,001 addresses.
        for (int id = 1; id <= shape.articles; ++id)
            addresses.push_back(server->UpdateURL() + "?kat=update&getartikelinfos=" + std::to_string(id));
    }
    static InstallFixture& instance()
    {
        static InstallFixture fixture;
        return fixture;
    }
};

// libcurl's write callback: it counts the bytes and drops them. libcurl takes a return value other
// than size * count as a write error and ends the transfer, so the full product must come back.
size_t discardBody(char*, size_t size, size_t count, void* received)
{
    *static_cast<size_t*>(received) += size * count;
    return size * count;
}

void BM_InstallFromServer(benchmark::State& state)
{
    InstallFixture& f = InstallFixture::instance();
    int fetched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from an empty program directory. Articles left by the previous one
        // could be copied instead of fetched. The clearing is not timed.
        fs::remove_all(f.programDir);
        fs::create_directories(f.programDir);
        qd::SetProgramDir(f.programDir.string());
        state.ResumeTiming();

        qd::TQDUpdate update("", qd::HttpSettings{});
        update.UpdateURL = f.server->UpdateURL();
        qd::TDateTime date = 0;
        std::string digest;
        // The order matters: CheckForUpdates fills in the digest that DownloadHeader is then
        // given.
        if (!update.CheckForUpdates(date, digest) || !update.DownloadHeader(digest))
            state.SkipWithError("header refused");
        fetched = update.ApplyUpdate(true);
        if (fetched != 10000) state.SkipWithError("not every article arrived");
    }
    state.counters["articles"] = fetched;
}

void BM_LibcurlSameAddresses(benchmark::State& state)
{
    InstallFixture& f = InstallFixture::instance();
    size_t received = 0;
    for (auto _ : state) {
        // A new handle per iteration means one new connection per iteration, as for an install.
        // The addresses inside the iteration share the handle and so can reuse its connection.
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        for (const std::string& address : f.addresses) {
            curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
            if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("transfer failed");
        }
        curl_easy_cleanup(curl);
    }
    // received adds up over all iterations, so the division gives the megabytes of one pass.
    // Response headers are not counted.
    state.counters["MB"] = static_cast<double>(received) / state.iterations() / 1e6;
}

// The curl program, one process, every address from one config file.
void BM_CurlProgramSameAddresses(benchmark::State& state)
{
    InstallFixture& f = InstallFixture::instance();
    const fs::path config = fs::temp_directory_path() / "quilldex-bench-update-urls.cfg";
    {
        // The inner block closes the stream, so the whole list is on disk before curl reads it. An
        // output line covers one url only, hence the pair for each address.
        std::ofstream out(config);
        for (const std::string& address : f.addresses) out << "url = \"" << address << "\"\noutput = \"/dev/null\"\n";
    }
    // The quotes keep the shell from expanding the asterisk, which tells curl to use no proxy for
    // any host.
    const std::string command = "curl -s --noproxy '*' -K " + config.string();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
}

void BM_ApplyUpdateCopyOnly(benchmark::State& state)
{
    qdbench::BenchDatabaseShape shape;
    shape.articles = static_cast<int>(state.range(0));
    shape.bodyBytes = 500;
    const std::string installed = qdbench::benchDatabaseFile(shape);
    const fs::path headerFile = fs::path(installed).replace_extension(".header");
    // The header is built once and kept beside the database for later runs. It comes from the same
    // shape as the installed file, so the update finds no article to fetch.
    if (!fs::exists(headerFile)) {
        qd::WriteOptions headerOnly;
        headerOnly.HeaderOnly = true;
        qd::writeFileAtomically(headerFile.string(), qd::buildDatabase(qdbench::makeBenchSource(shape), headerOnly));
    }
    const fs::path programDir = fs::temp_directory_path() / "quilldex-bench-update-apply";
    fs::remove_all(programDir);
    // copy_file creates no directories, so Bench must exist first, and ArticlesFile needs the
    // program directory set.
    fs::create_directories(programDir / "Bench");
    qd::SetProgramDir(programDir.string());
    fs::copy_file(installed, qd::ArticlesFile("Bench"));

    int fetched = -1;
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the same header in place before every update, whatever the last one did with it;
        // untimed.
        fs::copy_file(headerFile, qd::HeaderFile("Bench"), fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        qd::TQDUpdate update("Bench", qd::HttpSettings{});
        update.UpdateURL = "http://127.0.0.1:1/update.php"; // any request would fail
        bool finished = false;
        update.OnMessage = [&](qd::TQDUpdate&, qd::TUpdateMessage notice, const qd::UpdateArgs&) {
            if (notice == qd::umUpdateFinished) finished = true;
        };
        fetched = update.ApplyUpdate(true);
        // Both conditions count: a result of 0 alone would not show that the update reached its
        // end.
        if (!finished || fetched != 0) state.SkipWithError("the copy-only update did not finish");
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(qd::ArticlesFile("Bench"))) / 1e6;
    fs::remove_all(programDir);
}

// Wall-clock time is used because much of the work runs outside the benchmark's own thread, in the
// curl program for instance, where its CPU time would miss it.
BENCHMARK(BM_InstallFromServer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_LibcurlSameAddresses)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_CurlProgramSameAddresses)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ApplyUpdateCopyOnly)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

BENCHMARK_MAIN();
