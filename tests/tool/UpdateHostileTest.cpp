// Hostile or broken update data that used to cost far more than it brought,
// or to pass for success: each is refused with its notice, and the
// installed database stays as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <zlib.h>

#include "UpdateTestSupport.h"
#include "core/SystemError.h"
#include "core/db/read/ArticlePart.h"
#include "core/text/Cp1252.h"
#include "core/update/Routines.h"

using namespace qd;
using qdtool::RequestKind;
using qdtool::ServedRequest;
using qdtool::ServerReply;

namespace {

class UpdateHostile : public qdtest::UpdateFixture {
protected:
    // Bytes of every file below the program directory, by apparent size.
    int64_t bytesOnDisk() const
    {
        int64_t total = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file()) total += static_cast<int64_t>(entry.file_size());
        return total;
    }
    void serveHeader(const std::string& compressedBody)
    {
        server->SetHook([compressedBody](const ServedRequest& r, ServerReply& reply) {
            if (r.Kind == RequestKind::Header) reply.Body = compressedBody;
        });
    }
};

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// The header with another data start in its head.
std::string withDataStart(std::string header, int32_t dataStart)
{
    std::memcpy(header.data() + 45, &dataStart, 4); // after version, reserved, digest and tree start
    return header;
}

} // namespace

TEST_F(UpdateHostile, AnAnswerShorterThanItsBodyIsInconsistentAndStoresNothing)
{
    // The answer's lists are whole, its body is cut: the rest of the answer
    // (protocol lines included) must not be taken for the body.
    publishV2();
    const std::string full = *server->ArticleAnswer(7);
    const std::string cut = full.substr(0, full.size() - 20);
    server->SetHook([&](const ServedRequest& r, ServerReply& reply) {
        if (r.Kind == RequestKind::Article && r.ArticleId == 7) reply.Body = cut;
    });
    installV1();
    const std::string before = FileMD5Hex(articlesFile());
    auto update = client("Demo");
    ASSERT_TRUE(update->DownloadHeader(server->HeaderDigest()));
    notices.clear();
    EXPECT_EQ(update->ApplyUpdate(true), 0);
    EXPECT_EQ(kinds(), (std::vector<TUpdateMessage>{umInconsistentData, umArticleLoaded}));
    EXPECT_EQ(FileMD5Hex(articlesFile()), before);

    // Fetched alone into a database installed without bodies: the article
    // stays missing.
    std::filesystem::remove(articlesFile());
    server->SetHook(nullptr);
    {
        auto install = client("");
        ASSERT_TRUE(install->DownloadHeader(server->HeaderDigest()));
        ASSERT_EQ(install->ApplyUpdate(false), 0);
    }
    server->SetHook([&](const ServedRequest& r, ServerReply& reply) {
        if (r.Kind == RequestKind::Article && r.ArticleId == 7) reply.Body = cut;
    });
    notices.clear();
    EXPECT_FALSE(client("Demo")->UpdateArticle(7));
    EXPECT_EQ(kinds(), std::vector<TUpdateMessage>{umInconsistentData});
    TQDArticlePart reader("Demo");
    reader.Load(7);
    EXPECT_FALSE(reader.IsLoaded());
}

