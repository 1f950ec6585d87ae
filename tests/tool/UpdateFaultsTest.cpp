// SPDX-License-Identifier: GPL-3.0-or-later
// Malformed answers of the update service: every one ends in its notice and
// false, and "Articles.db" stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "UpdateTestSupport.h"
#include "core/db/read/ArticlePart.h"
#include "core/text/Cp1252.h"
#include "core/update/Routines.h"

using namespace qd;
using qdtool::RequestKind;
using qdtool::ServedRequest;
using qdtool::ServerReply;

namespace {

// Feeds the update client damaged, mismatched or missing answers and checks its return value, its
// notices and the files on disk. Hooks on the test server alter a reply just before it is sent, so
// a test can spoil one kind of request, or one article, and leave the rest intact. The usual order
// is to install v1, publish v2, call DownloadHeader and then ApplyUpdate, comparing the digest of
// the installed file before and after. Notices pile up in the fixture, so tests clear them where
// only the next step counts.
class UpdateFaults : public qdtest::UpdateFixture {};

bool exists(const std::string& path) { return std::filesystem::exists(path); }
// Files are compared by digest: a failure then prints two short lines.
std::string fileDigest(const std::string& path) { return FileMD5Hex(path); }

std::vector<std::string> directoryEntries(const std::string& path)
{
    std::vector<std::string> names;
    // The order of directory entries is unspecified, so callers compare only an empty result or a
    // single name.
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    return names;
}

} // namespace

TEST_F(UpdateFaults, RefusedHeadersAreDeletedAndReported)
{
    struct Case {
        const char* name;
        // A null hook leaves the server's answers as they are.
        std::function<void(const ServedRequest&, ServerReply&)> hook;
        bool uppercaseDigest;
        std::vector<TUpdateMessage> expected;
    };
    // The order matters: the check after the loop reads the notice of the last case, and the one
    // after it reuses the hook of the first.
    const Case cases[] = {
        {"truncated zlib",
         [](const ServedRequest& r, ServerReply& reply) {
             // A zlib stream ends in a four-byte checksum, so cutting six bytes removes it
             // together with the last two bytes before it.
             if (r.Kind == RequestKind::Header) reply.Body.resize(reply.Body.size() - 6);
         },
         false,
         {umUpdateStarted, umHeaderLoaded, umDecompressionFailed}},
        {"uppercase digest", nullptr, true, {umUpdateStarted, umHeaderLoaded, umHashInvalid}},
        {"not compressed",
         [](const ServedRequest& r, ServerReply& reply) {
             if (r.Kind == RequestKind::Header) reply.Body = "<html>Wartungsarbeiten</html>";
         },
         false,
         {umUpdateStarted, umHeaderLoaded, umDecompressionFailed}},
    };
    for (const Case& c : cases) {
        server->SetHook(c.hook);
        notices.clear();
        auto update = client("");
        std::string digest = server->HeaderDigest();
        // The digest is right except for its case, which shows that the comparison is
        // case-sensitive.
        if (c.uppercaseDigest) digest = ansiUpperCase(digest);
        EXPECT_FALSE(update->DownloadHeader(digest)) << c.name;
        EXPECT_EQ(kinds(), c.expected) << c.name;
        // After a digest mismatch the downloaded header must be gone, and the notice carries
        // something other than the digest asked for.
        if (c.expected.back() == umHashInvalid) {
            EXPECT_FALSE(exists(HeaderFile("Demo"))) << c.name;
            EXPECT_NE(notices.back().text(), digest) << c.name;
        }
        EXPECT_FALSE(exists(articlesFile())) << c.name;
    }
    // zlib wants the first two bytes, read as one number, to be a multiple of 31. "<h" is 15464,
    // which leaves 26, so the page is refused at its start.
    EXPECT_EQ(notices.back().text(), "incorrect header check");
    // A stream cut short is zlib's "buffer error", not a digest mismatch.
    server->SetHook(cases[0].hook);
    notices.clear();
    EXPECT_FALSE(client("")->DownloadHeader(server->HeaderDigest()));
    EXPECT_EQ(notices.back().text(), "buffer error");
}

