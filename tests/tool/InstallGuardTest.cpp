// What an installation writes and reports must not change when it gets
// faster: an install, an update and an update whose fetches partly fail run
// against the update service, and everything they leave (the notices with
// their arguments and the progress reports in order, the articles asked
// for, the digests of the files in the database directory) is compared with
// the record in tests/tool/data/install-guard.txt, made by the plain
// one-request-at-a-time client. On a difference the outcome of this run is
// written to the temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "UpdateServer.h"
#include "core/db/write/DatabaseWriter.h"
#include "core/db/install/Paths.h"
#include "core/update/QDUpdate.h"
#include "core/update/Routines.h"
#include "support/GuardCorpus.h"
#include "support/TestSupport.h"

using namespace qd;
using qdtool::RequestKind;
using qdtool::ServedRequest;
using qdtool::ServerReply;

namespace {

namespace fs = std::filesystem;

void forEachArticle(std::vector<SourceItem>& items, const std::function<void(SourceArticle&)>& visit)
{
    for (SourceItem& item : items) {
        if (auto* a = std::get_if<SourceArticle>(&item)) visit(*a);
        else if (auto* c = std::get_if<std::unique_ptr<SourceCategory>>(&item)) forEachArticle((*c)->Items, visit);
    }
}

// Edition 1: the guard corpus with every article's data present. The
// address it names stays the same whatever port the service gets, so that
// the digests do.
DatabaseSource edition1()
{
    DatabaseSource source = qdtest::guardCorpus(150, 77);
    forEachArticle(source.Categories, [](SourceArticle& a) {
        if (a.Loaded) return;
        a.Loaded = true;
        a.Body = std::string(static_cast<size_t>(*a.BodyLength), 'x');
        a.BodyLength.reset();
    });
    return source;
}

// Edition 1 published again later (the articles changed back).
DatabaseSource edition1Again(int days)
{
    DatabaseSource source = edition1();
    source.Stand += days;
    return source;
}

// Edition 2: every fifth article changed and its body grown, every ninth
// replaced by a new one.
DatabaseSource edition2()
{
    DatabaseSource source = edition1();
    source.Stand += 30;
    int n = 0;
    forEachArticle(source.Categories, [&n](SourceArticle& a) {
        ++n;
        if (n % 5 == 0) {
            a.Date += 1;
            a.Body += "<p>Neu</p>";
        }
        if (n % 9 == 0) a.ID += 100000;
    });
    return source;
}

std::string describe(const UpdateArgs& args)
{
    std::string text;
    for (const UpdateArg& arg : args) {
        text += " [";
        if (const auto* number = std::get_if<int64_t>(&arg)) text += std::to_string(*number);
        else text += std::get<std::string>(arg);
        text += "]";
    }
    return text;
}

class InstallGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(dir_.path());
        server_ = std::make_unique<qdtool::UpdateServer>(edition1());
        server_->Start();
        settings_.IdleTimeout = std::chrono::seconds(10);
    }
    void TearDown() override { server_->Stop(); }

    // The three runs with the client settings, as text.
    std::string outcome(const HttpSettings& settings)
    {
        std::ostringstream out;
        fs::remove_all(dir_.path() + "Waechter");
        server_->Publish(edition1());
        server_->SetHook(nullptr);
        out << "install\n";
        run(out, settings, "", true);

        server_->Publish(edition2());
        out << "update\n";
        run(out, settings, "Waechter", true);

        // Edition 1 again, with three kinds of answers spoilt: an error
        // status, a date that does not match (no notice), three lines.
        server_->Publish(edition1Again(60));
        server_->SetHook([](const ServedRequest& r, ServerReply& reply) {
            if (r.Kind != RequestKind::Article) return;
            if (r.ArticleId % 7 == 1) reply.Status = 500;
            else if (r.ArticleId % 7 == 2) reply.Body.replace(0, reply.Body.find('\r'), "12345");
            else if (r.ArticleId % 7 == 3) reply.Body = "1\r\n0\r\n0";
        });
        out << "failed fetches\n";
        run(out, settings, "Waechter", true);

        out << "without fetching\n";
        server_->SetHook(nullptr);
        server_->Publish(edition1Again(90));
        run(out, settings, "Waechter", false);
        return out.str();
    }

    void run(std::ostream& out, const HttpSettings& settings, const std::string& name, bool fetch)
    {
        server_->ClearRequests();
        TQDUpdate update(name, settings);
        update.UpdateURL = server_->UpdateURL();
        update.OnMessage = [&out](TQDUpdate&, TUpdateMessage kind, const UpdateArgs& args) {
            out << "  notice " << kind << describe(args) << "\n";
        };
        update.OnProgress = [&out](TQDUpdate&, int position, int maximum) {
            out << "  progress " << position << "/" << maximum << "\n";
        };
        TDateTime date = 0;
        std::string digest;
        const bool newer = update.CheckForUpdates(date, digest);
        const bool header = newer && update.DownloadHeader(digest);
        out << "  newer " << newer << " header " << header << "\n";
        if (header) {
            const int applied = update.ApplyUpdate(fetch);
            out << "  applied " << applied << "\n";
        }

        std::vector<int32_t> asked;
        for (const ServedRequest& r : server_->Requests())
            if (r.Kind == RequestKind::Article) asked.push_back(r.ArticleId);
        std::sort(asked.begin(), asked.end()); // several connections ask in any order
        out << "  articles asked for:";
        for (int32_t id : asked) out << ' ' << id;
        out << "\n";
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(dir_.path() + "Waechter")) files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        for (const std::string& f : files) out << "  " << f << ' ' << FileMD5Hex(dir_.path() + "Waechter/" + f) << "\n";
    }

    qdtest::TempDir dir_;
    std::unique_ptr<qdtool::UpdateServer> server_;
    HttpSettings settings_;
};

std::string record()
{
    return qdtest::readFile(std::string(QUILLDEX_SOURCE_DIR) + "/tests/tool/data/install-guard.txt");
}

void expectRecorded(const std::string& actual, const std::string& label)
{
    if (actual == record()) return;
    const auto written = fs::temp_directory_path() / ("install-guard." + label + ".txt");
    std::ofstream(written, std::ios::binary) << actual;
    ADD_FAILURE() << label << ": the outcome differs from the record (or there is none); this run's outcome is in "
                  << written;
}

} // namespace

TEST_F(InstallGuard, OutcomeIsTheRecordedOneOverAnyNumberOfConnections)
{
    for (int connections : {1, 2, 4, 8}) {
        HttpSettings settings = settings_;
        settings.Connections = connections;
        expectRecorded(outcome(settings), std::to_string(connections) + "-connections");
    }
}

TEST_F(InstallGuard, TheInstalledFileIsThePublishersDatabase)
{
    server_->Publish(edition2());
    HttpSettings settings = settings_;
    settings.Connections = 4;
    TQDUpdate update("", settings);
    update.UpdateURL = server_->UpdateURL();
    TDateTime date = 0;
    std::string digest;
    ASSERT_TRUE(update.CheckForUpdates(date, digest));
    ASSERT_TRUE(update.DownloadHeader(digest));
    ASSERT_GT(update.ApplyUpdate(true), 0);
    EXPECT_EQ(FileMD5Hex(ArticlesFile("Waechter")), MD5Hex(buildDatabase(edition2())));
}