TEST_F(UpdateHostile, AHeaderPlacingABlockFarAwayIsRefusedBeforeAnythingIsWritten)
{
    installV1();
    publishV2();
    const std::string before = FileMD5Hex(articlesFile());
    // Article 15, unchanged and last in the data region, moved to near 2 GB;
    // its block is copied from the installed file, whether the header says
    // its data are present or not. Or every block moved there together, so
    // that only the start of the data region is far away.
    const int32_t far = 0x7FFFE000;
    auto moveArticle15 = [far](bool loaded) {
        return [far, loaded](std::string& header, TQDStream& stream) {
            const IndexLookup found = stream.FindArticle(15);
            ASSERT_TRUE(found);
            const int64_t record = stream.IndexList->Items(static_cast<size_t>(found.index)).Position;
            std::memcpy(header.data() + record + 182, &far, 4);
            header[static_cast<size_t>(record + 194)] = loaded ? 1 : 0;
        };
    };
    struct Case {
        const char* name;
        std::function<void(std::string&, TQDStream&)> damage;
    };
    const Case cases[] = {
        {"last block far away", moveArticle15(true)},
        {"block said to be missing far away", moveArticle15(false)},
        {"every block far away",
         [](std::string& header, TQDStream& stream) {
             for (const TIndexListEntry& e : stream.IndexList->entries()) {
                 int32_t offset = 0;
                 std::memcpy(&offset, header.data() + e.Position + 182, 4);
                 offset += 0x70000000;
                 std::memcpy(header.data() + e.Position + 182, &offset, 4);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string header = server->HeaderBytes();
        {
            qdtest::writeFile(dir.file("v2.header"), header);
            TQDStream stream(dir.file("v2.header"), true, omReadShared);
            c.damage(header, stream);
        }
        serveHeader(qdtest::zlibCompressed(header));
        for (const bool fetch : {false, true}) {
            SCOPED_TRACE(fetch);
            auto update = client("Demo");
            ASSERT_TRUE(update->DownloadHeader(MD5Hex(header)));
            notices.clear();
            EXPECT_EQ(update->ApplyUpdate(fetch), 0);
            EXPECT_EQ(kinds(), std::vector<TUpdateMessage>{umInconsistentData});
            EXPECT_EQ(FileMD5Hex(articlesFile()), before);
            EXPECT_FALSE(exists(HeaderTmpFile("Demo")));
            EXPECT_LT(bytesOnDisk(), 1 << 20);
        }
    }
}

TEST_F(UpdateHostile, InflatingStopsWhereTheHeadSaysTheHeaderEnds)
{
    installV1();
    publishV2();
    const std::string header = server->HeaderBytes();
    struct Case {
        const char* name;
        std::string inflated;
    };
    const Case cases[] = {
        // 64 MB of zeros: a head of zeros says the data begin at 0.
        {"zeros", std::string(64 << 20, '\0')},
        // A true header, then more than its head allows.
        {"header and more", header + std::string(16 << 20, 'x')},
        // A true header whose head puts the data 64 MB behind its end: the
        // new database would be written out to there.
        {"data start far behind the header", withDataStart(header, static_cast<int32_t>(header.size()) + (64 << 20))},
        // Less than the head says the header holds, less than a head.
        {"header cut short", header.substr(0, header.size() - 1)},
        {"part of a head", header.substr(0, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveHeader(qdtest::zlibCompressed(c.inflated));
        notices.clear();
        EXPECT_FALSE(client("Demo")->DownloadHeader(MD5Hex(c.inflated)));
        EXPECT_EQ(kinds(), (std::vector<TUpdateMessage>{umUpdateStarted, umHeaderLoaded, umInconsistentData}));
        EXPECT_FALSE(exists(HeaderFile("Demo") + ".inflate"));
    }
    // The true header alone passes, its digest taken while it was inflated.
    serveHeader(qdtest::zlibCompressed(header));
    notices.clear();
    EXPECT_TRUE(client("Demo")->DownloadHeader(MD5Hex(header)));
    EXPECT_EQ(qdtest::readFile(HeaderFile("Demo")), header);
    EXPECT_EQ(notices.back().kind, umHashValid);
}

TEST_F(UpdateHostile, PuttingTheWorkingCopyBackNamesBothFilesAndTheSystemsReason)
{
    // Installed without bodies; while a batch runs, a directory takes the
    // place of "Articles.db", so the working copy cannot be put back.
    {
        auto install = client("");
        ASSERT_TRUE(install->DownloadHeader(server->HeaderDigest()));
        ASSERT_EQ(install->ApplyUpdate(false), 0);
    }
    auto update = client("Demo");
    update->BeginArticleUpdate();
    EXPECT_TRUE(update->UpdateArticle(7));
    std::filesystem::remove(articlesFile());
    std::filesystem::create_directories(articlesFile() + "/besetzt");
    try {
        update->EndArticleUpdate();
        FAIL() << "no exception";
    } catch (const EQDDatabaseException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Die Datei '" + articlesFile() + "' konnte nicht mit der Datei '" + ArticlesTmpFile("Demo") +
                      ansi("' überschrieben werden.\r\n\r\nFehlercode: ") + systemErrorText(EISDIR));
    }
}
