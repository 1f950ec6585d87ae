// An export served by a real nginx: installs and updates through it equal
// those from serve, an edition switch in the middle of an update leaves the
// client with one whole edition, feedback reaches serve --feedback-only
// through the proxy, and nothing but the protocol's requests gets an answer.
#include <gtest/gtest.h>

#include <httplib.h>

#include <sstream>

#include "PublishTestSupport.h"
#include "ServiceProcesses.h"
#include "UpdateConsole.h"
#include "core/update/FormPost.h"
#include "core/update/Routines.h"

using namespace qd;
using qdtest::readFile;
using qdtest::TempDir;

namespace {

// Runs readers, feedback posts and raw HTTP requests against a nginx whose configuration and files
// come from the tool's export command. SetUp starts the feedback collector first, because its port
// goes into the export, then exports edition 1, starts nginx on the generated nginx.conf and
// starts an in-process UpdateServer with the same edition as the yardstick. A test moves to
// another edition by calling publish again on the same output folder while nginx keeps running;
// the fixture sends it no reload. install and update run the console client in a reader directory,
// and installed reads back the database file to compare with built.
class NginxPublish : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test meets a fixture
        // without nginx.
        if (qdtest::NginxProcess::program().empty()) GTEST_SKIP() << "nginx is not installed (scripts/setup installs it)";
        ASSERT_TRUE(collector.start({QUILLDEX_TOOL_PATH, "serve", "--feedback-only", "--feedback-log", feedbackLog(),
                                     "--port", "0"},
                                    dir.file("collector.err")));
        // The collector is started with port 0 and names the port it got on its first output line.
        // firstLine blocks until that line is there; if the process ends first it returns an empty
        // string, and the collector's error file explains the failure.
        const auto collectorPort = ParseInteger(collector.firstLine());
        ASSERT_TRUE(collectorPort) << readFile(dir.file("collector.err"));
        collectorAddress = "127.0.0.1:" + std::to_string(*collectorPort);
        // The port must be chosen before publish(1), since the export writes it into nginx.conf
        // through --listen.
        port = qdtest::unusedPort();
        ASSERT_GT(port, 0);
        publish(1);
        // start returns true once the port accepts connections, trying 200 times 25 ms apart, so
        // the tests can send requests at once.
        ASSERT_TRUE(nginx.start(dir.file("nginx"), {out() + "/nginx.conf"}, port))
            << readFile(dir.file("nginx/logs/error.log")) << readFile(dir.file("nginx/logs/stderr.log"));

        server = std::make_unique<qdtool::UpdateServer>(parseManifest(qdtest::edition(1)));
        server->Start();
        settings.IdleTimeout = std::chrono::seconds(10);
    }

    std::string out() const { return dir.file("pub"); }
    std::string feedbackLog() const { return dir.file("feedback.log"); }
    std::string nginxURL() const { return "http://127.0.0.1:" + std::to_string(port) + "/update.php"; }

    // Exports with the same --listen and --feedback values each time, so the configuration nginx
    // loaded at its start still fits the folder after a later edition.
    void publish(int number)
    {
        const auto result = qdtest::exportEdition(
            dir, number, out(), {"--listen", "127.0.0.1:" + std::to_string(port), "--feedback", collectorAddress});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    // The command line's install and update runs, into a program directory of their own.
    bool install(const std::string& programDir, const std::string& url)
    {
        // The program directory is set again on every run because a test alternates between
        // readers; without it the second reader would work in the first one's directory.
        std::filesystem::create_directories(programDir);
        SetProgramDir(programDir);
        std::ostringstream log;
        std::string name;
        const bool done = qdtool::UpdateConsole(log, settings).InstallDatabase(url, true, name);
        lastLog = log.str();
        return done;
    }
    // Expects the database "Demo" to be installed in programDir already, so install must have run
    // there first.
    bool update(const std::string& programDir, const std::string& url)
    {
        SetProgramDir(programDir);
        std::ostringstream log;
        const bool done = qdtool::UpdateConsole(log, settings).UpdateDatabase("Demo", url, true);
        lastLog = log.str();
        return done;
    }
    // programDir has to end in a slash, since the path is joined without one.
    std::string installed(const std::string& programDir) const { return readFile(programDir + "Demo/Articles.db"); }

    static std::string built(int number) { return qdtest::buildFromJson(qdtest::edition(number)); }

    // Members are destroyed in reverse order: server, nginx and collector end before dir, so the
    // folder outlasts the processes that write their logs into it.
    TempDir dir;
    qdtest::ChildProcess collector;
    std::string collectorAddress;
    int port = 0;
    qdtest::NginxProcess nginx;
    std::unique_ptr<qdtool::UpdateServer> server;
    HttpSettings settings;
    // Holds the log of the latest run only, for the failure messages.
    std::string lastLog;
};

