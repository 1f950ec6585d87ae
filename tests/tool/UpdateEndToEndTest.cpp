// SPDX-License-Identifier: GPL-3.0-or-later
// The update client and the update commands end to end: a killed update,
// the proxy settings, the feedback post, and the tool's serve, install and
// update commands.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ServiceProcesses.h"
#include "ToolRunner.h"
#include "UpdateTestSupport.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/text/Cp1252.h"
#include "core/update/FormPost.h"
#include "core/update/Routines.h"

using namespace qd;
using qdtool::RequestKind;
using qdtool::ServedRequest;
using qdtool::ServerReply;

namespace {

// Runs the update client against a test server and the built command line tool as a process, then
// checks files, requests and printed text. The fixture supplies the server, the settings and a
// temporary program directory; expected databases are built from the same manifests the server
// publishes, so whole files can be compared by MD5. Where a test needs a crash, a separate TLS
// server or the serve command, it runs a second process and waits for its end before reading what
// that process left behind. A small recording proxy shows which requests were routed through it.
class UpdateEndToEnd : public qdtest::UpdateFixture {
protected:
    // Runs fn in a child process that the parent kills after `delay`, or
    // that kills itself; returns once the child is gone.
    template <class Fn>
    void inChild(Fn fn, std::chrono::microseconds delay)
    {
        const pid_t pid = ::fork();
        // A failed ASSERT only returns from this helper, not from the test that called it.
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            fn();
            // _exit skips destructors and exit handlers, so the child does not tear down its
            // copies of the fixture's objects, whose files and sockets the parent still uses.
            _exit(0);
        }
        // A delay of zero sends no signal, so fn must then end the child by itself; with an
        // endless fn the wait below would never return.
        if (delay.count() > 0) {
            std::this_thread::sleep_for(delay);
            ::kill(pid, SIGKILL);
        }
        // Once waitpid returns, the child can no longer write, so the caller's file checks do not
        // race with it. The status is collected but not looked at, because only the files matter
        // here.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    // The installed database opens, and it is one of the given editions.
    void expectWholeDatabase(const std::vector<std::string>& editions)
    {
        TQDHeaderPart header(articlesFile(), true);
        ASSERT_TRUE(header.CheckDatabase("Demo"));
        const std::string digest = FileMD5Hex(articlesFile());
        // A mixture of two editions matches no digest, even when its header still reads well.
        bool known = false;
        for (const std::string& edition : editions) known = known || MD5Hex(edition) == digest;
        EXPECT_TRUE(known);
        // Each article in the index is loaded once; an exception from Load leaves the test body
        // and fails the test.
        TQDArticlePart reader("Demo");
        for (const auto& entry : reader.Container().IndexList->entries()) reader.Load(entry.ID);
    }
};

// A proxy that records the request line's target and answers every GET.
class RecordingProxy {
public:
    // The port is bound before the thread starts, so port() is valid as soon as the constructor
    // returns, and port_ is never written while the server runs.
    RecordingProxy()
    {
        // Handlers run on the server's own threads, so targets_ is filled under the mutex that
        // targets() takes as well. The fixed 503 makes each proxied fetch fail in a way a direct
        // answer from the update server would not.
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            targets_.push_back(req.target);
            res.status = 503;
            res.set_content("Proxy", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~RecordingProxy()
    {
        // stop() makes listen_after_bind return. Without it join() would wait forever, and without
        // join() destroying the running std::thread would end the process.
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    // Returns a copy, so the caller can compare it without holding the lock.
    std::vector<std::string> targets()
    {
        std::lock_guard lock(mutex_);
        return targets_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> targets_;
    int port_ = 0;
};

std::string slurp(const std::string& fileName) { return qdtest::readFile(fileName); }

// A port nobody listens on right now.

} // namespace

TEST_F(UpdateEndToEnd, AKilledUpdateLeavesTheInstalledDatabaseWhole)
{
    installV1();
    publishV2();
    // The manifest contains the server's address, so both reference files are built with the same
    // url() as the published ones; another address would change the digests.
    const std::string v1bytes = build(v1(url())), v2bytes = build(v2(url()));
    const std::string digest = server->HeaderDigest();

    // Killed in the middle of the article pass, by itself.
    inChild(
        [&] {
            auto update = client("Demo");
            int loaded = 0;
            update->OnMessage = [&](TQDUpdate&, TUpdateMessage kind, const UpdateArgs&) {
                // The update from v1 to v2 fetches two articles, 7 and 20. Killing at the first
                // umArticleLoaded therefore leaves one outstanding, and the installed file must
                // still be v1.
                if (kind == umArticleLoaded && ++loaded == 1) ::raise(SIGKILL);
            };
            if (update->DownloadHeader(digest)) update->ApplyUpdate(true);
        },
        std::chrono::microseconds(0));
    EXPECT_EQ(FileMD5Hex(articlesFile()), MD5Hex(v1bytes));

    // Killed from outside at arbitrary moments of repeated updates, the
    // replacement included: the database is always one edition or the other.
    std::mt19937 rng(7);
    // The generator has a fixed seed, so the delays are the same on each run: 2000 + rng() % 40000
    // gives 2000 to 41999 microseconds. Being above zero, they make inChild send the kill that the
    // endless child needs.
    for (int round = 0; round < 12; ++round) {
        // The previous round may have ended on v2, so each round starts from v1 again.
        qdtest::writeFile(articlesFile(), v1bytes);
        inChild(
            [&] {
                // The loop has no exit, so the kill finds the child at work however fast a single
                // update is.
                for (;;) {
                    auto update = client("Demo");
                    if (update->DownloadHeader(digest)) update->ApplyUpdate(true);
                    // The reset to v1 goes through a second file and a rename, which replaces the
                    // target in one step. Writing over articlesFile() directly could be cut short
                    // by the kill, and the torn file would be blamed on the update.
                    qdtest::writeFile(articlesFile() + ".scratch", v1bytes);
                    std::filesystem::rename(articlesFile() + ".scratch", articlesFile());
                }
            },
            std::chrono::microseconds(2000 + rng() % 40000));
        expectWholeDatabase({v1bytes, v2bytes});
    }

    // The next update cleans up after the killed ones.
    auto update = client("Demo");
    ASSERT_TRUE(update->DownloadHeader(digest));
    update->ApplyUpdate(true);
    EXPECT_EQ(FileMD5Hex(articlesFile()), MD5Hex(v2bytes));
}

TEST_F(UpdateEndToEnd, RequestsGoThroughTheProxyOnlyWhenItIsSwitchedOn)
{
    RecordingProxy proxy;
    settings.UseProxy = true;
    settings.ProxyServer = "127.0.0.1";
    settings.ProxyPort = proxy.port();
    auto update = client("");
    // Names under .invalid never resolve, so this request can get an answer only if the proxy is
    // given the complete address, host and port included.
    update->UpdateURL = "http://quilldex.invalid:8080/update.php";
    TDateTime newDate = 0;
    std::string digest;
    EXPECT_FALSE(update->CheckForUpdates(newDate, digest));
    EXPECT_EQ(proxy.targets(),
              std::vector<std::string>{"http://quilldex.invalid:8080/update.php?kat=update&date=820454400"});
    // The proxy's 503 is reported once, with the status code as the notice's text.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text(), "503");

    // Switched off, the proxy of the environment is not used either.
    const char* saved = std::getenv("http_proxy");
    // The value is copied because the setenv below may invalidate the pointer returned by getenv.
    const std::string savedValue = saved ? saved : "";
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
    settings.UseProxy = false;
    // The proxy answers every GET with 503, so a successful check proves that the request went
    // straight to the server.
    EXPECT_TRUE(client("")->CheckForUpdates(newDate, digest));
    // The environment belongs to the whole test process. The null check on saved keeps a variable
    // that was unset apart from one that was set but empty.
    if (saved) ::setenv("http_proxy", savedValue.c_str(), 1);
    else ::unsetenv("http_proxy");
    // Still one target, the one recorded in the first half.
    EXPECT_EQ(proxy.targets().size(), 1u);
}

TEST_F(UpdateEndToEnd, FeedbackIsPostedFormEncoded)
{
    server->SetFeedbackLog(dir.file("feedback.log"));
    auto http = std::make_unique<THttpClient>(FeedbackHttpSettings(settings));
    std::string response;
    std::vector<std::string> shown;
    const auto show = [&](const std::string& text) { shown.push_back(text); };
    // The remark is passed in Windows-1252, where ü is the single byte FC and is sent as %FC; in
    // UTF-8 it would be two escapes. A space becomes +, the line break %0D%0A, and 1 January 2004
    // becomes 1072915200.
    const auto fields = FeedbackFormFields("17", ansi("a&b = 100% grün\r\nZeile 2"), encodeDateTime({2004, 1, 1}));
    PostForm(http.get(), url(), fields, response, show);
    EXPECT_EQ(response, "OK");
    EXPECT_TRUE(shown.empty());
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].Body, "kat=feedback&id=17&feedback=a%26b+%3D+100%25+gr%FCn%0D%0AZeile+2&date=1072915200&");
    // The log holds the decoded text, with the line break as JSON escapes, one object per line.
    EXPECT_EQ(
        slurp(dir.file("feedback.log")),
        "{\"kat\":\"feedback\",\"id\":\"17\",\"feedback\":\"a&b = 100% grün\\r\\nZeile 2\",\"date\":\"1072915200\"}\n");

    // Redirects are not followed for feedback: a failure, shown once.
    server->SetHook([](const ServedRequest&, ServerReply& reply) { reply.Location = "http://127.0.0.1:1/"; });
    PostForm(http.get(), url(), fields, response, show);
    ASSERT_EQ(shown.size(), 1u);
    // rfind with start position 0 finds the prefix only at the very beginning, so comparing with 0
    // tests "starts with".
    EXPECT_EQ(shown[0].rfind(ansi("Fehler bei der Übertragung: "), 0), 0u) << shown[0];
    EXPECT_NE(response, "OK");

    http = std::make_unique<THttpClient>(FeedbackHttpSettings(settings)); // no open connection keeps the server
    server->Stop();
    PostForm(http.get(), url(), fields, response, show);
    ASSERT_EQ(shown.size(), 2u);
    // With the server stopped there is no answer, so response must end up empty whatever the
    // earlier calls left in it.
    EXPECT_EQ(response, "");
}

TEST(FeedbackCollector, StoresCompletePostsWholeAndAnswersNothingElse)
{
    qdtest::TempDir dir;
    const auto collector = qdtool::UpdateServer::FeedbackCollector();
    collector->SetFeedbackLog(dir.file("feedback.log"));
    collector->Start();
    httplib::Client http("127.0.0.1", collector->Port());
    const std::string form = "application/x-www-form-urlencoded";
    // Each body with status 200 must also appear in the log compared below, so a new accepted case
    // needs its line there, in the same order.
    struct Case {
        std::string body;
        int status;
    };
    // A request of another kind gets 404, while a feedback post with an empty, non-numeric,
    // missing or repeated field gets 400. A negative date passes, and %26%3D%25 is stored decoded
    // as &=%.
    const Case cases[] = {
        {"kat=feedback&id=7&feedback=gut&date=1072915200&", 200},
        {"kat=feedback&id=8&feedback=%26%3D%25&date=-5&", 200},
        {"kat=feedback&id=7&feedback=&date=1&", 400},
        {"kat=feedback&id=sieben&feedback=gut&date=1&", 400},
        {"kat=feedback&id=7&feedback=gut&", 400},
        {"kat=update&id=7&feedback=gut&date=1&", 404},
        // A field twice: one value checked, the other stored.
        {"kat=feedback&id=7&feedback=gut&date=1&id=../x&", 400},
        {"kat=feedback&id=7&feedback=gut&date=1&date=heute&", 400},
        {"kat=feedback&kat=feedback&id=7&feedback=gut&date=1&", 400},
        // Fields beyond the four are not stored.
        {"kat=feedback&id=9&feedback=gut&date=1&x=%1B%5B2J&", 200},
        // A long remark as the viewer encodes it.
        {"kat=feedback&id=10&feedback=" + std::string(60000, 'a') + "&date=1&", 200},
    };
    for (const Case& c : cases) {
        const auto res = http.Post("/update.php", c.body, form);
        // The result is empty after a transport failure, and reading status through it would then
        // be invalid; hence ASSERT rather than EXPECT.
        ASSERT_TRUE(res) << c.body;
        EXPECT_EQ(res->status, c.status) << c.body;
        if (c.status == 200) {
            EXPECT_EQ(res->body, "OK");
        }
    }
    const auto get = http.Get("/update.php?kat=getdbname");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 404);
    // The posts are sent one after another, so the lines stand in the order of the four accepted
    // cases. The line for id 9 shows that the extra field x is dropped.
    EXPECT_EQ(slurp(dir.file("feedback.log")),
              "{\"kat\":\"feedback\",\"id\":\"7\",\"feedback\":\"gut\",\"date\":\"1072915200\"}\n"
              "{\"kat\":\"feedback\",\"id\":\"8\",\"feedback\":\"&=%\",\"date\":\"-5\"}\n"
              "{\"kat\":\"feedback\",\"id\":\"9\",\"feedback\":\"gut\",\"date\":\"1\"}\n"
              "{\"kat\":\"feedback\",\"id\":\"10\",\"feedback\":\"" +
                  std::string(60000, 'a') + "\",\"date\":\"1\"}\n");