TEST_F(UpdateFaults, HeaderOfAnotherDatabaseOrVersionRunsEveryCheck)
{
    // The server's name says Demo, its header says Andere.
    server->Publish(parseManifest(qdtest::updateManifest("Andere", url(), "2004-03-01T00:00:00", {{1, "", "x"}})));
    server->SetHook([](const ServedRequest& r, ServerReply& reply) {
        if (r.Kind == RequestKind::Name) reply.Body = "Demo";
    });
    auto update = client("");
    EXPECT_FALSE(update->DownloadHeader(server->HeaderDigest()));
    // A wrong database does not end the checks: the digest is still compared and found valid. The
    // result is false all the same, and the header is deleted.
    EXPECT_EQ(kinds(), (std::vector<TUpdateMessage>{umUpdateStarted, umHeaderLoaded, umWrongDatabase, umHashValid}));
    EXPECT_EQ(notices[2].text(), "Andere");
    EXPECT_FALSE(exists(HeaderFile("Demo")));

    // The last argument is the version written into the header, which comes back as number(1) of
    // the notice. The name hook is still set but changes nothing now that both names are Demo.
    server->Publish(parseManifest(qdtest::updateManifest("Demo", url(), "2004-03-01T00:00:00", {{1, "", "x"}}, 100)));
    notices.clear();
    auto other = client("");
    EXPECT_FALSE(other->DownloadHeader(server->HeaderDigest()));
    EXPECT_EQ(kinds(),
              (std::vector<TUpdateMessage>{umUpdateStarted, umHeaderLoaded, umIncompatibleVersion, umHashValid}));
    EXPECT_EQ(notices[2].text(0), "Demo");
    EXPECT_EQ(notices[2].number(1), 100);
    EXPECT_EQ(notices[2].number(2), 101);
    EXPECT_FALSE(exists(HeaderFile("Demo")));
}

TEST_F(UpdateFaults, ServerNamesThatAreNoPlainDirectoryAreRefused)
{
    // The program directory one level down, so an escape would show beside it.
    const std::string programDir = dir.path() + "prog/";
    std::filesystem::create_directories(programDir);
    SetProgramDir(programDir);
    // Covers both kinds of slash, a drive prefix, the empty name and the two dot entries. The
    // backslash must be refused even where the file system would take it as an ordinary character.
    for (const std::string name : {"..\\x", "../x", "a/b", "c:", "", "..", "."}) {
        server->SetHook([&](const ServedRequest& r, ServerReply& reply) {
            if (r.Kind == RequestKind::Name) reply.Body = name;
        });
        notices.clear();
        EXPECT_FALSE(client("")->DownloadHeader(server->HeaderDigest())) << name;
        // The only notice, without umUpdateStarted: the name is refused before a download begins.
        EXPECT_EQ(kinds(), std::vector<TUpdateMessage>{umInconsistentData}) << name;
        EXPECT_TRUE(directoryEntries(programDir).empty()) << name;
        // The base directory must hold nothing but prog, so a name such as ../x has created
        // nothing beside it.
        EXPECT_EQ(directoryEntries(dir.path()), std::vector<std::string>{"prog"}) << name;
    }
    EXPECT_EQ(articleRequests().size(), 0u);
}

TEST_F(UpdateFaults, AnInstalledDatabaseIsNotInstalledAgain)
{
    installV1();
    EXPECT_FALSE(client("")->DownloadHeader(server->HeaderDigest()));
    EXPECT_EQ(kinds(), std::vector<TUpdateMessage>{umAlreadyInstalled});
    EXPECT_EQ(notices[0].text(), "Demo");
    // The refusal comes before the header is requested, not after a download in vain.
    for (const auto& r : server->Requests()) EXPECT_NE(r.Kind, RequestKind::Header);
}

TEST_F(UpdateFaults, BadHeadersLeaveTheInstalledDatabaseAlone)
{
    installV1();
    publishV2();
    const std::string before = fileDigest(articlesFile());
    // In order: no zlib data at all, half a stream, an HTTP error, and a connection dropped after
    // half the body.
    const std::function<void(ServerReply&)> faults[] = {
        [](ServerReply& r) { r.Body = "kein zlib"; },
        [](ServerReply& r) { r.Body.resize(r.Body.size() / 2); },
        [](ServerReply& r) { r.Status = 500; },
        [](ServerReply& r) {
            r.Kind = ServerReply::Fault::Drop;
            r.DropAfter = r.Body.size() / 2;
        },
    };
    for (const auto& fault : faults) {
        server->SetHook([&](const ServedRequest& r, ServerReply& reply) {
            if (r.Kind == RequestKind::Header) fault(reply);
        });
        notices.clear();
        EXPECT_FALSE(client("Demo")->DownloadHeader(server->HeaderDigest()));
        // The faults surface at different stages, so one of these four kinds is enough; what
        // counts is the false result and the unchanged file.
        EXPECT_TRUE(noticed(umHashInvalid) || noticed(umDecompressionFailed) || noticed(umTransmissionError) ||
                    noticed(umError));
        EXPECT_EQ(fileDigest(articlesFile()), before);
    }
}