TEST_F(NginxPublish, InstallAndUpdateGiveTheSameDatabasesAsServe)
{
    const std::string viaNginx = dir.file("nginx-reader/"), viaServe = dir.file("serve-reader/");
    ASSERT_TRUE(install(viaNginx, nginxURL())) << lastLog;
    ASSERT_TRUE(install(viaServe, server->UpdateURL())) << lastLog;
    EXPECT_EQ(installed(viaNginx), installed(viaServe));
    // Compared with a fresh build as well, because two readers could agree on the same wrong file.
    EXPECT_EQ(installed(viaNginx), built(1));

    // Edition 2 changes article 7 and adds 20, edition 3 changes 7 again and adds 21, so each
    // round has both a changed and a new article to fetch.
    for (int number : {2, 3}) {
        publish(number);
        server->Publish(parseManifest(qdtest::edition(number)));
        ASSERT_TRUE(update(viaNginx, nginxURL())) << lastLog;
        EXPECT_NE(lastLog.find("neue Artikel"), std::string::npos) << lastLog;
        ASSERT_TRUE(update(viaServe, server->UpdateURL())) << lastLog;
        EXPECT_EQ(installed(viaNginx), installed(viaServe)) << number;
        EXPECT_EQ(installed(viaNginx), built(number)) << number;
    }
}

TEST_F(NginxPublish, AnEditionSwitchDuringAnUpdateLeavesOneWholeEdition)
{
    const std::string reader = dir.file("reader/");
    ASSERT_TRUE(install(reader, nginxURL()));
    SetProgramDir(reader);
    // The reader stays on edition 1 while 2 is served, so the check below has an update to
    // announce.
    publish(2);

    // Switched between the check and the header: the header's digest is not the announced one.
    {
        TQDUpdate client("Demo", settings);
        client.UpdateURL = nginxURL();
        TDateTime date = 0;
        std::string digest;
        ASSERT_TRUE(client.CheckForUpdates(date, digest));
        publish(3);
        EXPECT_FALSE(client.DownloadHeader(digest));
        EXPECT_EQ(installed(reader), built(1));
    }
    // Switched between the header and the articles: article 7 of the new
    // edition carries another date, so nothing is replaced.
    publish(2);
    {
        // The export has gone back from 3 to 2 and the reader still holds 1, so a new client again
        // finds an update.
        TQDUpdate client("Demo", settings);
        client.UpdateURL = nginxURL();
        TDateTime date = 0;
        std::string digest;
        ASSERT_TRUE(client.CheckForUpdates(date, digest));
        ASSERT_TRUE(client.DownloadHeader(digest));
        // Article 7 is dated 2004-03-15 in the header already fetched and 2004-04-20 in the
        // edition served from here on.
        publish(3);
        client.ApplyUpdate(true);
        EXPECT_EQ(installed(reader), built(1));
    }
    // The next run brings the edition now served, whole.
    ASSERT_TRUE(update(reader, nginxURL())) << lastLog;
    EXPECT_EQ(installed(reader), built(3));
}

