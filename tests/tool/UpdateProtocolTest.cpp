// The update client against the update service over real HTTP on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "UpdateTestSupport.h"
#include "core/db/read/ArticlePart.h"
#include "core/db/read/HeaderPart.h"
#include "core/update/Routines.h"

using namespace qd;
using qdtest::Notice;
using qdtool::RequestKind;
using qdtool::ServedRequest;
using qdtool::ServerReply;

namespace {

// Adds nothing to the shared fixture; it exists so that the tests below run under their own suite
// name.
class UpdateProtocol : public qdtest::UpdateFixture {};

bool exists(const std::string& path) { return std::filesystem::exists(path); }

} // namespace

TEST_F(UpdateProtocol, InstallFetchesEveryArticleOverOneConnection)
{
    auto update = client("");
    std::vector<std::pair<int, int>> progress;
    update->OnProgress = [&](TQDUpdate&, int position, int maximum) { progress.emplace_back(position, maximum); };
    // With an empty database name the client falls back to a fixed date. 35065.0 counts days from
    // 1899-12-30 and is 1996-01-01; in Unix seconds that is (35065 - 25569) * 86400 = 820454400,
    // the date parameter expected in the first request below.
    EXPECT_DOUBLE_EQ(update->DatabaseDate(), 35065.0);

    TDateTime newDate = 0;
    std::string digest;
    ASSERT_TRUE(update->CheckForUpdates(newDate, digest));
    EXPECT_DOUBLE_EQ(newDate, encodeDateTime({2004, 3, 1, 0, 0, 0}));
    EXPECT_EQ(digest, server->HeaderDigest());
    // The digest from the check is what the header is verified against, so the check has to
    // succeed first; hence the ASSERT on it. A successful check sends no notice of its own, so the
    // three kinds below come from DownloadHeader.
    ASSERT_TRUE(update->DownloadHeader(digest));
    EXPECT_EQ(update->DatabaseName(), "Demo");
    EXPECT_EQ(kinds(), (std::vector<TUpdateMessage>{umUpdateStarted, umHeaderLoaded, umHashValid}));
    EXPECT_EQ(notices[1].number(), static_cast<int64_t>(server->CompressedHeader().size()));
    EXPECT_EQ(notices[2].text(), digest);

    // Clearing makes the indexes below count from the first notice of ApplyUpdate: 0 to 3 are the
    // four articles, 4 is the final notice with the number fetched.
    notices.clear();
    EXPECT_EQ(update->ApplyUpdate(true), 4);
    EXPECT_EQ(kinds(), (std::vector<TUpdateMessage>{umArticleLoaded, umArticleLoaded, umArticleLoaded,
                                                    umArticleLoaded, umUpdateFinished}));
    EXPECT_EQ(notices[0].text(), "Artikel 7");
    EXPECT_EQ(notices[4].number(), 4);
    // The whole list is compared, so a single progress call with position and maximum 0 is
    // expected, however many articles are loaded.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 0}}));

    // The assembled file is the publisher's database, byte for byte; the
    // article with an empty body and the empty date came through as well.
    EXPECT_EQ(FileMD5Hex(articlesFile()), MD5Hex(build(v1(url()))));
    // The downloaded header and its temporary file are working files and must be gone once the
    // update has been applied.
    EXPECT_FALSE(exists(HeaderFile("Demo")));
    EXPECT_FALSE(exists(HeaderTmpFile("Demo")));

    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 7u); // check, name, header, four articles
    for (const ServedRequest& r : requests) {
        // RemotePort is the client's end of the connection. A second connection would come from
        // another port, so equal ports show that one connection was kept open for the seven
        // requests.
        EXPECT_EQ(r.RemotePort, requests[0].RemotePort) << "a new connection for " << r.Target;
        EXPECT_EQ(r.Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
        EXPECT_EQ(r.Header("Accept"), "text/html, */*");
    }
    EXPECT_EQ(requests[0].Target, "/update.php?kat=update&date=820454400");
    EXPECT_EQ(requests[1].Target, "/update.php?kat=getdbname");
    EXPECT_EQ(requests[2].Target, "/update.php?kat=update&getheader=1");
    EXPECT_EQ(requests[3].Target, "/update.php?kat=update&getartikelinfos=7");
}