TEST_F(UpdateFaults, BadArticleAnswersStopTheReplacement)
{
    publishV2();
    // The date the v2 index gives for article 7. An answer must carry it to be accepted, so the
    // cases that test the counts start with it.
    const std::string date7 = std::to_string(DateToUnixSeconds(encodeDateTime({2004, 3, 15, 9, 0, 0})));
    struct Case {
        const char* name;
        std::string answer; // for article 7; empty: HTTP 500
        // No value means that the article is skipped without a notice.
        std::optional<TUpdateMessage> notice;
        std::string message = {}; // the text of an umError, where it says more than its kind
    };
    // An answer is a date, a count with its entries, a count of authors with three lines each, a
    // third count with its entries, and the body. In the first case three lines follow the count
    // 5. In the second, two authors need six lines and five follow. "four lines" is one short of
    // the minimum. The "other date" is one second later than date7, which is 1079341200.
    const Case cases[] = {
        // A count beyond the lines is a failure with its message.
        {"counts beyond the lines", date7 + "\r\n5\r\n1\r\n2\r\n<p>x</p>", umError,
         ansi("Die Antwort des Servers nennt 5 Einträge, es folgen aber nur 3 Zeilen.")},
        {"authors beyond the lines", date7 + "\r\n0\r\n2\r\na\r\nb\r\nc\r\n0\r\n<p>x</p>", umError,
         ansi("Die Antwort des Servers nennt 2 Einträge, es folgen aber nur 5 Zeilen.")},
        {"negative count", date7 + "\r\n-1\r\n0\r\n0\r\n<p>x</p>", umInconsistentData},
        {"four lines", date7 + "\r\n0\r\n0\r\n0", umInconsistentData},
        {"count not a number", date7 + "\r\nzwei\r\n0\r\n0\r\n<p>x</p>", umError},
        {"other date", "1079341201\r\n0\r\n0\r\n0\r\n<p>x</p>", std::nullopt},
        {"http error", "", umTransmissionError},
    };
    // Each case starts again from the first edition, so no case depends on what an earlier one
    // installed.
    for (const Case& c : cases) {
        installV1();
        const std::string before = fileDigest(articlesFile());
        server->SetHook([&](const ServedRequest& r, ServerReply& reply) {
            if (r.Kind != RequestKind::Article || r.ArticleId != 7) return;
            if (c.answer.empty()) reply.Status = 500;
            else reply.Body = c.answer;
        });
        auto update = client("Demo");
        ASSERT_TRUE(update->DownloadHeader(server->HeaderDigest())) << c.name;
        notices.clear();
        EXPECT_EQ(update->ApplyUpdate(true), 0) << c.name;
        // Article 20 still came; the failed one is reported (or, for a stale
        // date, silently skipped) and nothing is replaced.
        std::vector<TUpdateMessage> expected;
        if (c.notice) expected.push_back(*c.notice);
        expected.push_back(umArticleLoaded);
        // Article 7 is fetched before article 20, so its notice, if there is one, comes first.
        EXPECT_EQ(kinds(), expected) << c.name;
        if (!c.message.empty() && !notices.empty()) {
            EXPECT_EQ(notices.front().text(), c.message) << c.name;
        }
        EXPECT_EQ(fileDigest(articlesFile()), before) << c.name;
        // With an article missing, the header and the half-assembled file both stay on disk. When
        // the final replacement itself fails, the assembled file is removed instead.
        EXPECT_TRUE(exists(HeaderFile("Demo"))) << c.name;
        EXPECT_TRUE(exists(HeaderTmpFile("Demo"))) << c.name;
    }
}

