// SPDX-License-Identifier: GPL-3.0-or-later
// Fetching article data over several connections: how many connections,
// a caller that gives up in the middle, and the service's delayed answers.
// (That the outcome equals the one-connection outcome is the install guard's.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>

#include "ServiceProcesses.h"
#include "ToolRunner.h"
#include "UpdateTestSupport.h"
#include "core/update/Routines.h"

using namespace qd;
using qdtool::RequestKind;
using qdtool::ServedRequest;

namespace {

using Clock = std::chrono::steady_clock;

// A database of count articles, all with data.
std::string manyArticles(const std::string& name, int count)
{
    std::vector<qdtest::TestArticle> articles;
    // Every third article gets the flag set: of 40 articles these are 3, 6 and so on up to 39. The
    // edition thus mixes both values, and an install still has to fetch all of them.
    for (int id = 1; id <= count; ++id)
        articles.push_back({id, "2004-02-01T12:00:00", "<p>Artikel " + std::to_string(id) + "</p>", id % 3 == 0});
    return qdtest::updateManifest(name, "http://127.0.0.1:1/update.php", "2004-03-01T00:00:00", articles);
}

class UpdateParallel : public qdtest::UpdateFixture {
protected:
    // Installs the published database with the given connections; the notices' kinds.
    int install(int connections)
    {
        // Set before client() is called, so that the connection count is in place when the client
        // is made.
        settings.Connections = connections;
        auto update = client("");
        TDateTime date = 0;
        std::string digest;
        // CheckForUpdates fills in the digest that DownloadHeader needs, so the order matters. A
        // failure in either gives -1, which cannot be confused with a run that fetched 0 articles.
        if (!update->CheckForUpdates(date, digest) || !update->DownloadHeader(digest)) return -1;
        return update->ApplyUpdate(true);
    }
};

} // namespace

TEST_F(UpdateParallel, ArticlesComeOverAtMostTheSetNumberOfConnections)
{
    server->Publish(parseManifest(manyArticles("Demo", 40)));
    server->SetDelay(std::chrono::milliseconds(20)); // so that the connections overlap
    struct Case {
        int connections;
        size_t most;
    };
    for (const Case c : {Case{1, 1}, Case{3, 3}, Case{4, 4}}) {
        // Each case has to start as a fresh install; with the previous case's database in place,
        // unchanged articles would not be fetched again and the count would not be 40.
        std::filesystem::remove_all(dir.path() + "Demo");
        server->ClearRequests();
        notices.clear();
        ASSERT_EQ(install(c.connections), 40) << c.connections;
        // Connections open at the same time have different remote ports, so distinct ports stand
        // in for connections. The first set also covers the requests for the check and the header,
        // the second only those for articles.
        std::set<int> ports, articlePorts;
        for (const ServedRequest& r : server->Requests()) {
            ports.insert(r.RemotePort);
            if (r.Kind == RequestKind::Article) articlePorts.insert(r.RemotePort);
        }
        EXPECT_LE(ports.size(), c.most) << c.connections << " connections";
        // The upper bound alone would also hold if everything went over one connection; more than
        // one article port shows that the fetching really was spread out.
        if (c.connections > 1) {
            EXPECT_GT(articlePorts.size(), 1u) << c.connections << " connections";
        }
        // Reported in article order whatever the order of the answers.
        std::vector<std::string> titles;
        for (const qdtest::Notice& n : notices)
            if (n.kind == umArticleLoaded) titles.push_back(n.text());
        // Must stop the test on a mismatch, because the loop below indexes entries 0 to 39.
        ASSERT_EQ(titles.size(), 40u);
        for (int id = 1; id <= 40; ++id)
            EXPECT_EQ(titles[static_cast<size_t>(id - 1)], "Artikel " + std::to_string(id));
    }
}