    // A remark that cannot be stored is not confirmed.
    collector->SetFeedbackLog(dir.file("missing/feedback.log"));
    // The same body was accepted above, so only the log path, in a directory that was not created,
    // can turn the answer into a 500.
    const auto lost = http.Post("/update.php", cases[0].body, form);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->status, 500);
    EXPECT_NE(lost->body, "OK");
    collector->Stop();
}

TEST_F(UpdateEndToEnd, ReadersBeyondTheWorkerThreadsAreAnsweredToo)
{
    // More kept-alive connections asking without pause than the server has
    // worker threads; one more reader must not wait for them to go away.
    server->SetRecording(false);
    // Written by the test and read by all busy threads. Each of them finishes its current request
    // before it sees the change.
    std::atomic<bool> stop = false;
    std::vector<std::thread> busy;
    // hardware_concurrency may return 0 when the count is unknown; 16 readers then remain. On 8
    // cores there are 24.
    const unsigned readers = std::thread::hardware_concurrency() + 16;
    for (unsigned i = 0; i < readers; ++i)
        busy.emplace_back([&] {
            httplib::Client http("127.0.0.1", server->Port());
            http.set_keep_alive(true);
            while (!stop) http.Get("/update.php?kat=getdbname");
        });
    // Gives the busy readers time to connect and occupy the workers before the late one asks.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    httplib::Client late("127.0.0.1", server->Port());
    // Bounds the wait: a starved reader ends in an empty result after 60 seconds instead of
    // hanging the test.
    late.set_read_timeout(60, 0);
    const auto answer = late.Get("/update.php?kat=getdbname");
    // The threads are joined before the ASSERT below, because a failing ASSERT returns at once,
    // and destroying threads that are still joinable would end the process.
    stop = true;
    for (std::thread& t : busy) t.join();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "Demo");
}