TEST_F(UpdateProtocol, UpdateFetchesOnlyNewAndChangedArticles)
{
    // Writes edition 1 straight to disk, so the requests counted later belong to the update alone.
    // It has to come before client("Demo"), whose database date is expected to be that of edition
    // 1.
    installV1();
    publishV2();
    auto update = client("Demo");
    EXPECT_DOUBLE_EQ(update->DatabaseDate(), encodeDateTime({2004, 3, 1, 0, 0, 0}));
    TDateTime newDate = 0;
    std::string digest;
    ASSERT_TRUE(update->CheckForUpdates(newDate, digest));
    ASSERT_TRUE(update->DownloadHeader(digest));
    EXPECT_EQ(update->ApplyUpdate(true), 2);
    // Articles 9, 12 and 15 have the same date in both editions and are not asked for. The list is
    // in request order: 7 comes before 20 although edition 2 lists 20 first, while the finished
    // file must still have the publisher's order.
    EXPECT_EQ(articleRequests(), (std::vector<int32_t>{7, 20}));
    EXPECT_EQ(FileMD5Hex(articlesFile()), MD5Hex(build(v2(url()))));

    // Up to date now.
    notices.clear();
    // A second client is made so that the date comes from the updated file and not from the state
    // of the first one.
    auto again = client("Demo");
    EXPECT_FALSE(again->CheckForUpdates(newDate, digest));
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.at(0).kind, umNoUpdates);
    EXPECT_EQ(notices.at(0).text(), "Demo");
}

TEST_F(UpdateProtocol, ApplyWithoutFetchingCopiesUnchangedAndMarksTheRestMissing)
{
    installV1();
    publishV2();
    auto update = client("Demo");
    // No check is made here: the digest is taken from the server directly, which shows that
    // DownloadHeader does not depend on an earlier CheckForUpdates.
    ASSERT_TRUE(update->DownloadHeader(server->HeaderDigest()));
    notices.clear();
    // With false nothing is requested: the result is 0, and the new database is put together from
    // the header and the articles already on disk.
    EXPECT_EQ(update->ApplyUpdate(false), 0);
    EXPECT_EQ(kinds(), std::vector<TUpdateMessage>{umUpdateFinished});
    EXPECT_EQ(notices[0].number(), 0);
    EXPECT_TRUE(articleRequests().empty());

    TQDArticlePart reader("Demo");
    for (const int32_t id : {9, 12, 15}) {
        reader.Load(id);
        EXPECT_TRUE(reader.IsLoaded()) << id;
    }
    reader.Load(15);
    EXPECT_EQ(reader.Body, "<p>Ein Byte hat acht Bits.</p>");
    // The same reader has just loaded article 15, so this also proves that a failed Load resets
    // IsLoaded and does not keep the earlier success. Article 7 is missing because its date
    // changed, 20 because it was never there.
    for (const int32_t id : {7, 20}) {
        reader.Load(id);
        EXPECT_FALSE(reader.IsLoaded()) << id;
    }
}

