// What a hostile server or a full disk can make an update write or leave
// behind: a header that inflates far beyond its structure is refused after a
// few bytes, and a run that fails leaves the program directory as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "UpdateConsole.h"
#include "UpdateTestSupport.h"
#include "core/SystemError.h"
#include "core/text/Cp1252.h"
#include "core/update/DatabaseFile.h"
#include "core/update/Routines.h"

using namespace qd;
using qdtool::RequestKind;
using qdtool::ServedRequest;
using qdtool::ServerReply;

namespace {

namespace fs = std::filesystem;

// Bytes this process has passed to write calls so far (files and sockets).
int64_t bytesWrittenByProcess()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return -1;
}

// A zlib stream of the head, then zeros: each megabyte of zeros a block of
// its own (flushed, so the same bytes can be repeated), blocks copies times.
// Its end and checksum never matter: the stream is refused long before.
std::string zeroBomb(const std::string& head, int copies)
{
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, 9), Z_OK);
    std::string out;
    auto deflatePiece = [&](const std::string& input, int flush) {
        std::string piece(deflateBound(&zs, static_cast<uLong>(input.size())) + 64, '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        zs.avail_in = static_cast<uInt>(input.size());
        zs.next_out = reinterpret_cast<Bytef*>(piece.data());
        zs.avail_out = static_cast<uInt>(piece.size());
        EXPECT_NE(deflate(&zs, flush), Z_STREAM_ERROR);
        piece.resize(piece.size() - zs.avail_out);
        return piece;
    };
    out = deflatePiece(head, Z_FULL_FLUSH);
    const std::string zeros = deflatePiece(std::string(1 << 20, '\0'), Z_FULL_FLUSH);
    deflateEnd(&zs);
    for (int i = 0; i < copies; ++i) out += zeros;
    return out;
}

// Every path below the program directory with its content's digest.
std::set<std::string> listing(const std::string& root)
{
    std::set<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(root))
        entries.insert(fs::relative(e.path(), root).string() +
                       (e.is_regular_file() ? " " + FileMD5Hex(e.path().string()) : "/"));
    return entries;
}

class UpdateBounds : public qdtest::UpdateFixture {
protected:
    void serveHeader(const std::string& compressedBody)
    {
        server->SetHook([compressedBody](const ServedRequest& r, ServerReply& reply) {
            if (r.Kind == RequestKind::Header) reply.Body = compressedBody;
        });
    }

    // Runs the tool's install or update in a child process whose files may
    // grow to limit bytes at most (a disk that fills up); the child's output
    // comes back.
    std::string runWithFileLimit(rlim_t limit, bool install)
    {
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            std::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails with EFBIG instead
            const rlimit fsize{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &fsize);
            std::ostringstream out;
            qdtool::UpdateConsole console(out, settings);
            std::string name;
            const bool ok =
                install ? console.InstallDatabase(url(), true, name) : console.UpdateDatabase("Demo", url(), true);
            const std::string text = out.str();
            [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], text.data(), text.size());
            ::_exit(ok ? 0 : 1);
        }
        ::close(pipeFds[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(got));
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << text;
        return text;
    }
};

} // namespace