TEST_F(UpdateParallel, ACallerThatGivesUpStopsTheFetchingAndReplacesNothing)
{
    server->Publish(parseManifest(manyArticles("Demo", 200)));
    server->SetDelay(std::chrono::milliseconds(100));
    settings.Connections = 4;
    auto update = client("");
    TDateTime date = 0;
    std::string digest;
    // The steps of install() are written out here because the handler must be attached after the
    // header is loaded and before ApplyUpdate runs.
    ASSERT_TRUE(update->CheckForUpdates(date, digest));
    ASSERT_TRUE(update->DownloadHeader(digest));
    update->OnMessage = [](TQDUpdate&, TUpdateMessage kind, const UpdateArgs&) {
        // Thrown at the first article reported, so it has to pass out of ApplyUpdate while other
        // answers may still be pending.
        if (kind == umArticleLoaded) throw std::runtime_error("genug");
    };
    // From here on only requests made by ApplyUpdate count towards the limit below.
    server->ClearRequests();
    EXPECT_THROW(update->ApplyUpdate(true), std::runtime_error);
    // Only a few articles ahead were asked for, not all 200.
    EXPECT_LT(server->RequestCount(), 40u);
    EXPECT_FALSE(std::filesystem::exists(ArticlesFile("Demo")));
}

// A cancel in the middle ends the run at once: the articles still to come
// are neither asked for nor logged one by one as failed transfers.
TEST_F(UpdateParallel, ACancelEndsTheRunWithoutLoggingEveryArticleLeft)
{
    server->Publish(parseManifest(manyArticles("Demo", 200)));
    server->SetDelay(std::chrono::milliseconds(20));
    for (const int connections : {1, 4}) {
        settings.Connections = connections;
        auto update = client("");
        TDateTime date = 0;
        std::string digest;
        ASSERT_TRUE(update->CheckForUpdates(date, digest));
        ASSERT_TRUE(update->DownloadHeader(digest));
        std::atomic<bool> cancel{false};
        update->HTTP().SetCancel(&cancel);
        size_t afterCancel = 0;
        update->OnMessage = [&](TQDUpdate&, TUpdateMessage kind, const UpdateArgs&) {
            // Tested before the flag is set, so the notice that triggers the cancel is not counted
            // itself.
            if (cancel) ++afterCancel;
            if (kind == umArticleLoaded) cancel = true;
        };
        server->ClearRequests();
        EXPECT_THROW(update->ApplyUpdate(true), EAbort) << connections;
        EXPECT_LT(server->RequestCount(), 40u) << connections;
        // Allows a few notices per connection for work already under way: 3 for one connection, 12
        // for four, far below the nearly 200 articles left.
        EXPECT_LE(afterCancel, static_cast<size_t>(3 * connections)) << connections;
        // Also ensures that the second round starts without an installed database.
        EXPECT_FALSE(std::filesystem::exists(ArticlesFile("Demo"))) << connections;
    }
}

TEST(UpdateServe, DelayMsAnswersEveryRequestThatMuchLater)
{
    qdtest::TempDir dir;
    const std::string manifest = dir.file("demo.json");
    qdtest::writeFile(manifest, manyArticles("Demo", 3));
    qdtest::ChildProcess serve;
    // Port 0 lets the system pick a free port; the service prints the chosen one as its first
    // line.
    ASSERT_TRUE(serve.start({QUILLDEX_TOOL_PATH, "serve", manifest, "--port", "0", "--delay-ms", "150"},
                            dir.file("serve.err")));
    const std::string firstLine = serve.firstLine();
    const auto port = ParseInteger(firstLine);
    ASSERT_TRUE(port.has_value()) << firstLine;
    {
        THttpClient http;
        // Asked twice, so that a delay applied only to the first request would be noticed.
        for (int i = 0; i < 2; ++i) {
            const auto start = Clock::now();
            EXPECT_EQ(http.Get("http://127.0.0.1:" + std::to_string(*port) + "/update.php?kat=getdbname"), "Demo");
            // Only a lower bound, since a busy machine may take any amount longer.
            EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
        }
    }
    EXPECT_EQ(serve.stop(), 0);

    // One value is a number below the valid range, the other no number at all; both must end in a
    // failure that names the option.
    for (const char* wrong : {"-1", "bald"}) {
        const qdtest::ToolResult r = qdtest::runTool({"serve", manifest, "--port", "0", "--delay-ms", wrong});
        EXPECT_NE(r.exitCode, 0) << wrong;
        EXPECT_NE(r.err.find("--delay-ms"), std::string::npos) << r.err;
    }
}