TEST_F(UpdateEndToEnd, InstallAndUpdateCommandsPrintTheLog)
{
    const std::string programDir = dir.path();
    const qdtest::EnvironmentOverride lcAll("LC_ALL", "C"); // the log's dates are German all the same
    auto install = qdtest::runTool({"install", "--dir", programDir, url()});
    EXPECT_EQ(install.exitCode, 0) << install.out << install.err;
    EXPECT_TRUE(std::regex_search(install.out, std::regex(R"(Beginn der Aktualisierung: \d\d\.\d\d\.\d{4}[ \n])")))
        << install.out;
    EXPECT_NE(install.out.find("Verwende Proxy: Nein\n"), std::string::npos) << install.out;
    EXPECT_NE(install.out.find("[Demo] Neuen Header geladen (" + std::to_string(server->CompressedHeader().size()) +
                               " Bytes)\n"),
              std::string::npos)
        << install.out;
    EXPECT_NE(install.out.find("[Demo] Artikel geladen: Artikel 12\n"), std::string::npos);
    // The first edition holds articles 7, 9, 12 and 15, so an installation reports four.
    EXPECT_NE(install.out.find("[Demo] 4 neue Artikel hinzugefügt oder aktualisiert.\n"), std::string::npos);
    EXPECT_EQ(FileMD5Hex(articlesFile()), MD5Hex(build(v1(url()))));

    auto again = qdtest::runTool({"install", "--dir", programDir, url()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.out.find("Die Datenbank 'Demo' ist bereits installiert."), std::string::npos) << again.out;

    publishV2();
    // Without a database name the command still finds and updates the installed Demo. Only the
    // changed article 7 and the new article 20 are fetched, hence the count of 2 below.
    auto update = qdtest::runTool({"update", "--dir", programDir});
    EXPECT_EQ(update.exitCode, 0) << update.out << update.err;
    EXPECT_NE(update.out.find("[Demo] 2 neue Artikel hinzugefügt oder aktualisiert.\n"), std::string::npos)
        << update.out;
    // This line belongs to failed updates only: it must be missing after a successful update and
    // when nothing new was found, and must be the last line after the HTTP 500.
    const std::string unchanged = "[Demo] Die installierte Datenbank bleibt unverändert.\n";
    EXPECT_EQ(update.out.find(unchanged), std::string::npos) << update.out;
    EXPECT_EQ(FileMD5Hex(articlesFile()), MD5Hex(build(v2(url()))));

    auto current = qdtest::runTool({"update", "--dir", programDir, "Demo"});
    EXPECT_EQ(current.exitCode, 0);
    EXPECT_NE(current.out.find("[Demo] Keine Aktualisierungen gefunden\n"), std::string::npos) << current.out;
    EXPECT_EQ(current.out.find(unchanged), std::string::npos) << current.out;

    server->SetHook([](const ServedRequest&, ServerReply& reply) { reply.Status = 500; });
    auto failed = qdtest::runTool({"update", "--dir", programDir, "Demo"});
    EXPECT_EQ(failed.exitCode, 1);
    // The notice has two lines, and the tool puts the database name before each of them.
    EXPECT_NE(failed.out.find("[Demo] Es ist ein Übertragungsfehler (HTTP-Fehler) aufgetreten:\n[Demo] 500\n"),
              std::string::npos)
        << failed.out;
    EXPECT_TRUE(failed.out.ends_with(unchanged)) << failed.out;

    auto missing = qdtest::runTool({"update", "--dir", programDir, "Fehlt"});
    EXPECT_EQ(missing.exitCode, 1);
}

TEST_F(UpdateEndToEnd, TheCommandsTakeTheProxyFromTheSettingsFile)
{
    RecordingProxy proxy;
    // The tool is a process of its own and does not see the fixture's settings object; the file
    // must be in the program directory before it starts.
    qdtest::writeFile(dir.file("Optionen.ini"),
                      "[Update]\nUseProxy=1\nProxyServer=127.0.0.1\nProxyPort=" + std::to_string(proxy.port()) + "\n");
    auto install = qdtest::runTool({"install", "--dir", dir.path(), "http://quilldex.invalid/update.php"});
    EXPECT_EQ(install.exitCode, 1);
    EXPECT_NE(install.out.find(
                  "Verwende Proxy: Ja\nProxy-Server: 127.0.0.1\nProxy-Port: " + std::to_string(proxy.port()) + "\n"),
              std::string::npos)
        << install.out;
    // Exactly one request: after the proxy's 503 the installation gives up without asking for
    // anything else.
    EXPECT_EQ(proxy.targets(),
              std::vector<std::string>{"http://quilldex.invalid/update.php?kat=update&date=820454400"});
}

TEST_F(UpdateEndToEnd, ServeAnswersTheFourRequestsAndFeedback)
{
    const std::string manifest = dir.file("demo.json");
    // The address in the manifest is mere content here and differs from the one served. The
    // reference server below gets the same manifest, because its answers must match exactly.
    qdtest::writeFile(manifest, v1("http://example.org/update.php"));
    const std::string log = dir.file("feedback.log");

    qdtest::ChildProcess serve;
    // Port 0 lets the system choose a free port; the tool prints the chosen number as its first
    // line, which is parsed below.
    ASSERT_TRUE(serve.start({QUILLDEX_TOOL_PATH, "serve", manifest, "--port", "0", "--feedback-log", log},
                            dir.file("serve.err")));
    const std::string firstLine = serve.firstLine();
    const auto port = ParseInteger(firstLine);
    ASSERT_TRUE(port.has_value()) << firstLine;

    const std::string base = "http://127.0.0.1:" + std::to_string(*port) + "/update.php";
    auto client = std::make_unique<THttpClient>(settings);
    THttpClient& http = *client;
    // Never started: it only computes the expected answers in this process, to be compared with
    // what the tool sends.
    qdtool::UpdateServer reference(parseManifest(v1("http://example.org/update.php")));
    EXPECT_EQ(http.Get(base + "?kat=getdbname"), "Demo");
    EXPECT_EQ(http.Get(base + "?kat=update&date=820454400"), reference.CheckAnswer());
    EXPECT_EQ(MD5Hex(http.Get(base + "?kat=update&getheader=1")), MD5Hex(reference.CompressedHeader()));
    EXPECT_EQ(http.Get(base + "?kat=update&getartikelinfos=7"), reference.ArticleAnswer(7).value());
    // Article 8 is not in the manifest, so the HTTP error reaches the caller as an exception.
    EXPECT_THROW(http.Get(base + "?kat=update&getartikelinfos=8"), EHTTPProtocolError);
    std::string response;
    PostForm(&http, base, {"kat=feedback", "id=7", "feedback=gut", "date=1"}, response, nullptr);
    EXPECT_EQ(response, "OK");

    client.reset(); // an open connection would hold the server for its keep-alive time
    // The log is read only after the process has ended, when nothing more can be added to it.
    EXPECT_EQ(serve.stop(), 0);
    EXPECT_EQ(slurp(log), "{\"kat\":\"feedback\",\"id\":\"7\",\"feedback\":\"gut\",\"date\":\"1\"}\n");
}

// https with the certificate checked: a self-signed server is refused until
// its certificate is trusted.
TEST(UpdateHttps, CertificatesAreVerified)
{
    qdtest::TempDir dir;
    const std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
    // The address is also given as subjectAltName, against which the host of an https address is
    // checked. -nodes leaves the key unencrypted, so the server starts without asking for a
    // passphrase.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                             "subjectAltName=IP:127.0.0.1 -keyout " +
                             key + " -out " + cert + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl is not available";

    const int port = qdtest::unusedPort();
    ASSERT_GT(port, 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The server gets no terminal input and its messages stay out of the test's output.
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        const std::string accept = "127.0.0.1:" + std::to_string(port);
        ::execlp("openssl", "openssl", "s_server", "-www", "-accept", accept.c_str(), "-cert", cert.c_str(), "-key",
                 key.c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails. Without it the child would go on running the test a
        // second time.
        _exit(127);
    }
    const std::string address = "https://127.0.0.1:" + std::to_string(port) + "/";
    HttpSettings trusting;
    trusting.CaFile = cert;
    trusting.ConnectTimeout = std::chrono::seconds(2);
    trusting.IdleTimeout = std::chrono::seconds(2);
    std::string page;
    // The server needs a moment to start, and a refused connection fails at once. Sixty attempts
    // with 50 ms between them allow at least 3 seconds; if none succeeds, page stays empty and the
    // next check fails.
    for (int attempt = 0; attempt < 60 && page.empty(); ++attempt) {
        try {
            page = THttpClient(trusting).Get(address);
        } catch (const Exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    EXPECT_NE(page.find("<HTML>"), std::string::npos) << page;
    // Comes after the successful fetch, so a failure here is due to the missing trust and not to a
    // server that is still starting.
    try {
        HttpSettings systemStore = trusting;
        systemStore.CaFile.clear();
        THttpClient(systemStore).Get(address);
        // ADD_FAILURE records the failure and goes on, whereas FAIL would return and leave the
        // server process running.
        ADD_FAILURE() << "a self-signed certificate was accepted";
    } catch (const ESocketError& e) {
        EXPECT_NE(std::string(e.what()).find("sichere Verbindung"), std::string::npos) << e.what();
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

TEST(HttpClient, TransportFailuresAreGermanNoticesWithoutLibcurlsText)
{
    HttpSettings settings;
    settings.ConnectTimeout = std::chrono::seconds(2);
    struct Case {
        const char* url;
        const char* notice;
    };
    // The expected texts are Windows-1252, with ö as \xF6 and ü as \xFC. A hex escape takes in all
    // hex digits that follow, and the letters s and t end it here.
    const Case cases[] = {
        {"http://127.0.0.1:1/update.php", "Die Verbindung zum Server konnte nicht hergestellt werden."},
        {"http://quilldex-test.invalid/update.php", "Der Name des Servers konnte nicht aufgel\xF6st werden."},
        {"gopher://127.0.0.1/", "Die Adresse wird nicht unterst\xFCtzt."},
    };
    for (const Case& c : cases) {
        try {
            THttpClient(settings).Get(c.url);
            ADD_FAILURE() << c.url;
        } catch (const ESocketError& e) {
            // The whole text is compared, so any wording of libcurl appended to the notice would
            // fail the test.
            EXPECT_EQ(std::string(e.what()), c.notice) << c.url;
        }
    }
}