TEST_F(UpdateBounds, AZlibBombIsRefusedAfterAFewMegabytes)
{
    // 2 GB of zeros behind a true head that claims the data begin near 2^31.
    std::string head = server->HeaderBytes().substr(0, kIndexPosition);
    const int32_t farDataStart = INT32_MAX;
    std::memcpy(head.data() + 45, &farDataStart, 4);
    const std::string bomb = zeroBomb(head, 2048);
    ASSERT_GT(bomb.size(), 2u << 20);
    serveHeader(bomb);

    const int64_t before = bytesWrittenByProcess();
    const auto start = std::chrono::steady_clock::now();
    auto update = client("");
    EXPECT_FALSE(update->DownloadHeader(MD5Hex(bomb)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Everything this process wrote meanwhile: at most the answer twice (sent
    // by the server of this process, stored as "Header.db") and what was
    // inflated.
    const int64_t beyondAnswer = bytesWrittenByProcess() - before - 2 * static_cast<int64_t>(bomb.size());
    RecordProperty("answer_bytes", std::to_string(bomb.size()));
    RecordProperty("bytes_written_beyond_the_answer", std::to_string(beyondAnswer));
    RecordProperty("seconds_to_refusal", std::to_string(seconds));
    EXPECT_LT(beyondAnswer, int64_t{16} << 20);
    EXPECT_EQ(kinds(), (std::vector<TUpdateMessage>{umUpdateStarted, umHeaderLoaded, umInconsistentData}));
    // Nothing of the run is left: no header, no scratch file, no directory.
    EXPECT_FALSE(fs::exists(dir.file("Demo")));
}

TEST_F(UpdateBounds, HeadersThatRepeatWhatCostsNothingAreRefused)
{
    // True frames whose counts or lengths let a stream of repeats pass for a
    // header: each is refused at its first contradiction.
    const std::string header = server->HeaderBytes();
    auto patched = [&](size_t offset, int32_t value, const std::string& tail) {
        std::string bytes = header.substr(0, kIndexPosition);
        std::memcpy(bytes.data() + offset, &value, 4);
        const int32_t farDataStart = INT32_MAX;
        std::memcpy(bytes.data() + 45, &farDataStart, 4);
        return bytes + tail;
    };
    const struct {
        const char* name;
        std::string inflated;
    } cases[] = {
        {"a million index entries of zeros", patched(540, 1 << 20, std::string(8 << 20, '\0'))},
        {"a million top-level categories of zeros", patched(536, 1 << 20, std::string(1 << 20, '\0'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveHeader(qdtest::zlibCompressed(c.inflated));
        notices.clear();
        EXPECT_FALSE(client("")->DownloadHeader(MD5Hex(c.inflated)));
        EXPECT_EQ(notices.back().kind, umInconsistentData);
        EXPECT_FALSE(fs::exists(dir.file("Demo")));
    }
}

TEST_F(UpdateBounds, AFailedRunLeavesOnlyAWholeHeaderForARetry)
{
    // The core on its own: a refused header goes with the directory made for
    // it; a failed fetch keeps the verified header and the whole new file.
    serveHeader(qdtest::zlibCompressed(server->HeaderBytes() + "x"));
    EXPECT_FALSE(client("")->DownloadHeader(server->HeaderDigest()));
    EXPECT_FALSE(fs::exists(dir.file("Demo")));

    server->SetHook([](const ServedRequest& r, ServerReply& reply) {
        if (r.Kind == RequestKind::Article && r.ArticleId == 9) reply.Status = 500;
    });
    auto install = client("");
    ASSERT_TRUE(install->DownloadHeader(server->HeaderDigest()));
    EXPECT_EQ(install->ApplyUpdate(true), 0);
    EXPECT_TRUE(fs::exists(HeaderFile("Demo")));
    EXPECT_TRUE(fs::exists(HeaderTmpFile("Demo")));
    EXPECT_FALSE(fs::exists(articlesFile()));

    // Around it, the run's guard leaves the program directory as it was.
    fs::remove_all(dir.file("Demo"));
    {
        auto again = client("");
        const TUpdateLeftovers tidy(*again);
        ASSERT_TRUE(again->DownloadHeader(server->HeaderDigest()));
        EXPECT_EQ(again->ApplyUpdate(true), 0);
    }
    EXPECT_FALSE(fs::exists(dir.file("Demo")));
}

TEST_F(UpdateBounds, AFullDiskLeavesTheProgramDirectoryAsItWas)
{
    // The limit falls inside the download, inside the inflation, and inside
    // the new database file of an install and of an update.
    enum Stage { Download, Inflation, NewFile };
    const struct {
        const char* name;
        Stage stage;
        bool install;
    } cases[] = {
        {"install, download", Download, true},
        {"install, inflation", Inflation, true},
        {"install, new database", NewFile, true},
        {"update, new database", NewFile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.file("Demo"));
        if (!c.install) {
            installV1();
            publishV2();
        }
        const auto packed = static_cast<rlim_t>(qdtest::zlibCompressed(server->HeaderBytes()).size());
        const auto inflated = static_cast<rlim_t>(server->HeaderBytes().size());
        ASSERT_LT(packed, inflated);
        const rlim_t limit = c.stage == Download    ? packed / 2
                             : c.stage == Inflation ? (packed + inflated) / 2
                                                    : inflated + 40;
        const std::set<std::string> before = listing(dir.path());
        const std::string output = runWithFileLimit(limit, c.install);
        EXPECT_EQ(listing(dir.path()), before);
        EXPECT_NE(output.find(cp1252ToUtf8(systemErrorText(EFBIG))), std::string::npos) << output;
        server->Publish(parseManifest(v1(url())));
    }
}

TEST(SystemErrors, AreNamedInGerman)
{
    EXPECT_EQ(systemErrorText(ENOSPC), ansi("Auf dem Datenträger ist nicht genug Platz."));
    EXPECT_EQ(std::string(EWriteError(ENOSPC).what()),
              ansi("Stream-Schreibfehler: Auf dem Datenträger ist nicht genug Platz."));
    EXPECT_EQ(std::string(EWriteError().what()), "Stream-Schreibfehler");
}
