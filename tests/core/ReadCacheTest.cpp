/*
 * Compares ReadCacheStream with the memory stream beneath it: reads at jumping positions must
 * return the same bytes and the same position, and writes must reach the inner stream and show up
 * in later reads. The last test places the cache under an open article reader through
 * ScopedReadCache and checks that the reader gets its own stream back when an exception leaves the
 * scope.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/Exceptions.h"
#include "core/db/ArticlePart.h"
#include "core/search/ReadCache.h"
#include "support/TestSupport.h"

using namespace qd;

namespace {

// The values repeat after 251 bytes, a prime, so blocks whose size is a power of two differ from
// each other and data from a wrong block is noticed.
std::string pattern(size_t length)
{
    std::string s(length, '\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 131 % 251);
    return s;
}

} // namespace

TEST(ReadCache, ReadsWhatTheStreamHoldsWhereverTheyJump)
{
    const std::string content = pattern(300000);
    ReadCacheStream cache(std::make_unique<MemoryByteStream>(content));
    EXPECT_EQ(cache.size(), 300000);
    // The fixed seed gives the same jumps in each run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i) {
        // Alternating between two regions, like header records and data blocks.
        const int64_t start = (i % 2 ? 0 : 200000) + static_cast<int64_t>(rng() % 100000);
        const size_t count = rng() % 4 == 0 ? rng() % 150000 : rng() % 300;
        std::string got(count, '\0');
        cache.setPosition(start);
        const size_t n = cache.read(got.data(), count);
        // start is at most 299,999, so the subtraction leaves at least 1. A read across the end is
        // shortened, not refused.
        const size_t expected = std::min<size_t>(count, content.size() - static_cast<size_t>(start));
        ASSERT_EQ(n, expected) << start << " " << count;
        got.resize(n);
        ASSERT_EQ(got, content.substr(static_cast<size_t>(start), n)) << start << " " << count;
        ASSERT_EQ(cache.position(), start + static_cast<int64_t>(n));
    }
}

TEST(ReadCache, WritesGoThroughAndAreSeenByLaterReads)
{
    ReadCacheStream cache(std::make_unique<MemoryByteStream>(pattern(1000)));
    char byte = 0;
    cache.setPosition(10);
    // Brings the bytes around 10 into the cache first, so the write that follows has to replace or
    // drop what is cached.
    ASSERT_EQ(cache.read(&byte, 1), 1u);
    cache.setPosition(10);
    cache.write("XY", 2);
    cache.setPosition(998);
    // Two bytes overwrite the end and two extend the stream: 998 + 4 = 1002.
    cache.write("abcd", 4);
    EXPECT_EQ(cache.size(), 1002);
    std::string got(4, '\0');
    cache.setPosition(9);
    ASSERT_EQ(cache.read(got.data(), 4), 4u);
    EXPECT_EQ(got.substr(1, 2), "XY");
    auto inner = cache.release();
    // The read of 4 bytes from 9 ended at 13. release must hand the inner stream over at that
    // position, however far the cache had read ahead.
    EXPECT_EQ(inner->position(), 13);
    EXPECT_EQ(static_cast<MemoryByteStream&>(*inner).data().substr(998), "abcd");
}

TEST(ReadCache, ScopedCacheRestoresTheReadersFileStream)
{
    qdtest::TempDir dir;
    const std::string file = dir.file("Articles.db");
    qdtest::writeFile(file, qdtest::buildFromJson(qdtest::demoManifest()));
    TQDArticlePart reader("Demo", file);
    ByteStream* original = reader.Container().Stream.get();
    try {
        ScopedReadCache cache(reader.Container());
        EXPECT_NE(reader.Container().Stream.get(), original);
        reader.Load(7);
        EXPECT_EQ(reader.Body, "<p>Ein Router verbindet Netze.</p>");
        reader.Load(99); // unknown: the exception leaves the scope
    } catch (const EQDArticleException&) {
    }
    EXPECT_EQ(reader.Container().Stream.get(), original);
    reader.Load(15);
    EXPECT_EQ(reader.Body, "<p>Ein Byte hat acht Bits.</p>");
}