TEST_F(NginxPublish, FeedbackReachesTheCollectorThroughTheProxy)
{
    THttpClient http(FeedbackHttpSettings(settings));
    std::string response;
    std::vector<std::string> shown;
    // Collects the messages PostForm would show a user; an empty list means the post raised none.
    const auto show = [&](const std::string& text) { shown.push_back(text); };
    PostForm(&http, nginxURL(), FeedbackFormFields("7", ansi("Gut & schön\r\nZeile 2"), encodeDateTime({2004, 1, 1})),
             response, show);
    EXPECT_EQ(response, "OK");
    EXPECT_TRUE(shown.empty());
    // The ampersand must arrive as part of the remark and not split the form, and the umlaut is
    // stored as UTF-8. The date is in Unix seconds: 1 January 2004 is day 12418 after 1970, times
    // 86400 gives 1072915200.
    const std::string record =
        "{\"kat\":\"feedback\",\"id\":\"7\",\"feedback\":\"Gut & schön\\r\\nZeile 2\",\"date\":\"1072915200\"}\n";
    EXPECT_EQ(readFile(feedbackLog()), record);

    // An incomplete post is not stored and not confirmed.
    PostForm(&http, nginxURL(), {"kat=feedback", "id=7", "feedback=", "date=1"}, response, show);
    // response still holds the OK of the first post, so this also fails if PostForm leaves the old
    // text standing.
    EXPECT_NE(response, "OK");
    EXPECT_EQ(readFile(feedbackLog()), record);

    // The longest remark the viewer sends (4096 characters, each encoded in
    // three bytes) and one of 64 KB encoded pass the proxy and the collector.
    shown.clear();
    // The first remark grows to 4096 * 3 = 12288 bytes when encoded, the second has 65536.
    for (const std::string& remark : {std::string(4096, '\xe4'), std::string(64 * 1024, 'a')}) {
        PostForm(&http, nginxURL(), {"kat=feedback", "id=8", "feedback=" + EncodeFormValue(remark), "date=1"}, response,
                 show);
        EXPECT_EQ(response, "OK") << remark.size();
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_NE(readFile(feedbackLog()).find(std::string(64 * 1024, 'a')), std::string::npos);
}

TEST_F(NginxPublish, OnlyTheProtocolsRequestsAreAnswered)
{
    httplib::Client http("127.0.0.1", port);
    const std::string path = "/update.php";
    // Built in this process from the edition that was exported, so the answers can be compared
    // byte for byte.
    const auto reference = qdtool::Edition::FromSource(parseManifest(qdtest::edition(1)), qdtool::Edition::Damage::Stop);
    // The date in a check does not select the answer: 0 and 820454400 (1 January 1996) get the
    // same text. Article 12 has neither date nor body in this edition and must still have an
    // answer.
    const std::pair<std::string, std::string> answers[] = {
        {"?kat=update&date=820454400", reference->CheckAnswer()},
        {"?kat=update&date=0", reference->CheckAnswer()},
        {"?kat=getdbname", "Demo"},
        {"?kat=update&getheader=1", reference->Compressed},
        {"?kat=update&getartikelinfos=7", reference->Articles.at(7)},
        {"?kat=update&getartikelinfos=12", reference->Articles.at(12)},
    };
    for (const auto& [query, body] : answers) {
        const auto res = http.Get(path + query);
        ASSERT_TRUE(res) << query;
        EXPECT_EQ(res->status, 200) << query;
        EXPECT_EQ(res->body, body) << query;
    }

    // Incomplete or altered queries, an article the edition lacks, the export's own files by their
    // paths, and attempts to climb out of a folder. "7%00" must not be cut down to article 7. The
    // last target is the name stored in current/name.
    const std::string refused[] = {
        path,
        path + "?kat=update",
        path + "?kat=update&date=",
        path + "?kat=update&date=abc",
        path + "?KAT=GETDBNAME",
        path + "?kat=getdbname&x=1",
        path + "?kat=update&getartikelinfos=99",
        path + "?kat=update&getartikelinfos=7%00",
        path + "?kat=update&getartikelinfos=../check",
        path + "?kat=update&getartikelinfos=..%2Fcheck",
        path + "?kat=update&getheader=2",
        "/check",
        "/header.z",
        "/articles/7",
        "/current/check",
        "/nginx.conf",
        "/.export.lock",
        "/update.php/../nginx.conf",
        "/update.php%2F..%2Fnginx.conf",
        "/" + readFile(out() + "/current/name"),
    };
    for (const std::string& target : refused) {
        const auto res = http.Get(target);
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->status, 404) << target;
        // The status alone would not show whether an answer came along with the 404.
        EXPECT_EQ(res->body.find("Demo"), std::string::npos) << target;
    }
    // The collector's own location takes posts only handed on from the update address.
    const std::string conf = readFile(out() + "/nginx.conf");
    // The location's full name is known only from the configuration, so it is cut out from the
    // prefix up to the next space or semicolon.
    const size_t start = conf.find("/.quilldex-feedback-");
    ASSERT_NE(start, std::string::npos) << conf;
    const auto direct = http.Post(conf.substr(start, conf.find_first_of(" ;", start) - start),
                                  "kat=feedback&id=1&feedback=x&date=1&", "application/x-www-form-urlencoded");
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->status, 404);
    // The posted form was complete, so an empty log shows that the request never got to the
    // collector.
    EXPECT_EQ(readFile(feedbackLog()), "");
}

TEST_F(NginxPublish, WithoutACollectorFeedbackPostsAreRefused)
{
    const std::string plainOut = dir.file("plain");
    const int plainPort = qdtest::unusedPort();
    ASSERT_GT(plainPort, 0);
    ASSERT_EQ(qdtest::exportEdition(dir, 1, plainOut, {"--listen", "127.0.0.1:" + std::to_string(plainPort)}).exitCode, 0);
    // A second nginx beside the fixture's, with a prefix and port of its own so that pid and log
    // files do not collide.
    qdtest::NginxProcess plain;
    ASSERT_TRUE(plain.start(dir.file("nginx-plain"), {plainOut + "/nginx.conf"}, plainPort))
        << readFile(dir.file("nginx-plain/logs/error.log"));

    httplib::Client http("127.0.0.1", plainPort);
    // Shows that this server answers at all; otherwise the refusals below would prove nothing.
    const auto name = http.Get("/update.php?kat=getdbname");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->body, "Demo");
    const auto post = http.Post("/update.php", "kat=feedback&id=7&feedback=x&date=1&", "application/x-www-form-urlencoded");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 404);
    // A post never reads an answer file: nginx refuses the method on static files.
    const auto postToAnswer = http.Post("/update.php?kat=getdbname", "x=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(postToAnswer);
    EXPECT_NE(postToAnswer->status, 200);
    EXPECT_EQ(postToAnswer->body.find("Demo"), std::string::npos);
    // The fixture's collector is running all the while, yet nothing may have been handed to it.
    EXPECT_EQ(readFile(feedbackLog()), "");
}

} // namespace
