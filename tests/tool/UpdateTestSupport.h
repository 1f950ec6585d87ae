/*
 * Generates small databases as JSON manifests, serves them from an update server inside the test
 * process and records what the client reports. A test starts with edition 1 published; it may
 * write that edition to disk as the installed state, publish edition 2, and then run clients made
 * by client(). The clients write their notices into one shared list, which tests clear between
 * phases. The server's request log shows what was really fetched, and build() gives the expected
 * file for a byte comparison.
 */
#pragma once
// Fixture of the update protocol tests: a program directory, the update
// service of this process on a free port, and a recorder of the client's notices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

#include "UpdateServer.h"
#include "core/db/install/Paths.h"
#include "core/update/QDUpdate.h"
#include "support/TestSupport.h"

namespace qdtest {

struct TestArticle {
    int id;
    std::string date; // ISO date-time or "" for the empty date
    std::string body;
    bool rich = false; // with references, authors and history
};

// A database named `name` whose articles all carry data.
inline std::string updateManifest(const std::string& name, const std::string& url, const std::string& stand,
                                  const std::vector<TestArticle>& articles, int formatVersion = 101)
{
    std::string items;
    for (const TestArticle& a : articles) {
        if (!items.empty()) items += ",";
        items += R"({"article": {"id": )" + std::to_string(a.id) + R"(, "title": "Artikel )" + std::to_string(a.id) +
                 R"(", "description": "Beschreibung", "loaded": true, "keywords": ["Netz"], "body": ")" + a.body + "\"";
        // An empty date leaves the key out altogether instead of writing an empty string.
        if (!a.date.empty()) items += R"(, "date": ")" + a.date + "\"";
        if (a.rich)
            items += R"(, "refs": [9, 7], "authors": [{"name": "Anna Muster", "mail": "anna@example.org",
                        "homepage": "http://anna.example.org/"}, {"name": "Bert", "mail": "", "homepage": ""}],
                        "history": [{"date": "2004-01-15T10:30:00", "comment": "Erstfassung"}])";
        items += "}}";
    }
    return R"({"format_version": )" + std::to_string(formatVersion) + R"(, "info": {"DBName": ")" + name +
           R"(", "UpdateURL": ")" + url + R"("}, "stand": ")" + stand +
           R"(", "editorial": "<p>Hallo</p>", "categories": [{"category": {"name": "Alles", "items": [)" + items +
           "]}}]}";
}

// The bytes as one zlib stream, as a publisher's server sends a header.
inline std::string zlibCompressed(const std::string& bytes)
{
    // compressBound gives the largest size the result can have, so the buffer cannot be too small.
    // compress2 then replaces length with the real size, to which the string is cut.
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(length, '\0');
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()),
                        static_cast<uLong>(bytes.size()), 9),
              Z_OK);
    out.resize(length);
    return out;
}

struct Notice {
    qd::TUpdateMessage kind;
    qd::UpdateArgs args;

    std::string text(size_t i = 0) const
    {
        // A missing argument and one of another type both give "", so a comparison with real text
        // fails cleanly and does not throw.
        return i < args.size() && std::holds_alternative<std::string>(args[i]) ? std::get<std::string>(args[i]) : "";
    }
    int64_t number(size_t i = 0) const
    {
        // -1 stands for a missing argument or one that is not a number; the counts and sizes
        // compared in the tests are never negative.
        return i < args.size() && std::holds_alternative<int64_t>(args[i]) ? std::get<int64_t>(args[i]) : -1;
    }
};

class UpdateFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qd::SetProgramDir(dir.path());
        // The manifest contains the server's own address, which is known only once Start has a
        // port. So the server begins with an edition that has no address, and the real one is
        // published after the start.
        server = std::make_unique<qdtool::UpdateServer>(qd::parseManifest(v1("")));
        server->Start();
        server->Publish(qd::parseManifest(v1(url())));
        settings.IdleTimeout = std::chrono::seconds(10);
    }
    void TearDown() override { server->Stop(); }

    std::string url() const { return server->UpdateURL(); }

    // Edition 1: four articles; article 12 has an empty body and no date.
    static std::string v1(const std::string& url)
    {
        return updateManifest("Demo", url, "2004-03-01T00:00:00",
                              {{7, "2004-02-01T12:00:00", "<p>Ein Router verbindet Netze.</p>", true},
                               {9, "2004-02-03T08:00:00", "<b>TCP</b> ist zuverl\\u00e4ssig."},
                               {12, "", ""},
                               {15, "2004-02-10T00:00:00", "<p>Ein Byte hat acht Bits.</p>"}});
    }
    // Edition 2: article 20 is new and its block comes first, article 7 changed.
    static std::string v2(const std::string& url)
    {
        return updateManifest("Demo", url, "2004-04-01T00:00:00",
                              {{20, "2004-03-20T00:00:00", "<p>Neu hier.</p>", true},
                               {7, "2004-03-15T09:00:00", "<p>Ein Router verbindet Netze, jetzt schneller.</p>", true},
                               {9, "2004-02-03T08:00:00", "<b>TCP</b> ist zuverl\\u00e4ssig."},
                               {12, "", ""},
                               {15, "2004-02-10T00:00:00", "<p>Ein Byte hat acht Bits.</p>"}});
    }
    static std::string build(const std::string& json) { return buildFromJson(json); }

    std::string articlesFile() const { return qd::ArticlesFile("Demo"); }
    // The URL is part of the built file, so the same url() must be used here and in the expected
    // build for the bytes to agree.
    void installV1() { writeFile(articlesFile(), build(v1(url()))); }
    void publishV2() { server->Publish(qd::parseManifest(v2(url()))); }

    // Settings and address are handed over here, so a test changes settings before this call. The
    // callback keeps a pointer to the fixture, so a client must not outlive it.
    std::unique_ptr<qd::TQDUpdate> client(const std::string& name)
    {
        auto update = std::make_unique<qd::TQDUpdate>(name, settings);
        update->UpdateURL = url();
        update->OnMessage = [this](qd::TQDUpdate&, qd::TUpdateMessage kind, const qd::UpdateArgs& args) {
            notices.push_back({kind, args});
        };
        return update;
    }

    std::vector<qd::TUpdateMessage> kinds() const
    {
        std::vector<qd::TUpdateMessage> out;
        for (const Notice& n : notices) out.push_back(n.kind);
        return out;
    }
    bool noticed(qd::TUpdateMessage kind) const
    {
        for (const Notice& n : notices)
            if (n.kind == kind) return true;
        return false;
    }
    // Keeps the order in which the requests arrived and leaves out checks, names and headers.
    std::vector<int32_t> articleRequests() const
    {
        std::vector<int32_t> ids;
        for (const auto& r : server->Requests())
            if (r.Kind == qdtool::RequestKind::Article) ids.push_back(r.ArticleId);
        return ids;
    }

    // Declared first and so destroyed last: the server is gone before the directory is.
    TempDir dir;
    std::unique_ptr<qdtool::UpdateServer> server;
    qd::HttpSettings settings;
    std::vector<Notice> notices;
};

} // namespace qdtest