TEST_F(UpdateFaults, AnOversizedBlockIsNotWrittenOverItsNeighbour)
{
    installV1();
    publishV2();
    // Article 20's block comes first in the data region and is fetched last:
    // forty authors would reach far into article 7's block, fetched before.
    const std::string date20 = std::to_string(DateToUnixSeconds(encodeDateTime({2004, 3, 20, 0, 0, 0})));
    std::string answer = date20 + "\r\n0\r\n40\r\n";
    // Each author takes 19 bytes with its line ends, so forty of them make 760 bytes. The counts
    // are consistent, which leaves the size of the block as the only thing wrong.
    for (int i = 0; i < 40; ++i) answer += "Autor\r\nmail\r\nhome\r\n";
    answer += "0\r\n<p>Neu hier.</p>";
    server->SetHook([&](const ServedRequest& r, ServerReply& reply) {
        if (r.Kind == RequestKind::Article && r.ArticleId == 20) reply.Body = answer;
    });
    auto update = client("Demo");
    ASSERT_TRUE(update->DownloadHeader(server->HeaderDigest()));
    notices.clear();
    EXPECT_EQ(update->ApplyUpdate(true), 0);
    // Article 7 arrives first and is kept; article 20 is then refused for its size.
    EXPECT_EQ(kinds(), (std::vector<TUpdateMessage>{umArticleLoaded, umInconsistentData}));
    EXPECT_EQ(fileDigest(articlesFile()), MD5Hex(build(v1(url()))));
    // Everything but article 20's block and record is as the publisher built it.
    const std::string built = build(v2(url()));
    const std::string assembled = qdtest::readFile(HeaderTmpFile("Demo"));
    // The file being assembled already has its final length, so offsets from the publisher's file
    // apply to it as well.
    ASSERT_EQ(assembled.size(), built.size());
    // The lambda is called on the spot, so the reference file is written before the reader opens
    // it.
    TQDArticlePart publisher("Demo", [&] {
        qdtest::writeFile(dir.file("v2.db"), built);
        return dir.file("v2.db");
    }());
    publisher.Load(20);
    // DataOffset counts from the start of the data region, so DataStart is added to get a position
    // in the file.
    const size_t block20 = static_cast<size_t>(publisher.Head.DataStart + publisher.Header.DataOffset);
    publisher.Load(7);
    const size_t block7 = static_cast<size_t>(publisher.Head.DataStart + publisher.Header.DataOffset);
    // The test proves something only if article 20's block lies in front of article 7's; otherwise
    // the long answer could not run into it.
    ASSERT_LT(block20, block7);
    EXPECT_EQ(MD5Hex(assembled.substr(block7)), MD5Hex(built.substr(block7)));
    // The refused block is still all zeros: nothing of the answer was written, not even the part
    // that would have fitted.
    EXPECT_EQ(assembled.substr(block20, block7 - block20), std::string(block7 - block20, '\0'));
}

TEST_F(UpdateFaults, SingleArticlesAreFetchedIntoTheInstalledDatabase)
{
    // Installed without articles: every record is there, every body missing.
    {
        auto install = client("");
        ASSERT_TRUE(install->DownloadHeader(server->HeaderDigest()));
        // The 0 is no failure here: the result counts loaded articles, and false asks for none.
        ASSERT_EQ(install->ApplyUpdate(false), 0);
    }
    TQDArticlePart before("Demo");
    server->ClearRequests();
    notices.clear();

    auto update = client("Demo");
    EXPECT_TRUE(update->UpdateArticle(7));
    EXPECT_TRUE(update->UpdateArticle(7)); // present now: no request
    // Article 999 is not in the database, so the call fails without asking the server, as the
    // request list below shows.
    EXPECT_FALSE(update->UpdateArticle(999));
    EXPECT_EQ(articleRequests(), std::vector<int32_t>{7});
    // Outside a batch each fetch is completed at once, so no temporary file is left.
    EXPECT_FALSE(exists(ArticlesTmpFile("Demo")));

    // A reader opened before the fetch keeps the old file; a new one sees it.
    before.Load(7);
    EXPECT_FALSE(before.IsLoaded());
    TQDArticlePart after("Demo");
    after.Load(7);
    ASSERT_TRUE(after.IsLoaded());
    EXPECT_EQ(after.Body, "<p>Ein Router verbindet Netze.</p>");
    EXPECT_EQ(after.Autoren.Count(), 2);
    EXPECT_EQ(after.Verlauf.Count(), 1);

    // A bad answer inside a batch changes nothing for that article; the
    // others arrive, and the batch puts the file in place once.
    server->SetHook([](const ServedRequest& r, ServerReply& reply) {
        // Two lines only, too few for a date, three counts and a body.
        if (r.Kind == RequestKind::Article && r.ArticleId == 9) reply.Body = "1\r\n9\r\n";
    });
    // Between Begin and End the fetched articles collect in the temporary file, which is why it
    // exists before EndArticleUpdate and is gone afterwards.
    update->BeginArticleUpdate();
    EXPECT_TRUE(update->UpdateArticle(12));
    EXPECT_FALSE(update->UpdateArticle(9));
    EXPECT_TRUE(update->UpdateArticle(15));
    EXPECT_TRUE(exists(ArticlesTmpFile("Demo")));
    update->EndArticleUpdate();
    EXPECT_FALSE(exists(ArticlesTmpFile("Demo")));
    // The bad answer for article 9 is the only notice since the clear above; single fetches that
    // succeed report nothing.
    EXPECT_EQ(kinds(), std::vector<TUpdateMessage>{umInconsistentData});

    server->SetHook(nullptr);
    // Article 9 was the last one missing, after 7, 12 and 15; it can still be fetched although its
    // earlier answer was bad.
    EXPECT_TRUE(update->UpdateArticle(9));
    // Every block fetched one by one: the publisher's file, byte for byte.
    EXPECT_EQ(fileDigest(articlesFile()), MD5Hex(build(v1(url()))));
}

