// SPDX-License-Identifier: GPL-3.0-or-later
// The update client on every layout a publisher may give the data blocks:
// adjacent, with gaps, in reverse order; and on offsets that two articles
// share, where a fetched block would overwrite another article.
#include <filesystem>

#include "UpdateTestSupport.h"
#include "core/db/read/ArticlePart.h"
#include "core/update/Routines.h"

using namespace qd;
using namespace qdtest;
using qdtool::RequestKind;
using qdtool::ServedRequest;
using qdtool::ServerReply;

namespace {

struct Layout {
    const char* name;
    int offset7, offset9, offset12, offset15; // -1: behind the blocks before
};

const Layout kLayouts[] = {
    {"adjacent", -1, -1, -1, -1},
    {"gaps", 0, 1000, 1200, 1400},
    {"reverse", 600, 300, 200, 0},
};

class UpdateLayout : public UpdateFixture {
protected:
    // The publisher's edition in a layout; in the older one article 9 had
    // another body and date.
    static std::string edition(const std::string& url, const Layout& l, bool older)
    {
        return updateManifest("Demo", url, older ? "2004-02-01T00:00:00" : "2004-03-01T00:00:00",
                              {{7, "2004-02-01T12:00:00", "<p>Ein Router verbindet Netze.</p>", true, l.offset7},
                               older ? TestArticle{9, "2004-01-03T08:00:00", "<p>alt</p>", false, l.offset9}
                                     : TestArticle{9, "2004-02-03T08:00:00", "<b>TCP</b> ist neu.", false, l.offset9},
                               {12, "", "", false, l.offset12},
                               {15, "2004-02-10T00:00:00", "<p>Ein Byte hat acht Bits.</p>", false, l.offset15}});
    }

    // The file as the independent reader sees it: every article's body.
    static std::string bodies()
    {
        TQDArticlePart reader("Demo");
        std::string out;
        for (int32_t id : {7, 9, 12, 15}) {
            reader.Load(id);
            out += std::to_string(id) + (reader.IsLoaded() ? "=" + reader.Body : "-") + ";";
        }
        return out;
    }
};

} // namespace

TEST_F(UpdateLayout, EveryRunGivesThePublishersFileOnEveryLayout)
{
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        const std::string published = build(edition(url(), l, false));
        server->Publish(parseManifest(edition(url(), l, false)));
        const std::string expectedBodies = [&] {
            writeFile(articlesFile(), published);
            return bodies();
        }();
        ASSERT_EQ(expectedBodies.find('-'), std::string::npos);
        struct Run {
            const char* name;
            bool installed, fetch;
        };
        for (const Run run : {Run{"install", false, true}, Run{"install, then on demand", false, false},
                              Run{"update", true, true}, Run{"update, then on demand", true, false}}) {
            SCOPED_TRACE(run.name);
            std::filesystem::remove_all(dir.path() + "Demo");
            if (run.installed) {
                std::filesystem::create_directories(dir.path() + "Demo");
                writeFile(articlesFile(), build(edition(url(), l, true)));
            }
            auto update = client(run.installed ? "Demo" : "");
            ASSERT_TRUE(update->DownloadHeader(server->HeaderDigest()));
            const int fetched = update->ApplyUpdate(run.fetch);
            EXPECT_EQ(fetched, run.fetch ? (run.installed ? 1 : 4) : 0);
            // On demand in an order of its own: the last block first.
            if (!run.fetch) {
                for (int32_t id : {15, 9, 7, 12}) EXPECT_TRUE(client("Demo")->UpdateArticle(id)) << id;
            }
            EXPECT_FALSE(noticed(umInconsistentData));
            EXPECT_EQ(bodies(), expectedBodies);
            EXPECT_EQ(MD5Hex(readFile(articlesFile())), MD5Hex(published));
            notices.clear();
        }
    }
}

