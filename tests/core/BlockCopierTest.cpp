// SPDX-License-Identifier: GPL-3.0-or-later
// Copying the unchanged blocks of an update: runs joined or apart land at
// their places on either thread; a source that ends early, a full stop and
// the caller's cancel each end in their exception, never in a short copy
// taken for a whole one.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "core/Exceptions.h"
#include "core/db/format/FileOps.h"
#include "core/update/BlockCopier.h"

namespace {

namespace fs = std::filesystem;

class BlockCopierTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("quilldex-blockcopier-" + std::to_string(::getpid()));
    std::string from = (dir / "from.db").string();
    std::string to = (dir / "to.db").string();

    void SetUp() override
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string source;
        for (int i = 0; i < 3 << 20; ++i) source += static_cast<char>('a' + i % 26); // runs over several pieces
        std::ofstream(from, std::ios::binary) << source;
        std::ofstream(to, std::ios::binary) << std::string(4 << 20, '.');
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string bytes(const std::string& file) { return qd::readWholeFile(file).value_or(""); }
};

TEST_F(BlockCopierTest, RunsLandAtTheirPlacesOnEitherThread)
{
    for (const bool ownThread : {false, true}) {
        SetUp();
        qd::TBlockCopier copier(from, to, nullptr);
        copier.Add(0, 10, 5);                   // joined with the next one
        copier.Add(5, 15, 7);                   //
        copier.Add(12, 100, 4);                 // follows in the source only
        copier.Add(100, 50, 3);                 // apart
        copier.Add(1000, 200, (2 << 20) + 123); // longer than one piece
        if (ownThread) copier.Start();
        copier.Finish();
        const std::string source = bytes(from);
        std::string expected(4 << 20, '.');
        expected.replace(10, 12, source, 0, 12);
        expected.replace(50, 3, source, 100, 3);
        expected.replace(100, 4, source, 12, 4);
        expected.replace(200, (2 << 20) + 123, source, 1000, (2 << 20) + 123);
        EXPECT_EQ(bytes(to), expected) << (ownThread ? "own thread" : "caller's thread");
    }
}

TEST_F(BlockCopierTest, FailuresReachTheCaller)
{
    {
        qd::TBlockCopier copier(from, to, nullptr);
        copier.Add((3 << 20) - 10, 0, 20); // the source ends inside the run
        copier.Start();
        EXPECT_THROW(copier.Finish(), qd::EReadError);
    }
    {
        std::atomic<bool> cancel = true;
        qd::TBlockCopier copier(from, to, &cancel);
        copier.Add(0, 0, 100);
        EXPECT_THROW(copier.Flush(), qd::EAbort);
    }
    if (fs::exists("/dev/full")) {
        qd::TBlockCopier copier(from, "/dev/full", nullptr);
        copier.Add(0, 0, 100);
        copier.Start();
        EXPECT_THROW(copier.Finish(), qd::EWriteError);
    }
    EXPECT_THROW(qd::TBlockCopier((dir / "missing.db").string(), to, nullptr), qd::EFOpenError);
}

} // namespace