TEST_F(UpdateFaults, FetchingFromAMissingDatabaseRaises)
{
    auto update = client("Demo");
    try {
        update->UpdateArticle(7);
        FAIL() << "no exception";
    } catch (const EQDDatabaseException& e) {
        // Only the beginning of the message is compared, because what follows is not fixed by this
        // test.
        EXPECT_EQ(std::string(e.what()).rfind("Die Datei '" + articlesFile() + "' konnte nicht mit der Datei '", 0), 0u)
            << e.what();
    }
}

TEST_F(UpdateFaults, AFailedReplacementIsAnErrorAndNoSuccess)
{
    // A directory stands where the database file belongs: the rename fails.
    std::filesystem::create_directories(articlesFile() + "/besetzt");
    auto update = client("Demo");
    ASSERT_TRUE(update->DownloadHeader(server->HeaderDigest()));
    notices.clear();
    // The articles were loaded, but the result is 0 all the same, since the new file never took
    // its place.
    EXPECT_EQ(update->ApplyUpdate(true), 0);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().kind, umError);
    EXPECT_EQ(notices.back().text().rfind("Die Datei '" + HeaderTmpFile("Demo") + "' konnte nicht mit der Datei '" +
                                              articlesFile() + ansi("' überschrieben werden.\r\n\r\nFehlercode: "),
                                          0),
              0u)
        << notices.back().text();
    EXPECT_FALSE(noticed(umUpdateFinished));
    // The assembled file is removed after the failed rename, and the directory that was in the way
    // is left untouched.
    EXPECT_FALSE(exists(HeaderTmpFile("Demo")));
    EXPECT_TRUE(std::filesystem::is_directory(articlesFile()));
}

TEST_F(UpdateFaults, EachCauseOfFailedFetchesIsReportedOnce)
{
    publishV2();
    const auto drop = [](ServerReply& reply) {
        reply.Kind = ServerReply::Fault::Drop;
        // Half the body is sent before the connection closes, so the client sees a broken transfer
        // rather than an empty answer.
        reply.DropAfter = reply.Body.size() / 2;
    };
    struct Case {
        const char* name;
        std::function<void(int32_t id, ServerReply&)> fault; // for the articles fetched, 20 and 7
        std::vector<TUpdateMessage> expected;
    };
    // Articles 20 and 7 both fail in each case. Two failures with the same cause give one notice;
    // in the last case both are transmission errors, but with different texts, so both are shown.
    const Case cases[] = {
        {"every answer cut by a dropped connection", [&](int32_t, ServerReply& r) { drop(r); }, {umTransmissionError}},
        {"every answer four lines", [](int32_t, ServerReply& r) { r.Body = "1\r\n0\r\n0\r\n0"; }, {umInconsistentData}},
        {"two causes",
         [&](int32_t id, ServerReply& r) {
             if (id == 20) drop(r);
             else r.Status = 500;
         },
         {umTransmissionError, umTransmissionError}},
    };
    for (const Case& c : cases)
        for (int connections : {1, 4}) {
            // Each of the six runs, three cases with one and with four connections, starts from v1
            // again. Repeats must be recognised even when the failures come from different
            // connections.
            installV1();
            const std::string before = fileDigest(articlesFile());
            server->SetHook([&](const ServedRequest& r, ServerReply& reply) {
                if (r.Kind == RequestKind::Article) c.fault(r.ArticleId, reply);
            });
            // Set before the client is created, so that the new client gets this number of
            // connections.
            settings.Connections = connections;
            auto update = client("Demo");
            ASSERT_TRUE(update->DownloadHeader(server->HeaderDigest())) << c.name;
            notices.clear();
            EXPECT_EQ(update->ApplyUpdate(true), 0) << c.name;
            EXPECT_EQ(kinds(), c.expected) << c.name << ", " << connections << " connections";
            if (notices.size() == 2) {
                // Two notices of the same kind are justified only by different texts.
                EXPECT_NE(notices[0].text(), notices[1].text()) << c.name;
            }
            EXPECT_EQ(fileDigest(articlesFile()), before) << c.name;
        }
}