TEST_F(UpdateLayout, AFetchOntoAnotherArticlesBlockIsRefused)
{
    // Article 3 is listed without data at the offset of article 7's block;
    // 5 and 6 share a place of their own.
    const std::string manifest = R"({"info": {"DBName": "Demo", "UpdateURL": ")" + url() +
                                 R"("}, "categories": [{"category": {"name": "K", "items": [
        {"article": {"id": 7, "title": "Router", "loaded": true, "body": "<p>Ein Router verbindet Netze.</p>"}},
        {"article": {"id": 3, "title": "Drei", "loaded": false, "body_length": 120, "data_offset": 0}},
        {"article": {"id": 5, "title": "Fuenf", "loaded": false, "body_length": 120, "data_offset": 400}},
        {"article": {"id": 6, "title": "Sechs", "loaded": false, "body_length": 120, "data_offset": 400}},
        {"article": {"id": 9, "title": "TCP", "loaded": true, "body": "<b>TCP</b>", "data_offset": 1000}}]}}]})";
    writeFile(articlesFile(), build(manifest));
    const std::string before = readFile(articlesFile());
    // The answer of the report: the right date, 14 references, one author, a 120-byte body.
    std::string answer = std::to_string(DateToUnixSeconds(0)) + "\r\n14\r\n";
    for (int i = 0; i < 14; ++i) answer += "9\r\n";
    answer += "1\r\nAnna\r\nanna@example.org\r\nhttp://anna.example.org/\r\n0\r\n" + std::string(120, 'x');
    server->SetHook([&](const ServedRequest& r, ServerReply& reply) {
        if (r.Kind != RequestKind::Article) return;
        reply.Status = 200;
        reply.Body = answer;
    });

    EXPECT_FALSE(client("Demo")->UpdateArticle(3));
    EXPECT_EQ(kinds(), std::vector<TUpdateMessage>{umInconsistentData});
    EXPECT_EQ(readFile(articlesFile()), before);

    // Two missing articles at one place: the first fetched takes it.
    notices.clear();
    auto batch = client("Demo");
    batch->BeginArticleUpdate();
    EXPECT_TRUE(batch->UpdateArticle(5));
    EXPECT_TRUE(batch->UpdateArticle(5)); // there already
    EXPECT_FALSE(batch->UpdateArticle(6));
    batch->EndArticleUpdate();
    EXPECT_EQ(kinds(), std::vector<TUpdateMessage>{umInconsistentData});
    TQDArticlePart reader("Demo");
    reader.Load(7);
    EXPECT_EQ(reader.Body, "<p>Ein Router verbindet Netze.</p>");
    reader.Load(9);
    EXPECT_EQ(reader.Body, "<b>TCP</b>");
    reader.Load(5);
    EXPECT_EQ(reader.Body, std::string(120, 'x'));
    EXPECT_EQ(reader.Autoren.Count(), 1);
    reader.Load(6);
    EXPECT_FALSE(reader.IsLoaded());
}

TEST_F(UpdateLayout, AHeaderReservesNoMoreThanItsBlocksHold)
{
    // An unchanged article placed 200 MB behind the others: copying it would
    // make a file of that size out of a few hundred bytes of data.
    installV1();
    const std::string before = readFile(articlesFile());
    const Layout far{"far", -1, -1, -1, 200'000'000};
    std::string header = edition(url(), far, false);
    server->Publish(parseManifest(header));
    auto update = client("Demo");
    ASSERT_TRUE(update->DownloadHeader(server->HeaderDigest()));
    EXPECT_EQ(update->ApplyUpdate(false), 0);
    EXPECT_TRUE(noticed(umInconsistentData));
    EXPECT_EQ(readFile(articlesFile()), before);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file()) {
            EXPECT_LT(entry.file_size(), 1u << 20) << entry.path();
        }
}

TEST_F(UpdateLayout, ABodyOfAnotherLengthIsNoUnchangedArticle)
{
    // Article 15 keeps its date but its body grew: copying the installed
    // block would show it with bytes that are not its body.
    installV1();
    server->Publish(
        parseManifest(updateManifest("Demo", url(), "2004-04-01T00:00:00",
                                     {{7, "2004-02-01T12:00:00", "<p>Ein Router verbindet Netze.</p>", true},
                                      {15, "2004-02-10T00:00:00", "<p>Ein Byte hat acht Bits, sagt man.</p>"}})));
    auto update = client("Demo");
    ASSERT_TRUE(update->DownloadHeader(server->HeaderDigest()));
    EXPECT_EQ(update->ApplyUpdate(false), 0);
    EXPECT_TRUE(noticed(umUpdateFinished));
    TQDArticlePart reader("Demo");
    reader.Load(7);
    EXPECT_TRUE(reader.IsLoaded());
    reader.Load(15);
    EXPECT_FALSE(reader.IsLoaded());
}