TEST_F(UpdateProtocol, CheckForUpdatesParsesTheTwoLineAnswer)
{
    struct Case {
        std::string answer;
        bool result;
        TUpdateMessage notice; // umHeaderLoaded: none expected
    };
    // The client's own date is 820454400. One second more is an update, the same second or one
    // less is not. Either line ending will do, and one after the digest is accepted, but a further
    // blank line, a missing digest or an empty body makes the answer inconsistent.
    const Case cases[] = {
        {"820454401\r\nabc", true, umHeaderLoaded},
        {"820454401\nabc\n", true, umHeaderLoaded},
        {"820454400\r\nabc", false, umNoUpdates},
        {"820454399\r\nabc", false, umNoUpdates},
        {"820454401\r\nabc\r\n\r\n", false, umInconsistentData},
        {"820454401", false, umInconsistentData},
        {"", false, umInconsistentData},
        {"morgen\r\nabc", false, umError},
        {"99999999999\r\nabc", false, umError},
    };
    for (const Case& c : cases) {
        // The hook refers to the current case, so it is set anew in each round before the client
        // sends its request.
        server->SetHook([&](const ServedRequest&, ServerReply& reply) { reply.Body = c.answer; });
        notices.clear();
        auto update = client("");
        TDateTime newDate = 0;
        std::string digest;
        EXPECT_EQ(update->CheckForUpdates(newDate, digest), c.result) << c.answer;
        if (c.result) {
            EXPECT_TRUE(notices.empty()) << c.answer;
            EXPECT_EQ(digest, "abc");
            EXPECT_DOUBLE_EQ(newDate, UnixSecondsToDate(820454401));
        } else {
            ASSERT_EQ(notices.size(), 1u) << c.answer;
            EXPECT_EQ(notices[0].kind, c.notice) << c.answer;
            if (c.notice == umError) {
                // The message quotes just the first line without its line end, so "morgen\r\nabc"
                // is reported as "morgen". 99999999999 consists of digits only but does not fit
                // into 32 bits and is therefore refused with the same message.
                EXPECT_EQ(notices[0].text(), notAnIntegerMessage(c.answer.substr(0, c.answer.find('\r'))));
            }
        }
    }
}

TEST_F(UpdateProtocol, FailedRequestsAreTransmissionErrorsWithStatusOrReason)
{
    struct Case {
        const char* name;
        std::function<void(ServerReply&)> fault;
        std::string expected; // the status digits, or a part of the reason
    };
    // This is exactly the address a client without a database asks for, so a redirect to it leads
    // back to itself until the client gives up. The redirect case captures the string by
    // reference, so it must outlive the table.
    const std::string self = url() + "?kat=update&date=820454400";
    const Case cases[] = {
        {"status 500", [](ServerReply& r) { r.Status = 500; }, "500"},
        {"status 404", [](ServerReply& r) { r.Status = 404; }, "404"},
        {"redirect loop", [&](ServerReply& r) { r.Location = self; }, "Weiterleitungen"},
        {"dropped connection",
         [](ServerReply& r) {
             r.Kind = ServerReply::Fault::Drop;
             r.DropAfter = 3;
         },
         "unterbrochen"},
        {"huge body",
         [](ServerReply& r) {
             r.Kind = ServerReply::Fault::Huge;
             r.HugeBytes = 3 << 20;
         },
         "zu groß"},
        {"silence",
         [](ServerReply& r) {
             r.Kind = ServerReply::Fault::Silence;
             r.SilenceFor = std::chrono::seconds(20);
         },
         "Zeitüberschreitung"},
    };
    // The limits are set before client() passes the settings on. The huge body of 3 << 20 =
    // 3145728 bytes is three times the limit of 1048576, and the silence of 20 s is far longer
    // than the 1.5 s allowed.
    settings.MaxTextBytes = 1 << 20;
    settings.IdleTimeout = std::chrono::milliseconds(1500);
    for (const Case& c : cases) {
        server->SetHook([&](const ServedRequest&, ServerReply& reply) { c.fault(reply); });
        notices.clear();
        auto update = client("");
        TDateTime newDate = 0;
        std::string digest;
        EXPECT_FALSE(update->CheckForUpdates(newDate, digest)) << c.name;
        ASSERT_EQ(notices.size(), 1u) << c.name;
        EXPECT_EQ(notices[0].kind, umTransmissionError) << c.name;
        // Notices carry Windows-1252 text while the expected fragments are UTF-8, so words with
        // umlauts such as "Zeitüberschreitung" would not be found without the conversion.
        const std::string detail = cp1252ToUtf8(notices[0].text());
        // An expectation that starts with a digit is a status and must match in full; any other is
        // looked for inside the message. The cast is needed because isdigit is undefined for
        // negative char values.
        if (std::isdigit(static_cast<unsigned char>(c.expected[0]))) {
            EXPECT_EQ(detail, c.expected) << c.name;
        } else {
            EXPECT_NE(detail.find(c.expected), std::string::npos) << c.name << ": " << detail;
        }
    }

    // One redirect is followed.
    server->SetHook([&](const ServedRequest& request, ServerReply& reply) {
        // Only the old path is redirected: its 11 characters "/update.php" become "/neu.php". The
        // second request then has another path, gets no Location and is answered normally, so the
        // chain ends after one step.
        if (request.Target.find("/update.php") == 0) reply.Location = server->UpdateURL().replace(
                                                         server->UpdateURL().find("/update.php"), 11, "/neu.php") +
                                                     "?kat=update&date=820454400";
    });
    notices.clear();
    TDateTime newDate = 0;
    std::string digest;
    EXPECT_TRUE(client("")->CheckForUpdates(newDate, digest));
    EXPECT_TRUE(notices.empty());

    // Nobody listening.
    server->Stop();
    notices.clear();
    EXPECT_FALSE(client("")->CheckForUpdates(newDate, digest));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, umTransmissionError);
    EXPECT_NE(cp1252ToUtf8(notices[0].text()).find("Verbindung"), std::string::npos) << notices[0].text();
}

namespace {

// A server of its own that answers every request with a header and then one
// byte of the body every 200 ms: too slow for any useful transfer, never
// silent long enough for the idle timeout.
class DrippingServer {
public:
    // Port 0, left by the zeroed address, lets the system choose a free port, which getsockname
    // then reports. The thread starts last, when the listener and the port are ready.
    DrippingServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0)
            throw std::runtime_error("no port for the dripping server");
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: the flag ends a running drip, shutdown wakes a blocked accept, and the
    // descriptor is closed only after the join, when the thread can no longer use it. The join can
    // wait for one pause of 200 ms.
    ~DrippingServer()
    {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/update.php"; }

private:
    void serve()
    {
        while (!stop_) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            // The shutdown in the destructor makes accept fail, and that ends the thread.
            if (connection < 0) return;
            char request[4096];
            (void)::recv(connection, request, sizeof request, 0);
            // Promises 100000 bytes, of which at most 100 are sent, so the client can never regard
            // the answer as complete.
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
            (void)::send(connection, head.data(), head.size(), MSG_NOSIGNAL);
            for (int i = 0; i < 100 && !stop_; ++i) {
                // MSG_NOSIGNAL turns writing to a connection the client has closed into an error
                // result; otherwise SIGPIPE would end the whole test process.
                if (::send(connection, "1", 1, MSG_NOSIGNAL) != 1) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            ::close(connection);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    // Atomic because the destructor sets it in the test's thread while serve() reads it in its
    // own.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

TEST_F(UpdateProtocol, ServerDrippingItsAnswerEndsWithTooSlow)
{
    const DrippingServer dripping;
    // One byte per 200 ms is about 5 bytes a second, far below 1024. The fixture's idle timeout of
    // 10 s cannot strike, as the gaps are much shorter, so only the low speed rule can end the
    // transfer.
    settings.LowSpeedBytes = 1024;
    settings.LowSpeedTime = std::chrono::milliseconds(1000);
    auto update = client("");
    update->UpdateURL = dripping.URL();
    const auto start = std::chrono::steady_clock::now();
    TDateTime newDate = 0;
    std::string digest;
    EXPECT_FALSE(update->CheckForUpdates(newDate, digest));
    // The full drip would last 100 * 200 ms = 20 s, so finishing within 10 s shows that the client
    // gave up by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, umTransmissionError);
    EXPECT_NE(cp1252ToUtf8(notices[0].text()).find("zu langsam"), std::string::npos) << cp1252ToUtf8(notices[0].text());
}
